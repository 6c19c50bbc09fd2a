#pragma once

#include "library/dev/src/spm/V3d.h"

namespace GhostAndReplay {
namespace Client {

// The largest coordinate a track, a speed or an axis can have, centimetres
// (100 km): beyond it a received or replayed value is garbage, and its
// square overflows.
constexpr float kMaxMotionValue = 1.0e7f;

// Null when a racer's position, speed and axes from another client or a
// ghost are usable; else the first fault, for the log.
const char* MotionFault(const SPM::V3d& pos, const SPM::V3d& speed, const SPM::V3d& up, const SPM::V3d& at);

} // namespace Client
} // namespace GhostAndReplay
