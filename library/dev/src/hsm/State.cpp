/*
 * Builds the nodes of an agent's state tree and runs what one state does when it is entered, left,
 * ticked or given an event. A child copies statechart, agent and dispatcher at construction, so
 * the root must be set up before children are added. An event is matched by name to one callback;
 * TransitionDirect then hands a transition to the dispatcher instead of changing the active states
 * itself. Which states are active is kept by the statechart.
 */
#include "library/dev/src/hsm/State.h"

#include "library/dev/src/hsm/Dispatcher.h"
#include "library/dev/src/hsm/EventDef.h"
#include "library/dev/src/hsm/HsmAgent.h"
#include "library/dev/src/hsm/HsmTransition.h"
#include "library/dev/src/hsm/LogSwitches.h"
#include "library/dev/src/hsm/Statechart.h"

namespace HSM {

SYS::LoggerPtr GetAgentLogger(const std::string& agentName)
{
    return SYS::Log::GetLogger("Quarrow.Hsm." + agentName);
}

void SetEventTargetDirectEventCallback::Execute(State& state, const EventPtr& event)
{
    state.TransitionDirect(targetName, event);
}

State::State(const std::string& name, State* parent, bool isDefault)
    : name(name), parent(parent), defaultStates(new FlagDefaultStates), root(this)
{
    if (!parent)
        return;
    // The root has depth 1, its children 2. The statechart's level lists file states under this
    // number.
    depth = static_cast<uint16_t>(parent->depth + 1);
    root = parent->root;
    statechart = parent->statechart;
    agent = root->agent;
    if (agent)
        logger = GetAgentLogger(agent->GetName());
    parent->children.push_back(this);
    ++parent->childCount;
    if (isDefault)
        parent->defaultStates->AddDefault(this);
    dispatcher = root->dispatcher;
}

// Runs no exit callback: End has to be called before an active state is deleted.
State::~State()
{
    defaultStates.reset();
    eventCallbacks.clear();
    beforeDispatchTickCallback.reset();
    tickCallback.reset();
    enterCallback.reset();
    exitCallback.reset();
    for (State* child : children)
        delete child;
}

std::string State::DumpExtension(const std::string& text, const std::string&)
{
    return text;
}

void State::StartHook(const EventPtr&) {}

void State::EndHook() {}

void State::LogEvent(const char* prefix) const
{
    Log(prefix + name + " ( " + (agent ? agent->GetName() : std::string()) + " )");
}

void State::Start(const EventPtr& event)
{
    if (enterCallback)
        enterCallback->Execute(*this, event);
    if (HsmLog)
        LogEvent("LOG( State:Start ) : ");
    StartHook(event);
}

// Mirrors Start: there the enter callback runs before the hook, here the exit callback runs after
// it.
void State::End()
{
    EndHook();
    if (HsmLog)
        LogEvent("LOG( State:End ) : ");
    if (exitCallback)
        exitCallback->Execute(*this);
}

void State::TickState()
{
    if (!tickCallback)
        return;
    if (HsmTickStateLog)
        LogEvent("LOG( State:TickState ) : ");
    tickCallback->Execute(*this);
}

void State::BeforeDispatchTickState()
{
    if (!beforeDispatchTickCallback)
        return;
    if (HsmTickStateLog)
        LogEvent("LOG( State:BeforeDispatchTickState ) : ");
    beforeDispatchTickCallback->Execute(*this);
}

AbstractEventCallback* State::FindEventCallback(const std::string& eventName) const
{
    const auto found = eventCallbacks.find(eventName);
    return found == eventCallbacks.end() ? nullptr : found->second.get();
}

void State::ExecuteAction(const EventPtr& event)
{
    if (!event || eventCallbacks.empty())
        return;
    AbstractEventCallback* const callback = FindEventCallback(event->GetName());
    if (!callback)
        return;
    if (HsmLog)
        Log("LOG( State:ExecuteAction ) : " + name + " / " + event->GetName());
    callback->Execute(*this, event);
}

void State::RegisterEventCallback(const std::string& eventName, std::unique_ptr<AbstractEventCallback> callback)
{
    // emplace does not overwrite: if the name is taken, the callback passed in is destroyed.
    // SetEventTargetDirect uses the same map, so a redirect and a callback for one event compete
    // and the earlier one wins.
    eventCallbacks.emplace(eventName, std::move(callback));
}

void State::SetEventTargetDirect(const std::string& eventName, const std::string& targetName)
{
    RegisterEventCallback(eventName, std::make_unique<SetEventTargetDirectEventCallback>(targetName));
}

void State::TransitionDirect(const std::string& targetName, const EventPtr& event)
{
    // The root has no parent and so never starts a transition. The enabled flag is read here, at
    // the time of the request; ExecuteTransition does not read it.
    if (!parent || !statechart || !dispatcher || !statechart->AreTransitionsEnabled())
        return;
    dispatcher->AddTransition(std::make_unique<HsmTransition>(this, targetName, event));
}

std::vector<State*> State::GetDefaultActiveStateList()
{
    std::vector<State*> defaults = defaultStates->GetDefaults();
    if (HsmLog)
        for (const State* state : defaults)
            Log("LOG( State:GetDefaultActiveStateList ) : " + state->name);
    return defaults;
}

// Depth first, a state before its children; with duplicate names the first one met wins.
State* State::FindState(const std::string& stateName)
{
    if (name == stateName)
        return this;
    for (State* child : children)
        if (State* const found = child->FindState(stateName))
            return found;
    return nullptr;
}

State* State::FindAncestor(const std::string& stateName)
{
    for (State* state = this; state; state = state->parent)
        if (state->name == stateName)
            return state;
    return nullptr;
}

bool State::IsActive() const
{
    // The root counts as active even before it is entered. Other states are looked up by name, so
    // two states of the same name in one tree count as active together.
    if (!parent)
        return true;
    return statechart && statechart->GetActiveLists().ContainsName(name);
}

void State::Log(const std::string& text) const
{
    // The text goes in as an argument of "%s", so a percent sign in a name is not read as a
    // format.
    if (logger)
        SYS_LOG_DEBUG(logger, "State", "%s", text.c_str());
}

void State::SetEnterCallback(std::unique_ptr<AbstractEnterStateCallback> callback)
{
    enterCallback = std::move(callback);
}

void State::SetExitCallback(std::unique_ptr<AbstractExitStateCallback> callback)
{
    exitCallback = std::move(callback);
}

void State::SetTickCallback(std::unique_ptr<AbstractTickStateCallback> callback)
{
    tickCallback = std::move(callback);
}

void State::SetBeforeDispatchTickCallback(std::unique_ptr<AbstractTickStateCallback> callback)
{
    beforeDispatchTickCallback = std::move(callback);
}

void State::SetDefaultStates(std::unique_ptr<AbstractDefaultStates> provider)
{
    // The constructor and GetDefaultActiveStateList use the provider unchecked, hence the fallback
    // for null. Defaults collected by the old provider are not carried over.
    defaultStates = provider ? std::move(provider) : std::make_unique<FlagDefaultStates>();
}

} // namespace HSM
