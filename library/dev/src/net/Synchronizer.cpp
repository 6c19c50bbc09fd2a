/*
 * Estimates the offset between the local clock and a server's over UDP and hands out a server time
 * that never steps back. StartSynchronization launches an engine thread with its own reactor and
 * network interface, which sends CLK requests; the message handler stamps the bodies on sending
 * and reading and turns each answer into a sample. Once enough samples are in, those with outlying
 * pings are dropped and the rest averaged into delta and lag. The sync thread handles the samples
 * without a lock, while delta and the flags are shared under the engine's mutex. An Initialize
 * call must succeed before StartSynchronization.
 */
#include "library/dev/src/net/Synchronizer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sstream>
#include <vector>

#include <libintl.h>
#include <pthread.h>
#include <sched.h>

#include <ace/Reactor.h>
#include <boost/chrono/duration.hpp>

#include "library/dev/src/net/CloseOnExec.h"
#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/NetLog.h"
#include "library/dev/src/net/NetworkInterfaceManager.h"
#include "library/dev/src/net/ProtocolRepository.h"
#include "library/dev/src/net/SelectReactor.h"
#include "library/dev/src/net/SelectReactorInThread.h"

namespace NET {

namespace {

using Lock = boost::unique_lock<boost::recursive_mutex>;

// Goes from the highest byte down, so the lowest byte comes first whatever the host's byte order:
// 01 02 and six zeros give 513. The unsigned cast keeps a byte such as 0x80 from spreading its
// sign over the higher bits.
std::uint64_t ReadU64(const char* bytes)
{
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

// The counterpart of ReadU64: 513 becomes 01 02 and six zeros. The caller provides eight writable
// bytes.
void WriteU64(char* bytes, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i));
}

ACE_Time_Value Milliseconds(std::uint64_t milliseconds)
{
    ACE_Time_Value value;
    // The cast picks the setter: ACE also has an msec overload that takes a 64-bit reference and
    // writes into it.
    value.msec(static_cast<long>(milliseconds));
    return value;
}

// The two time stamps are only as good as the thread's promptness, and the
// performance counter is only steady on one core.
void MakeCurrentThreadTimeCritical()
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    CPU_SET(0, &cpus);
    // The pthread calls return their error instead of setting errno. A refusal is only logged,
    // since synchronising also works without the privilege, just less precisely.
    if (const int error = pthread_setaffinity_np(pthread_self(), sizeof cpus, &cpus))
        SYS_LOG_DEBUG(GetSyncLogger(), "Synchronizer", "Could not pin the sync thread to the first processor: %s",
                      std::strerror(error));
    sched_param parameter{};
    parameter.sched_priority = sched_get_priority_max(SCHED_FIFO);
    if (const int error = pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameter))
        SYS_LOG_DEBUG(GetSyncLogger(), "Synchronizer",
                      "Time-critical priority refused (%s): the sync thread runs at normal priority",
                      std::strerror(error));
}

} // namespace

// A longer body is accepted and its tail ignored; on failure out stays untouched.
bool ClockSyncMessage::Read(const char* bytes, std::size_t size, ClockSyncMessage& out)
{
    if (!bytes || size < kSize)
        return false;
    out.clientSendTime = ReadU64(bytes + kClientSendOffset);
    out.serverReceiveTime = ReadU64(bytes + kServerReceiveOffset);
    out.unused = ReadU64(bytes + 16);
    out.serverSendTime = ReadU64(bytes + kServerSendOffset);
    out.clientReceiveTime = ReadU64(bytes + kClientReceiveOffset);
    return true;
}

// Checks no size: the caller provides kSize bytes.
void ClockSyncMessage::Write(char* bytes) const
{
    WriteU64(bytes + kClientSendOffset, clientSendTime);
    WriteU64(bytes + kServerReceiveOffset, serverReceiveTime);
    WriteU64(bytes + 16, unused);
    WriteU64(bytes + kServerSendOffset, serverSendTime);
    WriteU64(bytes + kClientReceiveOffset, clientReceiveTime);
}

ClockSyncSample::ClockSyncSample(const ClockSyncMessage& message)
{
    ComputeLagAndDelta(message);
}

ClockSyncSample::~ClockSyncSample() = default;

