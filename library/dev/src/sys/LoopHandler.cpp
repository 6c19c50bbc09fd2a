#include "library/dev/src/sys/LoopHandler.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <stdexcept>

#include <unistd.h>

#include <boost/signals2/signal.hpp>
#include <boost/thread/exceptions.hpp>
#include <boost/thread/lock_guard.hpp>
#include <boost/thread/thread.hpp>
#include <log4cxx/logmanager.h>

#include "library/dev/src/sys/FrameRateTracker.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/MessageBox.h"
#include "library/dev/src/sys/Thread.h"
#include "library/dev/src/sys/Time.h"

namespace SYS {

namespace {

using Signal = boost::signals2::signal<void()>;
using RecursiveLock = boost::lock_guard<boost::recursive_mutex>;

// The signals are never destroyed: the loop thread may still fire frames, and
// objects in other modules drop their connections, while the process exits.
struct FrameSignals
{
    boost::recursive_mutex mutex;
    Signal beforeFrame;
    Signal afterFrame;
};

FrameSignals& Frames()
{
    static FrameSignals* const signals = new FrameSignals;
    return *signals;
}

struct ExitSignal
{
    boost::recursive_mutex mutex;
    Signal signal;
    bool fired = false;
    bool atExitHookRegistered = false;
};

ExitSignal& Exit()
{
    static ExitSignal* const exitSignal = new ExitSignal;
    return *exitSignal;
}

// A second caller waits until the first has fired the signal.
void FireExitSignalOnce()
{
    ExitSignal& exit = Exit();
    RecursiveLock lock(exit.mutex);
    if (exit.fired)
        return;
    exit.fired = true;
    try {
        exit.signal();
    } catch (...) {
        // The process ends whatever its clean-up throws.
    }
}

void FireExitSignalAtExit()
{
    FireExitSignalOnce();
}

void FlushLogAppenders()
{
    try {
        // Closing flushes; an appender shared by several loggers ignores the
        // second close.
        const auto closeAppenders = [](const log4cxx::LoggerPtr& logger) {
            if (!logger)
                return;
            for (const log4cxx::AppenderPtr& appender : logger->getAllAppenders())
                if (appender)
                    appender->close();
        };
        closeAppenders(log4cxx::Logger::getRootLogger());
        for (const log4cxx::LoggerPtr& logger : log4cxx::LogManager::getCurrentLoggers())
            closeAppenders(logger);
    } catch (...) {
        // Nothing may keep the process from ending (the heap may be exhausted).
    }
    std::fflush(stdout);
    std::fflush(stderr);
}

// Fires the after-frame signal however the frame ends. While a frame's own
// exception unwinds, a throwing subscriber must not terminate the process
// before the fatal box reports the frame's exception.
class AfterFrameOnExit
{
public:
    ~AfterFrameOnExit() noexcept(false)
    {
        if (std::uncaught_exceptions() == pendingExceptions) {
            FireAfterFrame();
            return;
        }
        try {
            FireAfterFrame();
        } catch (...) {
        }
    }

private:
    const int pendingExceptions = std::uncaught_exceptions();
};

} // namespace

LoopHandler& LoopHandler::Instance()
{
    static LoopHandler* const instance = new LoopHandler;
    return *instance;
}

LoopHandler::LoopHandler()
    : exitStop(std::make_unique<ThreadOwnerRegistration>(ThreadOwnerRank::kLoopHandler, [this] { StopAndJoin(); }))
{
}

LoopHandler::~LoopHandler()
{
    exitStop.reset();
    // The deadline's thread uses this object.
    DisarmStopDeadline();
    if (loopThread && loopThread->joinable())
        loopThread->detach();
}

void LoopHandler::StopAndJoin()
{
    if (!loopThread || !loopThread->joinable() || boost::this_thread::get_id() == loopThread->get_id())
        return;
    Stop();
    loopThread->join();
}

namespace {

boost::signals2::signal<void(bool)>& StopRequests()
{
    static auto* signal = new boost::signals2::signal<void(bool)>();
    return *signal;
}

std::atomic<StopDeadlineDescriber> stopDeadlineDescriber{nullptr};

} // namespace

void SetStopDeadlineDescriber(StopDeadlineDescriber describe)
{
    stopDeadlineDescriber.store(describe);
}

namespace {

// The handler whose loop the calling thread runs. Set by the loop thread
// itself: the thread may stop its loop before Run has stored its handle.
thread_local const LoopHandler* runningLoop = nullptr;

} // namespace

void LoopHandler::Run()
{
    {
        boost::lock_guard<boost::mutex> lock(deadlineMutex);
        running = true;
        runEnded = false;
    }
    loopThread = std::make_unique<boost::thread>([this] {
        runningLoop = this;
        GarbageCollector::RegisterCurrentThread();
        SetCurrentThreadSystemName("Main loop thread");
        InitLoopAndExit();
        GarbageCollector::UnregisterCurrentThread();
        runningLoop = nullptr;
    });
    {
        boost::unique_lock<boost::recursive_mutex> lock(postMutex);
        postCondition.wait(lock, [this] { return static_cast<bool>(mainThreadFunction) || loopThreadDone; });
        // Taken out first: a post made while it runs must not replace the
        // function under its own feet.
        std::function<void()> function;
        function.swap(mainThreadFunction);
        if (function)
            function();
    }
    loopThread->join();
    DisarmStopDeadline();
}

// Lua loops are ended by the scripts' stop hook, but nothing ends a blocking
// call (io.read on a silent input), a long native call (a backtracking
// pattern) or a loop where Lua runs no hooks (a finaliser): whatever the
// loop thread is doing, the program ends at the deadline.
void LoopHandler::ArmStopDeadline()
{
    boost::lock_guard<boost::mutex> lock(deadlineMutex);
    if (!running || runEnded || deadlineThread)
        return;
    deadlineThread = std::make_unique<boost::thread>([this] { WatchStopDeadline(); });
}

void LoopHandler::WatchStopDeadline()
{
    GarbageCollector::RegisterCurrentThread();
    SetCurrentThreadSystemName("Stop deadline");
    bool ended = false;
    {
        boost::unique_lock<boost::mutex> lock(deadlineMutex);
        ended = deadlineCondition.wait_for(lock, boost::chrono::milliseconds(kStopDeadlineMs),
                                           [this] { return runEnded; });
    }
    if (!ended) {
        const StopDeadlineDescriber describe = stopDeadlineDescriber.load();
        std::string busy = describe ? describe() : std::string();
        if (busy.empty())
            busy = "no script running";
        SYS_LOG_ERROR(SysLogger(), "LoopHandler", "Still running %u ms after the stop request (%s): exiting",
                      static_cast<unsigned>(kStopDeadlineMs), busy.c_str());
        FastExit(0);
    }
    GarbageCollector::UnregisterCurrentThread();
}

bool LoopHandler::IsStopDeadlineArmed()
{
    boost::lock_guard<boost::mutex> lock(deadlineMutex);
    return deadlineThread != nullptr;
}

void LoopHandler::DisarmStopDeadline()
{
    std::unique_ptr<boost::thread> thread;
    {
        boost::lock_guard<boost::mutex> lock(deadlineMutex);
        running = false;
        runEnded = true;
        thread = std::move(deadlineThread);
    }
    deadlineCondition.notify_all();
    if (thread)
        thread->join();
}

void LoopHandler::InitLoopAndExit()
{
    try {
        InitPreciseTime();
        if (initCallback && initCallback()) {
            Loop();
            StopRequests()(false);
        }
        if (exitCallback)
            exitCallback();
    } catch (const std::bad_alloc& e) {
        SYS_LOG_FATAL(SysLogger(), "LoopHandler", "std::bad_alloc exception: %s", e.what());
        MessageBoxFatal("Memory Error",
                        "A memory error occurred.\nYou may have insufficient memory.\n\nThe application will now close.");
    } catch (const boost::thread_resource_error& e) {
        SYS_LOG_FATAL(SysLogger(), "LoopHandler", "boost::thread_resource_error exception: %s", e.what());
        MessageBoxFatal("Thread Error", "A thread resource error occured.\n\nThe application will now close.");
    } catch (const std::runtime_error& e) {
        MessageBoxFatal("Error", e.what());
    } catch (const std::exception& e) {
        SYS_LOG_FATAL(SysLogger(), "LoopHandler", "std::exception exception: %s", e.what());
        MessageBoxFatal("Error", "An unhandled exception occurred.\n\nThe application will now close.");
    } catch (...) {
        MessageBoxFatal("Error", "An unhandled exception occurred.\n\nThe application will now close.");
    }
    {
        RecursiveLock lock(postMutex);
        loopThreadDone = true;
    }
    postCondition.notify_one();
}

void LoopHandler::Loop()
{
    while (!IsStopped())
        Step();
}

void LoopHandler::Step()
{
    if (const uint64_t until = idleUntil.load()) {
        const uint64_t now = static_cast<uint64_t>(GetPreciseTime());
        if (now < until && wakes.load() == idleWakesSeen) {
            // Nothing to do before the deadline: one sleep, cut short by a
            // wake, instead of frames that find the screen unchanged.
            boost::unique_lock<boost::mutex> lock(wakeMutex);
            wakeCondition.wait_for(lock, boost::chrono::milliseconds(until - now),
                                   [this] { return wakes.load() != idleWakesSeen; });
            if (wakes.load() == idleWakesSeen && static_cast<uint64_t>(GetPreciseTime()) < until)
                return;
        }
        idleUntil = 0;
    }
    if (!IsTimeForNextLoop()) {
        // One sleep to the frame's time, not a wake-up every millisecond.
        Thread::Sleep(WaitBeforeNextLoopAt(static_cast<uint64_t>(GetPreciseTime())));
        return;
    }
    frameWakes = wakes.load();
    AdvanceFrameNumber();
    FireBeforeFrame();
    AfterFrameOnExit afterFrame;
    if (loopCallback)
        loopCallback();
    // The collection in progress goes on here, a bounded step at a time,
    // rather than in whole stops of every thread inside some allocation.
    GarbageCollector::CollectALittle(GarbageCollector::kFrameBudgetMs);
}

bool LoopHandler::IsTimeForNextLoop()
{
    if (limiterBypass || loopPeriod == 0)
        return true;
    return IsTimeForNextLoopAt(static_cast<uint64_t>(GetPreciseTime()));
}

bool LoopHandler::IsTimeForNextLoopAt(uint64_t now)
{
    const uint32_t period = loopPeriod;
    if (limiterBypass || period == 0)
        return true;
    if (now < nextFrameTime)
        return false;
    // A frame late by less than a period keeps the cadence; a later one does
    // not catch up.
    const uint64_t lag = std::min<uint64_t>(now - nextFrameTime, period);
    nextFrameTime = now + (period - lag);
    return true;
}

uint32_t LoopHandler::WaitBeforeNextLoopAt(uint64_t now) const
{
    const uint64_t wait = now < nextFrameTime ? nextFrameTime - now : 1;
    return static_cast<uint32_t>(std::clamp<uint64_t>(wait, 1, std::max<uint32_t>(loopPeriod, 1)));
}

void LoopHandler::SetMaxLoopRate(uint32_t rate)
{
    SYS_LOG_DEBUG(SysLogger(), "LoopHandler", "Setting MaxLoopRate to %u", rate);
    loopPeriod = rate == 0 ? 0 : 1000 / rate;
}

void LoopHandler::SetIdleRedrawRate(uint32_t rate)
{
    SYS_LOG_DEBUG(SysLogger(), "LoopHandler", "Setting IdleRedrawRate to %u", rate);
    idleRedrawPeriod = rate == 0 ? 0 : 1000 / rate;
}

void LoopHandler::IdleUntil(uint64_t untilMs)
{
    idleUntil = untilMs;
    idleWakesSeen = frameWakes;
}

void LoopHandler::Wake()
{
    {
        boost::lock_guard<boost::mutex> lock(wakeMutex);
        ++wakes;
    }
    wakeCondition.notify_all();
}

void LoopHandler::RunInMainThread(const std::function<void()>& f)
{
    {
        RecursiveLock lock(postMutex);
        mainThreadFunction = f;
    }
    postCondition.notify_one();
}

boost::signals2::scoped_connection ConnectStopRequest(const std::function<void(bool stopping)>& f)
{
    return StopRequests().connect(f);
}

void LoopHandler::Stop()
{
    {
        RecursiveLock lock(stopMutex);
        stopFlag = true;
    }
    Wake();
    // A stop asked by the loop itself (a script's quit) is not stuck in a script.
    if (runningLoop != this)
        StopRequests()(true);
    // The shutdown that follows (the exit callback's scripts) has the same deadline.
    ArmStopDeadline();
}

bool LoopHandler::IsStopped()
{
    RecursiveLock lock(stopMutex);
    return stopFlag;
}

boost::signals2::scoped_connection ConnectBeforeFrame(const std::function<void()>& f)
{
    FrameSignals& frames = Frames();
    RecursiveLock lock(frames.mutex);
    return frames.beforeFrame.connect(f);
}

boost::signals2::scoped_connection ConnectAfterFrame(const std::function<void()>& f)
{
    FrameSignals& frames = Frames();
    RecursiveLock lock(frames.mutex);
    return frames.afterFrame.connect(f);
}

void FireBeforeFrame()
{
    FrameSignals& frames = Frames();
    RecursiveLock lock(frames.mutex);
    frames.beforeFrame();
}

void FireAfterFrame()
{
    FrameSignals& frames = Frames();
    RecursiveLock lock(frames.mutex);
    frames.afterFrame();
}

boost::signals2::scoped_connection ConnectExitSignal(const std::function<void()>& f)
{
    ExitSignal& exit = Exit();
    RecursiveLock lock(exit.mutex);
    if (!exit.atExitHookRegistered) {
        std::atexit(&FireExitSignalAtExit);
        exit.atExitHookRegistered = true;
    }
    return exit.signal.connect(f);
}

void FastExit(int code)
{
    // Re-entered from the clean-up itself (e.g. the out-of-memory handler while
    // flushing): end at once instead of recursing.
    static thread_local bool exiting = false;
    if (!exiting) {
        exiting = true;
        FireExitSignalOnce();
        FlushLogAppenders();
    }
    _exit(code);
}

} // namespace SYS
