// Proxy texts come from the user's environment and the browser's prefs.js.
#include <cstddef>
#include <cstdint>
#include <string>

#include "library/dev/src/sys/HttpProxy.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string host;
    uint16_t port = 0;
    SYS::HttpProxyDetector::ParseProxyText(text, host, port);
    SYS::HttpProxyDetector::ParseFirefoxPreferences(text, host, port);

    // Whatever the environment layer accepts, the detector reads back.
    const std::string entry = SYS::ProxyEntryFromUrl(text);
    if (!entry.empty()) {
        if (!SYS::HttpProxyDetector::ParseProxyText("http=" + entry + ";https=" + entry, host, port))
            __builtin_trap();
        if (host + ":" + std::to_string(port) != entry)
            __builtin_trap();
    }
    return 0;
}