// Client send 1000, server receive 5020, server send 5025 and client receive 1045 give a round
// trip of 45, a hold of 5 and a ping of 40. Up is 4020, down 3980, and half their sum makes delta
// 4000: what must be added to the client's clock to get the server's. This is exact only when both
// directions take equally long.
void ClockSyncSample::ComputeLagAndDelta(const ClockSyncMessage& message)
{
    clientSendTime = message.clientSendTime;
    serverReceiveTime = message.serverReceiveTime;
    serverSendTime = message.serverSendTime;
    clientReceiveTime = message.clientReceiveTime;
    const std::uint64_t roundTrip = clientReceiveTime - clientSendTime;
    const std::uint64_t hold = serverSendTime - serverReceiveTime;
    // Unsigned subtraction would wrap to a huge ping when the hold exceeds the round trip, and
    // that would spoil the mean and the deviation.
    ping = roundTrip > hold ? roundTrip - hold : 0;
    // With the server's clock behind, both differences wrap, but so does their sum: -3980 and
    // -4020 add up to a value that the signed cast reads as -8000.
    const std::uint64_t up = serverReceiveTime - clientSendTime;
    const std::uint64_t down = serverSendTime - clientReceiveTime;
    const std::int64_t sum = static_cast<std::int64_t>(up + down);
    // Truncated toward zero: a sum of -3 gives -1.
    delta = static_cast<std::int64_t>(static_cast<long double>(sum) * 0.5L);

    SYS_LOG_DEBUG(GetSyncLogger(), "ClockSyncSample",
                  "ClockSyncServer message: CST=%llu SRT=%llu SST=%llu (+%llums) CRT=%llu",
                  static_cast<unsigned long long>(clientSendTime), static_cast<unsigned long long>(serverReceiveTime),
                  static_cast<unsigned long long>(serverSendTime), static_cast<unsigned long long>(hold),
                  static_cast<unsigned long long>(clientReceiveTime));
    SYS_LOG_DEBUG(GetSyncLogger(), "ClockSyncSample",
                  "ClockSyncServer handled message:  ping=%llums, delta down=%lld, delta up=%lld => delta=%lld)",
                  static_cast<unsigned long long>(ping), static_cast<long long>(down), static_cast<long long>(up),
                  static_cast<long long>(delta));
}

// The engine is borrowed. It outlasts the handler's work, because the interface is driven and
// deleted inside the engine's own Synchronize.
ClientSyncMessageHandler::ClientSyncMessageHandler(NetworkInterface* owner_, SynchronizerEngine* engine_)
    : MessageHandler(owner_, ClockSyncConstants::kMessageType, ClockSyncConstants::kQueueTag, false)
    , engine(engine_)
{
}

bool ClientSyncMessageHandler::StampFirstBody(Message& packet, std::size_t offset, std::uint64_t time)
{
    Data* const body = packet.GetApplicationLayer().GetMutableBody(0);
    // A short body is no clock-sync body: it is left as it came.
    if (!body || body->GetSize() < ClockSyncMessage::kSize || offset + 8 > ClockSyncMessage::kSize)
        return false;
    // Other holders of the same bytes must not see the stamp, so a shared body is replaced by a
    // private copy first.
    if (body->GetRefCount() != 1)
        *body = body->DeepCopy();
    WriteU64(body->GetWritableBytes() + offset, time);
    return true;
}

// SendRequest leaves the field zero; the client's send time enters the body here.
void ClientSyncMessageHandler::OnMessageSend(std::uint32_t, Message& packet)
{
    StampFirstBody(packet, ClockSyncMessage::kClientSendOffset, GetTime());
}

// Must run before HandleMessage, which takes no time itself and relies on the receive time already
// standing in the body.
void ClientSyncMessageHandler::OnMessageRead(unsigned int, Message& packet)
{
    StampFirstBody(packet, ClockSyncMessage::kClientReceiveOffset, GetTime());
}

