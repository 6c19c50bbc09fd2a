#include "lsd/RendezVousLua.h"

#include <cstdint>

#include <lua.hpp>

#include "lsd/LsdLog.h"
#include "luaplus/LuaState.h"
#include "sys/Time.h"


namespace LSD {

RendezVousLua::RendezVousLua(LuaPlus::LuaState* state, uint32_t parameterCount, const LuaPlus::LuaObject& callback)
    : callback(callback), parameters(parameterCount)
{
    if (!state)
        return;
    luaObject.AssignNewTable(state);
    luaObject.SetLightUserData("__object", this);
    luaObject.Register("DeclareNewParticipant", &RendezVousLua::DeclareNewParticipantLua);
    luaObject.Register("NotifyParticipantReady", &RendezVousLua::NotifyParticipantReadyLua);
    luaObject.Register("SetMeetingParameters", &RendezVousLua::SetMeetingParametersLua);
    luaObject.Register("AllParticipantsDeclared", &RendezVousLua::AllParticipantsDeclaredLua);
}

void RendezVousLua::NotifyParticipantReady()
{
    if (completed)
        return;
    if (++ready == participants)
        Complete();
}

void RendezVousLua::AllParticipantsDeclared()
{
    if (completed)
        return;
    --participants;
    if (participants == ready)
        Complete();
    else
        SYS_LOG_INFO(Logger(), "RendezVousLua", "RendezVousLua::AllParticipantsDeclaredLUA");
}

void RendezVousLua::Complete()
{
    completed = true;
    if (!cancelled)
        CallRendezVousCallback();
    // The Lua face stays valid: a completed rendezvous refuses further calls.
    parameters.clear();
    callback = LuaPlus::LuaObject();
    if (completionHook) {
        CompletionHook hook = std::move(completionHook);
        completionHook = nullptr;
        hook(*this);
    }
}

void RendezVousLua::CallRendezVousCallback()
{
    if (!callback.IsFunction())
        return;
    SYS_LOG_DEBUG(Logger(), "RendezVousLua", "Entering CallRendezVousCallback (0x%llx)",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this)));
    const double start = SYS::GetPreciseTime();
    lua_State* const L = callback.GetCState();
    const int top = lua_gettop(L);
    callback.Push(L);
    for (const LuaPlus::LuaObject& parameter : parameters)
        parameter.Push(L);
    if (lua_pcall(L, int(parameters.size()), 0, 0) != 0) {
        SYS_LOG_ERROR(Logger(), "RendezVousLua", "%s", lua_tostring(L, -1) ? lua_tostring(L, -1) : "error");
    }
    lua_settop(L, top);
    SYS_LOG_DEBUG(Logger(), "RendezVousLua", "CallRendezVousCallback (0x%llx) lasted %fms",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this)), SYS::GetPreciseTime() - start);
}

RendezVousLua* RendezVousLua::FromLua(lua_State* L)
{
    if (!lua_istable(L, 1))
        return nullptr;
    lua_getfield(L, 1, "__object");
    auto* const rendezVous = static_cast<RendezVousLua*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return rendezVous;
}

int RendezVousLua::DeclareNewParticipantLua(lua_State* L)
{
    if (RendezVousLua* const rendezVous = FromLua(L))
        rendezVous->DeclareNewParticipant();
    return 0;
}

int RendezVousLua::NotifyParticipantReadyLua(lua_State* L)
{
    if (RendezVousLua* const rendezVous = FromLua(L))
        rendezVous->NotifyParticipantReady();
    return 0;
}

int RendezVousLua::SetMeetingParametersLua(lua_State* L)
{
    RendezVousLua* const rendezVous = FromLua(L);
    if (!rendezVous || rendezVous->completed)
        return 0;
    const int count = int(luaL_checkinteger(L, 2));
    const int start = int(luaL_checkinteger(L, 3));
    LuaPlus::LuaState* const state = LuaPlus::LuaState::CastState(L);
    for (int i = 0; i < count; ++i) {
        const int position = start + i;
        // Positions outside the array are dropped.
        if (position < 0 || size_t(position) >= rendezVous->parameters.size())
            continue;
        rendezVous->parameters[size_t(position)] = LuaPlus::LuaObject(state, 4 + i);
    }
    return 0;
}

int RendezVousLua::AllParticipantsDeclaredLua(lua_State* L)
{
    if (RendezVousLua* const rendezVous = FromLua(L))
        rendezVous->AllParticipantsDeclared();
    return 0;
}

} // namespace LSD
