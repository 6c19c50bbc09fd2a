#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "library/dev/src/hsm/Event.h"

namespace HSM {

class HsmAgent;
class HsmTransition;

// Delivers the events of the agents it knows, in passes, and runs the
// transitions their states request. Loop thread only.
class Dispatcher
{
public:
    // One Dispatch stops after this many passes and leaves the rest pending
    // for the next one, so a handler that keeps sending cannot hang a frame.
    static constexpr uint32_t kMaxPassesPerDispatch = 10000;

    Dispatcher();
    virtual ~Dispatcher();
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    // Called at the start of every pass.
    virtual void PassHook();
    // Extension points of derived dispatchers; the engine never calls them.
    virtual void ExtensionHook1(const EventPtr& event);
    virtual void ExtensionHook2(const EventPtr& event, const std::string& text);

    // The first agent registered under a name stays.
    void AddAgent(HsmAgent* agent);
    void RemoveAgent(HsmAgent* agent);
    bool ContainsAgentName(const std::string& name) const;
    void ClearAgentList();
    // Null for a name not registered.
    HsmAgent* FindAgent(const std::string& name) const;
    std::size_t GetAgentCount() const { return agents.size(); }

    void SendEvent(const EventPtr& event);
    void SendEventFromTimerManager(const EventPtr& event, const std::string& timerName);
    // Searches the pass being delivered while there is one, else the pending
    // events, never both.
    bool HasEvent(const std::string& eventName, const std::string& agentName) const;
    void ClearAllEvents();
    void ClearUpcomingEvents();
    const std::vector<EventPtr>& GetPendingEvents() const { return pendingEvents; }
    const std::vector<EventPtr>& GetCurrentEvents() const { return currentEvents; }

    void AddTransition(std::unique_ptr<HsmTransition> transition);
    void RemoveTransitions();
    // Drops the requests of an agent that goes, also those of a running batch.
    void RemoveTransitionsOf(const HsmAgent* agent);
    std::size_t GetTransitionCount() const { return transitions.size(); }
    void ProcessTransitions();

    void SendNetworkEventList();
    void ReceiveNetworkEventList();

    void Tick();
    void Dispatch();
    // True while Tick, Dispatch or ProcessTransitions runs the agents' states:
    // what owns the dispatcher or its agents must not delete them meanwhile.
    bool IsTicking() const { return tickDepth != 0; }

protected:
    // Called when the outermost Tick, Dispatch or ProcessTransitions is done
    // with the agents: the place for work they had to put off.
    virtual void OnTickEnd();

public:

    void Log(const std::string& agentName, const std::string& text) const;
    void LogError(const std::string& text) const;

    // True when a goes before b: higher priority, then earlier time-out,
    // creation time and creation number. A date that is not a number never
    // goes first.
    static bool IsBefore(const EventPtr& a, const EventPtr& b);

private:
    friend struct TickScope;
    using AgentTable = std::unordered_map<std::string, HsmAgent*>;
    using AgentWalk = std::vector<std::pair<std::string, HsmAgent*>>;

    // The registered agents now; visit() checks each against the table again
    // when the table changed during the walk.
    template <class Visit>
    void ForEachAgent(Visit visit);
    void ApplyAloneFilter();
    void ApplyExclusiveFilter();
    void DeliverCurrentEvents();

    std::vector<EventPtr> pendingEvents;
    std::vector<EventPtr> currentEvents;
    AgentTable agents;
    std::vector<std::unique_ptr<HsmTransition>> transitions;
    // The batch ProcessTransitions is running; a nested call leaves new
    // requests to the running loop.
    std::vector<std::unique_ptr<HsmTransition>> runningTransitions;
    bool processingTransitions = false;
    uint32_t tickDepth = 0;
    // Bumped by every change of the agent table.
    uint64_t agentTableVersion = 0;
    // Per-pass tables of the filters, kept for their buckets.
    std::unordered_map<std::string_view, uint32_t> eventsPerDestination;
    std::unordered_set<std::string_view> claimedDestinations;
};

} // namespace HSM