// Runs on the sync thread, the only one driving the interface, so the sample is added without the
// mutex. A missing entry or a short body is dropped silently.
void ClientSyncMessageHandler::HandleMessage(unsigned int, const RefCountedMessage& message)
{
    const ApplicationLayer::Entry* const entry = message.GetEntry();
    if (!entry)
        return;
    ClockSyncMessage body;
    if (!ClockSyncMessage::Read(entry->second.GetBytes(), entry->second.GetSize(), body))
        return;
    if (engine)
        engine->AddSample(ClockSyncSample(body));
}

SynchronizerEngine::SynchronizerEngine(const ACE_INET_Addr& serverAddress_, ACE_HANDLE socketHandle_)
    : SYS::Thread("Clock sync")
    , serverAddress(serverAddress_)
    , socketHandle(socketHandle_)
{
}

SynchronizerEngine::~SynchronizerEngine() = default;

// The engine holds a reference to itself, so it survives its thread even when the synchroniser
// lets go early. It must be set before Start, because MainLoop moves it out at the end.
void SynchronizerEngine::Launch(const std::shared_ptr<SynchronizerEngine>& engine)
{
    engine->self = engine;
    engine->Start();
}

void SynchronizerEngine::MainLoop()
{
    Synchronize();
    {
        // A waiter for the first result must not sit out its whole time-out
        // once the attempt has given up.
        Lock lock(mutex);
        threadEnded = true;
    }
    // WaitForSynchronization and WaitForEnd sleep on the same condition, so all waiters are woken
    // and each checks its own predicate.
    synchronizedCondition.notify_all();
    // The last statement: when the synchroniser has let go, this frees the engine.
    std::shared_ptr<SynchronizerEngine> keep = std::move(self);
    keep.reset();
}

void SynchronizerEngine::SendRequest(ClientNetworkInterface& networkInterface, std::uint32_t streamId)
{
    Message request;
    request.GetSessionLayer().SetServiceCode("CLK");
    {
        // The inner block drops the local reference to the body before the push, which can spare
        // StampFirstBody a deep copy. The zeros keep leftover memory off the wire.
        Data body = Data::Allocate(ClockSyncMessage::kSize);
        std::memset(body.GetWritableBytes(), 0, ClockSyncMessage::kSize);
        request.GetApplicationLayer().AddMessage(ClockSyncConstants::kMessageType, body);
    }
    networkInterface.PushMessageToStream(streamId, request);
}

