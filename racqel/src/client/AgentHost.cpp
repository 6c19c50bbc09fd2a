/*
 * Owns the script-built agents with their Lua holders and ties their lifetime to the dispatcher. A
 * script creates an agent, gives it its states once through InitHsm, and may delete it later.
 * Removal goes through Destroy, which detaches the agent from the dispatcher before freeing it.
 * Scripts can call back in while a build or a tick is under way, so the build depth and the
 * dispatcher's tick state together decide whether an agent may be removed.
 */
#include "racqel/src/client/AgentHost.h"

#include <algorithm>

#include <lua.hpp>

#include "library/dev/src/gametools/StateInitializerLua.h"
#include "library/dev/src/hsm/DispatcherLua.h"
#include "library/dev/src/hsm/HolderLua.h"
#include "library/dev/src/hsm/HsmAgent.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaState.h"

namespace Racqel {

namespace {

// Plain agents: no attributes or animation, the hsm defaults for the rest.
class PlainInitializer : public HSM::AbstractHsmAgentInitializer
{
public:
    using HSM::AbstractHsmAgentInitializer::AbstractHsmAgentInitializer;
};

// Keeps the counter raised until the scope ends, also when an exception leaves it; otherwise one
// failed build would make IsRunning true for good. A nested build counts 0, 1, 2, 1, 0.
struct DepthScope
{
    explicit DepthScope(int& depth) : depth(depth) { ++depth; }
    ~DepthScope() { --depth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;
    int& depth;
};

} // namespace

AgentHost::AgentHost() : dispatcher(new HSM::DispatcherLua) {}

AgentHost::~AgentHost()
{
    // The agents' scripts may still send events: agents first, then the
    // dispatcher.
    while (!agents.empty())
        Destroy(agents.size() - 1);
    dispatcher.reset();
}

// A null state is stored but nothing is registered. The registered methods call into this host, so
// it must live as long as scripts can use the table.
void AgentHost::RegisterLua(LuaPlus::LuaState* luaState, LuaPlus::LuaObject& engineTable)
{
    state = luaState;
    if (!state)
        return;
    // Bound to this host, not to the engine the table stands for.
    engineTable.Register("CreateAgent", *this, &AgentHost::CreateAgentLua);
    engineTable.Register("InitHsm", *this, &AgentHost::InitHsmLua);
    engineTable.Register("DeleteAgent", *this, &AgentHost::DeleteAgentLua);
    state->GetGlobals().SetObject("Dispatcher", dispatcher->CreateLuaObject(state));
}

bool AgentHost::IsRunning() const
{
    return building != 0 || dispatcher->IsTicking();
}

bool AgentHost::Clear()
{
    if (IsRunning())
        return false;
    while (!agents.empty())
        Destroy(agents.size() - 1);
    return true;
}

void AgentHost::Destroy(std::size_t index)
{
    // A copy, because erase moves later entries down: removing index 1 of 3 puts the last entry in
    // slot 1, and a reference would then name the wrong agent. The dispatcher must forget the
    // agent before the delete, or it would keep a dangling pointer.
    const Entry entry = agents[index];
    agents.erase(agents.begin() + static_cast<std::ptrdiff_t>(index));
    dispatcher->RemoveAgent(entry.agent);
    dispatcher->RemoveTransitionsOf(entry.agent);
    delete entry.agent;
    delete entry.holder;
}

// Compares addresses only, and a null holder gives null. The returned pointer is good until the
// vector next grows or shrinks.
AgentHost::Entry* AgentHost::Find(const HSM::HsmAgentHolderLua* holder)
{
    const auto found =
        std::find_if(agents.begin(), agents.end(), [holder](const Entry& entry) { return entry.holder == holder; });
    return holder && found != agents.end() ? &*found : nullptr;
}

int AgentHost::CreateAgentLua(lua_State* L)
{
    // Scripts call with a colon, so index 1 is the engine table and the name is argument 2.
    const std::string name = LuaPlus::CheckString(L, 2);
    if (name.empty())
        throw LuaPlus::LuaArgumentError(2, "bad argument");
    const auto old =
        std::find_if(agents.begin(), agents.end(), [&name](const Entry& entry) { return entry.holder->GetName() == name; });
    if (old != agents.end()) {
        // Its own states, or the transitions it asked for, may be what runs.
        if (IsRunning())
            throw LuaPlus::LuaException("CreateAgent: " + name + " exists and the state machines run", state);
        // The index is taken before the entry goes, since Destroy invalidates the iterator. Names
        // stay unique because the old agent is gone before the new one is added.
        Destroy(static_cast<std::size_t>(old - agents.begin()));
    }
    PlainInitializer initializer(name, dispatcher.get());
    auto* const agent = new HSM::HsmAgent(initializer);
    agents.push_back({agent, new HSM::HsmAgentHolderLua(agent), false});
    agents.back().holder->GetLuaObject(state).Push(L);
    return 1;
}

int AgentHost::InitHsmLua(lua_State* L)
{
    Entry* const entry = Find(HSM::HsmAgentHolderLua::FromLua(LuaPlus::LuaObject(state, L, 2)));
    if (!entry)
        LuaPlus::ThrowObjectExpected(L, 2, "HSM::HsmAgentHolderLua of this game");
    const LuaPlus::LuaObject build(state, L, 3);
    if (!build.IsFunction())
        throw LuaPlus::LuaArgumentError(3, "bad argument");
    if (entry->built)
        throw LuaPlus::LuaException("InitHsm: " + entry->holder->GetName() + " has its states already", state);
    // Set before the build runs, so a nested InitHsm on the same agent is refused. A build that
    // fails leaves it set too; the script then has to create the agent again.
    entry->built = true;
    // Copied out of the entry because the build function may call CreateAgent, which can
    // reallocate the vector and leave entry dangling.
    HSM::HsmAgent* const agent = entry->agent;
    HSM::HsmAgentHolderLua* const holder = entry->holder;
    // From here to the return the agent cannot be deleted or replaced by a script, which keeps
    // both copied pointers valid through the build and StartAgent.
    const DepthScope scope(building);
    GameTools::StateInitializerLua states(agent, holder, state);
    states.RegisterLua();
    HSM::StateHolderLua* const root = states.WrapRoot();
    // The build's error reaches the script as its own Lua error.
    LuaPlus::LuaFunction<void>{build}(root->GetTable());
    states.StartAgent();
    return 0;
}

int AgentHost::DeleteAgentLua(lua_State* L)
{
    const HSM::HsmAgentHolderLua* const holder = HSM::HsmAgentHolderLua::FromLua(LuaPlus::LuaObject(state, L, 2));
    Entry* const entry = Find(holder);
    if (!entry)
        LuaPlus::ThrowObjectExpected(L, 2, "HSM::HsmAgentHolderLua of this game");
    if (IsRunning())
        throw LuaPlus::LuaException("DeleteAgent: the state machines run", state);
    // The distance from the first element is the index: the third entry gives 2.
    Destroy(static_cast<std::size_t>(entry - agents.data()));
    return 0;
}

} // namespace Racqel
