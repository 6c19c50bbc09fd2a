#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace SYS {

// Bounds of one network transfer; zero turns a bound off.
struct TransferLimits
{
    // From the start of the transfer to its last byte.
    std::chrono::milliseconds deadline{0};
    // From the start, every window must bring at least minimumRate bytes a
    // second: a server that answers nothing is slow too.
    uint32_t minimumRate = 0;
    std::chrono::milliseconds rateWindow{0};
};

// The clock of one transfer. A transfer past its deadline or below its
// minimum rate has the socket it watches shut down by a watchdog thread, so
// that every wait on that socket ends at once, whichever library waits there
// (a TLS handshake or a record read byte by byte included). The socket is
// attached by its owner when it is made and detached before it is closed,
// so the watchdog never touches a descriptor that may have been reused.
class TransferWatch
{
public:
    explicit TransferWatch(const TransferLimits& limits);
    ~TransferWatch();
    TransferWatch(const TransferWatch&) = delete;
    TransferWatch& operator=(const TransferWatch&) = delete;

    // The host (and port) named in the failure text.
    void SetPeer(const std::string& peer);
    void AttachDescriptor(int descriptor);
    void DetachDescriptor(int descriptor);
    // Bytes received.
    void Count(std::size_t bytes);

    // Ends the transfer now, for this reason.
    void Stop(const std::string& reason);
    // Looks at the bounds now, as the watchdog would: true when the transfer
    // is stopped. For a wait that a bound ended before the watchdog woke.
    bool Check();
    bool HasFailed() const { return failed.load(std::memory_order_acquire); }
    // Why the transfer was stopped, naming the peer; empty while it may go on.
    std::string GetFailure() const;
    // Time left before the deadline; a day when there is none, zero when past.
    std::chrono::milliseconds GetRemaining() const;

private:
    friend class TransferWatchdog;
    using Clock = std::chrono::steady_clock;

    // Under the watchdog's lock: fails the transfer when a bound is passed,
    // and gives the next moment it must be looked at.
    Clock::time_point Examine(Clock::time_point now);
    void Fail(const std::string& reason);

    const TransferLimits limits;
    const Clock::time_point start;
    std::string peer;
    int descriptor = -1;
    std::atomic<uint64_t> received{0};
    const bool rateChecked;
    Clock::time_point windowEnd;
    uint64_t receivedAtWindowStart = 0;
    std::atomic<bool> failed{false};
    std::string failure;
};

} // namespace SYS
