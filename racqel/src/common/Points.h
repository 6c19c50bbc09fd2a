#pragma once

#include <vector>

#include "racqel/src/common/ScoreAtom.h"

namespace Racqel {
namespace Score {

// The points of the game being played, the games of every set (the last one
// in progress) and the sets won.
class Points
{
public:
    Points();
    virtual ~Points();
    Points(const Points&) = default;
    Points& operator=(const Points&) = default;

    // No point, no game, no set won, and one set at (0, 0).
    void Reset();

    // "game", "sets" (one entry a set, oldest first) and "wonSets".
    virtual void ToLua(LuaPlus::LuaObject& table) const;

    bool operator==(const Points& other) const
    {
        return game == other.game && sets == other.sets && wonSets == other.wonSets;
    }

    ScoreAtom game;
    std::vector<ScoreAtom> sets;
    ScoreAtom wonSets;
};

} // namespace Score
} // namespace Racqel
