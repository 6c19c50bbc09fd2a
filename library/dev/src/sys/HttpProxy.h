#pragma once

#include <cstdint>
#include <string>

namespace SYS {

// The HTTP proxy of the user's browser, for the download thread.
class HttpProxyDetector
{
public:
    HttpProxyDetector();
    virtual ~HttpProxyDetector();

    // The Firefox profile's manual proxy, else the proxy of the user's
    // environment; host empty and port 0 when none is found. Never fails loudly.
    void Detect();

    bool HasProxy() const { return !host.empty(); }
    std::string GetHost() const { return host; }
    uint16_t GetPort() const { return port; }

    // A proxy list text, "host:port" or "http=host:port;https=host:port".
    static bool ParseProxyText(const std::string& text, std::string& host, uint16_t& port);
    // The manual HTTP proxy of a Firefox prefs.js (proxy type 1, not local).
    static bool ParseFirefoxPreferences(const std::string& preferences, std::string& host, uint16_t& port);

private:
    bool TryFirefox();
    bool TryProxyConfiguration();

    std::string host;
    uint16_t port;
};

// The user's proxy settings shaped as WinHTTP gives them: `proxy` is a list
// text "http=host:port;https=host:port", `bypass` the hosts reached directly.
// Here they come from the environment (http_proxy, https_proxy, no_proxy;
// each lower case first, then upper case).
struct ProxyConfiguration
{
    std::string proxy;
    std::string bypass;
};
// False when no proxy variable gives a usable entry.
bool GetProxyConfiguration(ProxyConfiguration& configuration);
// "host:port" of a proxy variable's value ("http://user@host:3128/", "host:3128");
// empty when it names no HTTP proxy.
std::string ProxyEntryFromUrl(const std::string& url);

} // namespace SYS
