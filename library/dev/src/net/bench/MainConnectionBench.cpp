// Round trips over loopback TCP through the whole main connection (push on
// this thread, the network thread sends, an echo peer answers, the network
// thread reads and queues, the frame pump reaches the handler), side by side
// with the same work in plain ACE on two threads alike: this thread queues
// the body under a lock and wakes a network thread's reactor (its notify),
// which frames and writes it, reads the echo, cuts it into packets and
// queues each message under a lock for this thread's polling. Hand-offs
// between threads make a round trip's time spread with the machine's load:
// the bound is judged on the best of many samples of each side, taken in
// turn. Also the cost of a batch: 1024 pushes made while the network
// thread is busy must wake it with one byte and be sent by one EmptyQueue.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>

#include <ace/Event_Handler.h>
#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>
#include <ace/SOCK_Connector.h>
#include <ace/SOCK_Stream.h>
#include <benchmark/benchmark.h>
#include <log4cxx/logger.h>

#include "library/dev/src/net/ClientServerNetworkInterface.h"
#include "library/dev/src/net/ConnectionHandler.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/net/NetLog.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/Protocol.h"
#include "library/dev/src/net/ProtocolRepository.h"
#include "library/dev/src/net/testing/LoopbackEchoPeer.h"
#include "library/dev/src/net/testing/MainConnectionPump.h"
#include "library/dev/src/net/testing/RawReactorPeer.h"

namespace {

const int kRoundTripsPerSample = 100;
const std::size_t kBodySize = 64;

class Arrivals : public NET::MessageHandler
{
public:
    Arrivals(NET::NetworkInterface* owner, long& count_)
        : NET::MessageHandler(owner, 0x41, false)
        , count(count_)
    {
    }
    void HandleMessage(unsigned int, const NET::RefCountedMessage&) override { ++count; }

private:
    long& count;
};

class Completion : public NET::ConnectionHandler
{
public:
    void ConnectionError(std::uint32_t) override { failed = true; }
    void ConnectionAttemptFailed(std::uint32_t) override { failed = true; }
    void ConnectionDrop(std::uint32_t) override { failed = true; }
    void ConnectionComplete(std::uint32_t) override { complete = true; }
    bool complete = false;
    bool failed = false;
};

// Keeps the network thread in one reactor callback until released.
class Holder : public ACE_Event_Handler
{
public:
    int handle_timeout(const ACE_Time_Value&, const void*) override
    {
        holding = true;
        release.get_future().wait();
        return 0;
    }
    std::atomic<bool> holding{false};
    std::promise<void> release;
};

// The plain two-thread connection: a network thread pumping its reactor, and
// the caller's thread pushing and polling, each queue under a lock.
class PlainConnection : public ACE_Event_Handler
{
public:
    PlainConnection(ACE_SOCK_Stream& socket, const std::string& header)
        : peer(&reactor, socket, header, [this](std::uint8_t type, const char* body, std::size_t size) {
            const std::lock_guard<std::mutex> lock(mutex);
            inbound.emplace_back(type, std::string(body, size));
        })
    {
        worker = std::thread([this] {
            reactor.owner(ACE_Thread::self());
            while (!stopping.load())
                reactor.handle_events();
        });
    }
    ~PlainConnection() override
    {
        stopping = true;
        reactor.notify();
        worker.join();
    }
    void Push(std::uint8_t type, const char* body, std::size_t size)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            outbound.emplace_back(type, std::string(body, size));
        }
        reactor.notify(this);
    }
    // The caller's frame: the messages arrived since the last.
    std::size_t Poll()
    {
        polled.clear();
        {
            const std::lock_guard<std::mutex> lock(mutex);
            polled.swap(inbound);
        }
        return polled.size();
    }
    bool Clean() const { return peer.CountBadPackets() == 0; }

    // On the network thread: the queued messages framed and sent.
    int handle_exception(ACE_HANDLE) override
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            sending.swap(outbound);
        }
        for (const auto& message : sending)
            peer.Send(message.first, message.second.data(), message.second.size());
        sending.clear();
        return 0;
    }

private:
    using Queue = std::vector<std::pair<std::uint8_t, std::string>>;
    ACE_Reactor reactor{new ACE_Select_Reactor, true};
    NETTEST::RawReactorPeer peer;
    std::mutex mutex;
    Queue outbound, inbound, sending, polled;
    std::atomic<bool> stopping{false};
    std::thread worker;
};

NET::Message Packet()
{
    const std::string body(kBodySize, 'r');
    NET::Message message;
    message.GetApplicationLayer().AddMessage(0x41, NET::Data(static_cast<unsigned int>(body.size()), body.data()));
    return message;
}

