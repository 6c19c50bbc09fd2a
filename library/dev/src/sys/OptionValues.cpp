/*
 * Reads an unsigned option, but logs text that starts with a minus sign and gives the default
 * instead.
 */
#include "library/dev/src/sys/OptionValues.h"

#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/Option.h"

namespace SYS {

std::uint32_t GetNonNegative(SYS_Option& options, const std::string& key, std::uint32_t defaultValue)
{
    const std::string text = options.GetString(key, std::string());
    // Leading spaces and tabs are passed over, so " -5" is caught too; empty or blank text goes on
    // to Get.
    const std::size_t first = text.find_first_not_of(" \t");
    if (first != std::string::npos && text[first] == '-') {
        SYS_LOG_ERROR(SysLogger(), "OptionHandle",
                      "In config section '%s', key '%s' is out of range for its type (it cannot be negative), found '%s'",
                      options.GetSectionName().c_str(), key.c_str(), text.c_str());
        return defaultValue;
    }
    return options.Get(key, defaultValue);
}

} // namespace SYS
