/*
 * Maps source time to modified time by a coefficient and an offset, and keeps two previous/current
 * pairs in modified time. The graphic pair samples the mapped source, while the physics pair moves
 * by the steps it is given until SyncPhysics realigns it.
 */
#include "library/dev/src/sys/TimeModifier.h"

#include "library/dev/src/sys/Time.h"

namespace SYS {

AbstractTimeModifier::AbstractTimeModifier() = default;

AbstractTimeModifier::~AbstractTimeModifier() = default;

void AbstractTimeModifier::SetTimeSource(TimeSource* source)
{
    // Resetting the pointer to the object it already owns would delete that object and keep using
    // it.
    if (source != timeSource.get())
        timeSource.reset(source);
    Reset();
    const double now = GetSourceTime();
    graphicPrevious = graphicCurrent = now;
    physicsPrevious = physicsCurrent = now;
}

double AbstractTimeModifier::GetSourceTime() const
{
    return timeSource ? timeSource->GetTime() : 0.0;
}

void AbstractTimeModifier::Reset()
{
    coefficient = 1.0;
    offset = 0.0;
}

double AbstractTimeModifier::GetTime() const
{
    return GetSourceTime() * coefficient + offset;
}

double AbstractTimeModifier::GetTimeSinceGraphicUpdate() const
{
    return GetTime() - graphicCurrent;
}

double AbstractTimeModifier::GetTimeAhead() const
{
    return GetTime() + extraTime;
}

double AbstractTimeModifier::GetTimeUntil(double t) const
{
    return t - GetTime();
}

void AbstractTimeModifier::UpdateGraphic()
{
    graphicPrevious = graphicCurrent;
    graphicCurrent = GetTime();
    graphicDelta = graphicCurrent - graphicPrevious;
}

void AbstractTimeModifier::UpdateGraphicFixed(double step)
{
    graphicPrevious = graphicCurrent;
    graphicCurrent = GetTime();
    // The delta comes from the scaled step, while the clock itself still follows the source.
    graphicDelta = coefficient * step;
}

void AbstractTimeModifier::SyncGraphic()
{
    graphicPrevious = graphicCurrent = GetTime();
}

void AbstractTimeModifier::SyncPhysics()
{
    physicsPrevious = physicsCurrent = GetTime();
}

void AbstractTimeModifier::AdvancePhysics(double step)
{
    physicsPrevious = physicsCurrent;
    physicsCurrent += step;
}

void AbstractTimeModifier::SetLinear(double a, double b, double c)
{
    coefficient = a;
    offset = b - a * c;
}

void AbstractTimeModifier::SetCoefficient(double x)
{
    const double t = GetSourceTime();
    // Solved for an unchanged time at t, with the old coefficient still in place: at t = 100,
    // going from 1 to 0.5 gives offset 50, and 100 x 0.5 + 50 is again 100.
    offset = t * coefficient + offset - t * x;
    coefficient = x;
}

void AbstractTimeModifier::Pause()
{
    SetCoefficient(0.0);
}

} // namespace SYS
