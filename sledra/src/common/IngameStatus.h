#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "sledra/src/common/Actions.h"
#include "library/dev/src/ghostandreplay/client/ReplayableResultBase.h"
#include "library/dev/src/nfw/MatchRecords.h"
#include "library/dev/src/spm/V3d.h"

namespace LuaPlus {
class LuaObject;
}

namespace Sledra {
namespace Common {

// Where one avatar's sled stands in the running race.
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
        ar & inputs & prevLocatorIndex & lastPhysicUpdateDate & runStartDate & isInRun;
    }

    bool isDiscarded = false;
    bool isWithdrawal = false;
    SPM::V3d pos;
    SPM::V3d speed;
    SPM::V3d dirUp{0.0f, 1.0f, 0.0f};
    SPM::V3d dirAt{1.0f, 0.0f, 0.0f};
    std::uint8_t inputs = 1;
    std::uint32_t prevLocatorIndex = 0;
    std::uint64_t lastPhysicUpdateDate = 0;
    std::uint64_t runStartDate = 0;
    bool isInRun = false;
};

// A run's time and who drove the sled.
class GameResult : public GhostAndReplay::Client::ReplayableResultBase
{
public:
    GameResult() = default;
    GameResult(std::uint32_t avatarId, double endTime, std::uint32_t pilotId)
        : ReplayableResultBase(avatarId), endTime(endTime), pilotId(pilotId)
    {
    }
    ~GameResult() override;

    bool operator==(const GameResult& other) const;

    using ReplayableResultBase::RemapReplayedIds;
    // The pilot goes under its ghost id too.
    void RemapReplayedIds(const GhostAndReplay::Client::GhostIdMap& ghostIds) override;

    // "avatarId", "pilotId", "endTime".
    void ToLua(LuaPlus::LuaObject& table) const;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        ReplayableResultBase::serialize(ar, version);
        ar & endTime & pilotId;
    }

    double endTime = 0.0;
    std::uint32_t pilotId = 0;
};

// The race's snapshot from the match server: a status an avatar, then the
// final results so far.
class IngameStatus : public NFW::Common::AbstractIngameStatus
{
public:
    using Avatars = std::map<std::uint32_t, AvatarIngameStatus>;
    using Results = std::vector<GameResult>;

    IngameStatus();
    ~IngameStatus() override;

    // The base's key, "avatars" by id and "finalResults" as an array.
    void ToLua(LuaPlus::LuaObject table) const override;
    // The aftermatch flag, then the derived part.
    void serialize(NET::Serializer::OArchive& ar, unsigned int version) const override;
    void serialize(NET::Serializer::IArchive& ar, unsigned int version) override;
    // The avatars in id order, then the results; reading empties both first
    // and keeps the first status of a repeated id.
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
    void UpdatePhysic(std::uint32_t avatarId, std::uint64_t date, const MoveAction& move);
    void AddFinalResult(const GameResult& result);
    void AddWithdrawal(const GameResult& result);

    const Avatars& GetAvatars() const { return avatars; }
    const Results& GetFinalResults() const { return finalResults; }

private:
    Avatars avatars;
    Results finalResults;
};

} // namespace Common
} // namespace Sledra
