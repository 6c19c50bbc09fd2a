#include "platform/luaplus/LuaStop.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <lua.hpp>

#include "platform/luaplus/LuaState.h"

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
    // Coroutines inside a resume: their hooks are their own (a coroutine
    // copies its creator's hook once, when it is made), and one that was
    // made before the request and loops would otherwise never see it.
    // Each is kept alive by the resume that entered it.
    std::vector<lua_State*> running;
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
void Arm(lua_State* L)
{
    const lua_Hook hook = lua_gethook(L);
    if (hook == &StopHook)
        return;
    Live().saved.push_back({L, hook, lua_gethookmask(L), lua_gethookcount(L)});
    const int mask = (hook ? lua_gethookmask(L) & ~LUA_MASKCOUNT : 0) | LUA_MASKCOUNT;
    lua_sethook(L, &StopHook, mask, kStopHookCount);
}

// Under the mutex.
void Disarm(lua_State* L)
{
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

// The coroutine `thread` is running between Enter and Leave.
void Enter(lua_State* thread)
{
    std::lock_guard<std::mutex> lock(Live().mutex);
    Live().running.push_back(thread);
    if (Live().requested)
        Arm(thread);
}

void Leave(lua_State* thread)
{
    std::lock_guard<std::mutex> lock(Live().mutex);
    auto& running = Live().running;
    for (auto it = running.end(); it != running.begin();) {
        if (*--it == thread) {
            running.erase(it);
            break;
        }
    }
    // Its saved hook goes with it; the stop hook stays while a request
    // stands, so a resumed coroutine meets it at once.
    auto& saved = Live().saved;
    for (auto it = saved.begin(); it != saved.end(); ++it) {
        if (it->L == thread) {
            if (!Live().requested && lua_gethook(thread) == &StopHook)
                lua_sethook(thread, it->hook, it->hook ? it->mask : 0, it->count);
            saved.erase(it);
            break;
        }
    }
}

// coroutine.resume, upvalue 1 the library's own: the resumed coroutine is
// known to the stop request while it runs.
int WatchedResume(lua_State* L)
{
    lua_State* const thread = lua_tothread(L, 1);
    if (!thread)
        return luaL_typerror(L, 1, "coroutine");
    const int arguments = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    Enter(thread);
    // The library's resume raises only for its arguments; its coroutine's
    // errors are results.
    const int status = lua_pcall(L, arguments, LUA_MULTRET, 0);
    Leave(thread);
    if (status != 0)
        return lua_error(L);
    return lua_gettop(L);
}

// The function coroutine.wrap returns: upvalue 1 the coroutine, 2 the
// watched resume. Errors pass on as the library's wrap passes them.
int WatchedWrapped(lua_State* L)
{
    const int arguments = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_insert(L, 1);
    lua_call(L, arguments + 1, LUA_MULTRET);
    if (!lua_toboolean(L, 1)) {
        if (lua_isstring(L, 2)) {
            luaL_where(L, 1);
            lua_insert(L, 2);
            lua_concat(L, 2);
        }
        lua_settop(L, 2);
        return lua_error(L);
    }
    return lua_gettop(L) - 1;
}

// coroutine.wrap over coroutine.create (upvalue 1) and the watched resume
// (upvalue 2).
int WatchedWrap(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_pushcclosure(L, &WatchedWrapped, 2);
    return 1;
}

// debug.sethook, upvalue 1 the library's own: refused while a stop is
// requested. The check and the change are one step against a request, which
// would otherwise be cleared with the old hook.
int GuardedSetHook(lua_State* L)
{
    Live().mutex.lock();
    if (Live().requested) {
        Live().mutex.unlock();
        return luaL_error(L, "script stopped: the program is closing");
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    const int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
    Live().mutex.unlock();
    if (status != 0)
        return lua_error(L);
    return lua_gettop(L);
}

} // namespace

namespace {

// The innermost script place of a thread of Lua, "" without a call.
std::string DescribeStack(lua_State* L)
{
    std::string nativeName;
    lua_Debug ar;
    for (int level = 0; lua_getstack(L, level, &ar); ++level) {
        if (!lua_getinfo(L, "Sln", &ar))
            break;
        if (ar.what && std::strcmp(ar.what, "C") == 0) {
            if (level == 0 && ar.name)
                nativeName = ar.name;
            continue;
        }
        std::string place = std::string(ar.short_src) + ":" + std::to_string(ar.currentline);
        if (!nativeName.empty())
            place += " in '" + nativeName + "'";
        return place;
    }
    return nativeName.empty() ? std::string() : "native '" + nativeName + "'";
}

} // namespace

std::string DescribeRunningScripts()
{
    // The stuck thread may hold the lock (it never keeps it long): do not
    // wait on it for ever.
    std::unique_lock<std::mutex> lock(Live().mutex, std::defer_lock);
    for (int attempt = 0; attempt < 200 && !lock.try_lock(); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!lock.owns_lock())
        return "scripts unknown: their states are busy";
    std::vector<std::string> places;
    // Running coroutines first, the innermost last resumed; their resumers'
    // stacks would only show the resume.
    const auto& running = Live().running;
    for (auto it = running.rbegin(); it != running.rend(); ++it) {
        const std::string place = DescribeStack(*it);
        if (!place.empty())
            places.push_back(place);
    }
    if (places.empty())
        for (LuaState* state : Live().states) {
            const std::string place = DescribeStack(state->GetCState());
            if (!place.empty())
                places.push_back(place);
        }
    std::string text;
    for (const std::string& place : places)
        text += (text.empty() ? "" : "; ") + place;
    return text;
}

void RequestScriptStop()
{
    std::lock_guard<std::mutex> lock(Live().mutex);
    Live().requested = true;
    for (LuaState* state : Live().states)
        Arm(state->GetCState());
    for (lua_State* thread : Live().running)
        Arm(thread);
}

void ClearScriptStop()
{
    std::lock_guard<std::mutex> lock(Live().mutex);
    Live().requested = false;
    for (LuaState* state : Live().states)
        Disarm(state->GetCState());
    for (lua_State* thread : Live().running)
        Disarm(thread);
}

bool IsScriptStopRequested()
{
    return Live().requested.load();
}

namespace Detail {

void WatchCoroutines(lua_State* L)
{
    lua_getglobal(L, "coroutine");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    const int library = lua_gettop(L);
    lua_getfield(L, library, "resume");
    lua_getfield(L, library, "create");
    if (!lua_iscfunction(L, -2) || !lua_iscfunction(L, -1)) {
        lua_settop(L, library - 1);
        return;
    }
    lua_pushvalue(L, -2);
    lua_pushcclosure(L, &WatchedResume, 1); // resume, create, watched
    lua_pushvalue(L, -1);
    lua_setfield(L, library, "resume");
    lua_pushcclosure(L, &WatchedWrap, 2); // resume, wrap
    lua_setfield(L, library, "wrap");
    lua_settop(L, library - 1);
}

void WatchHookChanges(lua_State* L)
{
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "sethook");
        if (lua_iscfunction(L, -1)) {
            lua_pushcclosure(L, &GuardedSetHook, 1);
            lua_setfield(L, -2, "sethook");
        } else {
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
}

void AddLiveState(LuaState* state)
{
    std::lock_guard<std::mutex> lock(Live().mutex);
    Live().states.push_back(state);
    if (Live().requested)
        Arm(state->GetCState());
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
