/*
 * Queues posted functions and runs them in posting order on one detached thread, which the first
 * Post starts. The thread takes the next function only after the current one returns, so a
 * long-running function holds back those behind it.
 */
#include "library/dev/src/testsupport/WindowPumpHost.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "library/dev/src/sys/Window.h"

namespace TST {

namespace {

class Host
{
public:
    Host()
    {
        std::thread([this] {
            for (;;) {
                std::function<void()> f;
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    // The predicate covers a function queued before the wait began, as well as
                    // spurious wakeups.
                    condition.wait(lock, [this] { return !queue.empty(); });
                    f = queue.front();
                    queue.pop_front();
                }
                // Called with the mutex released, so the function may itself call Post without a
                // deadlock.
                f();
            }
        }).detach();
    }

    void Post(const std::function<void()>& f)
    {
        std::lock_guard<std::mutex> lock(mutex);
        queue.push_back(f);
        condition.notify_one();
    }

private:
    std::mutex mutex;
    std::condition_variable condition;
    std::deque<std::function<void()>> queue;
};

} // namespace

void WindowPumpHost::Post(const std::function<void()>& f)
{
    // Lives as long as the test program: windows may end at exit.
    static Host* const host = new Host;
    host->Post(f);
}

void WindowPumpHost::Install()
{
    SYS::Window::SetMainThreadPoster(&WindowPumpHost::Post);
}

} // namespace TST
