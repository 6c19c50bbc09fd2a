/*
 * Set works out a slope and offset once, so that Evaluate needs one multiply and one add between
 * the ends.
 */
#pragma once

namespace SPM {

// Maps [x0, x1] linearly onto [y0, y1], clamped at both ends.
struct ClampedLinearMap
{
    float x0 = 0.0f;
    float x1 = 0.0f;
    float y0 = 0.0f;
    float y1 = 0.0f;
    float slope = 0.0f;
    float offset = 0.0f;

    void Set(float newX0, float newX1, float newY0, float newY1)
    {
        x0 = newX0;
        x1 = newX1;
        y0 = newY0;
        y1 = newY1;
        // A flat or empty range keeps the old slope, which Evaluate never reads because it returns
        // y0 first.
        if (y1 != y0 && x0 < x1) {
            slope = (y0 - y1) / (x0 - x1);
            offset = y0 - x0 * slope;
        }
    }

    float Evaluate(float x) const
    {
        if (y1 == y0 || x1 <= x0 || x < x0)
            return y0;
        if (x > x1)
            return y1;
        return x * slope + offset;
    }
};

} // namespace SPM
