/*
 * Describes a rectangle by its minimum corner and size, and rebuilds it from corners or grows it
 * to take in points.
 */
#pragma once

#include <algorithm>

namespace SPM {

// An axis-aligned rectangle; width and height are never negative.
template <class P = float, class S = P>
struct Rectangle
{
    P x{};
    P y{};
    S width{};
    S height{};

    Rectangle() = default;
    Rectangle(P x, P y, S width, S height) : x(x), y(y), width(width), height(height) {}

    Rectangle& SetFromCorners(P x0, P y0, P x1, P y1)
    {
        x = x0;
        y = y0;
        width = std::max(S(0), S(x1 - x0));
        height = std::max(S(0), S(y1 - y0));
        return *this;
    }

    // The old rectangle always stays covered, so a default one keeps the origin: extended to (3,
    // 4), it spans (0, 0) to (3, 4).
    Rectangle& ExtendToPoint(P px, P py)
    {
        const P left = std::min(x, px);
        const P top = std::min(y, py);
        const P right = std::max(P(x + width), px);
        const P bottom = std::max(P(y + height), py);
        return SetFromCorners(left, top, right, bottom);
    }
};

} // namespace SPM
