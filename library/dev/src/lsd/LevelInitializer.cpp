#include "lsd/LevelInitializer.h"

#include <boost/regex.hpp>

#include "lsd/LsdLog.h"
#include "lua/ErrorReport.h"

namespace LSD {

LevelInitializer::LevelInitializer(const std::string& pattern, const LuaPlus::LuaObject& function)
    : pattern(pattern), function(function)
{
}

bool LevelInitializer::Matches(const std::string& levelName) const
{
    try {
        return boost::regex_match(levelName, boost::regex(pattern));
    } catch (const std::exception& error) {
        SYS_LOG_ERROR(Logger(), "LevelInitializer", "Bad level initializer pattern '%s' : %s", pattern.c_str(),
                      error.what());
        return false;
    }
}

bool LevelInitializer::Apply(const std::string& levelName) const
{
    if (!function.IsFunction() || !Matches(levelName))
        return false;
    LUA::GuardedCall(function, levelName);
    return true;
}

} // namespace LSD
