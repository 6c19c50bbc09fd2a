#pragma once

#include "library/dev/src/sys/Time.h"

namespace TST {

// A time source that reads whatever the test last set.
class ManualClock : public SYS::TimeSource
{
public:
    explicit ManualClock(double startMs = 0.0)
        : now(startMs)
    {
    }

    void Reset() override { now = 0.0; }
    double GetTime() override { return now; }

    void Set(double ms) { now = ms; }
    void Advance(double ms) { now += ms; }

private:
    double now;
};

} // namespace TST
