/*
 * Decides whether two actions are equal, taking integers by value and floats by their bytes.
 */
#include "sledra/src/common/Actions.h"

#include <cmath>
#include <cstring>

namespace Sledra {
namespace Common {

namespace {

// Bit for bit, so that a NaN read back equals itself.
bool SameFloats(const float* a, const float* b, std::size_t count)
{
    // By bytes, 0.0f and -0.0f differ although == holds them equal.
    return std::memcmp(a, b, count * sizeof(float)) == 0;
}

} // namespace

MoveAction::MoveAction() = default;
MoveAction::~MoveAction() = default;

bool MoveAction::operator==(const MoveAction& other) const
{
    // Copying the four vectors into flat arrays of 4 x 3 floats keeps the comparison independent
    // of how the vector type is laid out. Both arrays need the same order, and a new field has to
    // be added to both.
    const float mine[12] = {pos.x, pos.y, pos.z, speed.x, speed.y, speed.z,
                            dirUp.x, dirUp.y, dirUp.z, dirAt.x, dirAt.y, dirAt.z};
    const float theirs[12] = {other.pos.x, other.pos.y, other.pos.z, other.speed.x, other.speed.y, other.speed.z,
                              other.dirUp.x, other.dirUp.y, other.dirUp.z, other.dirAt.x, other.dirAt.y,
                              other.dirAt.z};
    return avatarId == other.avatarId && date == other.date && SameFloats(mine, theirs, 12)
           && inputs == other.inputs && prevLocatorIndex == other.prevLocatorIndex;
}

SequenceAction::~SequenceAction() = default;

bool SequenceAction::operator==(const SequenceAction& other) const
{
    return avatarId == other.avatarId && date == other.date && SameFloats(&value, &other.value, 1);
}

} // namespace Common
} // namespace Sledra
