#pragma once

#include <cstdint>

#include "arbor/src/replay/MotionFault.h"
#include "arbor/src/replay/ReplayableActionBase.h"
#include "library/dev/src/spm/V3d.h"

namespace Sledra {
namespace Common {

// Action types of the first byte of an Action message.
enum ActionType : NFW::Common::ActionBase::Type
{
    kMoveAction = 2,
    kStartPowerAction = 3,
    kControlAbilityAction = 4,
};

using GhostAndReplay::Client::MotionFault;

// A sled's position update, in centimetres and centimetres per second.
class MoveAction : public GhostAndReplay::Client::ReplayableActionBase
{
public:
    MoveAction();
    ~MoveAction() override;

    bool operator==(const MoveAction& other) const;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        ReplayableActionBase::serialize(ar, version);
        Vector(ar, pos);
        Vector(ar, speed);
        Vector(ar, dirUp);
        Vector(ar, dirAt);
        ar & inputs & prevLocatorIndex;
    }

    SPM::V3d pos;
    SPM::V3d speed;
    SPM::V3d dirUp{0.0f, 1.0f, 0.0f};
    SPM::V3d dirAt{1.0f, 0.0f, 0.0f};
    std::uint8_t inputs = 1;
    std::uint32_t prevLocatorIndex = 0;

private:
    template <class Archive, class V>
    static void Vector(Archive& ar, V& v)
    {
        ar & v.x & v.y & v.z;
    }
};

// One value of a pilot with its date: the start power (type 3) or the
// control ability (type 4).
class SequenceAction : public GhostAndReplay::Client::ReplayableActionBase
{
public:
    SequenceAction() = default;
    SequenceAction(std::uint32_t avatarId, std::uint64_t date, float value)
        : ReplayableActionBase(avatarId, date), value(value)
    {
    }
    ~SequenceAction() override;

    bool operator==(const SequenceAction& other) const;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        ReplayableActionBase::serialize(ar, version);
        ar & value;
    }

    float value = 0.0f;
};

} // namespace Common
} // namespace Sledra
