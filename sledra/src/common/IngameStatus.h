#pragma once

#include <cstdint>

#include "sledra/src/common/Actions.h"
#include "sledra/src/common/SledraLog.h"
#include "arbor/src/replay/ReplayableResultBase.h"
#include "library/dev/src/nfw/RaceStatus.h"

namespace Sledra {
namespace Common {

// Where one avatar's sled stands in the running race: the racer's fields,
// the inputs and the last track locator passed.
class AvatarIngameStatus : public NFW::Common::RacerStatus
{
public:
    void ToLua(LuaPlus::LuaObject& table) const override;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        SerializeHead(ar);
        ar & inputs & prevLocatorIndex;
        SerializeDates(ar);
        ar & isInRun;
    }

    std::uint8_t inputs = 1;
    std::uint32_t prevLocatorIndex = 0;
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

// The race's status, the avatars updated from their move actions.
class IngameStatus : public NFW::Common::RaceStatus<AvatarIngameStatus, GameResult, &Sledra::GetLogger>
{
public:
    void UpdatePhysic(std::uint32_t avatarId, std::uint64_t date, const MoveAction& move);
};

} // namespace Common
} // namespace Sledra
