#pragma once

#include <string>

#include "luaplus/LuaObject.h"

namespace LSD {

// A script function run after each load of a level whose whole name matches
// the pattern.
class LevelInitializer
{
public:
    LevelInitializer(const std::string& pattern, const LuaPlus::LuaObject& function);

    bool Matches(const std::string& levelName) const;
    // Calls the function with the name when it matches; script errors are
    // reported, never thrown. True when it was called.
    bool Apply(const std::string& levelName) const;
    const std::string& GetPattern() const { return pattern; }

private:
    std::string pattern;
    LuaPlus::LuaObject function;
};

} // namespace LSD
