#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "library/dev/src/ghostandreplay/client/ReplayableResultBase.h"
#include "library/dev/src/nfw/MatchRecords.h"
#include "library/dev/src/spm/V3d.h"

namespace LuaPlus {
class LuaObject;
}

namespace Alpena {
namespace Common {

// Where one skier stands in the running race.
class AvatarIngameStatus
{
public:
    AvatarIngameStatus();
    virtual ~AvatarIngameStatus();

    bool operator==(const AvatarIngameStatus& other) const;

    virtual void ToLua(LuaPlus::LuaObject& table) const;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & isDiscarded & isWithdrawal;
        ar & pos.x & pos.y & pos.z & speed.x & speed.y & speed.z;
        ar & dirUp.x & dirUp.y & dirUp.z & dirAt.x & dirAt.y & dirAt.z;
        ar & lastPhysicUpdateDate & runStartDate & numGatesPassed & numGatesMissed & isInRun;
    }

    bool isDiscarded = false;
    bool isWithdrawal = false;
    SPM::V3d pos;
    SPM::V3d speed;
    SPM::V3d dirUp{0.0f, 1.0f, 0.0f};
    SPM::V3d dirAt{1.0f, 0.0f, 0.0f};
    std::uint64_t lastPhysicUpdateDate = 0;
    std::uint64_t runStartDate = 0;
    std::uint32_t numGatesPassed = 0;
    std::uint32_t numGatesMissed = 0;
    bool isInRun = false;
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

// The race's snapshot from the match server: a status an avatar, the final
// results and the time-trial results so far.
class IngameStatus : public NFW::Common::AbstractIngameStatus
{
public:
    using Avatars = std::map<std::uint32_t, std::unique_ptr<AvatarIngameStatus>>;
    using Results = std::vector<GameResult>;

    IngameStatus();
    ~IngameStatus() override;

    // The base's key, "avatars" by id, "finalResults" and "timeTrialResults"
    // as arrays.
    void ToLua(LuaPlus::LuaObject table) const override;
    // The aftermatch flag, then the derived part.
    void serialize(NET::Serializer::OArchive& ar, unsigned int version) const override;
    void serialize(NET::Serializer::IArchive& ar, unsigned int version) override;
    // The avatars in id order, then both result vectors; reading empties
    // them first and keeps the first status of a repeated id.
    virtual void WriteDerived(NET::Serializer::OArchive& ar, unsigned int version) const;
    virtual void ReadDerived(NET::Serializer::IArchive& ar, unsigned int version);
    virtual void ResultsToLua(const Results& results, LuaPlus::LuaObject& array) const;

    // Null, with an error line, for an unknown id.
    AvatarIngameStatus* GetAvatarStatus(std::uint32_t avatarId);
    // A fresh status under the id, replacing the one there.
    void AddAvatar(std::uint32_t avatarId);
    void SetDiscarded(std::uint32_t avatarId);
    void StartRun(std::uint32_t avatarId, std::uint64_t date);
    void EndRun(std::uint32_t avatarId);
    void UpdatePhysic(std::uint32_t avatarId, std::uint64_t date, const SPM::V3d& position, const SPM::V3d& speed,
                      const SPM::V3d& up, const SPM::V3d& forward);
    void SetGatesCount(std::uint32_t avatarId, std::uint32_t passed, std::uint32_t missed);
    void AddFinalResult(const GameResult& result);
    void AddTimeTrialResult(const GameResult& result);
    void AddWithdrawal(const GameResult& result);

    const Avatars& GetAvatars() const { return avatars; }
    const Results& GetFinalResults() const { return finalResults; }
    const Results& GetTimeTrialResults() const { return timeTrialResults; }

private:
    Avatars avatars;
    Results finalResults;
    Results timeTrialResults;
};

} // namespace Common
} // namespace Alpena

namespace NET {
namespace Serializer {

// An owned status travels as the status itself.
template <>
struct Form<std::unique_ptr<Alpena::Common::AvatarIngameStatus>>
{
    static void Write(const std::unique_ptr<Alpena::Common::AvatarIngameStatus>& value, OArchive& ar)
    {
        Alpena::Common::AvatarIngameStatus empty;
        Form<Alpena::Common::AvatarIngameStatus>::Write(value ? *value : empty, ar);
    }
    static void Read(std::unique_ptr<Alpena::Common::AvatarIngameStatus>& value, IArchive& ar)
    {
        auto status = std::make_unique<Alpena::Common::AvatarIngameStatus>();
        Form<Alpena::Common::AvatarIngameStatus>::Read(*status, ar);
        value = std::move(status);
    }
};

} // namespace Serializer
} // namespace NET
