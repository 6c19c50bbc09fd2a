/*
 * Keeps an agent's active states and moves them from one configuration to the next. States are
 * filed by depth; leaving goes deepest level first and entering top level first, so a child ends
 * before its parent and starts after it. Initialise has to come first; RestartInDefaultStates then
 * enters the root and its defaults, and ExecuteTransition swaps one active subtree for another.
 * The destructor ends what is still active before it deletes the tree.
 */
#include "library/dev/src/hsm/Statechart.h"

#include <algorithm>
#include <exception>

#include "library/dev/src/hsm/Dispatcher.h"
#include "library/dev/src/hsm/HsmAgent.h"
#include "library/dev/src/hsm/HsmLog.h"
#include "library/dev/src/hsm/HsmTransition.h"
#include "library/dev/src/hsm/LogSwitches.h"
#include "library/dev/src/hsm/State.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "platform/luaplus/LuaException.h"
#include "library/dev/src/sys/Log.h"

namespace HSM {

void LevelLists::Add(State* state)
{
    const std::size_t depth = state->GetDepth();
    // After Remove, count can be below levels.size(), and resize then cuts the levels beyond it.
    // With five levels, emptying level 3 sets count to 3, and adding a state of depth 2 leaves
    // three levels. States deeper than an emptied level must therefore be removed before the next
    // Add.
    count = std::max(count, depth);
    levels.resize(count);
    Level& level = levels[depth - 1];
    if (std::find(level.begin(), level.end(), state) == level.end())
        level.push_back(state);
}

void LevelLists::Remove(State* state)
{
    const std::size_t depth = state->GetDepth();
    if (depth > levels.size())
        return;
    Level& level = levels[depth - 1];
    level.erase(std::remove(level.begin(), level.end(), state), level.end());
    if (level.empty())
        count = std::min(count, depth);
}

void LevelLists::Clear()
{
    levels.clear();
    count = 0;
}

std::vector<LevelLists::Level> LevelLists::KeepFirstLevel()
{
    std::vector<Level> deeper;
    if (levels.size() > 1)
        deeper.assign(std::make_move_iterator(levels.begin() + 1), std::make_move_iterator(levels.end()));
    levels.resize(std::min<std::size_t>(levels.size(), 1));
    count = levels.size();
    return deeper;
}

bool LevelLists::Contains(const State* state) const
{
    const std::size_t depth = state->GetDepth();
    if (depth > levels.size())
        return false;
    const Level& level = levels[depth - 1];
    return std::find(level.begin(), level.end(), state) != level.end();
}

bool LevelLists::ContainsName(const std::string& name) const
{
    for (const Level& level : levels)
        for (const State* state : level)
            if (state->GetName() == name)
                return true;
    return false;
}

void LevelLists::CopyTopLevelFirst(StateWalk& walk) const
{
    for (const Level& level : levels)
        walk.insert(walk.end(), level.begin(), level.end());
}

void LevelLists::CopyDeepestLevelFirst(StateWalk& walk) const
{
    // Only the levels are reversed, not the states within one: {R}, {A, B}, {C} gives C, A, B, R.
    for (auto level = levels.rbegin(); level != levels.rend(); ++level)
        walk.insert(walk.end(), level->begin(), level->end());
}

Statechart::Statechart(Dispatcher* dispatcher) : dispatcher(dispatcher) {}

Statechart::~Statechart()
{
    StateWalk walk;
    activeLists.CopyDeepestLevelFirst(walk);
    for (State* state : walk) {
        // Nothing may leave a destructor: a failing exit script is reported
        // and the others still run.
        try {
            state->End();
        } catch (const LuaPlus::LuaException& e) {
            LUA::ReportException(e);
        } catch (const std::exception& e) {
            SYS_LOG_ERROR(logger, "Statechart", "%s", e.what());
        }
    }
    activeLists.Clear();
    entryLists.Clear();
    exitLists.Clear();
    delete root;
}

State* Statechart::CreateState(const std::string& name, State* parent, bool isDefault)
{
    return new State(name, parent, isDefault);
}

void Statechart::Initialise(HsmAgent* newAgent)
{
    agent = newAgent;
    State* const newRoot = CreateState(agent->GetName() + "_root", nullptr, false);
    // Children copy these fields when constructed, so the root gets them before it is published.
    // During AddAgent, GetRoot() does not return the new root yet.
    newRoot->SetStatechart(this);
    newRoot->SetAgent(agent);
    newRoot->SetLogger(GetAgentLogger(agent->GetName()));
    newRoot->SetDispatcher(dispatcher);
    if (dispatcher)
        dispatcher->AddAgent(agent);
    root = newRoot;
}

void Statechart::ExtensionHook1() {}

void Statechart::ExtensionHook2() {}

void Statechart::AddActiveSubtree(LevelLists& lists, State* state)
{
    lists.Add(state);
    for (State* child : state->GetChildren())
        if (child->IsActive())
            AddActiveSubtree(lists, child);
}

void Statechart::AddDefaultDescendants(LevelLists& lists, State* state)
{
    for (State* child : state->GetDefaultActiveStateList()) {
        if (!child)
            continue;
        // A script's default list may name a state already on the way down:
        // descending only into newly added states keeps a cycle finite.
        const bool present = lists.Contains(child);
        lists.Add(child);
        if (!present)
            AddDefaultDescendants(lists, child);
    }
}

void Statechart::StartEntryStates(const EventPtr& event)
{
    StateWalk walk;
    entryLists.CopyTopLevelFirst(walk);
    for (State* state : walk)
        state->Start(event);
}

void Statechart::RestartInDefaultStates()
{
    if (!root)
        return;
    entryLists.Clear();
    if (activeLists.GetCount() > 1) {
        // Taken out before End runs, so exit callbacks find these states no longer in the active
        // lists, unlike in ExecuteTransition. Index 0 of the result is level 2.
        const std::vector<LevelLists::Level> deeper = activeLists.KeepFirstLevel();
        StateWalk walk;
        for (auto level = deeper.rbegin(); level != deeper.rend(); ++level)
            walk.insert(walk.end(), level->begin(), level->end());
        for (State* state : walk)
            state->End();
    }
    // A root that is already active stays so and is not ended by a restart.
    if (!activeLists.Contains(root))
        entryLists.Add(root);
    AddDefaultDescendants(entryLists, root);
    // Listed as active before Start, so IsActive already holds inside the enter callbacks.
    StateWalk entered;
    entryLists.CopyTopLevelFirst(entered);
    for (State* state : entered)
        activeLists.Add(state);
    StartEntryStates(EventPtr());
}

std::string Statechart::Dump()
{
    const std::vector<LevelLists::Level> levels = activeLists.GetLevels();
    std::string text;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const std::string prefix(i + 2, '+');
        for (State* state : levels[i]) {
            text += prefix + state->GetName() + "\n";
            // The extension gets the whole text so far and its result replaces it, so an override
            // must hand back what it was given.
            text = state->DumpExtension(text, prefix);
        }
    }
    return text;
}

