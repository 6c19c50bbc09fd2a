/*
 * Ties a regular expression, compiled once at construction, to a script function; Run does not
 * test the name itself, so callers ask Matches first.
 */
#include "library/dev/src/lsd/LevelInitializer.h"

#include <boost/regex.hpp>

#include "library/dev/src/lsd/LsdLog.h"
#include "library/dev/src/lua/ErrorReport.h"

namespace LSD {

struct LevelInitializer::Expression
{
    boost::regex regex;
};

LevelInitializer::LevelInitializer(const std::string& pattern, const LuaPlus::LuaObject& function)
    : pattern(pattern), function(function)
{
    try {
        expression.reset(new Expression{boost::regex(pattern)});
    } catch (const std::exception& error) {
        SYS_LOG_ERROR(Logger(), "LevelInitializer", "Bad level initializer pattern '%s' : %s", pattern.c_str(),
                      error.what());
    }
}

// Defined here because the unique_ptr can only delete Expression where that type is complete.
LevelInitializer::~LevelInitializer() = default;

bool LevelInitializer::Matches(const std::string& levelName) const
{
    if (!expression)
        return false;
    try {
        // The whole name has to fit: the pattern "Cave" does not match "Cave2".
        return boost::regex_match(levelName, expression->regex);
    } catch (const std::exception&) {
        // Too complex for this name: no match.
        return false;
    }
}

void LevelInitializer::Run(const std::string& levelName) const
{
    if (function.IsFunction())
        LUA::GuardedCall(function, levelName);
}

} // namespace LSD
