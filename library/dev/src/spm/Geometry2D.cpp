/*
 * Tests whether a 2D point lies in a triangle, by the signs of three cross products, or in a
 * polygon, by counting edge crossings.
 */
#include "library/dev/src/spm/Geometry2D.h"

#include <algorithm>

namespace SPM {

namespace {

float Cross(const V2d& u, const V2d& v)
{
    return u.x * v.y - u.y * v.x;
}

} // namespace

bool IsPointInTriangle2D(const V2d& p, const V2d& a, const V2d& b, const V2d& c)
{
    const float d1 = Cross(b - a, p - a);
    const float d2 = Cross(c - b, p - b);
    const float d3 = Cross(a - c, p - c);
    // Accepting both signs makes the test independent of the winding.
    return (d1 >= 0.0f && d2 >= 0.0f && d3 >= 0.0f) || (d1 <= 0.0f && d2 <= 0.0f && d3 <= 0.0f);
}

bool IsPointInPolygon2D(const V2d& p, const std::vector<V2d>& vertices)
{
    const std::size_t n = vertices.size();
    unsigned crossings = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const V2d& a = vertices[i];
        const V2d& b = vertices[(i + 1) % n];
        if (!(std::min(a.y, b.y) < p.y && p.y <= std::max(a.y, b.y)))
            continue;
        if (std::max(a.x, b.x) < p.x || a.y == b.y)
            continue;
        // Counts crossings at or to the right of p. For (1, 1) in a square from 0 to 2, only the
        // edge at x = 2 counts, so the result is odd.
        if (a.x == b.x || a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y) >= p.x)
            ++crossings;
    }
    return (crossings & 1u) != 0;
}

} // namespace SPM
