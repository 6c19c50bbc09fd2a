#pragma once

#include <memory>

namespace SYS {

class TimeSource;

// A scaled, offset view of a time source, with the graphic and the physics
// loop clock pairs that game engines derive from it.
class AbstractTimeModifier
{
public:
    AbstractTimeModifier();
    virtual ~AbstractTimeModifier();
    AbstractTimeModifier(const AbstractTimeModifier&) = delete;
    AbstractTimeModifier& operator=(const AbstractTimeModifier&) = delete;

    virtual double GetPreviousLoopTime() const = 0;
    virtual double GetCurrentLoopTime() const = 0;

    // Takes ownership; resets and aligns the four clock values on the source.
    void SetTimeSource(TimeSource* source);
    TimeSource* GetTimeSource() const { return timeSource.get(); }

    void Reset();
    // Source time x coefficient + offset.
    double GetTime() const;
    double GetTimeSinceGraphicUpdate() const;
    double GetTimeAhead() const;
    double GetTimeUntil(double t) const;

    void UpdateGraphic();
    void UpdateGraphicFixed(double step);
    void SyncGraphic();
    void SyncPhysics();
    void AdvancePhysics(double step);
    double GetPhysicsDelta() const { return physicsCurrent - physicsPrevious; }

    // Coefficient a, and value b at source time c.
    void SetLinear(double a, double b, double c);
    // Changes the speed without a jump in the modified time.
    void SetCoefficient(double x);
    void Pause();
    double Scale(double duration) const { return coefficient * duration; }

    double GetCoefficient() const { return coefficient; }
    double GetOffset() const { return offset; }
    double GetExtraTime() const { return extraTime; }
    void SetExtraTime(double t) { extraTime = t; }
    double GetGraphicDelta() const { return graphicDelta; }
    double GetGraphicPrevious() const { return graphicPrevious; }
    double GetGraphicCurrent() const { return graphicCurrent; }
    double GetPhysicsPrevious() const { return physicsPrevious; }
    double GetPhysicsCurrent() const { return physicsCurrent; }

private:
    // Without a source the modifier reads 0 instead of failing.
    double GetSourceTime() const;

    double extraTime = 0.0;
    double coefficient = 1.0;
    double offset = 0.0;
    double graphicPrevious = 0.0;
    double graphicCurrent = 0.0;
    double physicsPrevious = 0.0;
    double physicsCurrent = 0.0;
    std::unique_ptr<TimeSource> timeSource;
    double graphicDelta = 0.0;
};

} // namespace SYS
