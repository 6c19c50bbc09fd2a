/*
 * Compares recorded actions field by field, floats by their bits, and turns the reason of a fall
 * into its number. Moves and falls share SameState for the physical part and add their own fields,
 * while a gate action has no such part and compares its ids, date and result directly.
 */
#include "alpena/src/common/Actions.h"

#include <cstring>

namespace Alpena {
namespace Common {

namespace {

// Unlike ==, this holds for a NaN with the same bits and tells 0.0 from -0.0.
bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

PhysicAction::~PhysicAction() = default;

bool PhysicAction::SameState(const PhysicAction& other) const
{
    return avatarId == other.avatarId && date == other.date && SPM::SameBits(position, other.position)
           && SPM::SameBits(velocity, other.velocity) && SPM::SameBits(up, other.up)
           && SPM::SameBits(forward, other.forward);
}

MoveAction::~MoveAction() = default;

bool MoveAction::operator==(const MoveAction& other) const
{
    return SameState(other) && SameBits(armsPowerRatio, other.armsPowerRatio)
           && SameBits(legsPowerRatio, other.legsPowerRatio) && flags == other.flags;
}

FallAction::~FallAction() = default;

FallAction::Kind FallAction::KindOfReason(const char* reason)
{
    // A null reason must be caught here, as strcmp needs a valid string.
    if (!reason)
        return kOtherFall;
    if (std::strcmp(reason, "Gate") == 0)
        return kGateFall;
    if (std::strcmp(reason, "Barrier") == 0)
        return kBarrierFall;
    return kOtherFall;
}

bool FallAction::operator==(const FallAction& other) const
{
    return SameState(other) && SameBits(fallKind, other.fallKind);
}

GateAction::~GateAction() = default;

bool GateAction::operator==(const GateAction& other) const
{
    return avatarId == other.avatarId && date == other.date && gateId == other.gateId
           && isGatePassed == other.isGatePassed;
}

} // namespace Common
} // namespace Alpena
