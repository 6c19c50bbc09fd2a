#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

namespace SYS {
class RealTimeTimer;
class TimeSource;
} // namespace SYS

namespace LSD {

// Work other threads hand to the loop thread. Shared, so a poster that
// outlives the engine finds the queue detached instead of a freed engine.
class MainThreadTaskQueue
{
public:
    using Task = std::function<void(SYS::RealTimeTimer&)>;

    // Any thread; false (with a warning) once detached.
    bool Post(Task task);
    // Runs tasks until the queue is empty or the clock reaches now + budget;
    // a running task is never interrupted. The mutex is not held while a
    // task runs, so tasks may post more.
    // The precise clock unless one is given (tests).
    void Run(uint32_t budgetMs, SYS::TimeSource* clock = nullptr);
    // Drops the remaining tasks without running them.
    void Detach();
    size_t GetCount() const;

private:
    mutable std::mutex mutex;
    std::list<Task> tasks;
    bool detached = false;
};

using MainThreadTaskQueuePtr = std::shared_ptr<MainThreadTaskQueue>;

} // namespace LSD
