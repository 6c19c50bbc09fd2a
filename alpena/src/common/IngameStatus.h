#pragma once

#include <cstdint>
#include <vector>

#include "alpena/src/common/AlpenaLog.h"
#include "arbor/src/replay/ReplayableResultBase.h"
#include "library/dev/src/nfw/RaceStatus.h"
#include "library/dev/src/spm/V3d.h"

namespace Alpena {
namespace Common {

// Where one skier stands in the running race: the racer's fields and the
// gates of this run.
class AvatarIngameStatus : public NFW::Common::RacerStatus
{
public:
    bool operator==(const AvatarIngameStatus& other) const;

    void ToLua(LuaPlus::LuaObject& table) const override;

    // A new run counts its gates from zero.
    void BeginRun(std::uint64_t date);

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        SerializeHead(ar);
        SerializeDates(ar);
        ar & numGatesPassed & numGatesMissed & isInRun;
    }

    std::uint32_t numGatesPassed = 0;
    std::uint32_t numGatesMissed = 0;
};

// A skier's finish: race time, gates passed and the scripts' third value,
// which travels but is never shown to them.
class GameResult : public GhostAndReplay::Client::ReplayableResultBase
{
public:
    GameResult() = default;
    GameResult(std::uint32_t avatarId, double timeInSecs, std::uint32_t nbGatesPassed, std::uint32_t finishExtra)
        : ReplayableResultBase(avatarId), timeInSecs(timeInSecs), nbGatesPassed(nbGatesPassed),
          finishExtra(finishExtra)
    {
    }
    ~GameResult() override;

    bool operator==(const GameResult& other) const;

    // "avatarId", "timeInSecs", "nbGatesPassed".
    void ToLua(LuaPlus::LuaObject& table) const;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        ReplayableResultBase::serialize(ar, version);
        ar & timeInSecs & nbGatesPassed & finishExtra;
    }

    double timeInSecs = 0.0;
    std::uint32_t nbGatesPassed = 0;
    std::uint32_t finishExtra = 0;
};

// The race's status with the time-trial results so far after the final
// ones, on the wire and as "timeTrialResults" in Lua.
class IngameStatus : public NFW::Common::RaceStatus<AvatarIngameStatus, GameResult, &Alpena::GetLogger>
{
public:
    void ToLua(LuaPlus::LuaObject table) const override;
    void WriteDerived(NET::Serializer::OArchive& ar, unsigned int version) const override;
    void ReadDerived(NET::Serializer::IArchive& ar, unsigned int version) override;

    void UpdatePhysic(std::uint32_t avatarId, std::uint64_t date, const SPM::V3d& position, const SPM::V3d& speed,
                      const SPM::V3d& up, const SPM::V3d& forward);
    void SetGatesCount(std::uint32_t avatarId, std::uint32_t passed, std::uint32_t missed);
    void AddTimeTrialResult(const GameResult& result);

    const Results& GetTimeTrialResults() const { return timeTrialResults; }

private:
    Results timeTrialResults;
};

} // namespace Common
} // namespace Alpena
