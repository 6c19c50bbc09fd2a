// 1 M events dispatched to 100 agents whose statecharts have three levels
// (root, a top state, two leaves), in frames of one Tick each. "Plain": the
// events reach every active state and change nothing. "Toggling": the leaf
// that receives an event moves to its sibling, one transition an event; the
// difference between the two per event is the cost of a transition. The last
// benchmark measures requesting and running transitions alone.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "library/dev/src/hsm/Dispatcher.h"
#include "library/dev/src/hsm/Event.h"
#include "library/dev/src/hsm/EventDef.h"
#include "library/dev/src/hsm/EventDefManager.h"
#include "library/dev/src/hsm/HsmAgent.h"
#include "library/dev/src/hsm/State.h"
#include "library/dev/src/hsm/Statechart.h"

namespace {

constexpr int kAgents = 100;
constexpr int kEventsPerRun = 1000000;

class CountingCallback : public HSM::AbstractEventCallback
{
public:
    explicit CountingCallback(const char* sibling) : sibling(sibling) {}
    void Execute(HSM::State& state, const HSM::EventPtr&) override
    {
        ++count;
        if (toggle && sibling)
            state.TransitionDirect(sibling, HSM::EventPtr());
    }

    static inline uint64_t count = 0;
    static inline bool toggle = false;

private:
    const char* sibling;
};

class Machines
{
public:
    Machines()
    {
        events.RegisterEventDef("Ping", {}, 0, false, false);
        ping = events.GetEventDef("Ping");
        for (int i = 0; i < kAgents; ++i) {
            names.push_back("agent" + std::to_string(i));
            HSM::AbstractHsmAgentInitializer initializer(names.back(), &dispatcher);
            agents.push_back(std::make_unique<HSM::HsmAgent>(initializer));
            HSM::HsmAgent& agent = *agents.back();
            auto* const top = new HSM::State("top", agent.GetRootState(), true);
            auto* const left = new HSM::State("left", top, true);
            auto* const right = new HSM::State("right", top, false);
            top->RegisterEventCallback("Ping", std::make_unique<CountingCallback>(nullptr));
            left->RegisterEventCallback("Ping", std::make_unique<CountingCallback>("right"));
            right->RegisterEventCallback("Ping", std::make_unique<CountingCallback>("left"));
            agent.GetStatechart()->RestartInDefaultStates();
        }
    }

    ~Machines()
    {
        for (const auto& agent : agents)
            dispatcher.RemoveAgent(agent.get());
    }

    // Sends `perFrame` events spread over the agents, then ticks, until
    // kEventsPerRun events went through.
    void Run(int perFrame)
    {
        const HSM::ParameterMap none;
        int next = 0;
        for (int sent = 0; sent < kEventsPerRun; sent += perFrame) {
            for (int i = 0; i < perFrame; ++i) {
                dispatcher.SendEvent(ping->CreateEventPtr(none, "bench", names[next]));
                next = next + 1 == kAgents ? 0 : next + 1;
            }
            dispatcher.Tick();
        }
    }

    HSM::EventDefManager events{nullptr};
    HSM::Dispatcher dispatcher;
    HSM::EventDef* ping = nullptr;
    std::vector<std::string> names;
    std::vector<std::unique_ptr<HSM::HsmAgent>> agents;
};

void Dispatch(benchmark::State& state, bool toggle)
{
    Machines machines;
    CountingCallback::toggle = toggle;
    for (auto _ : state) {
        CountingCallback::count = 0;
        machines.Run(static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(CountingCallback::count);
    }
    const double events = static_cast<double>(state.iterations()) * kEventsPerRun;
    state.counters["events_per_second"] = benchmark::Counter(events, benchmark::Counter::kIsRate);
    // Printed with a prefix: "400n" is 400 ns.
    state.counters["seconds_per_event"] =
        benchmark::Counter(events, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (toggle)
        state.counters["transitions"] = static_cast<double>(kEventsPerRun);
}

void BM_DispatchPlain(benchmark::State& state)
{
    Dispatch(state, false);
}

void BM_DispatchToggling(benchmark::State& state)
{
    Dispatch(state, true);
}

// One leaf asks for its sibling and the dispatcher runs the request.
void BM_Transition(benchmark::State& state)
{
    Machines machines;
    HSM::HsmAgent& agent = *machines.agents.front();
    HSM::State* const top = agent.GetRootState()->GetChildren().front();
    HSM::State* const left = top->GetChildren()[0];
    HSM::State* const right = top->GetChildren()[1];
    bool onLeft = true;
    for (auto _ : state) {
        (onLeft ? left : right)->TransitionDirect(onLeft ? "right" : "left", HSM::EventPtr());
        machines.dispatcher.ProcessTransitions();
        onLeft = !onLeft;
    }
    state.counters["transitions_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["seconds_per_transition"] = benchmark::Counter(
        static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_DispatchPlain)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DispatchToggling)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Transition);

BENCHMARK_MAIN();
