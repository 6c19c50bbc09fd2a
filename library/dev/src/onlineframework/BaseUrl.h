#pragma once

#include <cstdint>
#include <string>

namespace OnlineFramework {

// Where the back end is reached directly: "http://host[:port]/path".
struct BaseUrl
{
    std::string host;
    std::uint16_t port = 80;
    // The URL's path with "/net/perform" after it.
    std::string requestPath;
};

// Throws std::runtime_error("Invalid baseUrl") for any other form, and for a
// port above 65535, which is never cut to another one; no port or port 0
// gives 80.
BaseUrl ParseBaseUrl(const std::string& url);

} // namespace OnlineFramework
