/*
 * Holds how a match ended and which team won, and carries it through an archive. The reasons are
 * kept as 32-bit integers, so a number without an enumerator survives the trip and only becomes a
 * text in ToLua.
 */
#pragma once

#include <cstdint>

#include "library/dev/src/nfw/MatchRecords.h"

namespace LuaPlus {
class LuaObject;
}

namespace Racqel {

// The result of a tennis match as it travels between client and match server.
class MatchResult : public NFW::Common::ResultBase
{
public:
    // These numbers go through the archive as they are, so renumbering one changes what the
    // receiver understands.
    enum EndReason : std::int32_t
    {
        kNotSet = 0,
        kWin = 1,
        kPlayerExit = 2,
        kMissionEnd = 3,
        kTimeUp = 4,
    };
    enum TimeLimitReason : std::int32_t
    {
        kScore = 0,
        kXp = 1,
        kService = 2,
        kNoReason = 3,
    };

    explicit MatchResult(std::uint32_t avatarId);
    ~MatchResult() override;
    MatchResult(const MatchResult&) = default;
    MatchResult& operator=(const MatchResult&) = default;

    // "winningTeamId", "isTimeUp", "timeLimitReason" (only when the time ran
    // out) and "endReason".
    void ToLua(LuaPlus::LuaObject& table) const;

    std::int32_t GetEndReason() const { return endReason; }
    void SetEndReason(std::int32_t value) { endReason = value; }
    std::int32_t GetTimeLimitReason() const { return timeLimitReason; }
    void SetTimeLimitReason(std::int32_t value) { timeLimitReason = value; }
    std::uint32_t GetWinningTeamId() const { return winningTeamId; }
    void SetWinningTeamId(std::uint32_t value) { winningTeamId = value; }

    // One template serves reading and writing, which keeps both in the same order; the base's
    // avatarId goes first.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & avatarId & endReason & timeLimitReason & winningTeamId;
    }

private:
    std::int32_t endReason = kNotSet;
    std::int32_t timeLimitReason = kNoReason;
    std::uint32_t winningTeamId = 0;
};

} // namespace Racqel
