// The frame cost of an idle connected hub: its Update (27 back-end clients,
// the behaviour, the interface manager, the main connection's hand-back and
// queue) beside what the same frame would cost as 28 bare polls of the
// process-wide reactor, measured side by side in one run.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>
#include <ace/Time_Value.h>
#include <benchmark/benchmark.h>
#include <log4cxx/logger.h>

#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/gaf/ServerConfigComponent.h"
#include "library/dev/src/javanet/testing/FakeBackEnd.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/onlineframework/testing/FakeRealTimeServer.h"
#include "library/dev/src/sys/SystemInit.h"

namespace {

class BenchInitializer : public GAF::GameInitializer
{
public:
    GAF::GameEngine* CreateGameEngine() override { return nullptr; }
};

template <class F>
double SecondsPerCall(F&& call, int calls)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i)
        call();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / calls;
}

void IdleHubUpdate(benchmark::State& state)
{
    SYS::Initialize();
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    NET::Initialize();
    OnlineFramework::Testing::FakeRealTimeServer server;
    JavaNET::Testing::FakeBackEnd backEnd("/demo/net/perform");
    char folder[] = "/tmp/hub-update-bench-XXXXXX";
    if (!::mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(folder) + "/brisk.cfg";
    if (std::FILE* const file = std::fopen(path.c_str(), "wb")) {
        const std::string text = "[Server]\nName=127.0.0.1\nPort=" + std::to_string(server.GetPort()) +
                                 "\nBaseUrl=\"http://127.0.0.1:" + std::to_string(backEnd.GetPort()) + "/demo\"\n";
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    BenchInitializer initializer;
    initializer.GetOptions().Load(path);
    initializer.GetServerConfig().Initialize(initializer);
    std::remove(path.c_str());
    ::rmdir(folder);

    OnlineFramework::OnlineClient* const hub = OnlineFramework::OnlineClient::GetInstance();
    hub->SetConfiguration(&initializer);
    hub->Initialize();
    if (!hub->Connect()) {
        state.SkipWithError("the hub does not connect on loopback");
        OnlineFramework::OnlineClient::ReleaseInstance();
        return;
    }
    for (int i = 0; i < 200; ++i)
        hub->Update();

    // The bare polls run on a reactor of this thread: the process-wide one
    // belongs to the network layer's own thread, where a foreign poll waits
    // for its token and would flatter the hub.
    ACE_Select_Reactor selectReactor;
    ACE_Reactor ownReactor(&selectReactor);
    ACE_Reactor* const reactor = &ownReactor;
    const auto ours = [&] { hub->Update(); };
    const auto bare = [&] {
        for (int i = 0; i < 28; ++i) {
            ACE_Time_Value zero = ACE_Time_Value::zero;
            reactor->handle_events(zero);
        }
    };
    double oursTime = 1e30, bareTime = 1e30;
    for (auto _ : state) {
        oursTime = std::min(oursTime, SecondsPerCall(ours, 2000));
        bareTime = std::min(bareTime, SecondsPerCall(bare, 2000));
    }
    const double frameShare = oursTime / 0.01667 * 100;
    state.counters["ours_us"] = oursTime * 1e6;
    state.counters["bare_us"] = bareTime * 1e6;
    state.counters["ratio"] = oursTime / bareTime;
    state.counters["max_ratio"] = 1.5;
    state.counters["frame_share_pct"] = frameShare;
    state.SetLabel("28 bare polls of an ACE select reactor");
    std::printf("idle hub Update %.2f us, 28 bare reactor polls %.2f us, ratio %.2f, %.3f%% of a 16.67 ms frame\n",
                oursTime * 1e6, bareTime * 1e6, oursTime / bareTime, frameShare);
    OnlineFramework::OnlineClient::ReleaseInstance();
}

} // namespace

BENCHMARK(IdleHubUpdate)->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
