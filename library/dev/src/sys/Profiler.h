#pragma once

#include <string>

namespace SYS {

class TimeSource;

// A loading step's scope: logs "Starting '<name>'" when made and, when it ends,
// "Ending '<name>', duration: <n> ms" (whole milliseconds, truncated), both at
// DEBUG on Quarrow.SYS.LoadingTime.
class LoadingTimeProfiler
{
public:
    // The precise clock unless another source is given (tests).
    explicit LoadingTimeProfiler(const std::string& name, TimeSource* clock = nullptr);
    ~LoadingTimeProfiler();
    LoadingTimeProfiler(const LoadingTimeProfiler&) = delete;
    LoadingTimeProfiler& operator=(const LoadingTimeProfiler&) = delete;

private:
    double Now() const;

    TimeSource* clock;
    double startTime;
    std::string name;
};

} // namespace SYS
