#include "library/dev/src/gaf/ServerConfigComponent.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <boost/algorithm/string/replace.hpp>
#include <boost/format.hpp>

#include "library/dev/src/gaf/GafLog.h"
#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/Option.h"

namespace GAF {

namespace {

// Boost reads a directive's numbers (argument, width, precision) into an int
// without a bound: a configuration file's longer number is refused first,
// behind any of the flags boost knows ("=" and "_" among them).
void RefuseOversizedDirectiveNumbers(const std::string& text)
{
    const std::string directiveChars = "0123456789-+ #'.$*|=_";
    for (std::string::size_type i = text.find('%'); i != std::string::npos; i = text.find('%', i + 1)) {
        std::string::size_type digits = 0;
        for (std::string::size_type j = i + 1; j < text.size() && directiveChars.find(text[j]) != std::string::npos;
             ++j) {
            digits = (text[j] >= '0' && text[j] <= '9') ? digits + 1 : 0;
            if (digits > 9)
                throw std::invalid_argument("format directive number too large");
        }
    }
}

// A format may use fewer placeholders than it is given arguments.
boost::format MakeFormat(const std::string& text)
{
    RefuseOversizedDirectiveNumbers(text);
    boost::format format(text);
    format.exceptions(boost::io::all_error_bits ^ boost::io::too_many_args_bit);
    return format;
}

} // namespace

std::string ServerConfigComponent::ReadServerConfigFromFormat(SYS_Option& options, const std::string& key) const
{
    const std::string value = options.GetString(key, std::string());
    if (!value.empty() || domain.empty())
        return value;
    const std::string format = options.GetString(key + "Format", std::string());
    if (format.empty())
        return format;
    try {
        return (MakeFormat(format) % domain).str();
    } catch (const std::exception& e) {
        SYS_LOG_ERROR(logger, "ServerConfigComponent", "Exception trying to format %s with domain %s: %s",
                      format.c_str(), domain.c_str(), e.what());
        return std::string();
    }
}

namespace {

// A port the value names exactly, or the fallback: 70000 or -1 would
// otherwise wrap to another port and be used. A refused value is named.
std::uint16_t ReadPort(SYS_Option& options, const char* key, std::uint16_t fallback)
{
    if (!options.HasKey(key))
        return fallback;
    const std::string text = options.GetString(key, std::string());
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE || value < 0 || value > 65535) {
        SYS_LOG_ERROR(logger, "ServerConfigComponent", "[Server] %s = \"%s\" is not a port from 0 to 65535: refused",
                      key, text.c_str());
        return fallback;
    }
    return static_cast<std::uint16_t>(value);
}

} // namespace

bool ServerConfigComponent::Initialize(GameInitializer& initializer)
{
    SYS_Option& options = initializer.GetOptions();
    if (!options.SetSection("Server"))
        return true;

    domain = options.GetString("Domain", std::string());
    name = ReadServerConfigFromFormat(options, "Name");
    timeServerName = ReadServerConfigFromFormat(options, "TimeServerName");
    if (timeServerName.empty())
        timeServerName = name;
    port = ReadPort(options, "Port", 0);
    timeServerPort = ReadPort(options, "TimeServerPort", port);
    baseUrl = ReadServerConfigFromFormat(options, "BaseUrl");
    advertBaseUrl = ReadServerConfigFromFormat(options, "AdvertBaseUrl");
    updateUrl = options.GetString("UpdateUrl", std::string());
    casUrl = ReadServerConfigFromFormat(options, "CasUrl");
    downloadUrlFormat = options.GetString("DownloadUrlFormat", std::string());

    if (advertBaseUrl.empty()) {
        SYS_LOG_INFO(logger, "ServerConfigComponent",
                     "No AdvertBaseUrl defined, trying to replace 'services' by 'dl-content' in services url");
        advertBaseUrl = boost::algorithm::replace_all_copy(baseUrl, "services", "dl-content");
    }

    // Format errors other than surplus arguments end the start here, through
    // the fatal box; its text names the key and the value to mend.
    try {
        externalRootUrl =
            (MakeFormat(downloadUrlFormat) % domain % options.GetString("ExternalRootGameName", std::string())).str();
    } catch (const boost::io::format_error& e) {
        throw std::runtime_error("Invalid [Server] DownloadUrlFormat \"" + downloadUrlFormat + "\": " + e.what());
    }

    if (options.GetBool("EnableDynamicDownload", false))
        eventsUrl = ReadServerConfigFromFormat(options, "EventsUrl");
    return true;
}

std::string ServerConfigComponent::GetDownloadUrl(const std::string& gameName) const
{
    return (MakeFormat(downloadUrlFormat) % domain % gameName).str();
}

} // namespace GAF
