/*
 * Provides an auto-reset event made of a mutex, a condition variable and two flags, conversions
 * between a time of day and milliseconds, and the processor frequency read from text. Set, Reset
 * and Wait fail until Create has run, and again after Close. The frequency parser takes its text
 * as an argument, so it works without the system file.
 */
#include "library/dev/src/sys/SysUtils.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <sstream>

#include "library/dev/src/sys/FileStream.h"

namespace SYS {

bool Win32Event::Create()
{
    std::lock_guard<std::mutex> lock(mutex);
    created = true;
    signalled = false;
    return true;
}

void Win32Event::Close()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        created = false;
        signalled = false;
    }
    // Wakes all waiters, since each must see that the event is gone and return false.
    condition.notify_all();
}

bool Win32Event::Set()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!created)
            return false;
        signalled = true;
    }
    // One waiter is enough, as the first to run clears the signal. Several Sets before a Wait
    // count as one.
    condition.notify_one();
    return true;
}

bool Win32Event::Reset()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!created)
        return false;
    signalled = false;
    return true;
}

bool Win32Event::Wait()
{
    std::unique_lock<std::mutex> lock(mutex);
    // The condition is tested before sleeping and after each wake-up, so an earlier Set is not
    // lost and a spurious wake-up does not end the wait.
    condition.wait(lock, [this] { return signalled || !created; });
    if (!created)
        return false;
    signalled = false;
    return true;
}

TimeOfDay TimeOfDay::Now()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    TimeOfDay t;
    t.hours = static_cast<uint16_t>(local.tm_hour);
    t.minutes = static_cast<uint8_t>(local.tm_min);
    // tm_sec can be 60 in a leap second; it is held at 59.
    t.seconds = static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
    t.milliseconds = static_cast<uint16_t>(now.tv_nsec / 1000000);
    return t;
}

TimeOfDay TimeOfDay::FromMilliseconds(uint32_t ms)
{
    TimeOfDay t;
    t.milliseconds = static_cast<uint16_t>(ms % 1000);
    t.seconds = static_cast<uint8_t>((ms / 1000) % 60);
    t.minutes = static_cast<uint8_t>((ms / 60000) % 60);
    // Takes all remaining hours: 90061001 ms becomes 25 h, 1 min, 1 s and 1 ms.
    t.hours = static_cast<uint16_t>(ms / 3600000);
    return t;
}

uint32_t TimeOfDay::ToMilliseconds() const
{
    return (seconds + 60u * minutes + 3600u * hours) * 1000u + milliseconds;
}

unsigned ParseCpuFrequency(const std::string& cpuinfo)
{
    std::istringstream lines(cpuinfo);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, 7, "cpu MHz") != 0)
            continue;
        const std::string::size_type colon = line.find(':');
        if (colon == std::string::npos)
            return 0;
        char* end = nullptr;
        const double mhz = std::strtod(line.c_str() + colon + 1, &end);
        // Rejects text without a number, and the negated comparison also catches NaN. The upper
        // bound keeps the rounded value within unsigned; 2399.998 gives 2400.
        if (end == line.c_str() + colon + 1 || !(mhz > 0.0) || mhz > 4294967295.0)
            return 0;
        return static_cast<unsigned>(std::lround(mhz));
    }
    return 0;
}

unsigned GetCpuFrequency()
{
    InputFileStream in("/proc/cpuinfo");
    if (!in)
        return 0;
    std::ostringstream text;
    text << in.rdbuf();
    return ParseCpuFrequency(text.str());
}

} // namespace SYS
