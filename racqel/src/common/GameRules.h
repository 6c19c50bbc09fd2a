#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/luaplus/LuaKind.h"
#include "library/dev/src/nfw/MatchRecords.h"

struct lua_State;

namespace LuaPlus {
class LuaObject;
}

namespace Racqel {

// The rules of one tennis match: what kind of game, how many games make a set
// and sets the match, tie-breaks, and which avatars play on which side.
class GameRules : public virtual LuaPlus::Bound
{
public:
    enum GameType : std::int32_t
    {
        kSingles = 0,
        kDoubles = 1,
        kInstantiated = 10,
    };
    // The members and the two club values of a team, as the start-load record
    // carries them.
    using Team = NFW::Common::ClubTeam;
    using Member = NFW::Common::ClubTeamMember;
    using TeamComposition = std::vector<Team>;

    GameRules();
    virtual ~GameRules();
    GameRules(const GameRules&) = default;
    GameRules& operator=(const GameRules&) = default;

    // A key missing or of another Lua type leaves its field as it was.
    virtual void FromLua(const LuaPlus::LuaObject& table);
    // "__object" and the reading methods of the scripts.
    virtual void RegisterLuaMethods(LuaPlus::LuaObject& table) const;

    // One team per entry of the table, in its iteration order; the number
    // entries of a team's table are its members.
    void FillTeamCompositionFromLua(const LuaPlus::LuaObject& table);

    // A singles or doubles match, not an instantiated game.
    bool IsMatch() const;
    // The 0-based index of the first team holding the avatar; 0 and an error
    // line when none does.
    std::uint16_t GetTeamIdForAvatarId(std::uint32_t avatarId) const;
    // The same as the scripts count teams, from 1.
    std::uint16_t GetTeamIdForAvatarIdLua(std::uint32_t avatarId) const;

    std::int32_t GetGameType() const { return gameType; }
    void SetGameType(std::int32_t value) { gameType = value; }
    std::uint32_t GetWinningGames() const { return winningGames; }
    void SetWinningGames(std::uint32_t value) { winningGames = value; }
    std::uint32_t GetWinningSets() const { return winningSets; }
    void SetWinningSets(std::uint32_t value) { winningSets = value; }
    bool UsesTwoGameDifference() const { return useTwoGameDifference; }
    void SetUseTwoGameDifference(bool value) { useTwoGameDifference = value; }
    bool UsesTieBreak() const { return useTieBreak; }
    void SetUseTieBreak(bool value) { useTieBreak = value; }
    std::uint32_t GetTieBreakPoints() const { return tieBreakPoints; }
    void SetTieBreakPoints(std::uint32_t value) { tieBreakPoints = value; }
    std::uint32_t GetAILevel() const { return aiLevel; }
    void SetAILevel(std::uint32_t value) { aiLevel = value; }
    std::uint32_t GetMissionId() const { return missionId; }
    void SetMissionId(std::uint32_t value) { missionId = value; }
    std::uint32_t GetTimeLimit() const { return timeLimit; }
    void SetTimeLimit(std::uint32_t value) { timeLimit = value; }
    std::int32_t GetGroundType() const { return groundType; }
    void SetGroundType(std::int32_t value) { groundType = value; }
    const TeamComposition& GetTeamComposition() const { return teams; }
    void SetTeamComposition(const TeamComposition& value) { teams = value; }

    // The rules' part of the start-load record.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & gameType & winningGames & winningSets & useTwoGameDifference & useTieBreak & tieBreakPoints & aiLevel &
            missionId & timeLimit & groundType & teams;
    }

private:
    // The index of the first team holding the avatar, or the team count.
    std::size_t FindTeam(std::uint32_t avatarId) const;
    std::string GetGameTypeName() const;
    int GetTeamCompositionLua(lua_State* L);

    std::int32_t gameType = kSingles;
    std::uint32_t winningGames = 1;
    std::uint32_t winningSets = 1;
    bool useTwoGameDifference = false;
    bool useTieBreak = true;
    std::uint32_t tieBreakPoints = 7;
    std::uint32_t aiLevel = 1;
    std::uint32_t missionId = 0;
    std::uint32_t timeLimit = 0;
    std::int32_t groundType = 0;
    TeamComposition teams;
};

} // namespace Racqel
