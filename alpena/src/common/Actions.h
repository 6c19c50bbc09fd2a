#pragma once

#include <cstdint>

#include "arbor/src/replay/ReplayableActionBase.h"
#include "library/dev/src/spm/V3d.h"

namespace Alpena {
namespace Common {

// Action types of the first byte of an Action message.
enum ActionType : NFW::Common::ActionBase::Type
{
    kMoveAction = 2,
    kFallAction = 3,
    kGateAction = 4,
};

// A skier's physical state: body position (centimetres), element velocity
// and the body's up and forward rows.
class PhysicAction : public GhostAndReplay::Client::ReplayableActionBase
{
public:
    PhysicAction() = default;
    PhysicAction(std::uint32_t avatarId, std::uint64_t date, const SPM::V3d& position, const SPM::V3d& velocity,
                 const SPM::V3d& up, const SPM::V3d& forward)
        : ReplayableActionBase(avatarId, date), position(position), velocity(velocity), up(up), forward(forward)
    {
    }
    ~PhysicAction() override;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        ReplayableActionBase::serialize(ar, version);
        Vector(ar, position);
        Vector(ar, velocity);
        Vector(ar, up);
        Vector(ar, forward);
    }

    SPM::V3d position;
    SPM::V3d velocity;
    SPM::V3d up;
    SPM::V3d forward;

protected:
    // Bit for bit, so that a NaN read back equals itself.
    bool SameState(const PhysicAction& other) const;

private:
    template <class Archive, class V>
    static void Vector(Archive& ar, V& v)
    {
        ar & v.x & v.y & v.z;
    }
};

// The local skier's state with the animation's power ratios. Bit 0 of the
// flags marks the relocation timer's moves; bits 7 to 1 are the scripts'.
class MoveAction : public PhysicAction
{
public:
    MoveAction() = default;
    MoveAction(std::uint32_t avatarId, std::uint64_t date, const SPM::V3d& position, const SPM::V3d& velocity,
               const SPM::V3d& up, const SPM::V3d& forward, float armsPowerRatio, float legsPowerRatio,
               std::uint8_t flags)
        : PhysicAction(avatarId, date, position, velocity, up, forward),
          armsPowerRatio(armsPowerRatio),
          legsPowerRatio(legsPowerRatio),
          flags(flags)
    {
    }
    ~MoveAction() override;

    bool operator==(const MoveAction& other) const;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        PhysicAction::serialize(ar, version);
        ar & armsPowerRatio & legsPowerRatio & flags;
    }

    float armsPowerRatio = 0;
    float legsPowerRatio = 0;
    std::uint8_t flags = 0;
};

// A fall starting: 1 at a gate, 2 against a barrier, 0 any other.
class FallAction : public PhysicAction
{
public:
    enum Kind : std::uint8_t { kOtherFall = 0, kGateFall = 1, kBarrierFall = 2 };

    FallAction() = default;
    FallAction(std::uint32_t avatarId, std::uint64_t date, const SPM::V3d& position, const SPM::V3d& velocity,
               const SPM::V3d& up, const SPM::V3d& forward, float fallKind)
        : PhysicAction(avatarId, date, position, velocity, up, forward), fallKind(fallKind)
    {
    }
    ~FallAction() override;

    // "Gate" 1, "Barrier" 2, anything else 0.
    static Kind KindOfReason(const char* reason);

    bool operator==(const FallAction& other) const;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        PhysicAction::serialize(ar, version);
        ar & fallKind;
    }

    float fallKind = 0;
};

// A gate passed or missed; only the server sends it.
class GateAction : public GhostAndReplay::Client::ReplayableActionBase
{
public:
    GateAction() = default;
    GateAction(std::uint32_t avatarId, std::uint64_t date, std::uint32_t gateId, bool isGatePassed)
        : ReplayableActionBase(avatarId, date), gateId(gateId), isGatePassed(isGatePassed)
    {
    }
    ~GateAction() override;

    bool operator==(const GateAction& other) const;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        ReplayableActionBase::serialize(ar, version);
        ar & gateId & isGatePassed;
    }

    std::uint32_t gateId = 0;
    bool isGatePassed = false;
};

} // namespace Common
} // namespace Alpena
