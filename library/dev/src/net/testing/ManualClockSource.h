#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "library/dev/src/net/ClockSource.h"

namespace NETTEST {

// The network layer's "now" set by the test; current while alive.
class ManualClockSource : public NET::ClockSource
{
public:
    explicit ManualClockSource(std::uint64_t start = 1000000)
        : now(start)
        , previous(&NET::GetClockSource())
    {
        NET::SetClockSource(*this);
        // The switch moved it on to where earlier tests of the program left
        // the process-wide clock; a test reads its own start, as it does in
        // a program of its own, where that clock starts near 0.
        now = start;
    }
    ~ManualClockSource() override { NET::SetClockSource(*previous); }

    std::uint64_t GetTime() override { return now; }
    std::string GetName() const override { return "Manual"; }
    void ContinueFrom(std::uint64_t time) override
    {
        if (now < time)
            now = time;
    }

    void Advance(std::uint64_t milliseconds) { now += milliseconds; }
    void Set(std::uint64_t value) { now = value; }

private:
    std::atomic<std::uint64_t> now;
    NET::ClockSource* previous;
};

} // namespace NETTEST
