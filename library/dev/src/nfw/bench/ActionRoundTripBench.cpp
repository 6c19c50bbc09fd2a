// 1000 Actions of 64 bytes through the match client's SendAction, the stub
// match server's echo over loopback TCP and back to the action handler,
// beside a bare ACE_SOCK_Stream pair passing the same bytes there and back,
// both pipelined on one thread.
#include <string>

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
#include "net/Network.h"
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

void MatchClientRoundTrip(benchmark::State& state)
{
    // The network layer logs every message it sends; the bare sockets log nothing.
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    NET::Initialize();
    ACE_Reactor reactor{new ACE_Select_Reactor, true};
    NFWTEST::MatchServerStub stub{&reactor};
    NET::ClientNetworkInterface connection{&reactor};
    LuaPlus::LuaState* const lua = LuaPlus::LuaState::Create(true, false);
    SYS_Option options;
    {
        NFWTEST::TcpMatchClient client{connection, stub.GetAddress()};
        client.Initialize(nullptr, 3, lua, options);
        auto* counter = new Counter;
        client.SetActionHandler(counter);
        const std::string payload(kActionSize - 1, 'p');
        for (auto _ : state) {
            counter->received = 0;
            for (int i = 0; i < kActions; ++i)
                client.SendAction(4, payload.data(), static_cast<std::uint32_t>(payload.size()));
            while (counter->received < kActions) {
                ACE_Time_Value wait(0, 1000);
                reactor.handle_events(&wait);
                stub.HandleQueuedMessages();
                client.ProcessNetwork();
            }
        }
    }
    connection.CloseAll();
    LuaPlus::LuaState::Destroy(lua);
}

void BareSocketRoundTrip(benchmark::State& state)
{
    ACE_INET_Addr address(static_cast<u_short>(0), "127.0.0.1");
    ACE_SOCK_Acceptor acceptor(address, 1);
    acceptor.get_local_addr(address);
    ACE_SOCK_Stream near, far;
    ACE_SOCK_Connector().connect(near, address);
    acceptor.accept(far);
    // As the network layer's own sockets: no coalescing of small writes.
    int one = 1;
    near.set_option(IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    far.set_option(IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const std::string bytes(kActionSize, 'p');
    std::string buffer(kActionSize * kActions, '\0');
    for (auto _ : state) {
        for (int i = 0; i < kActions; ++i)
            near.send_n(bytes.data(), bytes.size());
        far.recv_n(&buffer[0], buffer.size());
        far.send_n(buffer.data(), buffer.size());
        near.recv_n(&buffer[0], buffer.size());
    }
    near.close();
    far.close();
    acceptor.close();
}

} // namespace

BENCHMARK(MatchClientRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BareSocketRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_MAIN();
