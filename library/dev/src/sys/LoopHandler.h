#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <boost/signals2/connection.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/recursive_mutex.hpp>

namespace boost { class thread; }

namespace SYS {

class ThreadOwnerRegistration;

// Owns the loop thread ("Main loop thread") and the main thread's one posted
// function; carries the frame limiter.
class LoopHandler
{
public:
    using InitCallback = bool (*)();
    using VoidCallback = void (*)();

    // Never destroyed: other threads may wake it while the process exits.
    static LoopHandler& Instance();

    // Plain fields: the starter assigns them before Run.
    InitCallback initCallback = nullptr;
    VoidCallback loopCallback = nullptr;
    VoidCallback exitCallback = nullptr;

    // Main thread; returns once the loop thread has ended.
    void Run();
    void InitLoopAndExit();
    void Loop();
    void Step();
    bool IsTimeForNextLoop();

    void SetMaxLoopRate(uint32_t rate);
    void SetLoopPeriod(uint32_t periodMs) { loopPeriod = periodMs; }
    uint32_t GetLoopPeriod() const { return loopPeriod; }
    void SetUnlimited(bool unlimited) { limiterBypass = unlimited; }
    bool IsUnlimited() const { return limiterBypass; }
    // How often a picture that stopped changing is drawn again (the game
    // engine's idle frame pacing): 1000 / rate ms, 0 for rate 0 (always drawn).
    void SetIdleRedrawRate(uint32_t rate);
    uint32_t GetIdleRedrawPeriod() const { return idleRedrawPeriod; }

    // Loop thread, after a frame that changed nothing: no frame runs before
    // `untilMs` (precise-time clock) unless Wake is called after the start
    // of the frame that asks, so that a wake while that frame ran (a key
    // pressed after it read the input) is not lost. A deadline in the past
    // runs frames at once.
    void IdleUntil(uint64_t untilMs);
    uint64_t GetIdleUntil() const { return idleUntil; }
    // The wake count at the start of the current frame: what the frame
    // may have seen of the window's messages.
    uint64_t GetFrameWakeCount() const { return frameWakes; }
    // Any thread: something may have changed (a window message, a stop);
    // an idle loop runs its next frame at once.
    void Wake();

    // Any thread.
    void RunInMainThread(const std::function<void()>& f);
    // While Run runs, a stop also sets a deadline: a program still running
    // kStopDeadlineMs after the first stop (a script that does not return, a
    // blocking call) logs what was running and exits with code 0.
    void Stop();
    bool IsStopped();
    // Stops a loop thread that Run has not joined, and joins it.
    void StopAndJoin();

    static constexpr uint32_t kStopDeadlineMs = 3000;

    // For tests: a stop's deadline is running.
    bool IsStopDeadlineArmed();

    // For tests of the limiter.
    uint64_t GetNextFrameTime() const { return nextFrameTime; }
    void SetNextFrameTime(uint64_t t) { nextFrameTime = t; }
    // The limiter with an explicit clock reading (milliseconds).
    bool IsTimeForNextLoopAt(uint64_t now);
    // Milliseconds from now to the next frame (at least 1, at most a period),
    // for a loop that was told it is not yet time.
    uint32_t WaitBeforeNextLoopAt(uint64_t now) const;

    LoopHandler();
    ~LoopHandler();
    LoopHandler(const LoopHandler&) = delete;
    LoopHandler& operator=(const LoopHandler&) = delete;

private:
    void ArmStopDeadline();
    void WatchStopDeadline();
    void DisarmStopDeadline();

    // Written by other threads while the loop thread reads them; a value one
    // frame stale is harmless.
    std::atomic<uint32_t> loopPeriod{0};
    std::atomic<bool> limiterBypass{false};
    std::atomic<uint32_t> idleRedrawPeriod{0};
    bool stopFlag = false;
    uint64_t nextFrameTime = 0;
    boost::recursive_mutex stopMutex;
    std::unique_ptr<boost::thread> loopThread;
    std::function<void()> mainThreadFunction;
    boost::recursive_mutex postMutex;
    boost::condition_variable_any postCondition;
    bool loopThreadDone = false;
    // The idle wait: written on the loop thread only; the wake count and its
    // condition by any thread.
    std::atomic<uint64_t> idleUntil{0};
    uint64_t idleWakesSeen = 0;
    uint64_t frameWakes = 0;
    std::atomic<uint64_t> wakes{0};
    boost::mutex wakeMutex;
    boost::condition_variable_any wakeCondition;
    std::unique_ptr<ThreadOwnerRegistration> exitStop;
    // The stop deadline: armed by the first stop while Run runs, ended when
    // Run returns (a test's loop) or by the process's exit.
    boost::mutex deadlineMutex;
    boost::condition_variable_any deadlineCondition;
    bool running = false;
    bool runEnded = false;
    std::unique_ptr<boost::thread> deadlineThread;
};

// Frame signals, fired on the loop thread around every frame. The caller keeps
// the returned connection and disconnects by dropping it.
boost::signals2::scoped_connection ConnectBeforeFrame(const std::function<void()>& f);
boost::signals2::scoped_connection ConnectAfterFrame(const std::function<void()>& f);
void FireBeforeFrame();
void FireAfterFrame();

// Stop requests: fires with true on the thread that called Stop when that is
// not the loop thread (SIGTERM's watcher, the window's close, "[Quit]"), with
// false once the loop has ended.
// What runs then must be quick and safe from any thread.
boost::signals2::scoped_connection ConnectStopRequest(const std::function<void(bool stopping)>& f);

// What the program is busy with, for the line logged when a stop request
// outlives its deadline (the scripting layer names the script running). Called
// on the deadline's thread while the loop thread is stuck: it must only read,
// never wait on the loop thread. Null: nothing named.
using StopDeadlineDescriber = std::string (*)();
void SetStopDeadlineDescriber(StopDeadlineDescriber describe);

// Process-exit signal: fires exactly once, at FastExit or at normal exit.
boost::signals2::scoped_connection ConnectExitSignal(const std::function<void()>& f);
[[noreturn]] void FastExit(int code);

} // namespace SYS
