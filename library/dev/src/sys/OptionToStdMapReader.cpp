/*
 * Logs a warning with the section, key, text and expected kind of a value that did not convert;
 * the template reader calls it before skipping the entry.
 */
#include "library/dev/src/sys/OptionToStdMapReader.h"

#include "library/dev/src/sys/Log.h"

namespace SYS {
namespace Detail {

void WarnUnreadOptionValue(const std::string& section, const std::string& key, const std::string& value,
                           const char* kind)
{
    SYS_LOG_WARN(SYS::SysLogger(), "OptionToStdMapReader", "Section '%s', key '%s': '%s' is not %s, skipped",
                 section.c_str(), key.c_str(), value.c_str(), kind);
}

} // namespace Detail
} // namespace SYS
