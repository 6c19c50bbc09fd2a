// 1000 Actions of 64 bytes through the match client's SendAction, the stub
// match server's echo over loopback TCP and back to the action handler,
// beside a bare ACE_SOCK_Stream pair passing the same framed bytes there and
// back, both pipelined on one thread; the ratio is of the best wall time of
// each.
#include <algorithm>
#include <string>

#include <time.h>

#include <netinet/tcp.h>

#include <ace/Reactor.h>
#include <ace/SOCK_Acceptor.h>
#include <ace/SOCK_Connector.h>
#include <ace/SOCK_Stream.h>
#include <ace/Select_Reactor.h>
#include <benchmark/benchmark.h>
#include <log4cxx/logger.h>

#include "luaplus/LuaState.h"
#include "net/ClientNetworkInterface.h"
#include "net/Message.h"
#include "net/Network.h"
#include "net/Protocol.h"
#include "net/ProtocolRepository.h"
#include "nfw/ActionHandler.h"
#include "nfw/Client.h"
#include "nfw/testing/MatchServerStub.h"
#include "sys/Option.h"

namespace {

const int kActions = 1000;
const std::size_t kActionSize = 64; // the type byte and 63 payload bytes


struct Counter : NFW::Client::ActionHandler
{
    void HandlePlayerAction(NFW::Common::ActionBase::Type, const NET::Data&, std::uint32_t) override { ++received; }
    int received = 0;
};

double Now(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct Round
{
    double wall = 0;
    double cpu = 0;
};

template <class Work>
Round Time(Work work)
{
    const double wall = Now(CLOCK_MONOTONIC), cpu = Now(CLOCK_PROCESS_CPUTIME_ID);
    work();
    return Round{Now(CLOCK_MONOTONIC) - wall, Now(CLOCK_PROCESS_CPUTIME_ID) - cpu};
}

// The bare side: the bytes of the match client's 1000 framed Actions there
// and back over a loopback pair of plain sockets, TCP_NODELAY as the network
// layer's sockets. Batched as the network layer batches them (the round's
// packets leave in one write from its output buffer), or one write an Action
// as the caller makes its calls.
class BarePair
{
public:
    explicit BarePair(std::size_t packetSize)
        : packet(packetSize, 'p')
        , buffer(packetSize * kActions, 'p')
    {
        ACE_INET_Addr address(static_cast<u_short>(0), "127.0.0.1");
        acceptor.open(address, 1);
        acceptor.get_local_addr(address);
        ACE_SOCK_Connector().connect(near, address);
        acceptor.accept(far);
        int one = 1;
        near.set_option(IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        far.set_option(IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~BarePair()
    {
        near.close();
        far.close();
        acceptor.close();
    }
    void Round(bool oneWriteAPacket)
    {
        if (oneWriteAPacket)
            for (int i = 0; i < kActions; ++i)
                near.send_n(packet.data(), packet.size());
        else
            near.send_n(buffer.data(), buffer.size());
        far.recv_n(&buffer[0], buffer.size());
        far.send_n(buffer.data(), buffer.size());
        near.recv_n(&buffer[0], buffer.size());
    }

private:
    ACE_SOCK_Acceptor acceptor;
    ACE_SOCK_Stream near, far;
    const std::string packet;
    std::string buffer;
};

// The wire size of one Action as the client frames it.
std::size_t ActionPacketSize()
{
    NET::Message message;
    message.GetApplicationLayer().AddMessage(NFW::Client::kActionMessage,
                                            NET::Data::Allocate(static_cast<unsigned int>(kActionSize)));
    return NET::ProtocolRepository::GetInstance()->GetDefaultProtocol()->GetPacketSize(message);
}

// Both sides in turn, the best round of each; a few rounds of each first,
// untimed, so that neither pays the first allocations and connections.
void ActionRoundTripVersusBareSocket(benchmark::State& state)
{
    // The network layer logs every message it sends; the bare sockets log nothing.
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    NET::Initialize();
    ACE_Reactor reactor{new ACE_Select_Reactor, true};
    NFWTEST::MatchServerStub stub{&reactor};
    NET::ClientNetworkInterface connection{&reactor};
    LuaPlus::LuaState* const lua = LuaPlus::LuaState::Create(true, false);
    SYS_Option options;
    BarePair bare{ActionPacketSize()};
    {
        NFWTEST::TcpMatchClient client{connection, stub.GetAddress()};
        client.Initialize(nullptr, 3, lua, options);
        auto* counter = new Counter;
        client.SetActionHandler(counter);
        const std::string payload(kActionSize - 1, 'p');
        // One thread plays the client's frame and the server's: a pass of the
        // reactor (waiting 1 ms at most when nothing is ready), the client's
        // frame, then the server's queued messages.
        const auto ours = [&] {
            counter->received = 0;
            for (int i = 0; i < kActions; ++i)
                client.SendAction(4, payload.data(), static_cast<std::uint32_t>(payload.size()));
            while (counter->received < kActions) {
                ACE_Time_Value wait(0, 1000);
                reactor.handle_events(&wait);
                client.ProcessNetwork();
                stub.HandleQueuedMessages();
            }
        };
        for (int i = 0; i < 5; ++i) {
            ours();
            bare.Round(false);
            bare.Round(true);
        }
        const auto better = [](Round a, Round b) { return Round{std::min(a.wall, b.wall), std::min(a.cpu, b.cpu)}; };
        Round best{1e30, 1e30}, bareBest{1e30, 1e30}, perSend{1e30, 1e30};
        for (auto _ : state) {
            best = better(best, Time(ours));
            bareBest = better(bareBest, Time([&] { bare.Round(false); }));
            perSend = better(perSend, Time([&] { bare.Round(true); }));
        }
        state.counters["ours_ms"] = best.wall * 1e3;
        state.counters["bare_ms"] = bareBest.wall * 1e3;
        state.counters["bare_per_send_ms"] = perSend.wall * 1e3;
        state.counters["ours_cpu_ms"] = best.cpu * 1e3;
        state.counters["cpu_ratio"] = best.cpu / bareBest.cpu;
        state.counters["ratio"] = best.wall / bareBest.wall;
        state.counters["ratio_per_send"] = best.wall / perSend.wall;
        state.counters["max_ratio"] = 1.5;
        state.SetLabel("bare ACE socket pair, same framed bytes in one write a round");
    }
    connection.CloseAll();
    LuaPlus::LuaState::Destroy(lua);
}

} // namespace

BENCHMARK(ActionRoundTripVersusBareSocket)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_MAIN();
