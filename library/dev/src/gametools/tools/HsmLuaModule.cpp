// The state machines as a Lua module, built into brisk-lua:
//   local hsm = require "hsm"
// gives the global "Event" (event types), hsm.Dispatcher (the dispatcher's
// table), hsm.CreateAgent(name, build), hsm.DestroyAgent(agentTable) and
// hsm.Close(). `build(agentTable, rootTable)` makes the agent's states with
// State:New / AnimState:New; the agent then enters its default states. The
// agents are animated ones without a model: every anim exists, and each fade
// is written to the standard output ("<anim> fades in over <time>").
// From a state's own script (a tick, an event, a state's start or end, the
// build) hsm.Close() and hsm.DestroyAgent() raise a Lua error instead.
#include "library/dev/src/gametools/tools/HsmLuaModule.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <lua.hpp>

#include "library/dev/src/gametools/AnimHsmAgent.h"
#include "library/dev/src/gametools/StateInitializerLua.h"
#include "library/dev/src/hsm/DispatcherLua.h"
#include "library/dev/src/hsm/EventDefManager.h"
#include "library/dev/src/hsm/HolderLua.h"
#include "library/dev/src/hsm/HsmAgent.h"
#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"

namespace {

class ScenarioAnimationHolder : public GameTools::AbstractAnimationHolder
{
public:
    void Update(float) override {}
    void FinishUpdate() override {}
    void SetAnimTransitionTime(const std::string&, const std::string&, float) override {}
    bool IsValidBlendAnimName(const std::string&) override { return true; }
    float GetAnimTransitionTime(const std::string&, const std::string&) override { return 0.0f; }
    void SetAnimWeight(const std::string&, float) override {}
    void SetAnimWeightOnChannel(const std::string&, const std::string&, float) override {}
    void SetAnimBlendParameter(const std::string&, float) override {}
    void SetAnimSpeed(const std::string&, float) override {}
    float GetAnimSpeed(const std::string&) override { return 1.0f; }
    float GetAnimProgression(const std::string&) override { return 0.0f; }
    void SetAnimProgression(const std::string&, float) override {}
    void SetAnimTime(const std::string&, float) override {}
    float GetAnimDuration(const std::string&) override { return 0.0f; }
    void ResetAnim(const std::string&) override {}
    void FadeOutAnimOnChannel(const std::string& anim, float duration, const std::string& channel) override
    {
        Say(anim, "out", duration, channel);
    }
    void FadeOutAnim(const std::string& anim, float duration) override { Say(anim, "out", duration, "All"); }
    void FadeInAnimOnChannel(const std::string& anim, float duration, const std::string& channel) override
    {
        Say(anim, "in", duration, channel);
    }
    void FadeInAnim(const std::string& anim, float duration) override { Say(anim, "in", duration, "All"); }
    float GetAnimWeight(const std::string&) override { return 0.0f; }
    SYS::Symbol GetAnimSymbol(const std::string& name) override { return SYS::Symbol::FromString(name); }
    void ClearChannel(const std::string&) override {}
    void CopyChannelAnims(const std::string&, const std::string&) override {}

private:
    // The scripts write to the same stream through io.write.
    static void Say(const std::string& anim, const char* way, float duration, const std::string& channel)
    {
        std::printf("%s fades %s over %g", anim.c_str(), way, static_cast<double>(duration));
        if (channel != "All")
            std::printf(" on %s", channel.c_str());
        std::printf("\n");
    }
};

class ScenarioInitializer : public GameTools::AbstractAnimHsmAgentInitializer
{
public:
    using GameTools::AbstractAnimHsmAgentInitializer::AbstractAnimHsmAgentInitializer;
    GameTools::AbstractAnimationHolder* CreateAnimationHolder() override { return new ScenarioAnimationHolder; }
};

class ScenarioWorld
{
public:
    explicit ScenarioWorld(LuaPlus::LuaState* state)
        : state(state), events(new HSM::EventDefManager(nullptr)), dispatcher(new HSM::DispatcherLua)
    {
        events->RegisterLua(state);
    }
    ~ScenarioWorld() { Close(); }
    ScenarioWorld(const ScenarioWorld&) = delete;
    ScenarioWorld& operator=(const ScenarioWorld&) = delete;

    LuaPlus::LuaObject CreateModuleTable()
    {
        LuaPlus::LuaObject table;
        table.AssignNewTable(state);
        table.SetObject("Dispatcher", dispatcher->CreateLuaObject(state));
        table.Register("CreateAgent", *this, &ScenarioWorld::CreateAgentLUA);
        table.Register("DestroyAgent", *this, &ScenarioWorld::DestroyAgentLUA);
        table.Register("Close", *this, &ScenarioWorld::CloseLUA);
        return table;
    }

    // Agents first (their exit scripts still run), then the dispatcher, then
    // the event types its lists refer to.
    void Close()
    {
        while (!agents.empty())
            DestroyAgent(agents.size() - 1);
        delete dispatcher;
        dispatcher = nullptr;
        delete events;
        events = nullptr;
    }

private:
    struct Entry
    {
        HSM::HsmAgent* agent;
        HSM::HsmAgentHolderLua* holder;
    };

