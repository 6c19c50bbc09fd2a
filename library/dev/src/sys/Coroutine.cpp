/*
 * Runs a function on its own thread in strict turns with its resumer. The first Resume starts the
 * thread and waits on the barrier once, until the function yields or ends; later ones wait twice,
 * to release the coroutine and to get control back. Yield has the two matching waits and Finish
 * the last one. The waits of both sides must pair up or one side blocks for good, and the state
 * mutex is not held during a wait.
 */
#include "library/dev/src/sys/Coroutine.h"

#include <vector>

#include <boost/thread/barrier.hpp>
#include <boost/thread/recursive_mutex.hpp>

#include "library/dev/src/sys/Log.h"

namespace SYS {

namespace {

using StateLock = boost::lock_guard<boost::recursive_mutex>;

} // namespace

Coroutine::Coroutine(const std::function<void()>& f, const std::string& name)
    : Thread(name)
    , function(f)
    , barrier(std::make_unique<boost::barrier>(2u))
    , stateMutex(std::make_unique<boost::recursive_mutex>())
{
    // Registration takes a reference on the manager, which the destructor gives back.
    CoroutineManager::GetInstance()->Add(this);
}

Coroutine::~Coroutine()
{
    // Joining a coroutine that is parked in Yield would hang, so it is run to its end first. One
    // that was never started is started here and runs its whole function.
    if (!IsFinished()) {
        SYS_LOG_WARN(SysLogger(), "Coroutine", "Destructing unfinished coroutine");
        while (!IsFinished())
            Resume();
    }
    Join();
    CoroutineManager::PeekInstance()->Remove(this);
    CoroutineManager::ReleaseInstance();
}

void Coroutine::Resume()
{
    bool wasStarted;
    bool wasRunning;
    bool wasFinished;
    {
        // The flags are read together and started is set under the same lock, so two callers
        // cannot both start the thread.
        StateLock lock(*stateMutex);
        wasStarted = started;
        wasRunning = running;
        wasFinished = finished;
        if (!started)
            started = true;
    }
    if (!wasStarted) {
        Start();
        barrier->wait();
    } else if (wasFinished) {
        SYS_LOG_WARN(SysLogger(), "Coroutine", "Trying to resume a finished coroutine");
    } else if (wasRunning) {
        SYS_LOG_WARN(SysLogger(), "Coroutine", "Trying to resume an already running coroutine");
    } else {
        // The first wait releases the coroutine from the second wait in Yield; the second wait
        // meets its next Yield or its Finish.
        barrier->wait();
        barrier->wait();
    }
}

void Coroutine::Yield()
{
    // A wait from another thread would take the resumer's place at the barrier.
    if (!IsCurrentThread())
        return;
    {
        StateLock lock(*stateMutex);
        // Cleared before the hand-off; otherwise the next Resume could still see a running
        // coroutine and refuse.
        running = false;
    }
    barrier->wait();
    barrier->wait();
    StateLock lock(*stateMutex);
    running = true;
}

bool Coroutine::IsStarted() const
{
    StateLock lock(*stateMutex);
    return started;
}

bool Coroutine::IsRunning() const
{
    StateLock lock(*stateMutex);
    return running;
}

bool Coroutine::IsFinished() const
{
    StateLock lock(*stateMutex);
    return finished;
}

void Coroutine::MainLoop()
{
    {
        StateLock lock(*stateMutex);
        running = true;
    }
    // The resumer gets control back however the function ends; an exception
    // then goes on to the thread's guard.
    struct FinishOnExit
    {
        Coroutine& coroutine;
        ~FinishOnExit() { coroutine.Finish(); }
    } finishOnExit{*this};
    function();
}

void Coroutine::Finish()
{
    {
        // Set before the wait, so IsFinished is already true when Resume returns; the destructor's
        // loop relies on it.
        StateLock lock(*stateMutex);
        running = false;
        finished = true;
    }
    barrier->wait();
}

CoroutineManager::CoroutineManager()
    : exitStop(std::make_unique<ThreadOwnerRegistration>(ThreadOwnerRank::kCoroutines, [this] { StopAll(); }))
{
}

CoroutineManager::~CoroutineManager() = default;

void CoroutineManager::StopAll()
{
    // A stop ends its coroutine, which may leave the set (and the last one
    // this manager) meanwhile.
    std::vector<std::function<void()>> stops;
    // The functions are copied, so a stop stays callable even if its coroutine is destroyed
    // meanwhile.
    for (Coroutine* const coroutine : coroutines)
        if (coroutine->GetExitStop())
            stops.push_back(coroutine->GetExitStop());
    for (const std::function<void()>& stop : stops)
        stop();
}

void CoroutineManager::Yield()
{
    CoroutineManager* const manager = PeekInstance();
    Coroutine* const current = manager ? manager->FindCurrent() : nullptr;
    if (!current) {
        SYS_LOG_INFO(SysLogger(), "CoroutineManager", "Must be in a coroutine to yield");
        return;
    }
    current->Yield();
}

Coroutine* CoroutineManager::GetCurrent()
{
    CoroutineManager* const manager = PeekInstance();
    return manager ? manager->FindCurrent() : nullptr;
}

void CoroutineManager::Add(Coroutine* coroutine)
{
    coroutines.insert(coroutine);
}

void CoroutineManager::Remove(Coroutine* coroutine)
{
    coroutines.erase(coroutine);
}

Coroutine* CoroutineManager::FindCurrent() const
{
    for (Coroutine* const coroutine : coroutines)
        if (coroutine->IsCurrentThread())
            return coroutine;
    return nullptr;
}

} // namespace SYS
