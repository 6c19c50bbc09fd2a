#pragma once

#include <string>

namespace NET {

// strerror's text of a socket error with its code: "text (code N)".
std::string SystemError(int code);
// Whether a failed non-blocking call only has to be tried again later.
bool WouldBlock(int error);

} // namespace NET