// Runs on the sync thread until a stop request, a closed stream or a first answer that never
// comes. Each round sends spaced requests, computes once enough samples are in, pauses and starts
// over.
void SynchronizerEngine::Synchronize()
{
    Initialize();
    MakeCurrentThreadTimeCritical();
    SetClockSource(QPCClockSource::GetInstance());

    ACE_Reactor* reactor = nullptr;
    {
        // Not ACE's own select reactor: it holds every signal while it
        // writes its handle sets, which live in the collected heap, and a
        // store there that the incremental collector's protection faults on
        // then ends the process instead of reaching the collector (the
        // refused first request's removal did, now and then, at start-up).
        const NewDescriptorsCloseOnExec notificationPipe;
        reactor = CreateReactor(0, new SelectReactor);
    }
    auto* const networkInterface = new ClientNetworkInterface(reactor);
    // Only this thread touches the interface: the main loop must not tick it.
    NetworkInterfaceManager::GetInstance()->RemoveInterface(networkInterface);
    networkInterface->UseSyncMessageLogger();
    networkInterface->SetMessageLogLevel(log4cxx::Level::getDebug());
    Protocol* const protocol = ProtocolRepository::GetInstance()->GetDefaultProtocol();
    // A socket handed over through Initialize wins over any address.
    const std::uint32_t streamId = socketHandle != ACE_INVALID_HANDLE
                                       ? networkInterface->ConnectUDP(socketHandle, protocol)
                                       : networkInterface->ConnectUDP(serverAddress, protocol);
    if (streamId == 0) {
        // The interface works on the reactor, so it is deleted first; the end of the function
        // keeps the same order.
        networkInterface->CloseAll();
        delete networkInterface;
        delete reactor;
        return;
    }
    networkInterface->AddMessageHandler(new ClientSyncMessageHandler(networkInterface, this));

    SendRequest(*networkInterface, streamId);
    const std::uint64_t start = GetTime();
    // The opening request sets lastSend but is not counted in requestsInSeries, so the first
    // series can send one more than kRequestsPerSeries.
    std::uint64_t lastSend = start;
    std::uint32_t requestsInSeries = 0;
    {
        Lock lock(mutex);
        synchronized = false;
    }
    samples.clear();
    bool answered = false;

    for (;;) {
        // Applies only until the first answer; later silence does not end the loop here.
        if (!answered && GetTime() - start >= ClockSyncConstants::kGiveUpWithoutAnswer) {
            SYS_LOG_ERROR(GetSyncLogger(), "Synchronizer",
                          "No reply to sync requests received: server is down or firewall is blocking UDP");
            break;
        }
        // The bounded wait lets the loop get round to the give-up check and the stop request even
        // when nothing arrives.
        networkInterface->HandleEvents(Milliseconds(ClockSyncConstants::kEventWait));
        // A refused datagram closes the stream: nobody listens there, and
        // further requests would only go nowhere.
        if (!networkInterface->IsStreamUsable(streamId)) {
            if (!answered)
                SYS_LOG_ERROR(GetSyncLogger(), "Synchronizer",
                              "No reply to sync requests received: server is down or firewall is blocking UDP");
            break;
        }
        if (networkInterface->HandleQueuedMessages()) {
            answered = true;
            if (samples.size() >= ClockSyncConstants::kSamplesNeeded) {
                {
                    // Computing and marking share one hold of the mutex, so no reader can see
                    // synchronized set while delta is still missing. Later rounds only refine
                    // delta.
                    Lock lock(mutex);
                    ComputeDeltaValue();
                    if (!synchronized)
                        MarkSynchronized();
                }
                const std::uint64_t pauseStart = GetTime();
                // Events are still served during the pause, and the stop request is checked on
                // each pass so that the destructor need not sit the pause out.
                for (std::uint64_t passed = 0; passed < ClockSyncConstants::kPauseAfterComputation && !IsStopRequested();
                     passed = GetTime() - pauseStart) {
                    networkInterface->HandleEvents(Milliseconds(passed));
                    networkInterface->HandleQueuedMessages();
                }
                // Resetting the count lets the next series send again. Answers that arrived during
                // the pause are thrown away, so the next result rests on fresh samples.
                requestsInSeries = 0;
                samples.clear();
            }
        }
        if (requestsInSeries < ClockSyncConstants::kRequestsPerSeries &&
            GetTime() - lastSend > ClockSyncConstants::kRequestGap) {
            SendRequest(*networkInterface, streamId);
            ++requestsInSeries;
            lastSend = GetTime();
        }
        // Held only to the end of the pass, so other threads can take the mutex while the next
        // pass waits for events.
        Lock lock(mutex);
        if (stopRequested)
            break;
    }

    networkInterface->CloseAll();
    delete networkInterface;
    delete reactor;
}

// The caller holds the mutex; woken waiters go on once it is released.
void SynchronizerEngine::MarkSynchronized()
{
    synchronized = true;
    SYS_LOG_INFO(GetSyncLogger(), "Synchronizer", "Sync done");
    synchronizedCondition.notify_all();
}

