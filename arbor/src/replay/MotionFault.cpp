/*
 * Checks four vectors in three passes, finite values, then range, then non-zero axes, and returns
 * a literal naming the first pass that fails.
 */
#include "arbor/src/replay/MotionFault.h"

#include <cmath>

namespace GhostAndReplay {
namespace Client {

namespace {

bool Finite(const SPM::V3d& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool InRange(const SPM::V3d& v)
{
    return std::fabs(v.x) <= kMaxMotionValue && std::fabs(v.y) <= kMaxMotionValue && std::fabs(v.z) <= kMaxMotionValue;
}

} // namespace

const char* MotionFault(const SPM::V3d& pos, const SPM::V3d& speed, const SPM::V3d& up, const SPM::V3d& at)
{
    for (const SPM::V3d* v : {&pos, &speed, &up, &at})
        if (!Finite(*v))
            return "a component is not finite";
    for (const SPM::V3d* v : {&pos, &speed, &up, &at})
        if (!InRange(*v))
            return "a component is out of range";
    // The range pass has already bounded each component by 1.0e7, so a squared length here is at
    // most 3e14.
    if (up.GetSquaredLength() == 0.0f || at.GetSquaredLength() == 0.0f)
        return "an axis is zero";
    return nullptr;
}

} // namespace Client
} // namespace GhostAndReplay
