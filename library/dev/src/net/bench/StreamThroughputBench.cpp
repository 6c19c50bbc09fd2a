// 1 KB packets over loopback TCP: from a connected TCP handler to a server
// interface that accepted the connection (framing, output buffer, reactor,
// input parsing and dispatch), side by side with the same work in plain ACE:
// a reactor of the same kind pumping two non-blocking sockets, the sender
// framing each packet into its output buffer and writing it on WRITE events,
// the receiver cutting what it reads into packets and handing each message
// on (NETTEST::RawReactorPeer). The ratio is our throughput over that and
// must stay at 0.7 or more. Two further figures, not judged, tell the
// stack's share: raw blocking sends of the pre-framed bytes, all in one
// buffer a round, and each packet by itself.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <ace/INET_Addr.h>
#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>
#include <ace/SOCK_Acceptor.h>
#include <ace/SOCK_Connector.h>
#include <ace/SOCK_Stream.h>
#include <benchmark/benchmark.h>
#include <log4cxx/logger.h>

#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/net/NetLog.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/Protocol.h"
#include "library/dev/src/net/ProtocolRepository.h"
#include "library/dev/src/net/ServerNetworkInterface.h"
#include "library/dev/src/net/testing/RawReactorPeer.h"

namespace {

const int kPacketsPerRound = 16;
const int kRoundsPerSample = 200;
const std::size_t kBodySize = 1024;

class Counter : public NET::MessageHandler
{
public:
    Counter(NET::NetworkInterface* owner, long& count_)
        : NET::MessageHandler(owner, 0x41, true)
        , count(count_)
    {
    }
    void HandleMessage(unsigned int, const NET::RefCountedMessage&) override { ++count; }

private:
    long& count;
};

NET::Message Packet()
{
    const std::string body(kBodySize, 'p');
    NET::Message message;
    message.GetApplicationLayer().AddMessage(0x41, NET::Data(static_cast<unsigned int>(body.size()), body.data()));
    return message;
}

double SecondsPerRound(const std::function<void()>& round)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRoundsPerSample; ++i)
        round();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kRoundsPerSample;
}