// The caller holds the mutex. Pings of 20, 22, 24 and 90 have median 23, mean 39 and deviation
// about 29.5, so 90 is dropped at a distance of 67. If the kept deltas are 100, 102 and 103, delta
// becomes 102, and lag is 66 / 2 / 3 = 11.
void SynchronizerEngine::ComputeDeltaValue()
{
    if (samples.empty())
        return;
    const std::int64_t previous = delta;

    std::vector<double> pings;
    pings.reserve(samples.size());
    double pingSum = 0.0;
    for (const ClockSyncSample& sample : samples) {
        pings.push_back(static_cast<double>(sample.GetPing()));
        pingSum += pings.back();
    }
    std::sort(pings.begin(), pings.end());
    const std::size_t n = pings.size();
    // The median is the centre because one slow answer hardly moves it, while it drags the mean
    // along: 23 against 39 in the example above.
    const double median = n % 2 ? pings[n / 2] : (pings[n / 2 - 1] + pings[n / 2]) * 0.5;
    const double mean = pingSum / static_cast<double>(n);
    double squares = 0.0;
    for (const double ping : pings)
        squares += (ping - mean) * (ping - mean);
    // Divides by n, not n - 1, so a single sample gives 0 rather than a division by zero; at
    // distance 0 it is still kept.
    const double deviation = std::sqrt(squares / static_cast<double>(n));
    {
        std::ostringstream text;
        text << "Ping median: " << median << ", mean: " << mean << ", standard deviation: " << deviation;
        SYS_LOG_DEBUG(GetSyncLogger(), "Synchronizer", "%s", text.str().c_str());
    }

    double keptPings = 0.0;
    double keptDeltas = 0.0;
    std::size_t kept = 0;
    for (const ClockSyncSample& sample : samples) {
        const double ping = static_cast<double>(sample.GetPing());
        // Written so that a distance that does not compare is dropped.
        if (std::fabs(ping - median) <= deviation) {
            keptPings += ping;
            keptDeltas += static_cast<double>(sample.GetDelta());
            ++kept;
        } else {
            SYS_LOG_DEBUG(GetSyncLogger(), "Synchronizer", "Discarding sample with ping=%llu",
                          static_cast<unsigned long long>(sample.GetPing()));
        }
    }
    // Leaves the earlier delta and lag standing instead of dividing by zero.
    if (kept == 0)
        return;
    const double count = static_cast<double>(kept);
    // Adding a half and flooring rounds to nearest for negative values too: -2.7 gives -3, where a
    // bare cast would give -2.
    delta = static_cast<std::int64_t>(std::floor(keptDeltas / count + 0.5));
    lag = static_cast<std::uint64_t>(std::floor(keptPings * 0.5 / count + 0.5));
    SYS_LOG_DEBUG(GetSyncLogger(), "Synchronizer", "Computed delta with %zu samples:  delta: %lldms, lag: %llums", kept,
                 static_cast<long long>(delta), static_cast<unsigned long long>(lag.load()));

    // A previous delta of 0 counts as no earlier result, so the first computation adds no change.
    // A drop from 100 to 98 counts as +2.
    const std::int64_t change = previous == 0 ? 0 : previous - delta;
    totalChange += change;
    SYS_LOG_DEBUG(GetSyncLogger(), "Synchronizer",
                 "New sync:  delta: %lldms => %lldms, change: %lldms (total change: %lld)",
                 static_cast<long long>(previous), static_cast<long long>(delta), static_cast<long long>(change),
                 static_cast<long long>(totalChange));
}

std::uint64_t SynchronizerEngine::GetTimeInMs() const
{
    Lock lock(mutex);
    // A negative delta wraps in the cast and the addition wraps back: 5000 with a delta of -4000
    // gives 1000.
    const std::uint64_t result = GetTime() + static_cast<std::uint64_t>(delta);
    if (!synchronized)
        SYS_LOG_ERROR(GetSyncLogger(), "Synchronizer", "Retrieving time while not synchronized");
    // When a new delta is smaller, the last value is repeated until the clock has caught up. After
    // 10000 was returned, a delta lowered by 30 gives 9975 five milliseconds later, and callers
    // still get 10000.
    if (lastReturnedTime > result) {
        SYS_LOG_INFO(GetSyncLogger(), "Synchronizer", "Would go back in time from %llu to %llu. Returning %llu instead",
                     static_cast<unsigned long long>(lastReturnedTime), static_cast<unsigned long long>(result),
                     static_cast<unsigned long long>(lastReturnedTime));
        return lastReturnedTime;
    }
    lastReturnedTime = result;
    return result;
}

bool SynchronizerEngine::IsSynchronized() const
{
    Lock lock(mutex);
    return synchronized;
}

// Returns on success, on the thread's end or on time-out alike, so the caller has to ask
// IsSynchronized afterwards. The predicate also covers a result that came before the wait began.
void SynchronizerEngine::WaitForSynchronization()
{
    Lock lock(mutex);
    synchronizedCondition.wait_for(lock, boost::chrono::seconds(ClockSyncConstants::kFirstSyncWaitSeconds),
                                   [this] { return synchronized || threadEnded.load(); });
}

// Keeps a sliding window: when full, the oldest sample makes room. Call it on the sync thread
// only, since Synchronize reads and clears the samples without the mutex.
void SynchronizerEngine::AddSample(const ClockSyncSample& sample)
{
    if (samples.size() >= ClockSyncConstants::kWindowSize)
        samples.pop_front();
    samples.push_back(sample);
}