template <class Round>
double SecondsPerRoundTrip(Round round)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRoundTripsPerSample; ++i)
        round();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kRoundTripsPerSample;
}

void MainConnectionVersusPlainTwoThreadRoundTrip(benchmark::State& state)
{
    NET::Initialize();
    NET::GetLogger()->setLevel(log4cxx::Level::getWarn());
    NET::MtClientServerNetworkInterface connection;
    long arrived = 0;
    connection.AddMessageHandler(new Arrivals(&connection, arrived));
    NETTEST::LoopbackEchoPeer peer;
    Completion completion;
    const std::uint32_t stream =
        connection.ConnectNonBlocking(peer.GetAddress(), 0x20000, 0x20000, &completion, false, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (stream != 0 && !completion.complete && !completion.failed && std::chrono::steady_clock::now() < deadline)
        NETTEST::PumpMainConnection(connection);
    if (!completion.complete) {
        state.SkipWithError("cannot connect on loopback");
        return;
    }

    NETTEST::LoopbackEchoPeer plainPeer;
    ACE_SOCK_Stream plainSocket;
    ACE_SOCK_Connector connector;
    if (connector.connect(plainSocket, plainPeer.GetAddress()) == -1) {
        state.SkipWithError("cannot connect the plain socket");
        return;
    }
    int noDelay = 1;
    plainSocket.set_option(IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    const NET::Message packet = Packet();
    NET::Protocol& protocol = *NET::ProtocolRepository::GetInstance()->GetDefaultProtocol();
    std::string framed(protocol.GetPacketSize(packet), '\0');
    protocol.WritePacket(packet, &framed[0], static_cast<unsigned int>(framed.size()));
    PlainConnection plain(plainSocket, NETTEST::HeaderOf(framed, kBodySize));
    const std::string body(kBodySize, 'r');

    const auto ours = [&] {
        NET::Message copy = packet.Clone(true);
        const long until = arrived + 1;
        connection.PushMessageToStream(stream, copy);
        while (arrived < until)
            NETTEST::PumpMainConnection(connection);
    };
    const auto raw = [&] {
        plain.Push(0x41, body.data(), body.size());
        while (plain.Poll() == 0) {
        }
    };

    double oursTime = 1e30, rawTime = 1e30;
    for (auto _ : state) {
        oursTime = std::min(oursTime, SecondsPerRoundTrip(ours));
        rawTime = std::min(rawTime, SecondsPerRoundTrip(raw));
    }
    if (!plain.Clean())
        state.SkipWithError("the plain side's packets did not parse");
    state.counters["ours_us"] = oursTime * 1e6;
    state.counters["plain_us"] = rawTime * 1e6;
    state.counters["ratio"] = oursTime / rawTime;
    state.counters["max_ratio"] = 1.5;
    state.SetLabel("plain ACE, two threads, framing and parsing");
    std::printf("round trip of a %zu-byte packet: main connection %.1f us, plain two threads %.1f us, ratio %.2f\n",
                framed.size(), oursTime * 1e6, rawTime * 1e6, oursTime / rawTime);
}

void PushesBeforeADrain(benchmark::State& state)
{
    NET::Initialize();
    // Each dropped message logs an error.
    NET::GetLogger()->setLevel(log4cxx::Level::getOff());
    NET::MtClientServerNetworkInterface connection;
    NET::MsgQueue& queue = *connection.GetMsgQueue();
    const NET::Message packet = Packet();
    double wakeBytes = 0, batches = 0, rounds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Holder holder;
        connection.GetNetworkReactor()->schedule_timer(&holder, nullptr, ACE_Time_Value::zero);
        while (!holder.holding)
            std::this_thread::yield();
        const std::uint64_t bytesBefore = queue.CountWakeBytes(), batchesBefore = queue.CountBatches();
        state.ResumeTiming();
        // To no stream: each is looked up and dropped on the network thread.
        for (int i = 0; i < 1024; ++i) {
            NET::Message copy = packet.Clone(false);
            connection.PushMessageToStream(1000000, copy);
        }
        state.PauseTiming();
        holder.release.set_value();
        while (queue.CountBatches() == batchesBefore)
            std::this_thread::yield();
        wakeBytes += double(queue.CountWakeBytes() - bytesBefore);
        batches += double(queue.CountBatches() - batchesBefore);
        ++rounds;
        state.ResumeTiming();
    }
    state.counters["wake_bytes_per_1024"] = wakeBytes / rounds;
    state.counters["batches_per_1024"] = batches / rounds;
    std::printf("1024 pushes before a drain: %.2f wake bytes, %.2f EmptyQueue calls\n", wakeBytes / rounds,
                batches / rounds);
}

BENCHMARK(MainConnectionVersusPlainTwoThreadRoundTrip)->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(PushesBeforeADrain)->Iterations(50)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
