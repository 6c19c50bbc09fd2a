#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include <ace/INET_Addr.h>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/recursive_mutex.hpp>

#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/sys/Thread.h"

namespace NET {

class ClientNetworkInterface;
class SynchronizerEngine;

// The timing of the synchronisation, milliseconds unless named otherwise.
struct ClockSyncConstants
{
    static constexpr std::uint64_t kEventWait = 150;
    static constexpr std::uint64_t kRequestGap = 150;
    static constexpr std::uint32_t kRequestsPerSeries = 50;
    static constexpr std::size_t kSamplesNeeded = 10;
    static constexpr std::size_t kWindowSize = 50;
    static constexpr std::uint64_t kPauseAfterComputation = 2000;
    static constexpr std::uint64_t kGiveUpWithoutAnswer = 10000;
    static constexpr long kFirstSyncWaitSeconds = 15;
    static constexpr std::uint8_t kMessageType = 38;
    static constexpr std::uint8_t kQueueTag = 1;
};

// The 40-byte body of a clock-sync message, both ways: five little-endian
// u64 milliseconds as raw bytes, not CDR.
struct ClockSyncMessage
{
    static constexpr std::size_t kSize = 40;
    static constexpr std::size_t kClientSendOffset = 0;
    static constexpr std::size_t kServerReceiveOffset = 8;
    static constexpr std::size_t kServerSendOffset = 24;
    static constexpr std::size_t kClientReceiveOffset = 32;

    std::uint64_t clientSendTime = 0;
    std::uint64_t serverReceiveTime = 0;
    std::uint64_t unused = 0;
    std::uint64_t serverSendTime = 0;
    std::uint64_t clientReceiveTime = 0;

    // False for fewer than 40 bytes; bytes after them are ignored.
    static bool Read(const char* bytes, std::size_t size, ClockSyncMessage& out);
    void Write(char* bytes) const;
};

// One answered request.
class ClockSyncSample
{
public:
    ClockSyncSample() = default;
    explicit ClockSyncSample(const ClockSyncMessage& message);
    virtual ~ClockSyncSample();
    ClockSyncSample(const ClockSyncSample&) = default;
    ClockSyncSample& operator=(const ClockSyncSample&) = default;

    void ComputeLagAndDelta(const ClockSyncMessage& message);

    std::uint64_t GetClientSendTime() const { return clientSendTime; }
    std::uint64_t GetServerReceiveTime() const { return serverReceiveTime; }
    std::uint64_t GetServerSendTime() const { return serverSendTime; }
    std::uint64_t GetClientReceiveTime() const { return clientReceiveTime; }
    // Server time minus client time.
    std::int64_t GetDelta() const { return delta; }
    // The round trip less the server's hold.
    std::uint64_t GetPing() const { return ping; }

private:
    std::uint64_t clientSendTime = 0;
    std::uint64_t serverReceiveTime = 0;
    std::uint64_t serverSendTime = 0;
    std::uint64_t clientReceiveTime = 0;
    std::int64_t delta = 0;
    std::uint64_t ping = 0;
};

// Type 38, queued: the engine thread handles its answers itself, so the
// sample window needs no lock. The hooks stamp the client's two times.
class ClientSyncMessageHandler : public MessageHandler
{
public:
    ClientSyncMessageHandler(NetworkInterface* owner, SynchronizerEngine* engine);

    void HandleMessage(unsigned int streamId, const RefCountedMessage& message) override;
    void OnMessageRead(unsigned int streamId, Message& message) override;
    void OnMessageSend(std::uint32_t streamId, Message& message) override;

    // Writes `time` at `offset` of the packet's first body when that body has
    // the 40 bytes; a body another message shares is replaced by a private
    // copy first. False when nothing was written.
    static bool StampFirstBody(Message& packet, std::size_t offset, std::uint64_t time);

private:
    SynchronizerEngine* engine;
};

// The thread that talks to the clock server and keeps delta and lag. Owned
// by its synchroniser and by its own running thread together: the last one
// to let go frees it, so a stop request never meets a freed engine and a
// finished thread never leaks one.
class SynchronizerEngine : public SYS::Thread
{
public:
    SynchronizerEngine(const ACE_INET_Addr& serverAddress, ACE_HANDLE socketHandle = ACE_INVALID_HANDLE);
    ~SynchronizerEngine() override;

    // Starts the thread, which holds `self` until its body has returned.
    static void Launch(const std::shared_ptr<SynchronizerEngine>& self);

    void Synchronize();
    // Lock held by the caller.
    void ComputeDeltaValue();
    std::uint64_t GetTimeInMs() const;
    bool IsSynchronized() const;
    void WaitForSynchronization();
    // Engine thread only.
    void AddSample(const ClockSyncSample& sample);
    void RequestStop();
    bool IsStopRequested() const;
    // Waits at most `milliseconds` for the thread body to have released its
    // network objects; true once it has.
    bool WaitForEnd(std::uint64_t milliseconds);

    std::int64_t GetDelta() const;
    std::uint64_t GetLag() const { return lag.load(); }
    std::int64_t GetTotalChange() const;
    std::size_t CountSamples() const { return samples.size(); }
    boost::recursive_mutex& GetMutex() const { return mutex; }
    // True once the thread body has returned.
    bool HasThreadEnded() const { return threadEnded.load(); }

protected:
    void MainLoop() override;

private:
    void SendRequest(ClientNetworkInterface& networkInterface, std::uint32_t streamId);
    void MarkSynchronized();

    mutable boost::recursive_mutex mutex;
    ACE_INET_Addr serverAddress;
    ACE_HANDLE socketHandle;
    boost::condition_variable_any synchronizedCondition;
    bool synchronized = false;
    std::int64_t delta = 0;
    // Read by the synchroniser without the lock.
    std::atomic<std::uint64_t> lag{0};
    std::int64_t totalChange = 0;
    std::deque<ClockSyncSample> samples;
    mutable std::uint64_t lastReturnedTime = 0;
    bool stopRequested = false;
    std::shared_ptr<SynchronizerEngine> self;
    std::atomic<bool> threadEnded{false};
};

// The clock server's time for the matches, kept by the owner of a match.
class Synchronizer
{
public:
    // Longer than the engine's longest wait between two looks at a stop.
    static constexpr std::uint64_t kStopWaitMs = 3000;

    Synchronizer();
    // Asks a running engine to stop and waits (a bounded time) until its
    // thread has closed its socket and reactor, so that the owner's teardown
    // and the next start never run beside them; the engine goes with the
    // last owner.
    virtual ~Synchronizer();
    Synchronizer(const Synchronizer&) = delete;
    Synchronizer& operator=(const Synchronizer&) = delete;

    void Initialize(const std::string& hostName, unsigned short port);
    void Initialize(const ACE_INET_Addr& address);
    // An open UDP socket.
    void Initialize(ACE_HANDLE socketHandle);

    void StartSynchronization();
    void CheckSynchronization();
    std::uint64_t GetTimeInMs() const;
    bool IsSynchronized() const;
    std::uint64_t GetLag() const;
    bool IsInitialized() const { return initialized; }
    // A translated sentence for the user; empty while nothing failed.
    const std::string& GetLastError() const { return lastError; }
    const std::shared_ptr<SynchronizerEngine>& GetEngine() const { return engine; }

private:
    bool initialized = false;
    std::shared_ptr<SynchronizerEngine> engine;
    ACE_INET_Addr serverAddress;
    ACE_HANDLE socketHandle = ACE_INVALID_HANDLE;
    std::string lastError;
};

} // namespace NET
