#pragma once

#include "library/dev/src/spm/Mtx3.h"

namespace CLN {

class Segment;
class Triangle;

// The raw pair tests behind the visitors, on plain values. Single precision,
// earliest rejection first; touching counts as intersecting.

// Segment against triangle. On a hit, s = |d . n| and m = -sign (q . n), from
// which the distance along the segment follows.
bool TestSegmentTriangle(const Segment& segment, const Triangle& triangle, float* s = nullptr, float* m = nullptr);
bool TestSegmentSphere(const Segment& segment, const SPM::V3d& center, float squareRadius);
bool TestSegmentAABox(const Segment& segment, const SPM::V3d& center, const SPM::V3d& halfSize);
bool TestSegmentOBox(const Segment& segment, const SPM::V3d& center, const SPM::V3d& halfSize, const SPM::Mtx3& axes);
bool TestSphereSphere(const SPM::V3d& center1, float radius1, const SPM::V3d& center2, float radius2);
// The sphere center relative to the box center, in the box's own frame.
bool TestSphereBox(const SPM::V3d& relativeCenter, float radius, float squareRadius, const SPM::V3d& halfSize);
bool TestAABoxAABox(const SPM::V3d& center1, const SPM::V3d& halfSize1, const SPM::V3d& center2,
                    const SPM::V3d& halfSize2);
// Separating axes with a tolerance of 0.0001.
bool TestOBoxOBox(const SPM::V3d& centerA, const SPM::V3d& halfSizeA, const SPM::Mtx3& axesA, const SPM::V3d& centerB,
                  const SPM::V3d& halfSizeB, const SPM::Mtx3& axesB);

} // namespace CLN
