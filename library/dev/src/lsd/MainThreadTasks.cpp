/*
 * Queues work from any thread under a mutex and runs it in posting order within a time budget,
 * until Detach closes the queue for good.
 */
#include "library/dev/src/lsd/MainThreadTasks.h"

#include "library/dev/src/lsd/LsdLog.h"
#include "library/dev/src/sys/Time.h"

namespace LSD {

bool MainThreadTaskQueue::Post(Task task)
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!detached) {
            tasks.push_back(std::move(task));
            return true;
        }
    }
    SYS_LOG_WARN(Logger(), "PostMainThreadTask", "Main thread task dropped: the game engine is gone");
    return false;
}

void MainThreadTaskQueue::Run(uint32_t budgetMs, SYS::TimeSource* clock)
{
    SYS::RealTimeTimer timer(clock);
    timer.Start(budgetMs);
    // Checked only between tasks: with a budget of 5, a task taking 8 still finishes and the next
    // waits for another Run.
    while (!timer.IsElapsed()) {
        Task task;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (tasks.empty())
                return;
            task = std::move(tasks.front());
            tasks.pop_front();
        }
        if (task)
            task(timer);
    }
}

void MainThreadTaskQueue::Detach()
{
    // Declared outside the lock so the tasks are destroyed after it is released; a destructor that
    // posted again would otherwise deadlock.
    std::list<Task> dropped;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        detached = true;
        dropped.swap(tasks);
    }
}

size_t MainThreadTaskQueue::GetCount() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return tasks.size();
}

} // namespace LSD
