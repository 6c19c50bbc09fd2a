/*
 * Builds state machines whose callbacks and services append lines to one trace, so a test can
 * compare the order of calls as text. Machines owns the agents and hands its trace by reference to
 * the callbacks set in AddState and OnEvent and, through TraceInitializer, to the services. The
 * trace callbacks write their line before they run the optional action, so lines added by an
 * action follow it. Event types are defined first, then events are made from them and sent through
 * the dispatcher.
 */
#include "library/dev/src/hsm/tests/support/MachineSupport.h"

#include <algorithm>

namespace HSMTest {

std::string Trace::Joined() const
{
    std::string text;
    for (const std::string& line : lines) {
        // Tests the text and not the position, so leading empty lines leave no separator: "a" and
        // "b" give "a | b", but "" and "b" give "b".
        if (!text.empty())
            text += " | ";
        text += line;
    }
    return text;
}

std::string EventName(const HSM::EventPtr& event)
{
    return event ? event->GetName() : std::string("-");
}

void TraceEnter::Execute(HSM::State& state, const HSM::EventPtr& event)
{
    trace.Add("start " + state.GetName() + " " + EventName(event));
    if (action)
        action(state, event);
}

void TraceExit::Execute(HSM::State& state)
{
    trace.Add("end " + state.GetName());
    if (action)
        action(state);
}

void TraceTick::Execute(HSM::State& state)
{
    trace.Add(std::string(kind) + " " + state.GetName());
    if (action)
        action(state);
}

void TraceEventCallback::Execute(HSM::State& state, const HSM::EventPtr& event)
{
    trace.Add("action " + state.GetName() + " " + EventName(event));
    if (action)
        action(state, event);
}

HSM::AbstractAttributeHolder* TraceInitializer::CreateAttributeHolder()
{
    calls.push_back("attributes");
    return HSM::AbstractHsmAgentInitializer::CreateAttributeHolder();
}

HSM::AbstractEventParametersStoring* TraceInitializer::CreateEventParametersStoring()
{
    calls.push_back("storing");
    return withServices ? new TraceStoring(trace) : nullptr;
}

HSM::AbstractMasterEventListManager* TraceInitializer::CreateMasterEventListManager()
{
    calls.push_back("manager");
    // The agent's name goes along so that its lines can be told apart in the shared trace: event E
    // for agent A reads "send E A".
    return withServices ? new TraceListManager(trace, GetName()) : nullptr;
}

HSM::Statechart* TraceInitializer::CreateStatechart()
{
    calls.push_back("statechart");
    return HSM::AbstractHsmAgentInitializer::CreateStatechart();
}

Machines::Machines()
{
    events.UseEventPool(false);
}

Machines::~Machines()
{
    // Agents leave the dispatcher while they still exist and are destroyed after that; remaining
    // events and transitions are cleared last.
    for (const auto& agent : agents)
        dispatcher.RemoveAgent(agent.get());
    agents.clear();
    dispatcher.ClearAllEvents();
    dispatcher.RemoveTransitions();
}

HSM::HsmAgent* Machines::AddAgent(const std::string& name, bool withServices)
{
    // The initializer and its list of calls end with this function; the services keep a reference
    // to the trace, not to the initializer.
    TraceInitializer initializer(name, &dispatcher, trace, withServices);
    agents.push_back(std::make_unique<HSM::HsmAgent>(initializer));
    return agents.back().get();
}

void Machines::DeleteAgent(HSM::HsmAgent* agent)
{
    // Compares addresses only, so null or an agent of another owner changes nothing.
    const auto found = std::find_if(agents.begin(), agents.end(), [agent](const auto& a) { return a.get() == agent; });
    if (found != agents.end())
        agents.erase(found);
}

HSM::State* Machines::AddState(HSM::State* parent, const std::string& name, bool isDefault)
{
    auto* const state = new HSM::State(name, parent, isDefault);
    state->SetEnterCallback(std::make_unique<TraceEnter>(trace));
    state->SetExitCallback(std::make_unique<TraceExit>(trace));
    state->SetTickCallback(std::make_unique<TraceTick>(trace, "tick"));
    state->SetBeforeDispatchTickCallback(std::make_unique<TraceTick>(trace, "before"));
    return state;
}

TraceEventCallback* Machines::OnEvent(HSM::State* state, const std::string& eventName,
                                      std::function<void(HSM::State&, const HSM::EventPtr&)> action)
{
    auto callback = std::make_unique<TraceEventCallback>(trace);
    callback->action = std::move(action);
    // Taken before the move empties the pointer. The lookup then compares it with what the state
    // holds, so the caller gets null, not a dangling pointer, when this callback was not the one
    // kept.
    TraceEventCallback* const raw = callback.get();
    state->RegisterEventCallback(eventName, std::move(callback));
    return state->FindEventCallback(eventName) == raw ? raw : nullptr;
}

TraceEnter* Machines::Enter(HSM::State* state) const
{
    return dynamic_cast<TraceEnter*>(state->GetEnterCallback());
}

HSM::EventDef* Machines::Define(const std::string& name, int32_t priority, bool exclusive, bool alone)
{
    return events.RegisterEventDef(name, {}, priority, exclusive, alone);
}

HSM::EventPtr Machines::Make(const std::string& name, const std::string& source, const std::string& destination)
{
    // Builds from the definition registered under this name, so Define has to come first.
    return events.GetEventDef(name)->CreateEventPtr({}, source, destination);
}

void Machines::Send(const std::string& name, const std::string& source, const std::string& destination)
{
    dispatcher.SendEvent(Make(name, source, destination));
}

} // namespace HSMTest
