#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/nfw/MatchRecords.h"
#include "library/dev/src/spm/V3d.h"
#include "zandor/src/IngameStatusFields.h"

namespace LuaPlus { class LuaObject; }

namespace Golara {

// The host's card kinds; the client passes them through.
using Card = std::int32_t;

// One player's part of the soccer status.
class AvatarIngameStatus
{
public:
    AvatarIngameStatus();
    virtual ~AvatarIngameStatus();
    AvatarIngameStatus(const AvatarIngameStatus&) = default;
    AvatarIngameStatus& operator=(const AvatarIngameStatus&) = default;

    void serialize(NET::Serializer::OArchive& ar, unsigned int version) const;
    void serialize(NET::Serializer::IArchive& ar, unsigned int version);
    void ToLua(LuaPlus::LuaObject table) const;

    SPM::V3d pos{0.0f, 0.0f, 0.0f};
    SPM::V3d dir{0.0f, 0.0f, 0.0f};
    Card card = 0;
    std::uint64_t cardEndTime = 0;
    std::uint32_t cardCounter = 0;
    bool isInOffsideOffense = false;
    // Only whether a ghost id was given: one byte on the wire.
    bool offsideLineGhostId = false;
    bool isAskingForBall = false;
    bool hasBeenPlaced = false;

protected:
    // After the nine fields; soccer sends nothing there.
    virtual void WriteExtension(NET::Serializer::OArchive& ar, unsigned int version) const;
    virtual void ReadExtension(NET::Serializer::IArchive& ar, unsigned int version);
};

// The match host's snapshot of a running soccer match. The client decodes
// and exports it; the mutators are the host's.
class IngameStatus : public NFW::Common::AbstractIngameStatus
{
public:
    using Score = Zandor::ScorePair;
    using Avatars = std::map<std::uint32_t, AvatarIngameStatus>;

    IngameStatus();
    ~IngameStatus() override;
    IngameStatus(const IngameStatus&) = default;
    IngameStatus& operator=(const IngameStatus&) = default;

    // After the version: the aftermatch flag, then the soccer fields.
    void serialize(NET::Serializer::OArchive& ar, unsigned int version) const override;
    void serialize(NET::Serializer::IArchive& ar, unsigned int version) override;
    // "isInAftermatch", then every field under its own name.
    void ToLua(LuaPlus::LuaObject table) const override;

    // Refused with an ERROR line in the game-begin state (state 0).
    void SetMainScore(std::uint32_t team1, std::uint32_t team2);
    // Periods and teams count from 1: only the last period is updated in
    // place, an earlier one truncates the list there.
    void UpdatePeriodScore(std::uint32_t period, std::uint16_t team, std::uint32_t points);
    void SetAvatarPosAndDir(std::uint32_t avatarId, const SPM::V3d& pos, const SPM::V3d& dir);
    void SetAvatarCard(std::uint32_t avatarId, Card card);
    void SetAvatarCardEndTime(std::uint32_t avatarId, std::uint64_t time);
    void SetAvatarCardCounter(std::uint32_t avatarId, std::uint32_t count);
    void SetAvatarIsAskingForBall(std::uint32_t avatarId, bool asking);
    void SetAvatarIsInOffsideOffense(std::uint32_t avatarId, bool isInOffside, std::uint32_t offsideLineGhost);
    // Appends in any state; an index already taken is logged first.
    void SetPenaltyShootoutResult(std::uint32_t penaltyIndex, std::uint32_t result);
    // Null, with an ERROR line, for an unknown id.
    AvatarIngameStatus* GetAvatarStatus(std::uint32_t avatarId);
    std::uint32_t GetAvatarCardCounter(std::uint32_t avatarId);
    // A fresh status under the id, replacing one held there.
    void AddAvatar(std::uint32_t avatarId);

    Score mainScore{0, 0};
    Zandor::PeriodScores scoresByPeriod = Zandor::DefaultPeriodScores();
    std::int32_t state = 0;
    Avatars avatars;
    std::uint32_t periodCounter = 0;
    std::uint32_t currentKickOffIndex = 0;
    bool isAdvantageRuleActive = false;
    std::uint32_t periodTotalDuration = 0;
    bool isGamePaused = true;
    double timeOutTransition = 0.0;
    SPM::V3d ballPos{0.0f, 0.0f, 0.0f};
    std::uint32_t ghostInChargeOfBall = 0;
    std::uint32_t guiltyGhostId = 0;
    std::uint32_t victimGhostId = 0;
    SPM::V3d foulPosition{0.0f, 0.0f, 0.0f};
    bool isForfeitEndMatch = false;
    std::uint32_t winningTeamId = 0;
    std::vector<bool> penaltyShootoutResults;
    std::uint32_t penaltyShootoutKickerId = 0;
    std::uint32_t penaltyShootoutGhostId = 0;
    std::uint16_t penaltyShootoutFirstTeamId = 0;
    std::uint32_t penaltyKickGhostId = 0;
    SPM::V3d penaltyKickStartingPos{0.0f, 0.0f, 0.0f};
    SPM::V3d penaltyKickStartingDirection{0.0f, 0.0f, 0.0f};
    std::uint32_t freeKickGhostId = 0;
    SPM::V3d freeKickStartingPos{0.0f, 0.0f, 0.0f};
    SPM::V3d freeKickStartingDirection{0.0f, 0.0f, 0.0f};
    std::uint32_t scorerGhostId = 0;
    std::uint16_t scoringTeamId = 0;
    std::uint32_t newScore = 0;
    Card card = 0;
    std::uint16_t kickOffTeamId = 0;
    bool kickOffComesFromPeriodBreak = false;
    std::uint32_t ballOutGhostId = 0;
    SPM::V3d posFoulBallOut{0.0f, 0.0f, 0.0f};
    SPM::V3d posBallOut{0.0f, 0.0f, 0.0f};
    std::uint32_t ballOutSequenceGhostId = 0;
    SPM::V3d ballOutSequenceStartingPos{0.0f, 0.0f, 0.0f};
    SPM::V3d ballOutSequenceStartingDirection{0.0f, 0.0f, 0.0f};
    std::int32_t ballOutSequenceType = -1;
    std::uint32_t forbiddenInterceptGhostId = 0;
    std::uint32_t foulOffsideOffenseGhostId = 0;
    std::uint32_t periodBreakGhostId = 0;
    std::uint32_t ghostHavingTheBall = 0;
    std::uint32_t matchTime = 0;

private:
    // False, with the "called on game begin state" line, in state 0.
    bool IsPastGameBegin(const char* operation) const;
    // One list of the fields for both directions.
    template <class Archive, class Self>
    static void Fields(Archive& ar, Self& self);
};

} // namespace Golara
