/*
 * Routes events and statechart transitions to agents registered by name. Sent events wait in a
 * pending list; a dispatch pass filters and sorts that list, swaps it into the current list and
 * delivers it one event at a time, running the requested transitions after each. Whatever
 * callbacks send meanwhile lands in the pending list again and is taken by the next pass of the
 * same dispatch, up to a fixed number of passes. Callbacks may add or remove agents, events and
 * transitions at nearly any point, so the loops work on swapped-out batches and look agents up
 * again before using them.
 */
#include "library/dev/src/hsm/Dispatcher.h"

#include <algorithm>
#include <cmath>

#include "library/dev/src/hsm/EventDef.h"
#include "library/dev/src/hsm/HsmAgent.h"
#include "library/dev/src/hsm/HsmLog.h"
#include "library/dev/src/hsm/HsmTransition.h"
#include "library/dev/src/hsm/LogSwitches.h"
#include "library/dev/src/hsm/State.h"
#include "library/dev/src/hsm/Statechart.h"
#include "library/dev/src/sys/Log.h"

namespace HSM {

namespace {

// Releases the events of a pass however the pass ends: a script error in a
// callback leaves the dispatcher through here.
struct CurrentEventsRelease
{
    std::vector<EventPtr>& events;
    ~CurrentEventsRelease() { events.clear(); }
};

// Lowering the flag here matters as much as emptying the batch: if it stayed up after an
// exception, every later ProcessTransitions would return at once.
struct TransitionBatchRelease
{
    std::vector<std::unique_ptr<HsmTransition>>& batch;
    bool& running;
    ~TransitionBatchRelease()
    {
        batch.clear();
        running = false;
    }
};

} // namespace

// Counts a running pass over the agents, however it ends.
struct TickScope
{
    explicit TickScope(Dispatcher& dispatcher) : dispatcher(dispatcher) { ++dispatcher.tickDepth; }
    ~TickScope()
    {
        // Scopes nest: Tick raises the depth to 1 and the ProcessTransitions and Dispatch inside
        // it to 2 and back, so OnTickEnd runs once, when the outermost scope closes.
        if (--dispatcher.tickDepth == 0)
            dispatcher.OnTickEnd();
    }
    TickScope(const TickScope&) = delete;
    TickScope& operator=(const TickScope&) = delete;
    Dispatcher& dispatcher;
};

Dispatcher::Dispatcher() = default;

Dispatcher::~Dispatcher()
{
    currentEvents.clear();
    pendingEvents.clear();
    transitions.clear();
    runningTransitions.clear();
    agents.clear();
}

void Dispatcher::PassHook() {}

void Dispatcher::OnTickEnd() {}

void Dispatcher::ExtensionHook1(const EventPtr&) {}

void Dispatcher::ExtensionHook2(const EventPtr&, const std::string&) {}

void Dispatcher::AddAgent(HsmAgent* agent)
{
    if (!agent)
        return;
    agent->Log("Dispatcher:AddAgent agent " + agent->GetName());
    // The first agent registered under a name keeps it; a later one with the same name is ignored
    // and leaves the table version as it was.
    HsmAgent*& entry = agents[agent->GetName()];
    if (!entry) {
        entry = agent;
        ++agentTableVersion;
    }
}

void Dispatcher::RemoveAgent(HsmAgent* agent)
{
    if (!agent)
        return;
    const std::string name = agent->GetName();
    agent->Log("Dispatcher:RemoveAgent agent " + name);
    if (agents.erase(name) != 0)
        ++agentTableVersion;
    // Events of the batch being delivered are left alone here: DeliverCurrentEvents looks the
    // agent up for each event and skips those whose agent is gone.
    RemoveTransitionsOf(agent);
    pendingEvents.erase(std::remove_if(pendingEvents.begin(), pendingEvents.end(),
                                       [&name](const EventPtr& event) { return event->GetDestination() == name; }),
                        pendingEvents.end());
}

bool Dispatcher::ContainsAgentName(const std::string& name) const
{
    return FindAgent(name) != nullptr;
}

void Dispatcher::ClearAgentList()
{
    // Only the table is emptied: the agents are not deleted, and waiting events and transitions
    // stay queued.
    agents.clear();
    ++agentTableVersion;
}

HsmAgent* Dispatcher::FindAgent(const std::string& name) const
{
    const auto found = agents.find(name);
    return found == agents.end() ? nullptr : found->second;
}

void Dispatcher::SendEvent(const EventPtr& event)
{
    if (!event) {
        LogError("Trying to send null event to dispatcher");
        return;
    }
    // The destination must be registered at the time of sending; otherwise the event is logged and
    // dropped, not kept for an agent that registers later.
    if (FindAgent(event->GetDestination())) {
        pendingEvents.push_back(event);
        if (DispatcherLog)
            Log(event->GetSource(), "Sending " + event->ToString());
        return;
    }
    Log(event->GetSource(), event->GetDestination() + " not registered to the dispatcher event = " + event->ToString());
}

void Dispatcher::SendEventFromTimerManager(const EventPtr& event, const std::string& timerName)
{
    // Unlike SendEvent, this drops an event without a registered destination silently, since the
    // agent may have gone while the timer ran.
    if (!event || !FindAgent(event->GetDestination()))
        return;
    pendingEvents.push_back(event);
    if (DispatcherLog)
        Log(event->GetSource(), "Timeout " + timerName + " ReSending " + event->ToString());
}

bool Dispatcher::HasEvent(const std::string& eventName, const std::string& agentName) const
{
    // During delivery the answer comes from the current batch, which still holds the events
    // already delivered in this pass but not those sent since it began. Outside delivery it comes
    // from the pending list.
    const std::vector<EventPtr>& events = currentEvents.empty() ? pendingEvents : currentEvents;
    return std::any_of(events.begin(), events.end(), [&](const EventPtr& event) {
        return event->GetDestination() == agentName && event->GetName() == eventName;
    });
}

void Dispatcher::ClearAllEvents()
{
    // Called from a callback, this also ends the running delivery, whose loop checks the size of
    // the current list before each event. ClearUpcomingEvents lets that batch finish.
    pendingEvents.clear();
    currentEvents.clear();
}

void Dispatcher::ClearUpcomingEvents()
{
    pendingEvents.clear();
}

void Dispatcher::AddTransition(std::unique_ptr<HsmTransition> transition)
{
    if (transition)
        transitions.push_back(std::move(transition));
}

void Dispatcher::RemoveTransitions()
{
    // Only waiting transitions go; a batch already being run by ProcessTransitions carries on.
    transitions.clear();
}

void Dispatcher::RemoveTransitionsOf(const HsmAgent* agent)
{
    const auto ofAgent = [agent](const std::unique_ptr<HsmTransition>& transition) {
        return transition && transition->GetSource() && transition->GetSource()->GetAgent() == agent;
    };
    transitions.erase(std::remove_if(transitions.begin(), transitions.end(), ofAgent), transitions.end());
    // The running loop walks this batch: its entries are emptied, not erased.
    for (std::unique_ptr<HsmTransition>& transition : runningTransitions)
        if (ofAgent(transition))
            transition.reset();
}

void Dispatcher::ProcessTransitions()
{
    // A call from inside a running transition returns at once; what it queued is picked up by the
    // outer loop below.
    if (processingTransitions)
        return;
    const TickScope tick(*this);
    processingTransitions = true;
    // Declared after the tick scope and so destroyed before it: by the time OnTickEnd can run, the
    // batch is empty and the flag is down.
    const TransitionBatchRelease release{runningTransitions, processingTransitions};
    while (!transitions.empty()) {
        // The running batch is empty here, so the swap leaves an empty list to collect the
        // transitions requested while this batch runs.
        runningTransitions.swap(transitions);
        for (std::size_t i = 0; i < runningTransitions.size(); ++i) {
            // Our own hold: the agent may go while its transition runs.
            const std::unique_ptr<HsmTransition> transition = std::move(runningTransitions[i]);
            if (!transition)
                continue;
            State* const source = transition->GetSource();
            if (!source->GetParent())
                continue;
            HsmAgent* const agent = source->GetAgent();
            if (!agent)
                continue;
            agent->BeforeTransition();
            agent->GetStatechart()->ExecuteTransition(*transition);
            agent->AfterTransition(*transition);
        }
        runningTransitions.clear();
    }
}

// Walks a list built once from the table, so changes made by a visit do not disturb the loop.
// While the version is unchanged no lookup is needed; after a change both name and pointer must
// match, which also rules out an agent replaced by another of the same name.
template <class Visit>
void Dispatcher::ForEachAgent(Visit visit)
{
    const AgentWalk walk(agents.begin(), agents.end());
    const uint64_t version = agentTableVersion;
    for (const auto& entry : walk) {
        // Code run by the walk may add, remove or delete agents: once the
        // table changed, only agents still registered are visited.
        if (agentTableVersion != version) {
            const auto found = agents.find(entry.first);
            if (found == agents.end() || found->second != entry.second)
                continue;
        }
        if (entry.second)
            visit(*entry.second);
    }
}

void Dispatcher::SendNetworkEventList()
{
    ForEachAgent([](HsmAgent& agent) {
        if (AbstractMasterEventListManager* const manager = agent.GetMasterEventListManager())
            manager->SendMaster2GhostEventList();
    });
}

void Dispatcher::ReceiveNetworkEventList()
{
    ForEachAgent([](HsmAgent& agent) {
        if (AbstractMasterEventListManager* const manager = agent.GetMasterEventListManager())
            manager->ReceiveMaster2GhostEventList();
    });
}

void Dispatcher::Tick()
{
    const TickScope tick(*this);
    // Transitions requested by this first walk are run before any event is delivered, and those
    // requested by the agents' own ticks are run before the function returns.
    ForEachAgent([](HsmAgent& agent) { agent.BeforeDispatchTick(); });
    ProcessTransitions();
    Dispatch();
    ForEachAgent([](HsmAgent& agent) { agent.Tick(); });
    ProcessTransitions();
}

// Sorts by higher priority, then earlier timeout, then earlier creation, then lower creation
// counter. An event of priority 3 due at 20.0 goes before one of priority 1 due at 10.0, as dates
// count only between equal priorities. A date that is not a number makes the pair count as equal,
// and the stable sort then keeps their order in the list.
bool Dispatcher::IsBefore(const EventPtr& a, const EventPtr& b)
{
    const int32_t priorityA = a->GetPriority();
    const int32_t priorityB = b->GetPriority();
    if (priorityA != priorityB)
        return priorityA > priorityB;
    const double timeOutA = a->GetTimeOutDate();
    const double timeOutB = b->GetTimeOutDate();
    if (std::isnan(timeOutA) || std::isnan(timeOutB))
        return false;
    if (timeOutA != timeOutB)
        return timeOutA < timeOutB;
    const double creationA = a->GetTimeCreation();
    const double creationB = b->GetTimeCreation();
    if (std::isnan(creationA) || std::isnan(creationB))
        return false;
    if (creationA != creationB)
        return creationA < creationB;
    return a->GetCreationCounter() < b->GetCreationCounter();
}

// Drops an event marked alone when anything else is pending for its destination. With one alone
// and one plain event for the same agent the count is 2, so only the plain one stays; two alone
// events for the same agent are both dropped.
void Dispatcher::ApplyAloneFilter()
{
    if (std::none_of(pendingEvents.begin(), pendingEvents.end(), [](const EventPtr& e) { return e->IsAlone(); }))
        return;
    eventsPerDestination.clear();
    for (const EventPtr& event : pendingEvents)
        ++eventsPerDestination[event->GetDestination()];
    std::vector<EventPtr> kept;
    kept.reserve(pendingEvents.size());
    for (EventPtr& event : pendingEvents)
        if (!event->IsAlone() || eventsPerDestination[event->GetDestination()] <= 1)
            kept.push_back(std::move(event));
    // The table's keys view the destinations of events about to be released.
    eventsPerDestination.clear();
    pendingEvents.swap(kept);
}

// Needs the sorted list: an exclusive event claims its destination, and later events for it are
// dropped while earlier ones stay. Plain A, exclusive B and plain C for one agent, in that order,
// leave A and B.
void Dispatcher::ApplyExclusiveFilter()
{
    claimedDestinations.clear();
    std::size_t keptCount = 0;
    for (std::size_t i = 0; i < pendingEvents.size(); ++i) {
        EventPtr& event = pendingEvents[i];
        const std::string_view destination = event->GetDestination();
        if (claimedDestinations.count(destination) != 0)
            continue;
        // Only kept events make claims, so the views in the set refer to strings of events that
        // stay in the list.
        if (event->IsExclusive())
            claimedDestinations.insert(destination);
        // Kept events slide down over dropped ones; the test avoids moving an event onto itself
        // while nothing has been dropped yet.
        if (keptCount != i)
            pendingEvents[keptCount] = std::move(event);
        ++keptCount;
    }
    claimedDestinations.clear();
    pendingEvents.resize(keptCount);
}

void Dispatcher::DeliverCurrentEvents()
{
    const std::size_t count = currentEvents.size();
    for (std::size_t i = 0; i < count && i < currentEvents.size(); ++i) {
        // Our own reference: a callback may clear the lists under the walk.
        const EventPtr event = currentEvents[i];
        if (!event || event->IsTimerAborted())
            continue;
        const std::string& destination = event->GetDestination();
        // Looked up at delivery, not taken from the time of sending, because an earlier event of
        // this batch may have removed the agent.
        HsmAgent* const agent = FindAgent(destination);
        if (!agent) {
            SYS_LOG_WARN(logger, "Dispatcher", "%s not registered to the dispatcher !", destination.c_str());
            continue;
        }
        if (DispatcherLog)
            Log(destination, "Receiving " + event->ToString());
        if (AbstractEventParametersStoring* const storing = agent->GetEventParametersStoring())
            storing->Store(event);
        agent->HandleEvent(event);
        // The transitions this event asked for are completed before the next event is delivered,
        // so that one meets the agent in its new state.
        ProcessTransitions();
    }
}

void Dispatcher::Dispatch()
{
    const TickScope tick(*this);
    uint32_t passes = 0;
    do {
        // Agents that keep answering each other's events would otherwise hold the loop forever;
        // the events left stay pending for the next call.
        if (passes == kMaxPassesPerDispatch) {
            SYS_LOG_ERROR(logger, "Dispatcher", "Dispatch stopped after %u passes, %zu events left for the next one",
                          passes, pendingEvents.size());
            return;
        }
        ++passes;
        PassHook();
        // A single event has no company, so the filter could not drop it.
        if (pendingEvents.size() >= 2)
            ApplyAloneFilter();
        // Stable merge sort: it stays within the list even when a date that
        // is not a number makes the order inconsistent.
        std::stable_sort(pendingEvents.begin(), pendingEvents.end(), &Dispatcher::IsBefore);
        ApplyExclusiveFilter();
        currentEvents.swap(pendingEvents);
        // Ends with each pass, before the loop condition is tested, so the next swap hands an
        // empty list back to the pending side.
        const CurrentEventsRelease release{currentEvents};
        DeliverCurrentEvents();
    } while (!pendingEvents.empty());
}

void Dispatcher::Log(const std::string& agentName, const std::string& text) const
{
    // Text goes to the named agent's own log when it is registered, otherwise to the general log
    // at debug level.
    if (const HsmAgent* const agent = FindAgent(agentName)) {
        agent->Log(text);
        return;
    }
    SYS_LOG_DEBUG(logger, "Dispatcher", "%s", text.c_str());
}

void Dispatcher::LogError(const std::string& text) const
{
    SYS_LOG_ERROR(logger, "Dispatcher", "%s", text.c_str());
}

} // namespace HSM