void Statechart::ExecuteTransition(HsmTransition& transition)
{
    if (HsmTransitionLog && agent)
        agent->Log(transition.ToString());

    State* const firstStateLeft = transition.GetFirstStateLeft();
    if (!firstStateLeft || !root)
        return;
    // The active states may have changed since the transition was created. Up to and including the
    // target check no list is touched, so these returns leave the configuration as it was.
    for (const State* state : transition.GetStatesToLeave()) {
        if (!state->IsActive()) {
            SYS_LOG_WARN(logger, "Statechart", "State %s has been deactivated", state->GetName().c_str());
            return;
        }
    }
    State* const target = root->FindState(transition.GetTargetName());
    if (!target)
        return;

    exitLists.Clear();
    // Collects the active states below as well, parallel children included, rather than relying on
    // GetStatesToLeave().
    AddActiveSubtree(exitLists, firstStateLeft);
    StateWalk leaving;
    exitLists.CopyDeepestLevelFirst(leaving);
    for (State* state : leaving)
        state->End();

    // Stored after the exit callbacks and before the default providers and enter callbacks, so
    // those can work with the new event's parameters.
    if (agent)
        if (AbstractEventParametersStoring* const storing = agent->GetEventParametersStoring())
            storing->Store(transition.GetEvent());

    entryLists.Clear();
    // Climbs from the target up to the common ancestor, which is not entered again. Add files by
    // depth: with the ancestor at 1, P at 2 and target T at 3, the walk below yields P, then T.
    for (State* state = target; state && state != transition.GetCommonAncestor(); state = state->GetParent())
        entryLists.Add(state);
    AddDefaultDescendants(entryLists, target);

    // The order of removal does not matter; the snapshot is used in case an
    // exit callback changed the exit lists.
    for (State* state : leaving)
        activeLists.Remove(state);
    // Adding comes after removal: a state both left and entered would otherwise end up missing
    // from the active lists.
    StateWalk entering;
    entryLists.CopyTopLevelFirst(entering);
    for (State* state : entering)
        activeLists.Add(state);
    for (State* state : entering)
        state->Start(transition.GetEvent());
}

void Statechart::BeforeDispatchTick()
{
    StateWalk walk;
    activeLists.CopyDeepestLevelFirst(walk);
    for (State* state : walk)
        state->BeforeDispatchTickState();
}

// The walk is fixed at the start: a state entered by one of its callbacks waits for the next tick.
void Statechart::Tick()
{
    StateWalk walk;
    activeLists.CopyDeepestLevelFirst(walk);
    for (State* state : walk)
        state->TickState();
}

void Statechart::DeliverEvent(const EventPtr& event)
{
    // Keeps a handle of its own in case a callback changes the one passed by reference. A state
    // that handles the event does not stop the others from getting it.
    const EventPtr hold(event);
    StateWalk walk;
    activeLists.CopyTopLevelFirst(walk);
    for (State* state : walk)
        state->ExecuteAction(hold);
}

} // namespace HSM
