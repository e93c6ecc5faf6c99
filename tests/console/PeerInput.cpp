/*
 * One raw read of standard input, up to 512 bytes; end or error gives empty.
 */
#include "PeerInput.h"

#include <unistd.h>

namespace peerinput {

QByteArray readAvailable()
{
    char chunk[512];
    const ssize_t n = ::read(Descriptor, chunk, sizeof chunk);
    return n > 0 ? QByteArray(chunk, int(n)) : QByteArray();
}

} // namespace peerinput
