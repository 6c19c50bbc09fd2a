#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace SYS {

// An auto-reset event: Set releases one Wait (or the next one), which resets it.
class Win32Event
{
public:
    Win32Event() = default;
    ~Win32Event() { Close(); }
    Win32Event(const Win32Event&) = delete;
    Win32Event& operator=(const Win32Event&) = delete;

    // Created not signalled.
    bool Create();
    // Releases every waiter without a signal.
    void Close();
    bool Set();
    bool Reset();
    // No time-out; false when the event is not (or no longer) created.
    bool Wait();

private:
    std::mutex mutex;
    std::condition_variable condition;
    bool created = false;
    bool signalled = false;
};

struct TimeOfDay
{
    uint16_t hours = 0; // not reduced modulo 24
    uint8_t minutes = 0;
    uint8_t seconds = 0;
    uint16_t milliseconds = 0;

    // Local time of day of the system clock.
    static TimeOfDay Now();
    static TimeOfDay FromMilliseconds(uint32_t ms);
    uint32_t ToMilliseconds() const;
};

// The first processor's frequency in MHz from /proc/cpuinfo; 0 when unknown.
unsigned GetCpuFrequency();
// The "cpu MHz" value of a /proc/cpuinfo text, rounded; 0 when there is none.
unsigned ParseCpuFrequency(const std::string& cpuinfo);

} // namespace SYS
