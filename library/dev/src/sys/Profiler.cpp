/*
 * Times a scope: the constructor stores a start reading and the destructor subtracts it from a
 * second reading of the same clock, so a given clock must outlive the profiler.
 */
#include "library/dev/src/sys/Profiler.h"

#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/Time.h"

namespace SYS {

namespace {

const LoggerPtr& LoadingTimeLogger()
{
    static const LoggerPtr logger = Log::GetLogger("Quarrow.SYS.LoadingTime");
    return logger;
}

} // namespace

LoadingTimeProfiler::LoadingTimeProfiler(const std::string& name_, TimeSource* clock_)
    : clock(clock_), startTime(0.0), name(name_)
{
    startTime = Now();
    SYS_LOG_DEBUG(LoadingTimeLogger(), "Profiler", "Starting '%s'", name.c_str());
}

LoadingTimeProfiler::~LoadingTimeProfiler()
{
    const double elapsed = Now() - startTime;
    // A clock that went back gives 0, since a negative double has no defined conversion to
    // unsigned.
    const unsigned duration = elapsed > 0.0 ? static_cast<unsigned>(elapsed) : 0u;
    SYS_LOG_DEBUG(LoadingTimeLogger(), "Profiler", "Ending '%s', duration: %u ms", name.c_str(), duration);
}

double LoadingTimeProfiler::Now() const
{
    return clock ? clock->GetTime() : GetPreciseTime();
}

} // namespace SYS
