#pragma once

#include "library/dev/src/sys/TimeModifier.h"

namespace SYS {
class TimeSource;
}

namespace GameTools {

// The CPU-time list's clock: both loop dates are the wrapped clock's time at
// the moment of asking, not a date kept from the start of the loop.
class CpuTimeModifier : public SYS::AbstractTimeModifier
{
public:
    // Owns the clock.
    explicit CpuTimeModifier(SYS::TimeSource* clock);
    ~CpuTimeModifier() override;

    double GetPreviousLoopTime() const override;
    double GetCurrentLoopTime() const override;

private:
    double ReadClock() const;
};

} // namespace GameTools
