#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "library/dev/src/sys/Singleton.h"
#include "library/dev/src/sys/Thread.h"

namespace boost {
class barrier;
class recursive_mutex;
} // namespace boost

namespace SYS {

// A cooperative coroutine on a thread of its own: every hand-off is a meeting
// on a two-party barrier, so the resumer and the coroutine never run at once.
class Coroutine : public Thread
{
public:
    Coroutine(const std::function<void()>& function, const std::string& name);
    // An unfinished coroutine is resumed to its end first.
    ~Coroutine() override;

    // Runs the coroutine until it yields or ends.
    void Resume();
    // Inside the coroutine: back to the resumer until the next Resume.
    void Yield();

    bool IsStarted() const;
    bool IsRunning() const;
    bool IsFinished() const;

    // How its owner ends a coroutine that waits for its next Resume without
    // end (a pass loop) when the process exits; called on another thread.
    void SetExitStop(std::function<void()> stop) { exitStop = std::move(stop); }
    const std::function<void()>& GetExitStop() const { return exitStop; }

protected:
    void MainLoop() override;

private:
    void Finish();

    std::function<void()> function;
    std::function<void()> exitStop;
    std::unique_ptr<boost::barrier> barrier;
    std::unique_ptr<boost::recursive_mutex> stateMutex;
    bool started = false;
    bool running = false;
    bool finished = false;
};

// Knows the live coroutines, so code inside one can yield without a pointer to
// it. Exists exactly while coroutines exist (each holds one reference). At
// exit it runs the exit stop of every coroutine that has one.
class CoroutineManager : public Singleton<CoroutineManager>
{
public:
    CoroutineManager();
    ~CoroutineManager() override;

    // Yields the coroutine running on the calling thread.
    static void Yield();
    // The coroutine running on the calling thread, or null.
    static Coroutine* GetCurrent();

    void Add(Coroutine* coroutine);
    void Remove(Coroutine* coroutine);
    void StopAll();

private:
    Coroutine* FindCurrent() const;

    std::set<Coroutine*> coroutines;
    std::unique_ptr<ThreadOwnerRegistration> exitStop;
};

} // namespace SYS
