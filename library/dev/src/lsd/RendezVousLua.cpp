/*
 * Lets scripts wait for one another: participants are counted in, each reports ready, and the
 * callback runs when both counts meet. The Lua entry points unpack their arguments and forward to
 * the C++ methods, turning thrown exceptions into Lua errors. NotifyParticipantReady and
 * AllParticipantsDeclaredLUA can each trigger Complete, which runs the callback, then Destroy,
 * which detaches the Lua table and deletes the object. Callers must therefore not touch the
 * rendezvous after either call. Meeting parameters have to be stored before the last of these
 * calls.
 */
#include "library/dev/src/lsd/RendezVousLua.h"

#include <cstdint>
#include <string>

#include <lua.hpp>

#include "library/dev/src/lsd/LsdLog.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/Time.h"

namespace LSD {

namespace {

unsigned RendezVousIdentity(const RendezVousLua* rendezVous)
{
    // Narrowed to an unsigned to fit the %x of the log lines; on 64-bit builds it is only a label
    // and can't be turned back into the pointer.
    return unsigned(reinterpret_cast<uintptr_t>(rendezVous));
}

// Runs a step that may throw a script error and turns the error into a Lua
// error of the calling script; nothing with a destructor is alive when it
// is raised.
template <class Step>
int RunRendezVousStep(lua_State* L, Step step)
{
    bool failed = false;
    try {
        step();
    } catch (const LuaPlus::LuaException& error) {
        // Lua copies the text, so the message outlives the exception, which is destroyed before
        // lua_error leaves this function.
        lua_pushstring(L, error.what());
        failed = true;
    }
    if (failed)
        return lua_error(L);
    return 0;
}

} // namespace

RendezVousLua::RendezVousLua(LuaPlus::LuaState* state, uint32_t parameterCount, const LuaPlus::LuaObject& callback)
    : callback(callback), parameters(parameterCount)
{
    // Without a state there is no table to bind, and the rendezvous can only be driven from C++.
    if (!state)
        return;
    luaObject.AssignNewTable(state);
    LuaPlus::BindObject(luaObject, this);
    luaObject.Register("DeclareNewParticipant", &RendezVousLua::DeclareNewParticipantLua);
    luaObject.Register("NotifyParticipantReady", &RendezVousLua::NotifyParticipantReadyLua);
    luaObject.Register("SetMeetingParameters", &RendezVousLua::SetMeetingParametersLua);
    luaObject.Register("AllParticipantsDeclared", &RendezVousLua::AllParticipantsDeclaredLua);
}

void RendezVousLua::NotifyParticipantReady()
{
    // fetch_add returns the old value, so adding 1 gives the count this very call produced.
    if (ready.fetch_add(1) + 1 == participants)
        Complete();
}

void RendezVousLua::AllParticipantsDeclaredLUA()
{
    // Takes back the 1 that participants starts with, which keeps early reports from completing
    // the meeting. With two declared the count is 3; both reporting gives 2, no match, until this
    // call lowers it to 2.
    --participants;
    if (participants == ready.load())
        Complete();
    else
        SYS_LOG_INFO(Logger(), "RendezVousLua", "RendezVousLua::AllParticipantsDeclaredLUA");
}

void RendezVousLua::Complete()
{
    bool failed = false;
    std::string error;
    if (!cancelled) {
        try {
            CallRendezVousCallback();
        } catch (const LuaPlus::LuaException& exception) {
            failed = true;
            error = exception.what();
        }
    }
    // Unregistered and freed before the error reaches the script.
    Destroy();
    // Only locals are read here, because Destroy has already deleted the object.
    if (failed)
        throw LuaPlus::LuaException(error);
}

void RendezVousLua::Destroy()
{
    // Scripts may still hold the table: without "__object" it refuses calls.
    if (luaObject.IsTable())
        luaObject.SetNil("__object");
    parameters.clear();
    callback = LuaPlus::LuaObject();
    luaObject = LuaPlus::LuaObject();
    if (completionHook) {
        // The hook sees a live object, but its parameters, callback and table are already
        // released.
        const CompletionHook hook = std::move(completionHook);
        completionHook = nullptr;
        hook(*this);
    }
    delete this;
}

void RendezVousLua::CallRendezVousCallback()
{
    // A callback that is not a function is skipped quietly; completion still frees the rendezvous.
    if (!callback.IsFunction())
        return;
    SYS_LOG_DEBUG(Logger(), "RendezVousLua", "Entering CallRendezVousCallback (0x%x)", RendezVousIdentity(this));
    const double start = SYS::GetPreciseTime();
    LuaPlus::LuaState* const state = callback.GetState();
    lua_State* const L = state->GetCState();
    {
        const LuaPlus::LuaStackTopRestore restore(L);
        // Covers the handler, the callback and the parameters with two slots to spare: three
        // parameters push 5 values and ask for 7.
        if (!lua_checkstack(L, int(parameters.size()) + 4))
            throw LuaPlus::LuaException("CallRendezVousCallback: too many parameters", state);
        // The traceback handler goes below the function, so its index stays valid while lua_pcall
        // consumes the function and arguments.
        lua_rawgeti(L, LUA_REGISTRYINDEX, state->GetTracebackRef());
        const int handler = lua_gettop(L);
        callback.Push(L);
        for (const LuaPlus::LuaObject& parameter : parameters)
            parameter.Push(L);
        if (lua_pcall(L, int(parameters.size()), 0, handler) != 0)
            throw LuaPlus::LuaException(state, L, -1);
    }
    SYS_LOG_DEBUG(Logger(), "RendezVousLua", "CallRendezVousCallback (0x%x) lasted %fms", RendezVousIdentity(this),
                  SYS::GetPreciseTime() - start);
}

RendezVousLua* RendezVousLua::FromLua(lua_State* L)
{
    return LuaPlus::CheckObject<RendezVousLua>(L, 1);
}

int RendezVousLua::DeclareNewParticipantLua(lua_State* L)
{
    FromLua(L)->DeclareNewParticipant();
    return 0;
}

int RendezVousLua::NotifyParticipantReadyLua(lua_State* L)
{
    RendezVousLua* const rendezVous = FromLua(L);
    return RunRendezVousStep(L, [rendezVous] { rendezVous->NotifyParticipantReady(); });
}

int RendezVousLua::SetMeetingParametersLua(lua_State* L)
{
    RendezVousLua* const rendezVous = FromLua(L);
    const lua_Integer count = luaL_checkinteger(L, 2);
    // A zero count returns before the start position is looked at, so that argument may then be
    // omitted.
    if (count == 0)
        return 0;
    const lua_Integer start = luaL_checkinteger(L, 3);
    const lua_Integer size = lua_Integer(rendezVous->parameters.size());
    // Positions count from zero. Comparing with size - start avoids overflow in start + count:
    // with 4 parameters, start 2 and count 3, 3 > 2 is refused.
    if (count < 0 || start < 0 || start > size || count > size - start)
        return luaL_error(L, "SetMeetingParameters: positions %d to %d are outside the %d parameters", int(start),
                          int(start + count - 1), int(size));
    LuaPlus::LuaState* const state = LuaPlus::LuaState::CastState(L);
    // Stack slots 1 to 3 hold the table, count and start, so the values begin at 4.
    for (lua_Integer i = 0; i < count; ++i)
        rendezVous->parameters[size_t(start + i)] = LuaPlus::LuaObject(state, int(4 + i));
    return 0;
}

int RendezVousLua::AllParticipantsDeclaredLua(lua_State* L)
{
    RendezVousLua* const rendezVous = FromLua(L);
    return RunRendezVousStep(L, [rendezVous] { rendezVous->AllParticipantsDeclaredLUA(); });
}

} // namespace LSD
