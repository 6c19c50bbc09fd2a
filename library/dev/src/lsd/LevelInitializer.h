#pragma once

#include <memory>
#include <string>

#include "platform/luaplus/LuaObject.h"

namespace LSD {

// A script function run after each load of a level whose whole name matches
// the pattern.
class LevelInitializer
{
public:
    // A pattern that is not a valid expression is reported once and never
    // matches.
    LevelInitializer(const std::string& pattern, const LuaPlus::LuaObject& function);
    ~LevelInitializer();

    bool Matches(const std::string& levelName) const;
    // Calls the function with the name; script errors are reported, never
    // thrown.
    void Run(const std::string& levelName) const;
    const std::string& GetPattern() const { return pattern; }

private:
    struct Expression;

    std::string pattern;
    LuaPlus::LuaObject function;
    std::unique_ptr<const Expression> expression;
};

} // namespace LSD
