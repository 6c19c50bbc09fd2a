#pragma once

namespace LuaPlus {
class LuaObject;
}

namespace Racqel {
namespace Score {

// What one point completed.
class PointResult
{
public:
    virtual ~PointResult() = default;

    // "hasWonGame", "hasWonSet", "hasWonMatch", "isLoveGame".
    virtual void ToLua(LuaPlus::LuaObject& table) const;

    bool hasWonGame = false;
    bool hasWonSet = false;
    bool hasWonMatch = false;
    bool isLoveGame = false;
};

} // namespace Score
} // namespace Racqel
