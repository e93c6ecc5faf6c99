#include "access/Password.h"

#include "core/PlatformError.h"
#include "store/GbkText.h"
#include "store/TableSchema.h"

#include <crypt.h>
#include <string.h>

#include <memory>

namespace access {

namespace {

// libxcrypt's default cost for yescrypt (the one of /etc/shadow): 16 MiB, some 15 ms here.
constexpr unsigned long DefaultCost = 0;
const char HashPrefix[] = "$y$";

// The typed text's bytes, wiped when they are no longer needed.
class Secret
{
public:
    explicit Secret(const QString &text) : m_bytes(text.toUtf8()) {}
    ~Secret() { explicit_bzero(m_bytes.data(), size_t(m_bytes.size())); }
    Secret(const Secret &) = delete;
    Secret &operator=(const Secret &) = delete;
    const char *data() const { return m_bytes.constData(); }

private:
    QByteArray m_bytes;
};

struct CryptData
{
    CryptData() : data(std::make_unique<crypt_data>()) { memset(data.get(), 0, sizeof(crypt_data)); }
    ~CryptData() { explicit_bzero(data.get(), sizeof(crypt_data)); }
    std::unique_ptr<crypt_data> data;
};

// Equal texts, compared in a time that does not tell how much of them agrees.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

bool typeable(const QString &typed)
{
    return !typed.isEmpty() && store::gbkLength(typed) <= PasswordBytes;
}

} // namespace

QString hashPassword(const QString &typed)
{
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!crypt_gensalt_rn(HashPrefix, DefaultCost, nullptr, 0, setting, sizeof setting))
        throw PlatformError("cannot make a salt for the password: the system's random source failed");
    const Secret secret(typed);
    CryptData work;
    const char *hash = crypt_rn(secret.data(), setting, work.data.get(), sizeof(crypt_data));
    if (!hash || hash[0] == '*')
        throw PlatformError("cannot hash the password: the system's crypt(3) has no yescrypt");
    // A hash the field would cut could never log in again.
    const QString stored = QString::fromLatin1(hash);
    const store::TableSchema *users = store::schemaFor(QStringLiteral("RoleDB.db"));
    if (store::gbkLength(stored) > users->fields.at(users->indexOf(QStringLiteral("PASSWORD"))).width)
        throw PlatformError("cannot hash the password: the hash is longer than the user table keeps");
    return stored;
}

PasswordMatch matchPassword(const QString &typed, const QString &stored)
{
    if (stored.isEmpty() || !typeable(typed))
        return PasswordMatch::No;
    // An older console kept at most the typed limit; anything longer is a hash.
    if (store::gbkLength(stored) <= PasswordBytes)
        return typed == stored ? PasswordMatch::PlainText : PasswordMatch::No;
    const QByteArray setting = stored.toLatin1();
    const Secret secret(typed);
    CryptData work;
    const char *hash = crypt_rn(secret.data(), setting.constData(), work.data.get(), sizeof(crypt_data));
    // A stored text crypt(3) does not know gives a failure token, never the text itself.
    if (!hash || hash[0] == '*')
        return PasswordMatch::No;
    return sameBytes(QByteArray(hash), setting) ? PasswordMatch::Hash : PasswordMatch::No;
}

} // namespace access
