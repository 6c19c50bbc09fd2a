#pragma once

#include <cstdint>
#include <map>

#include "library/dev/src/nfw/MatchRecords.h"
#include "library/dev/src/spm/V3d.h"
#include "zandor/src/IngameStatusFields.h"

namespace Hoopra {

// One player's part of the basketball status.
class AvatarIngameStatus
{
public:
    // pos, dir, nbrPointsOnShoot, isAskingForBall, hasBeenPlaced.
    void ToLua(LuaPlus::LuaObject& table) const;
    void serialize(NET::Serializer::OArchive& ar, unsigned int version) const;
    void serialize(NET::Serializer::IArchive& ar, unsigned int version);

    SPM::V3d pos;
    SPM::V3d dir;
    std::uint32_t nbrPointsOnShoot = 0;
    bool isAskingForBall = false;
    bool hasBeenPlaced = false;
};

// The snapshot of a running basketball match that the match host sends:
// phase, scores by quarter, one status per player, the ball and the last
// foul, throw-in, free throw and shot. State 1 is the game begin, during
// which the host's score setters refuse to run.
class IngameStatus : public NFW::Common::AbstractIngameStatus
{
public:
    using Avatars = std::map<std::uint32_t, AvatarIngameStatus>;
    static constexpr std::int32_t kGameBeginState = 1;

    IngameStatus();
    ~IngameStatus() override;

    // The base's "isInAftermatch", then every field under its own name.
    void ToLua(LuaPlus::LuaObject table) const override;
    // The aftermatch flag right after the version, then the fields in wire
    // order. A read that fails leaves a partial record: discard it.
    void serialize(NET::Serializer::OArchive& ar, unsigned int version) const override;
    void serialize(NET::Serializer::IArchive& ar, unsigned int version) override;

    // Refused in the game-begin state.
    void SetScore(std::uint32_t teamA, std::uint32_t teamB);
    void UpdatePeriodScore(std::uint32_t period, std::uint16_t team, std::uint32_t points);
    void SetAvatarNbrPointsOnShoot(std::uint32_t avatarId, std::uint32_t points);
    void SetAvatarIsAskingForBall(std::uint32_t avatarId, bool asking);

    void SetState(std::int32_t value) { state = value; }
    // Also marks the avatar placed.
    void SetAvatarPosAndDir(std::uint32_t avatarId, const SPM::V3d& position, const SPM::V3d& direction);
    // A fresh status under the id, replacing the one there.
    void AddAvatar(std::uint32_t avatarId);
    // Null, with an error line, for an unknown id.
    AvatarIngameStatus* GetAvatarStatus(std::uint32_t avatarId);

    std::int32_t state = kGameBeginState;
    Avatars avatars;
    Zandor::ScorePair score{0, 0};
    Zandor::PeriodScores scoresByPeriod = Zandor::DefaultPeriodScores();
    std::uint32_t quarterCount = 1;
    std::int32_t extendMatchQuarterCount = -1;
    std::uint32_t periodTotalDuration = 0;
    bool isGamePaused = true;
    std::uint32_t ghostInChargeOfBallId = 0;
    double timeOutTransition = 0.0;
    SPM::V3d ballPos;
    std::uint32_t scorerGhostId = 0;
    std::uint32_t lastGhostShooterId = 0;
    std::uint16_t teamBasketBallEnteredId = 0;
    SPM::V3d throwInStartingPos;
    std::uint32_t guiltyGhostId = 0;
    std::uint32_t victimGhostId = 0;
    SPM::V3d posFoulBallOut;
    std::uint32_t pointValue = 0;
    SPM::V3d posBackInZone;
    SPM::V3d posFoulStealFailed;
    bool isStolenGhostShooting = false;
    std::uint32_t throwInGhostId = 0;
    SPM::V3d throwInStartingDirection;
    std::uint32_t freeThrowGhostId = 0;
    std::uint32_t maxFreeThrowCount = 0;
    std::uint32_t quarterBreakGhostId = 0;
    bool isForfeitEndMatch = false;
    bool sendRanking = false;
    std::uint32_t teamAShotAttempt = 0;
    std::uint32_t teamBShotAttempt = 0;
    std::uint16_t winningTeamId = 0;

private:
    bool IsInGameBegin(const char* operation) const;

    // One field list for both archives.
    template <class Archive, class Self>
    static void SerializeFields(Archive& ar, Self& self);
};

} // namespace Hoopra
