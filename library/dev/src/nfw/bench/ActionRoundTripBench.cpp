// 1000 Actions of 64 bytes through the match client's SendAction, the stub
// match server's echo over loopback TCP and back to the action handler,
// beside the same work in plain ACE: one reactor of the same kind pumping
// both ends of a loopback pair, each Action framed into the sender's output
// buffer, the far end cutting what it reads into packets and framing each
// Action back, the near end cutting the echoes into packets and handing each
// Action on (NETTEST::RawReactorPeer). Both run on one thread; the ratio is
// of the best wall time of each.
#include <algorithm>
#include <cstring>
#include <memory>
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

#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/Protocol.h"
#include "library/dev/src/net/ProtocolRepository.h"
#include "library/dev/src/net/testing/RawReactorPeer.h"
#include "library/dev/src/nfw/ActionHandler.h"
#include "library/dev/src/nfw/Client.h"
#include "library/dev/src/nfw/testing/MatchServerStub.h"
#include "library/dev/src/sys/Option.h"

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

// The plain side: both ends of a loopback pair, TCP_NODELAY as the network
// layer's sockets, on a reactor of their own.
class PlainPair
{
public:
    explicit PlainPair(const std::string& header)
    {
        ACE_INET_Addr address(static_cast<u_short>(0), "127.0.0.1");
        acceptor.open(address, 1);
        acceptor.get_local_addr(address);
        ACE_SOCK_Stream nearSocket, farSocket;
        ACE_SOCK_Connector().connect(nearSocket, address);
        acceptor.accept(farSocket);
        int one = 1;
        nearSocket.set_option(IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        farSocket.set_option(IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        near = std::make_unique<NETTEST::RawReactorPeer>(
            &reactor, nearSocket, header, [this](std::uint8_t type, const char* body, std::size_t size) {
                // The handler's share: the Action's own type byte read.
                if (type == NFW::Client::kActionMessage && size > 0 && body[0] == 4)
                    ++received;
            });
        far = std::make_unique<NETTEST::RawReactorPeer>(
            &reactor, farSocket, header,
            [this](std::uint8_t type, const char* body, std::size_t size) { far->Send(type, body, size); });
    }
    ~PlainPair()
    {
        near.reset();
        far.reset();
        acceptor.close();
    }
    void Round(const std::string& payload)
    {
        received = 0;
        for (int i = 0; i < kActions; ++i) {
            // The Action's body: its type byte, then the payload.
            action[0] = 4;
            std::memcpy(action + 1, payload.data(), payload.size());
            near->Send(NFW::Client::kActionMessage, action, payload.size() + 1);
        }
        while (received < kActions) {
            ACE_Time_Value wait(0, 1000);
            reactor.handle_events(&wait);
        }
    }
    bool Clean() const { return near->CountBadPackets() == 0 && far->CountBadPackets() == 0; }

private:
    ACE_Reactor reactor{new ACE_Select_Reactor, true};
    ACE_SOCK_Acceptor acceptor;
    std::unique_ptr<NETTEST::RawReactorPeer> near, far;
    char action[kActionSize];
    int received = 0;
};

// The bytes before the message count of an Action's packet as the client
// frames it.
std::string ActionPacketHeader()
{
    NET::Message message;
    const NET::Data body = NET::Data::Allocate(static_cast<unsigned int>(kActionSize));
    message.GetApplicationLayer().AddMessage(NFW::Client::kActionMessage, body);
    NET::Protocol& protocol = *NET::ProtocolRepository::GetInstance()->GetDefaultProtocol();
    std::string framed(protocol.GetPacketSize(message), '\0');
    protocol.WritePacket(message, &framed[0], static_cast<unsigned int>(framed.size()));
    return NETTEST::HeaderOf(framed, kActionSize);
}

// Both sides in turn, the best round of each; a few rounds of each first,
// untimed, so that neither pays the first allocations and connections.
void ActionRoundTripVersusPlainReactor(benchmark::State& state)
{
    // The network layer logs every message it sends; the plain side logs nothing.
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    NET::Initialize();
    ACE_Reactor reactor{new ACE_Select_Reactor, true};
    NFWTEST::MatchServerStub stub{&reactor};
    NET::ClientNetworkInterface connection{&reactor};
    LuaPlus::LuaState* const lua = LuaPlus::LuaState::Create(true, false);
    SYS_Option options;
    PlainPair plain{ActionPacketHeader()};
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
            plain.Round(payload);
        }
        const auto better = [](Round a, Round b) { return Round{std::min(a.wall, b.wall), std::min(a.cpu, b.cpu)}; };
        Round best{1e30, 1e30}, plainBest{1e30, 1e30};
        for (auto _ : state) {
            best = better(best, Time(ours));
            plainBest = better(plainBest, Time([&] { plain.Round(payload); }));
        }
        if (!plain.Clean())
            state.SkipWithError("the plain side's packets did not parse");
        state.counters["ours_ms"] = best.wall * 1e3;
        state.counters["plain_ms"] = plainBest.wall * 1e3;
        state.counters["ours_cpu_ms"] = best.cpu * 1e3;
        state.counters["cpu_ratio"] = best.cpu / plainBest.cpu;
        state.counters["ratio"] = best.wall / plainBest.wall;
        state.counters["max_ratio"] = 1.5;
        state.SetLabel("plain ACE reactor pair, framing and parsing");
    }
    connection.CloseAll();
    LuaPlus::LuaState::Destroy(lua);
}

} // namespace

BENCHMARK(ActionRoundTripVersusPlainReactor)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_MAIN();
