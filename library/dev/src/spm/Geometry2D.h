#pragma once

#include <vector>

#include "library/dev/src/spm/V2d.h"

namespace SPM {

// Points on an edge count as inside.
bool IsPointInTriangle2D(const V2d& p, const V2d& a, const V2d& b, const V2d& c);
// Even-odd crossing rule over the closed outline; each edge's y range is
// half-open, so a vertex is counted once.
bool IsPointInPolygon2D(const V2d& p, const std::vector<V2d>& vertices);

} // namespace SPM
