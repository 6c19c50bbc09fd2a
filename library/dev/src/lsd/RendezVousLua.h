#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"

struct lua_State;

namespace LSD {

// Script activities meeting: each declared participant reports ready, and
// when the counts meet the callback runs once with the meeting parameters.
// Made with new; completion frees it, and its Lua table then raises an error
// on every method.
class RendezVousLua : public virtual LuaPlus::Bound
{
public:
    using CompletionHook = std::function<void(RendezVousLua&)>;

    RendezVousLua(LuaPlus::LuaState* state, uint32_t parameterCount, const LuaPlus::LuaObject& callback);
    RendezVousLua(const RendezVousLua&) = delete;
    RendezVousLua& operator=(const RendezVousLua&) = delete;

    // False for a negative count.
    // The callback gets the parameters as its arguments: no more than a Lua
    // call can take (LUAI_MAXCSTACK).
    static const int32_t kMaxParameterCount = 8000;
    static bool AcceptsCount(int32_t count) { return count >= 0 && count <= kMaxParameterCount; }

    void DeclareNewParticipant() { ++participants; }
    // These two may complete and free the rendezvous. A callback that raises
    // throws its LuaPlus::LuaException after the rendezvous is freed.
    void NotifyParticipantReady();
    void AllParticipantsDeclaredLUA();
    // Skips the callback at completion.
    void SetDone() { cancelled = true; }
    bool IsCancelled() const { return cancelled; }
    void SetCompletionHook(CompletionHook hook) { completionHook = std::move(hook); }
    const LuaPlus::LuaObject& GetLuaObject() const { return luaObject; }
    size_t GetParameterCount() const { return parameters.size(); }

    void CallRendezVousCallback();

private:
    ~RendezVousLua() = default;
    void Complete();
    void Destroy();
    static RendezVousLua* FromLua(lua_State* L);
    static int DeclareNewParticipantLua(lua_State* L);
    static int NotifyParticipantReadyLua(lua_State* L);
    static int SetMeetingParametersLua(lua_State* L);
    static int AllParticipantsDeclaredLua(lua_State* L);

    LuaPlus::LuaObject callback;
    LuaPlus::LuaObject luaObject;
    std::vector<LuaPlus::LuaObject> parameters;
    int32_t participants = 1;
    std::atomic<int32_t> ready{0};
    bool cancelled = false;
    CompletionHook completionHook;
};

} // namespace LSD
