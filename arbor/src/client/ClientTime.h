#pragma once

#include <cstdint>

#include "library/dev/src/sys/Time.h"

namespace Arbor {
namespace Client {

// What a client clock reads: the engine's game clock in milliseconds (the
// synchronised server time once synchronised, the local clock before).
class EngineClock
{
public:
    virtual std::uint64_t GetTimeInMs() = 0;

protected:
    ~EngineClock() = default;
};

// The loop time source of a client engine: the graphic loop follows the
// engine's clock, so frames and timed effects share the match server's base.
class ClientTime : public SYS::TimeSource
{
public:
    // The engine is not owned and outlives the clock.
    explicit ClientTime(EngineClock& engine) : engine(&engine) {}

    // The engine's clock needs no start.
    void Reset() override {}
    double GetTime() override;

private:
    EngineClock* engine;
};

} // namespace Client
} // namespace Arbor