    struct BuildScope
    {
        explicit BuildScope(int& depth) : depth(depth) { ++depth; }
        ~BuildScope() { --depth; }
        BuildScope(const BuildScope&) = delete;
        BuildScope& operator=(const BuildScope&) = delete;
        int& depth;
    };

    void DestroyAgent(std::size_t index)
    {
        const Entry entry = agents[index];
        agents.erase(agents.begin() + static_cast<std::ptrdiff_t>(index));
        if (dispatcher)
            dispatcher->RemoveAgent(entry.agent);
        delete entry.agent;
        delete entry.holder;
    }

    // A tick of the dispatcher, or an agent being built and started, is on the stack.
    bool IsRunning() const { return building != 0 || (dispatcher && dispatcher->IsTicking()); }

    void RequireOpen() const
    {
        if (!dispatcher)
            throw LuaPlus::LuaException("the state machines are closed", state);
    }

    int CreateAgentLUA(lua_State* L)
    {
        RequireOpen();
        const std::string name = LuaPlus::CheckString(L, 1);
        const LuaPlus::LuaObject build(state, L, 2);
        if (!build.IsFunction())
            throw LuaPlus::LuaArgumentError(2, "function expected");
        if (dispatcher->ContainsAgentName(name))
            throw LuaPlus::LuaException("agent " + name + " exists already", state);

        ScenarioInitializer initializer(name, dispatcher);
        auto* const agent = new GameTools::AnimHsmAgent(initializer);
        agents.push_back({agent, new HSM::HsmAgentHolderLua(agent)});
        HSM::HsmAgentHolderLua* const holder = agents.back().holder;
        const BuildScope scope(building);
        try {
            GameTools::StateInitializerLua states(agent, holder, state);
            states.RegisterLua();
            HSM::StateHolderLua* const root = states.WrapRoot();
            LuaPlus::LuaFunction<void>{build}(holder->GetLuaObject(state), root->GetTable());
            states.StartAgent();
        } catch (...) {
            DestroyAgent(agents.size() - 1);
            throw;
        }
        holder->GetLuaObject(state).Push(L);
        return 1;
    }

    int DestroyAgentLUA(lua_State* L)
    {
        // Its states, or the transitions it asked for, may be what runs.
        if (IsRunning())
            throw LuaPlus::LuaException("hsm.DestroyAgent() called while the state machines run", state);
        const HSM::HsmAgentHolderLua* const holder = HSM::HsmAgentHolderLua::FromLua(LuaPlus::LuaObject(state, L, 1));
        const auto found =
            std::find_if(agents.begin(), agents.end(), [holder](const Entry& entry) { return entry.holder == holder; });
        if (!holder || found == agents.end())
            throw LuaPlus::LuaArgumentError(1, "agent table expected");
        DestroyAgent(static_cast<std::size_t>(found - agents.begin()));
        return 0;
    }

    int CloseLUA(lua_State*)
    {
        // A state's script that closes would free the dispatcher, the agents
        // and the states still running it.
        if (IsRunning())
            throw LuaPlus::LuaException("hsm.Close() called while the state machines run", state);
        // Event tables the script dropped give their events back while the
        // manager is still there.
        if (events)
            state->CollectGarbage(LUA_GCCOLLECT);
        Close();
        return 0;
    }

    LuaPlus::LuaState* state;
    HSM::EventDefManager* events;
    HSM::DispatcherLua* dispatcher;
    std::vector<Entry> agents;
    int building = 0;
};

const char* const kWorldMetatable = "GameTools.Hsm.World";

// The world goes with the module's table when scripts forget hsm.Close().
int CollectWorld(lua_State* L)
{
    // A script can reach the metamethod through "__world": only a slot of ours.
    auto** const slot = static_cast<ScenarioWorld**>(luaL_checkudata(L, 1, kWorldMetatable));
    if (*slot) {
        delete *slot;
        *slot = nullptr;
    }
    return 0;
}

int OpenModule(lua_State* L)
{
    LuaPlus::LuaState* const state = LuaPlus::LuaState::CastState(L);
    if (!state)
        throw LuaPlus::LuaException("hsm needs a state made by the script kit");
    auto* const world = new ScenarioWorld(state);
    world->CreateModuleTable().Push(L);
    // Raw Lua calls from here on: nothing with a destructor is alive.
    auto** const slot = static_cast<ScenarioWorld**>(lua_newuserdata(L, sizeof(ScenarioWorld*)));
    *slot = world;
    if (luaL_newmetatable(L, kWorldMetatable)) {
        lua_pushcfunction(L, &LuaPlus::Guarded<&CollectWorld>);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
    lua_setfield(L, -2, "__world");
    return 1;
}

} // namespace

extern "C" int luaopen_hsm(lua_State* L)
{
    return LuaPlus::Guarded<&OpenModule>(L);
}
