/*
 * Line output written straight to the file descriptor, and a switch to uid and gid 65534.
 */
#include "tests/reliability/WriterOutput.h"

#include <grp.h>
#include <unistd.h>

namespace reliability {

void say(const QByteArray &line)
{
    const QByteArray whole = line + '\n';
    // Loops because write may accept only part; an error or zero-byte write drops the rest.
    for (qsizetype done = 0; done < whole.size();) {
        const ssize_t n = ::write(STDOUT_FILENO, whole.constData() + done, size_t(whole.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

bool dropRoot()
{
    if (::geteuid() != 0)
        return true;
    return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

} // namespace reliability
