#pragma once

#include <iterator>
#include <map>

namespace SPM {

// One key of an effect curve: a value and how it leads to the next key
// (0 hold the value, 1 interpolate, other: the curve's constant value).
template <class T>
struct CurveKey
{
    int interpolationType = 1;
    T value{};
};

template <class T>
T LerpCurveValue(const T& a, const T& b, float f)
{
    return a + (b - a) * f;
}

// Evaluates a curve of keys at normalized times. Type 0 gives the constant,
// type 1 the first key; otherwise time is normalized by duration and the key
// pair around it decides. A time before the first key gives the first key;
// a curve without keys gives the constant.
template <class T>
T EvaluateCurve(int interpolationType, const T& constant, const std::map<float, CurveKey<T>>& keys, float duration,
                float time)
{
    if (interpolationType == 0 || keys.empty())
        return constant;
    if (interpolationType == 1 || time <= 0.0f)
        return keys.begin()->second.value;
    if (time >= duration)
        return keys.rbegin()->second.value;
    const float r = time / duration;
    const auto next = keys.lower_bound(r);
    if (next == keys.end())
        return keys.rbegin()->second.value;
    if (next == keys.begin())
        return next->second.value;
    const auto previous = std::prev(next);
    switch (previous->second.interpolationType) {
    case 0:
        return previous->second.value;
    case 1: {
        const float f = (r - previous->first) / (next->first - previous->first);
        return LerpCurveValue(previous->second.value, next->second.value, f);
    }
    default:
        return constant;
    }
}

} // namespace SPM
