/*
 * Holds network transfers to a deadline and a minimum rate with one background thread, which shuts
 * down the socket of a transfer that breaks a bound. A TransferWatch enters the thread's set when
 * constructed and leaves it when destroyed; in between, each pass of the loop calls Examine on it
 * and then sleeps until the nearest moment returned. Check runs the same test on the caller's
 * thread. The singleton's mutex guards the set and the changing fields of the watches, except the
 * atomics, so Examine and Fail must run under it.
 */
#include "library/dev/src/sys/TransferWatch.h"

#include <sys/socket.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>

#include "library/dev/src/sys/Thread.h"

namespace SYS {

// One thread for every transfer of the process: it sleeps until the nearest
// deadline or rate window end.
class TransferWatchdog : public Thread
{
public:
    // Made on first use and never destroyed: transfers may end during the
    // process's exit, after static objects are gone.
    static TransferWatchdog& Instance()
    {
        static TransferWatchdog* const instance = new TransferWatchdog;
        return *instance;
    }

    // Also held while a socket is shut down, so DetachDescriptor waits for that to finish and the
    // owner can close the descriptor once it returns.
    std::mutex mutex;

    // Under the lock.
    void Add(TransferWatch* watch)
    {
        watches.insert(watch);
        // The thread may be asleep for up to an hour, and the new bounds can fall earlier.
        changed.notify_one();
    }
    void Remove(TransferWatch* watch) { watches.erase(watch); }

protected:
    void MainLoop() override
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stopping) {
            const auto now = TransferWatch::Clock::now();
            auto next = now + std::chrono::hours(1);
            for (TransferWatch* const watch : watches)
                next = std::min(next, watch->Examine(now));
            // Waiting gives up the mutex. A spurious or early wake costs just one more pass, since
            // the bounds and stopping are read again, so no predicate is needed.
            changed.wait_until(lock, next);
        }
    }

private:
    // Stopped at the process's end after the downloads' own threads; a
    // transfer made later keeps only its sockets' own time-outs.
    TransferWatchdog() : Thread("SYS::TransferWatchdog")
    {
        Start();
        exitStop = std::make_unique<ThreadOwnerRegistration>(ThreadOwnerRank::kTransferWatch, [this] {
            {
                std::lock_guard<std::mutex> lock(mutex);
                stopping = true;
                changed.notify_one();
            }
            // The lock is released first: the loop must take the mutex again to leave its wait, or
            // Join would block for good.
            Join();
        });
    }

    std::condition_variable changed;
    std::set<TransferWatch*> watches;
    bool stopping = false;
    std::unique_ptr<ThreadOwnerRegistration> exitStop;
};

namespace {

std::string Seconds(std::chrono::milliseconds duration)
{
    char text[32];
    if (duration.count() % 1000 == 0)
        std::snprintf(text, sizeof text, "%lld s", static_cast<long long>(duration.count() / 1000));
    else
        std::snprintf(text, sizeof text, "%.3g s", static_cast<double>(duration.count()) / 1000.0);
    return text;
}

} // namespace

TransferWatch::TransferWatch(const TransferLimits& limits)
    : limits(limits)
    , start(Clock::now())
    , peer("the server")
    , rateChecked(limits.minimumRate != 0 && limits.rateWindow.count() > 0)
    , windowEnd(start + limits.rateWindow)
{
    // Registration comes last, because the thread may examine the watch as soon as the lock is
    // free.
    TransferWatchdog& watchdog = TransferWatchdog::Instance();
    std::lock_guard<std::mutex> lock(watchdog.mutex);
    watchdog.Add(this);
}

TransferWatch::~TransferWatch()
{
    // Waits for a pass in progress; afterwards the thread holds no pointer to this object.
    TransferWatchdog& watchdog = TransferWatchdog::Instance();
    std::lock_guard<std::mutex> lock(watchdog.mutex);
    watchdog.Remove(this);
}

void TransferWatch::SetPeer(const std::string& value)
{
    std::lock_guard<std::mutex> lock(TransferWatchdog::Instance().mutex);
    peer = value;
}

void TransferWatch::AttachDescriptor(int value)
{
    std::lock_guard<std::mutex> lock(TransferWatchdog::Instance().mutex);
    descriptor = value;
    // Made after the end: its first wait must end at once too.
    if (failed && descriptor >= 0)
        ::shutdown(descriptor, SHUT_RDWR);
}

void TransferWatch::DetachDescriptor(int value)
{
    std::lock_guard<std::mutex> lock(TransferWatchdog::Instance().mutex);
    // A late detach of an older socket leaves a newer one attached.
    if (descriptor == value)
        descriptor = -1;
}

void TransferWatch::Count(std::size_t bytes)
{
    received.fetch_add(bytes, std::memory_order_relaxed);
}

void TransferWatch::Stop(const std::string& reason)
{
    std::lock_guard<std::mutex> lock(TransferWatchdog::Instance().mutex);
    if (!failed)
        Fail(reason);
}

bool TransferWatch::Check()
{
    std::lock_guard<std::mutex> lock(TransferWatchdog::Instance().mutex);
    Examine(Clock::now());
    return failed;
}

std::string TransferWatch::GetFailure() const
{
    std::lock_guard<std::mutex> lock(TransferWatchdog::Instance().mutex);
    return failure;
}

std::chrono::milliseconds TransferWatch::GetRemaining() const
{
    if (limits.deadline.count() <= 0)
        return std::chrono::hours(24);
    // Truncated to whole milliseconds, so less than 1 ms left already reads as zero.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(start + limits.deadline - Clock::now());
    return std::max(left, std::chrono::milliseconds(0));
}

TransferWatch::Clock::time_point TransferWatch::Examine(Clock::time_point now)
{
    const Clock::time_point never = now + std::chrono::hours(1);
    if (failed)
        return never;
    Clock::time_point next = never;
    if (limits.deadline.count() > 0) {
        const Clock::time_point end = start + limits.deadline;
        if (now >= end) {
            Fail("download from " + peer + " stopped at its deadline of " + Seconds(limits.deadline));
            return never;
        }
        next = end;
    }
    if (rateChecked) {
        if (now >= windowEnd) {
            const uint64_t total = received.load(std::memory_order_relaxed);
            const uint64_t got = total - receivedAtWindowStart;
            // At 1000 bytes/s and a window of 30000 ms, 30000 bytes are needed and 29999 fail. The
            // factors are widened first, since a product such as 1000000 * 30000 does not fit 32
            // bits.
            const uint64_t needed = static_cast<uint64_t>(limits.minimumRate) *
                                    static_cast<uint64_t>(limits.rateWindow.count()) / 1000u;
            if (got < needed) {
                Fail("download from " + peer + " stopped: " + std::to_string(got) + " bytes in the last " +
                     Seconds(limits.rateWindow) + ", below the minimum rate of " +
                     std::to_string(limits.minimumRate) + " bytes/s");
                return never;
            }
            receivedAtWindowStart = total;
            // Counted from now, not from the old end, so a late look does not shorten the next
            // window.
            windowEnd = now + limits.rateWindow;
        }
        next = std::min(next, windowEnd);
    }
    return next;
}

void TransferWatch::Fail(const std::string& reason)
{
    failure = reason;
    failed.store(true, std::memory_order_release);
    // Shut down, not closed: waits on the socket end, but the descriptor still belongs to its
    // owner.
    if (descriptor >= 0)
        ::shutdown(descriptor, SHUT_RDWR);
}

} // namespace SYS