// Only sets the flag. No notification is needed, because the sync thread polls it and does not
// sleep on the condition.
void SynchronizerEngine::RequestStop()
{
    Lock lock(mutex);
    stopRequested = true;
}

// True means that the work is over, not that the thread has exited: threadEnded is set before its
// last steps, so a Join must follow.
bool SynchronizerEngine::WaitForEnd(std::uint64_t milliseconds)
{
    Lock lock(mutex);
    return synchronizedCondition.wait_for(lock, boost::chrono::milliseconds(milliseconds),
                                          [this] { return threadEnded.load(); });
}

bool SynchronizerEngine::IsStopRequested() const
{
    Lock lock(mutex);
    return stopRequested;
}

std::int64_t SynchronizerEngine::GetDelta() const
{
    Lock lock(mutex);
    return delta;
}

std::int64_t SynchronizerEngine::GetTotalChange() const
{
    Lock lock(mutex);
    return totalChange;
}

Synchronizer::Synchronizer() = default;

// Waits a bounded time for the thread to finish. When run on the sync thread itself it returns at
// once, as that thread would otherwise wait for its own end.
Synchronizer::~Synchronizer()
{
    if (!engine)
        return;
    engine->RequestStop();
    // A wait for events and the pause between two series check the request.
    if (engine->IsCurrentThread())
        return;
    if (!engine->WaitForEnd(kStopWaitMs)) {
        SYS_LOG_WARN(GetSyncLogger(), "Synchronizer", "The clock synchronisation did not stop within %u ms",
                     static_cast<unsigned>(kStopWaitMs));
        // The engine's reference to itself keeps it alive until the late thread is done.
        return;
    }
    // Its work is over; the thread's last steps are joined, so that the
    // engine, let go here, is never destroyed under a thread still running.
    engine->Join();
}

void Synchronizer::Initialize(const std::string& hostName, unsigned short port)
{
    // AF_INET: an IPv6 answer would leave the IPv4 address zero.
    const ACE_INET_Addr resolved(port, hostName.c_str(), AF_INET);
    serverAddress = resolved;
    if (serverAddress.get_ip_address() != 0) {
        initialized = true;
        return;
    }
    SYS_LOG_ERROR(GetSyncLogger(), "Synchronizer", "DNS resolution failed for hostname %s", hostName.c_str());
    lastError = gettext("Game server DNS resolution failed.\nCheck your network settings.");
}

void Synchronizer::Initialize(const ACE_INET_Addr& address)
{
    serverAddress = address;
    initialized = true;
}

void Synchronizer::Initialize(ACE_HANDLE handle)
{
    socketHandle = handle;
    initialized = true;
}

void Synchronizer::StartSynchronization()
{
    if (!initialized) {
        SYS_LOG_ERROR(GetSyncLogger(), "Synchronizer", "Synchronizer not initialized !");
        return;
    }
    LogTimeDerivationSpeed();
    LogAllCurrentTimes();
    // A repeated call only logs the times again: one synchroniser runs at most one engine.
    if (engine)
        return;
    engine = std::make_shared<SynchronizerEngine>(serverAddress, socketHandle);
    SynchronizerEngine::Launch(engine);
}

// Blocks the caller until the first result, the thread's end or the time-out, and sets lastError
// only on failure.
void Synchronizer::CheckSynchronization()
{
    if (!engine)
        return;
    engine->WaitForSynchronization();
    if (!engine->IsSynchronized())
        lastError =
            gettext("Server synchronization failed.\nThe server may be down or your firewall is blocking UDP traffic.");
}

std::uint64_t Synchronizer::GetTimeInMs() const
{
    return engine ? engine->GetTimeInMs() : GetTime();
}

// Without an engine GetTimeInMs serves the plain local clock, which has nothing to wait for, hence
// true.
bool Synchronizer::IsSynchronized() const
{
    return engine ? engine->IsSynchronized() : true;
}

std::uint64_t Synchronizer::GetLag() const
{
    return engine ? engine->GetLag() : 0;
}

} // namespace NET
