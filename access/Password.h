#pragma once

#include <QString>

// How the users' passwords are kept: salted yescrypt hashes made by the system's own
// crypt(3) (libxcrypt), the method Debian uses for /etc/shadow. A row written by an older
// console holds its password as typed; it logs in once more and is then replaced by its hash.
namespace access {

// The longest password an operator may type, in code page 936 bytes.
constexpr int PasswordBytes = 8;

// A fresh salted hash of the typed password ("$y$..."). Throws PlatformError when the system
// cannot make one.
QString hashPassword(const QString &typed);

enum class PasswordMatch
{
    No,
    Hash,      // the stored hash is of the typed password
    PlainText, // an older row holds the typed password as typed: to be replaced by its hash
};

// Whether typed is the stored password. An empty stored password never matches, nor does an
// empty typed one or one longer than an operator can set.
PasswordMatch matchPassword(const QString &typed, const QString &stored);

} // namespace access