void HandlerToServerVersusPlainReactor(benchmark::State& state)
{
    NET::Initialize();
    // Per-message log lines would be what is measured.
    NET::GetLogger()->setLevel(log4cxx::Level::getWarn());
    NET::Protocol& protocol = *NET::ProtocolRepository::GetInstance()->GetDefaultProtocol();
    const NET::Message packet = Packet();
    const std::size_t packetSize = protocol.GetPacketSize(packet);

    ACE_Reactor reactor{new ACE_Select_Reactor, true};
    NET::ServerNetworkInterface server{&reactor};
    NET::ClientNetworkInterface client{&reactor};
    long received = 0;
    server.AddMessageHandler(new Counter(&server, received));
    ACE_INET_Addr address(static_cast<u_short>(0), "127.0.0.1");
    if (!server.ListenTCP(address, 16, nullptr, nullptr)) {
        state.SkipWithError("cannot listen on loopback");
        return;
    }
    const std::uint32_t stream = client.ConnectTCP(address, false, nullptr, 2000, nullptr);
    if (stream == 0) {
        state.SkipWithError("cannot connect on loopback");
        return;
    }
    const auto pump = [&](long until) {
        while (received < until) {
            ACE_Time_Value wait(0, 1000);
            reactor.handle_events(&wait);
        }
    };
    // The accept happens in the reactor.
    pump(0);
    while (server.CountStreams() == 0) {
        ACE_Time_Value wait(0, 1000);
        reactor.handle_events(&wait);
    }

    ACE_SOCK_Acceptor acceptor;
    ACE_INET_Addr rawAddress(static_cast<u_short>(0), "127.0.0.1");
    acceptor.open(rawAddress, 1);
    acceptor.get_local_addr(rawAddress);
    ACE_SOCK_Stream rawSender, rawReceiver;
    ACE_SOCK_Connector connector;
    connector.connect(rawSender, ACE_INET_Addr(rawAddress.get_port_number(), "127.0.0.1"));
    acceptor.accept(rawReceiver);
    int noDelay = 1;
    rawSender.set_option(IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    // Raw sends the whole batch in one buffer, as the handler's output buffer
    // has it, and (a second figure) each 1 KB packet by itself.
    std::string framed(packetSize, '\0');
    protocol.WritePacket(packet, &framed[0], static_cast<unsigned int>(framed.size()));
    std::string batch;
    for (int i = 0; i < kPacketsPerRound; ++i)
        batch += framed;
    std::string incoming(batch.size(), '\0');
    const auto rawPerPacket = [&] {
        for (int i = 0; i < kPacketsPerRound; ++i)
            rawSender.send_n(framed.data(), framed.size());
        for (int i = 0; i < kPacketsPerRound; ++i)
            rawReceiver.recv_n(&incoming[0], framed.size());
    };
    const auto rawBatched = [&] {
        rawSender.send_n(batch.data(), batch.size());
        rawReceiver.recv_n(&incoming[0], incoming.size());
    };
    // A connection of its own, non-blocking as ours, on a reactor of its own.
    ACE_SOCK_Stream pumpedSender, pumpedReceiver;
    connector.connect(pumpedSender, ACE_INET_Addr(rawAddress.get_port_number(), "127.0.0.1"));
    acceptor.accept(pumpedReceiver);
    pumpedSender.set_option(IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    ACE_Reactor rawReactor{new ACE_Select_Reactor, true};
    const std::string header = NETTEST::HeaderOf(framed, kBodySize);
    const std::string body(kBodySize, 'p');
    long rawArrived = 0;
    NETTEST::RawReactorPeer pumpedWriter(&rawReactor, pumpedSender, header, nullptr);
    NETTEST::RawReactorPeer pumpedReader(&rawReactor, pumpedReceiver, header,
                                         [&](std::uint8_t type, const char*, std::size_t) { rawArrived += type == 0x41; });
    const auto rawPumped = [&] {
        const long until = rawArrived + kPacketsPerRound;
        for (int i = 0; i < kPacketsPerRound; ++i)
            pumpedWriter.Send(0x41, body.data(), body.size());
        while (rawArrived < until) {
            ACE_Time_Value wait(0, 1000);
            rawReactor.handle_events(&wait);
        }
    };

    double ours = 1e30, raw = 1e30, batched = 1e30, pumped = 1e30;
    for (auto _ : state) {
        ours = std::min(ours, SecondsPerRound([&] {
            for (int i = 0; i < kPacketsPerRound; ++i) {
                NET::Message copy = packet.Clone(false);
                client.PushMessageToStream(stream, copy);
            }
            pump(received + kPacketsPerRound);
        }));
        raw = std::min(raw, SecondsPerRound(rawPerPacket));
        batched = std::min(batched, SecondsPerRound(rawBatched));
        pumped = std::min(pumped, SecondsPerRound(rawPumped));
    }
    const double bytes = double(packetSize) * kPacketsPerRound;
    state.SetLabel("plain ACE reactor, framing and parsing");
    state.counters["ratio"] = pumped / ours;
    state.counters["min_ratio"] = 0.7;
    state.counters["ours_MBps"] = bytes / ours / 1e6;
    state.counters["raw_reactor_MBps"] = bytes / pumped / 1e6;
    state.counters["ratio_one_buffer"] = batched / ours;
    state.counters["ratio_per_packet"] = raw / ours;
    std::printf("1 KB packets: ours %.1f MB/s, plain ACE reactor with framing and parsing %.1f MB/s, ratio %.2f (needs "
                "0.70); raw blocking, one buffer a round %.1f MB/s (ratio %.2f), packet by packet %.1f MB/s (ratio "
                "%.2f)\n",
                bytes / ours / 1e6, bytes / pumped / 1e6, pumped / ours, bytes / batched / 1e6, batched / ours,
                bytes / raw / 1e6, raw / ours);
    if (pumpedReader.CountBadPackets() != 0)
        state.SkipWithError("the plain side's packets did not parse");
    rawSender.close();
    rawReceiver.close();
    acceptor.close();
    client.CloseAll();
    server.CloseAll();
}

BENCHMARK(HandlerToServerVersusPlainReactor)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
