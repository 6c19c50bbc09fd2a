#include "luaplus/LuaStop.h"

#include <atomic>
#include <mutex>
#include <vector>

#include <lua.hpp>

#include "luaplus/LuaState.h"

namespace LuaPlus {

namespace {

// Instructions between two looks at the request.
constexpr int kStopHookCount = 1000;

struct SavedHook
{
    lua_State* L;
    lua_Hook hook;
    int mask;
    int count;
};

struct LiveStates
{
    std::mutex mutex;
    std::vector<LuaState*> states;
    std::vector<SavedHook> saved; // the hooks the stop hook stands in for
    std::atomic<bool> requested{false};
};

LiveStates& Live()
{
    static LiveStates* live = new LiveStates();
    return *live;
}

// The hook a state had before the stop hook, or null. Under the mutex.
const SavedHook* SavedFor(lua_State* L)
{
    for (const SavedHook& saved : Live().saved)
        if (saved.L == L)
            return &saved;
    return nullptr;
}

void StopHook(lua_State* L, lua_Debug* ar)
{
    if (ar->event == LUA_HOOKCOUNT) {
        if (!Live().requested.load()) {
            // Cleared while this state was in the hook: put back what was there.
            std::lock_guard<std::mutex> lock(Live().mutex);
            const SavedHook* saved = SavedFor(L);
            lua_sethook(L, saved ? saved->hook : nullptr, saved && saved->hook ? saved->mask : 0,
                        saved ? saved->count : 0);
            return;
        }
        // From now on at every instruction: a pcall that caught the error
        // meets it again at the first instruction after it.
        lua_sethook(L, &StopHook, lua_gethookmask(L), 1);
        luaL_error(L, "script stopped: the program is closing");
        return;
    }
    lua_Hook previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(Live().mutex);
        if (const SavedHook* saved = SavedFor(L))
            previous = saved->hook;
    }
    if (previous)
        previous(L, ar);
}

// Under the mutex.
void Arm(LuaState* state)
{
    lua_State* const L = state->GetCState();
    const lua_Hook hook = lua_gethook(L);
    if (hook == &StopHook)
        return;
    Live().saved.push_back({L, hook, lua_gethookmask(L), lua_gethookcount(L)});
    const int mask = (hook ? lua_gethookmask(L) & ~LUA_MASKCOUNT : 0) | LUA_MASKCOUNT;
    lua_sethook(L, &StopHook, mask, kStopHookCount);
}

// Under the mutex.
void Disarm(LuaState* state)
{
    lua_State* const L = state->GetCState();
    auto& saved = Live().saved;
    for (auto it = saved.begin(); it != saved.end(); ++it) {
        if (it->L != L)
            continue;
        if (lua_gethook(L) == &StopHook)
            lua_sethook(L, it->hook, it->hook ? it->mask : 0, it->count);
        saved.erase(it);
        return;
    }
}

} // namespace

void RequestScriptStop()
{
    std::lock_guard<std::mutex> lock(Live().mutex);
    Live().requested = true;
    for (LuaState* state : Live().states)
        Arm(state);
}

void ClearScriptStop()
{
    std::lock_guard<std::mutex> lock(Live().mutex);
    Live().requested = false;
    for (LuaState* state : Live().states)
        Disarm(state);
}

bool IsScriptStopRequested()
{
    return Live().requested.load();
}

namespace Detail {

void AddLiveState(LuaState* state)
{
    std::lock_guard<std::mutex> lock(Live().mutex);
    Live().states.push_back(state);
    if (Live().requested)
        Arm(state);
}

void RemoveLiveState(LuaState* state)
{
    std::lock_guard<std::mutex> lock(Live().mutex);
    auto& states = Live().states;
    for (auto it = states.begin(); it != states.end(); ++it) {
        if (*it == state) {
            states.erase(it);
            break;
        }
    }
    auto& saved = Live().saved;
    for (auto it = saved.begin(); it != saved.end(); ++it) {
        if (it->L == state->GetCState()) {
            saved.erase(it);
            break;
        }
    }
}

} // namespace Detail

} // namespace LuaPlus
