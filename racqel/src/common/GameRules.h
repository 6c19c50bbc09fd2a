#pragma once

#include <cstdint>
#include <vector>

namespace LuaPlus {
class LuaObject;
}

namespace Racqel {

// The rules a tennis match is played by. Teams keep only their members'
// avatar ids here.
class GameRules
{
public:
    using Team = std::vector<std::uint32_t>;

    GameRules();
    virtual ~GameRules();
    GameRules(const GameRules&) = default;
    GameRules& operator=(const GameRules&) = default;

    // The number and boolean keys present with the right type; others keep
    // their value.
    virtual void FromLua(const LuaPlus::LuaObject& table);
    // The rules as fields of the table.
    virtual void RegisterLuaMethods(LuaPlus::LuaObject& table) const;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & gameType & winningGames & winningSets & useTwoGameDifference & useTieBreak & tieBreakPoints & aiLevel &
            missionId & timeLimit & groundType & teams;
    }

    std::int32_t gameType = 0;
    std::uint32_t winningGames = 1;
    std::uint32_t winningSets = 1;
    bool useTwoGameDifference = false;
    bool useTieBreak = true;
    std::uint32_t tieBreakPoints = 7;
    std::uint32_t aiLevel = 1;
    std::uint32_t missionId = 0;
    std::uint32_t timeLimit = 0;
    std::int32_t groundType = 0;
    std::vector<Team> teams;
};

} // namespace Racqel
