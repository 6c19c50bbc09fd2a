/*
 * Turns the error codes of failed socket calls into log text and picks out those that only mean
 * retrying.
 */
#include "library/dev/src/net/SocketError.h"

#include <cerrno>
#include <cstring>

namespace NET {

std::string SystemError(int code)
{
    char text[256];
    const char* const message = strerror_r(code, text, sizeof text);
    return std::string(message) + " (code " + std::to_string(code) + ")";
}

bool WouldBlock(int error)
{
    return error == EWOULDBLOCK || error == EAGAIN;
}

} // namespace NET
