/*
 * Creates, starts, updates and tears down the state-machine agents of a match. CreateAgent builds
 * an agent, its script holder and a state initializer and files them in the registries; InitHsm
 * then runs the script function on the root state and ends the initializer. Unregister takes a
 * holder out of the registries at once but hands the deletion to DeferUntilIdle. That queue keeps
 * agents alive while callbacks run: it waits as long as IsBusy holds and is emptied at the end of
 * the outermost BusyScope, at the end of a tick or in the destructor.
 */
#include "zandor/src/AgentDispatcher.h"

#include <algorithm>

#include <lua.hpp>

#include "library/dev/src/gaf/TimeModifier.h"
#include "library/dev/src/hsm/HolderLua.h"
#include "library/dev/src/hsm/HsmAgent.h"
#include "library/dev/src/hsm/Statechart.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaState.h"
#include "zandor/src/Agent.h"
#include "zandor/src/Factory.h"
#include "zandor/src/GameEngine.h"
#include "zandor/src/HsmAgentHolderLua.h"
#include "zandor/src/HsmAgentInitializer.h"
#include "zandor/src/HsmAgents.h"
#include "zandor/src/HsmAnimationHolder.h"
#include "zandor/src/HsmMasterEventListManager.h"
#include "zandor/src/ZandorLog.h"

