/*
 * Splits a plain http URL into host, port and request path with one regular expression, then sums
 * the port digit by digit.
 */
#include "library/dev/src/onlineframework/BaseUrl.h"

#include <stdexcept>
#include <vector>

#include "library/dev/src/sys/Regex.h"

namespace OnlineFramework {

BaseUrl ParseBaseUrl(const std::string& url)
{
    static const SYS::Regex pattern("^http://([^:/]+)(:([0-9]+))?(/.*)$");
    std::vector<std::string> groups;
    if (!pattern.Matches(url, groups) || groups.size() < 5)
        throw std::runtime_error("Invalid baseUrl");
    BaseUrl result;
    result.host = groups[1];
    if (!groups[2].empty()) {
        std::uint32_t port = 0;
        for (const char digit : groups[3]) {
            port = port * 10 + static_cast<std::uint32_t>(digit - '0');
            // Tested after each digit, so a long port cannot overflow the sum: 65536 grows 6, 65,
            // 655, 6553, 65536 and throws.
            if (port > 65535)
                throw std::runtime_error("Invalid baseUrl");
        }
        result.port = static_cast<std::uint16_t>(port);
    }
    if (result.port == 0)
        result.port = 80;
    result.requestPath = groups[4] + "/net/perform";
    return result;
}

} // namespace OnlineFramework
