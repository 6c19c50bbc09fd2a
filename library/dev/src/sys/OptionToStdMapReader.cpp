#include "sys/OptionToStdMapReader.h"

#include <set>

#include <boost/lexical_cast.hpp>

#include "sys/Log.h"
#include "sys/Option.h"

void SYS_OptionToStdMapReader::Read(SYS_Option& option, std::map<std::string, unsigned int>& out)
{
    out.clear();
    std::set<std::string> keys;
    option.ListKeys(keys);
    for (const std::string& key : keys) {
        const std::string text = option.GetString(key, std::string());
        try {
            out[key] = boost::lexical_cast<unsigned int>(text);
        } catch (const boost::bad_lexical_cast&) {
            SYS_LOG_WARN(SYS::SysLogger(), "OptionToStdMapReader",
                         "Section '%s', key '%s': '%s' is not an unsigned number, skipped",
                         option.GetSectionName().c_str(), key.c_str(), text.c_str());
        }
    }
}