namespace Zandor {

// Marks native work that runs agents' callbacks outside the dispatcher's own
// passes; what they put off runs when the outermost one ends.
struct AgentDispatcher::BusyScope
{
    explicit BusyScope(AgentDispatcher& dispatcher) : dispatcher(dispatcher) { ++dispatcher.busyDepth; }
    ~BusyScope()
    {
        // The count drops before the queue is tried, since RunDeferred does nothing while IsBusy.
        // With InitHsm called from inside TickAnimations the depth goes from 2 to 1, the inner end
        // runs nothing, and the outer end runs the lot.
        --dispatcher.busyDepth;
        dispatcher.RunDeferred();
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    AgentDispatcher& dispatcher;
};

AgentDispatcher::AgentDispatcher(GameEngine* engine_) : engine(engine_) {}

AgentDispatcher::~AgentDispatcher()
{
    UnregisterAll();
    // RunDeferred refuses to work above depth zero, so the count is cleared to get the remaining
    // deletions done while the registries still exist for exit scripts.
    busyDepth = 0;
    RunDeferred();
}

void AgentDispatcher::DeferUntilIdle(std::function<void()> work)
{
    if (!work)
        return;
    // When idle the work runs before the call returns and its exceptions reach the caller; work
    // that was put off has them logged by RunDeferred instead.
    if (!IsBusy()) {
        work();
        return;
    }
    deferred.push_back(std::move(work));
}

void AgentDispatcher::OnTickEnd()
{
    // Work put off because IsTicking was true has no BusyScope to release it, so the end of the
    // tick does.
    RunDeferred();
}

void AgentDispatcher::RunDeferred()
{
    // Deleting an agent runs its exit scripts, which may put off more.
    while (!IsBusy() && !deferred.empty()) {
        // The queue is swapped out before it is walked: work that puts off more appends to the
        // emptied member and not to the vector under iteration, and the outer loop picks it up.
        std::vector<std::function<void()>> batch;
        batch.swap(deferred);
        for (std::function<void()>& work : batch) {
            // One failing deletion must not drop the rest of the batch. RunDeferred is also called
            // from the BusyScope destructor, where an escaping exception would end the program.
            try {
                work();
            } catch (const std::exception& e) {
                SYS_LOG_ERROR(GetLogger(), "AgentDispatcher", "Deferred agent deletion failed: %s", e.what());
            }
        }
    }
}

HSM::HsmAgentHolderLua* AgentDispatcher::CreateAgent(Kind kind, const std::string& name, LSD::Element* element,
                                                     Factory& factory, LuaPlus::LuaState* state)
{
    const SYS::AbstractTimeModifier* const clock = engine ? engine->GetLoopTimeModifier() : nullptr;
    HSM::HsmAgent* agent = nullptr;
    HsmHoldAgent* hold = nullptr;
    HsmAttributeHolder* attributes = nullptr;
    HsmEventParametersStoring* parameters = nullptr;
    HsmAnimationHolder* animation = nullptr;
    HsmGhost* ghost = nullptr;
    // A ghost takes its own initializer type, the one that also supplies an animation holder. The
    // initializers are locals of their branch, so the holders are fetched from them before the
    // branch ends.
    if (kind == Kind::kGhost) {
        AnimHsmAgentInitializer initializer(name, this, engine);
        ghost = factory.CreateGhost(initializer);
        if (!ghost)
            return nullptr;
        agent = ghost;
        hold = ghost;
        attributes = initializer.GetAttributeHolder();
        parameters = initializer.GetEventParametersStoring();
        animation = initializer.GetAnimationHolder();
        if (auto* const player = dynamic_cast<Agent*>(element))
            player->hsmAgent = ghost;
        ghost->SetPlayerElement(dynamic_cast<LSD::PhysicElement*>(element));
        animatedAgents.push_back(ghost);
    } else {
        HsmAgentInitializer initializer(name, this, engine);
        switch (kind) {
        case Kind::kMission: {
            auto* const mission = new HsmMission(initializer, clock);
            agent = mission;
            hold = mission;
            break;
        }
        case Kind::kReferee: {
            HsmReferee* const referee = factory.CreateReferee(initializer);
            agent = referee;
            hold = referee;
            break;
        }
        case Kind::kMaster: {
            HsmMaster* const master = factory.CreateMaster(initializer, clock);
            agent = master;
            hold = master;
            break;
        }
        // Stands for kMasterAi: the other three kinds have their cases and kGhost took the branch
        // above.
        default: {
            HsmMasterAi* const master = factory.CreateMasterAi(initializer, clock);
            agent = master;
            hold = master;
            break;
        }
        }
        // Leaves before anything is registered, so a factory that makes no agent leaves the
        // registries untouched.
        if (!agent)
            return nullptr;
        attributes = initializer.GetAttributeHolder();
        parameters = initializer.GetEventParametersStoring();
    }
    // The statechart registered the agent already; a second of the name is
    // left out by the dispatcher itself.
    AddAgent(agent);

    HSM::HsmAgentHolderLua* holder = nullptr;
    switch (kind) {
    case Kind::kMission:
        holder = new HsmAgentHolderLua(agent, nullptr);
        break;
    case Kind::kReferee:
        holder = factory.CreateRefereeHolderLua(agent);
        break;
    case Kind::kMaster:
        holder = factory.CreateMasterHolderLua(agent);
        break;
    case Kind::kMasterAi:
        holder = factory.CreateMasterAiHolderLua(agent);
        break;
    case Kind::kGhost:
        holder = factory.CreateGhostHolderLua(agent, element);
        break;
    }
    auto initializer = std::make_unique<HsmStateInitializerLua>(agent, holder, element, state);
    // A holder of the HsmAgentHolderLua type makes its own script object; other holder types go
    // through the general function.
    if (auto* const own = dynamic_cast<HsmAgentHolderLua*>(holder))
        own->CreateLuaObject(state);
    else
        HSM::CreateHolderLuaObject(*holder, state);
    if (parameters)
        parameters->SetHolder(holder);
    if (attributes)
        attributes->SetHolder(holder);
    if (animation)
        animation->SetElement(element);
    hold->SetHsmHolder(holder);
    lastCreatedHolder = holder;
    holders.push_back(holder);
    // emplace keeps an existing entry. With two agents of one name, FindByName goes on returning
    // the earlier holder, while both are in holders and each can be unregistered.
    agentsByName.emplace(name, holder);
    // The initializer stays here until InitHsm or Unregister takes it out.
    pending.emplace(holder, std::move(initializer));
    return holder;
}

bool AgentDispatcher::InitHsm(HSM::HsmAgentHolderLua* holder, const LuaPlus::LuaObject& function,
                              LuaPlus::LuaState* state)
{
    const auto found = pending.find(holder);
    if (found == pending.end())
        return false;
    // The init function may unregister agents, even this one. The scope outlives the initializer's
    // end below, so deletions also wait until the default states have started.
    const BusyScope busy(*this);
    HsmStateInitializerLua& initializer = *found->second;
    initializer.RegisterLua();
    HSM::StateHolderLua* const root = initializer.WrapRoot();
    lua_State* const L = state->GetCState();
    {
        const LuaPlus::LuaStackTopRestore restore(L);
        // The traceback function stays below the call on the stack: lua_pcall pops the function
        // and its argument, and on failure leaves the message at -1 for the exception. The throw
        // comes before the erase below, so the holder can be given to InitHsm again.
        lua_rawgeti(L, LUA_REGISTRYINDEX, state->GetTracebackRef());
        const int handler = lua_gettop(L);
        function.Push(L);
        if (root)
            root->GetTable().Push(L);
        else
            lua_pushnil(L);
        if (lua_pcall(L, 1, 0, handler) != 0)
            throw LuaPlus::LuaException(state, L, -1);
    }
    // The initializer's end starts the agent in its default states.
    const auto again = pending.find(holder);
    // Looked up a second time because the function may have unregistered the holder, which erases
    // the entry found first. The entry is erased before the initializer ends, so states that start
    // already see the holder as no longer pending.
    if (again != pending.end()) {
        std::unique_ptr<HsmStateInitializerLua> done = std::move(again->second);
        pending.erase(again);
    }
    return true;
}

HSM::HsmAgentHolderLua* AgentDispatcher::FindByName(const std::string& name) const
{
    const auto found = agentsByName.find(name);
    return found == agentsByName.end() ? nullptr : found->second;
}

LSD::Element* AgentDispatcher::Unregister(HSM::HsmAgentHolderLua* holder)
{
    // The pointer is only compared, not followed, until it is found among the live holders. A null
    // or a second Unregister of the same holder therefore returns null here.
    const auto live = std::find(holders.begin(), holders.end(), holder);
    if (!holder || live == holders.end())
        return nullptr;
    holders.erase(live);
    HSM::HsmAgent* const agent = holder->GetAgent();
    // The dispatcher and the name map know one agent a name: only this
    // agent's entries go.
    if (agent && FindAgent(agent->GetName()) == agent)
        RemoveAgent(agent);
    RemoveTransitionsOf(agent);
    animatedAgents.erase(std::remove(animatedAgents.begin(), animatedAgents.end(), agent), animatedAgents.end());
    const auto named = agentsByName.find(holder->GetName());
    if (named != agentsByName.end() && named->second == holder)
        agentsByName.erase(named);
    // Shared and not unique because std::function needs a copyable callable, and the lambda below
    // captures it.
    std::shared_ptr<HsmStateInitializerLua> waitingInitializer;
    const auto waiting = pending.find(holder);
    if (waiting != pending.end()) {
        waitingInitializer = std::move(waiting->second);
        pending.erase(waiting);
    }
    if (lastCreatedHolder == holder)
        lastCreatedHolder = nullptr;
    auto* const own = dynamic_cast<HsmAgentHolderLua*>(holder);
    // Read now, since the holder may be deleted by the time the element is returned.
    LSD::Element* const element = own ? own->GetElement() : nullptr;
    auto* const ghost = dynamic_cast<HsmGhost*>(agent);
    if (ghost) {
        // Listeners get the ghost while it still exists; a ball drops its holder here.
        ghostUnregistered(ghost);
        if (auto* const player = dynamic_cast<Agent*>(element); player && player->hsmAgent == ghost)
            player->hsmAgent = nullptr;
    }
    // The agent deletes its own statechart. Called from one of the agent's
    // own states, the statechart is still running: it goes afterwards.
    DeferUntilIdle([holder, agent, waitingInitializer = std::move(waitingInitializer)]() mutable {
        // The initializer was built over both the agent and the holder, so it ends while they
        // exist.
        waitingInitializer.reset();
        delete holder;
        delete agent;
    });
    return element;
}

void AgentDispatcher::UnregisterAll()
{
    // Each call takes its holder out of the list first, so the loop advances even when the
    // deletion has to wait. Reading the back anew each round allows for exit scripts that change
    // the list.
    while (!holders.empty())
        Unregister(holders.back());
}

void AgentDispatcher::TickAnimations(float milliseconds)
{
    const BusyScope busy(*this);
    // Walks a copy because callbacks may create or unregister agents. One unregistered during the
    // pass still gets its update: its deletion waits for the BusyScope, so the pointer in the copy
    // holds.
    for (GameTools::AnimHsmAgent* agent : std::vector<GameTools::AnimHsmAgent*>(animatedAgents))
        agent->UpdateAnimation(milliseconds);
}

void AgentDispatcher::ForgetTrajectory(GameTools::Trajectories::Trajectory* trajectory)
{
    for (GameTools::AnimHsmAgent* agent : animatedAgents)
        if (auto* const ghost = dynamic_cast<HsmGhost*>(agent); ghost && ghost->GetTrajectory() == trajectory)
            ghost->SetTrajectory(nullptr);
}

void AgentDispatcher::SendEventDuringLoading()
{
    // Swapped out first, so an event saved by a handler during the sending goes to the emptied
    // list and waits for the next call.
    std::vector<HSM::EventPtr> events;
    events.swap(savedEvents);
    for (const HSM::EventPtr& event : events)
        SendEvent(event);
}

AgentDispatcher* AgentDispatcher::Of(const HSM::HsmAgent* agent)
{
    // Null for a null agent, for one without a statechart, and for a chart run by another type of
    // dispatcher.
    HSM::Statechart* const chart = agent ? agent->GetStatechart() : nullptr;
    return chart ? dynamic_cast<AgentDispatcher*>(chart->GetDispatcher()) : nullptr;
}

} // namespace Zandor
