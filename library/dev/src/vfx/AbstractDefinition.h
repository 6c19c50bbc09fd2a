#pragma once

#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>

#include "library/dev/src/spm/V2d.h"
#include "library/dev/src/sys/Log.h"

class SYS_Option;

namespace VFX {

const SYS::LoggerPtr& Logger();

enum eInterp : uint32_t
{
    Hold = 0,
    Linear = 1,
};

// A texture rectangle: start corner (u, v), end corner (u, v).
struct UVs
{
    SPM::V2d start{0.0f, 0.0f};
    SPM::V2d end{1.0f, 1.0f};

    UVs() = default;
    UVs(const SPM::V2d& start, const SPM::V2d& end) : start(start), end(end) {}
};

// Channels nominally in [0, 1]; each is scaled by 255, clamped and rounded.
uint32_t PackColorToARGB(float red, float green, float blue, float alpha);

// |b - a| / a at most 1e-5 per component, 1e-5 standing in for a zero a.
bool IsTolerantlyEqual(const SPM::V2d& a, const SPM::V2d& b);
bool IsTolerantlyEqual(const UVs& a, const UVs& b);

template <class T>
struct Key
{
    T value;
    eInterp interpolation;
};

// A time slide: keys at normalised times in [0, 1], unique by time.
template <class T>
class AbstractDefinition
{
public:
    using Slide = std::map<float, Key<T>>;

    AbstractDefinition() = default;
    AbstractDefinition(const AbstractDefinition&) = default;
    AbstractDefinition& operator=(const AbstractDefinition&) = default;

    virtual ~AbstractDefinition() { slide.clear(); }
    virtual void SetDefault() = 0;
    virtual bool ReadAsciiSubsection(SYS_Option& option) = 0;
    virtual bool WriteAsciiSubsection(SYS_Option& option, bool timed) const = 0;
    virtual bool IsSimple() const { return false; }
    virtual T Interpolate(const T& a, const T& b, float factor) const = 0;
    virtual T DefaultValue() const = 0;

    // A time already used keeps its key. A time that is not a number would
    // break the order of the keys.
    void AddValueToTimeSlide(float time, const T& value, eInterp interpolation)
    {
        if (std::isnan(time))
            SYS_LOG_WARN(Logger(), "AbstractDefinition", "Key time is not a number, key ignored");
        else if (!slide.emplace(time, Key<T>{value, interpolation}).second)
            SYS_LOG_WARN(Logger(), "AbstractDefinition", "Key already defined on this position");
    }

    T Compute(float age, float lifetime) const
    {
        if (slide.empty())
            return DefaultValue();
        if (slide.size() == 1 || age <= 0.0f)
            return slide.begin()->second.value;
        if (age >= lifetime)
            return std::prev(slide.end())->second.value;
        const float t = age / lifetime;
        const auto next = slide.lower_bound(t);
        if (next == slide.end())
            return std::prev(slide.end())->second.value;
        if (next == slide.begin())
            return next->second.value;
        const auto previous = std::prev(next);
        switch (previous->second.interpolation) {
        case Hold:
            return previous->second.value;
        case Linear:
            return Interpolate(previous->second.value, next->second.value,
                               (t - previous->first) / (next->first - previous->first));
        }
        return DefaultValue();
    }

    std::size_t GetKeyCount() const { return slide.size(); }
    const Slide& GetKeys() const { return slide; }
    void ClearKeys() { slide.clear(); }
    void RemoveKey(float time) { slide.erase(time); }

protected:
    Slide slide;
};

} // namespace VFX
