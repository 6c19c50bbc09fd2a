#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "library/dev/src/hsm/Event.h"

namespace HSM {

class Dispatcher;
class HsmAgent;
class HsmTransition;
class State;

// A snapshot of level lists for one walk: callbacks run by the walk may
// restart the statechart, which replaces the lists themselves.
using StateWalk = boost::container::small_vector<State*, 16>;

// States by depth: list 0 holds depth 1 (the root's level).
class LevelLists
{
public:
    using Level = std::vector<State*>;

    // Grows (or cuts) the levels to the state's depth and appends the state
    // to its level unless it is there already.
    void Add(State* state);
    // Takes every occurrence out of the state's level.
    void Remove(State* state);
    void Clear();
    // Keeps only level 1 (count 1); the levels taken out are returned.
    std::vector<Level> KeepFirstLevel();

    std::size_t GetCount() const { return count; }
    const std::vector<Level>& GetLevels() const { return levels; }
    bool Contains(const State* state) const;
    bool ContainsName(const std::string& name) const;

    void CopyTopLevelFirst(StateWalk& walk) const;
    void CopyDeepestLevelFirst(StateWalk& walk) const;

private:
    std::vector<Level> levels;
    std::size_t count = 0;
};

// Takes over some events of an agent before its active states see them.
class AbstractEventInterceptor
{
public:
    AbstractEventInterceptor(const std::string& name, HsmAgent* agent) : name(name), agent(agent) {}
    virtual ~AbstractEventInterceptor() = default;
    virtual void Intercept(const EventPtr& event) = 0;

    const std::string& GetName() const { return name; }
    HsmAgent* GetAgent() const { return agent; }
    std::set<std::string>& GetEventNames() { return eventNames; }
    const std::set<std::string>& GetEventNames() const { return eventNames; }

private:
    std::string name;
    HsmAgent* agent;
    std::set<std::string> eventNames;
};

// The state tree of one agent and its active configuration.
class Statechart
{
public:
    explicit Statechart(Dispatcher* dispatcher);
    virtual ~Statechart();
    Statechart(const Statechart&) = delete;
    Statechart& operator=(const Statechart&) = delete;

    virtual void RestartInDefaultStates();
    virtual State* CreateState(const std::string& name, State* parent, bool isDefault);
    virtual void Initialise(HsmAgent* agent);
    // Extension points of derived statecharts; the engine never calls them.
    virtual void ExtensionHook1();
    virtual void ExtensionHook2();
    virtual std::string Dump();

    void ExecuteTransition(HsmTransition& transition);
    void BeforeDispatchTick();
    void Tick();
    // ExecuteAction on every active state, top level first.
    void DeliverEvent(const EventPtr& event);

    void SetTransitionsEnabled(bool value) { transitionsEnabled = value; }
    bool AreTransitionsEnabled() const { return transitionsEnabled; }
    void SetEventInterceptor(AbstractEventInterceptor* value) { interceptor = value; }
    AbstractEventInterceptor* GetEventInterceptor() const { return interceptor; }

    Dispatcher* GetDispatcher() const { return dispatcher; }
    HsmAgent* GetAgent() const { return agent; }
    State* GetRoot() const { return root; }
    const LevelLists& GetExitLists() const { return exitLists; }
    const LevelLists& GetActiveLists() const { return activeLists; }
    const LevelLists& GetEntryLists() const { return entryLists; }

private:
    // The state and its active descendants, as they are now.
    void AddActiveSubtree(LevelLists& lists, State* state);
    // Depth first through the default-state providers.
    void AddDefaultDescendants(LevelLists& lists, State* state);
    // Runs Start on every state of the entry lists, top level first.
    void StartEntryStates(const EventPtr& event);

    LevelLists exitLists;
    LevelLists activeLists;
    LevelLists entryLists;
    Dispatcher* dispatcher;
    HsmAgent* agent = nullptr;
    State* root = nullptr;
    AbstractEventInterceptor* interceptor = nullptr;
    bool transitionsEnabled = true;
};

} // namespace HSM
