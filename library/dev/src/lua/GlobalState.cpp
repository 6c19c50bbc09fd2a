#include "library/dev/src/lua/GlobalState.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if LUMEN_USE_GC
#include <dlfcn.h>
#include <gc/gc.h>
#endif

#include "library/dev/src/lua/DebugServer.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/lua/ScriptLoader.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "platform/luaplus/LuaStop.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/LoopHandler.h"
#include "library/dev/src/sys/ProcessServices.h"

namespace LUA {

namespace {

LuaPlus::LuaState* globalState = nullptr;
DebugServerHooks debugServerHooks = DebugServer::GetHooks();

// Lua's heap is plain memory outside the collected heap: collections
// neither scan nor write-protect the script data. Lua's own collector
// touches every object it holds at each of its cycles, and a scanned Lua
// heap was rescanned whole, with the world stopped, at the end of every
// incremental collection. Full userdata are the exception: native code keeps
// pointers to collected objects in them (the binding kit's record of each
// bound object, whose table holds only a light userdata, among them), so
// they are uncollectable blocks of the collector, scanned, and keep those
// objects alive while Lua does. Blocks allocated while lua_newuserdata runs
// and at least as large as its request are made so: its own block, and at
// worst a few others that Lua makes meanwhile (in a finaliser run by its
// collector step).
struct UserdataRequest
{
    std::size_t atLeast = 0; // the size asked + 1, 0 when none
    const void* frame = nullptr; // lua_newuserdata's frame on the stack
};
thread_local UserdataRequest userdataRequest;

bool ForUserdata(std::size_t size)
{
    UserdataRequest& request = userdataRequest;
    if (!request.atLeast)
        return false;
    // A Lua error (a finaliser's, memory) leaves lua_newuserdata by a long
    // jump and its request behind: it holds only while the call's frame is
    // still below this one on the stack.
    if (reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) >
        reinterpret_cast<std::uintptr_t>(request.frame)) {
        request = UserdataRequest();
        return false;
    }
    return size >= request.atLeast;
}

void* CollectorAllocate(void*, void* block, std::size_t oldSize, std::size_t newSize)
{
    if (newSize == 0) {
        SYS::GarbageCollector::Free(block);
        return nullptr;
    }
    if (!block) {
        if (ForUserdata(newSize))
            return SYS::GarbageCollector::AllocateUncollectable(newSize);
        return std::malloc(newSize);
    }
#if LUMEN_USE_GC
    // Lua never resizes a userdata: a block of the collector resized here is
    // one made in passing, which moves to plain memory.
    if (GC_base(block)) {
        void* const moved = std::malloc(newSize);
        if (moved) {
            std::memcpy(moved, block, std::min(oldSize, newSize));
            SYS::GarbageCollector::Free(block);
        }
        return moved;
    }
#endif
    return std::realloc(block, newSize);
}

// No "?.luac" entries: precompiled chunks are refused by every loader, and a
// module found as one would only hide a source of the same name further on.
const char* const kPackagePath = "?.lua"
                                 ";Scripts/?.lua"
                                 ";Scripts/Tools/?.lua"
                                 ";Scripts/Common/?.lua"
                                 ";Scripts/Demos/?.lua";
const char* const kPackageCPath = "?.dll;dll/?.dll;bin/?.dll;../bin/?.dll;../debug/dll/?.dll";
const char* const kExtraPathEntries[] = {"dll", "bin", "../dll", "../bin", "../debug/dll", ".."};

bool CallGlobal(LuaPlus::LuaState* state, const char* function, const std::string& argument)
{
    if (!state)
        return false;
    try {
        LuaPlus::LuaFunction<void>(state, function)(argument);
        return true;
    } catch (const LuaPlus::LuaException& e) {
        ReportException(e);
        return false;
    }
}

} // namespace

void UseCollectorAllocator()
{
    LuaPlus::LuaState::SetDefaultAllocator(&CollectorAllocate, nullptr);
}

LuaPlus::LuaState* CreateGlobalState()
{
    // Process tables and other collected objects live on in Lua tables only.
    UseCollectorAllocator();
    globalState = LuaPlus::LuaState::Create(true, false);
    if (globalState)
        InstallFileSystemLoaders(globalState);
    // A script that does not return must not hold the program when it is
    // asked to stop; the scripts of the shutdown run normally again.
    static const boost::signals2::scoped_connection stopRequests = SYS::ConnectStopRequest([](bool stopping) {
        if (stopping)
            LuaPlus::RequestScriptStop();
        else
            LuaPlus::ClearScriptStop();
    });
    // What a stop that outlived its deadline was stuck in.
    SYS::SetStopDeadlineDescriber([]() -> std::string {
        const std::string places = LuaPlus::DescribeRunningScripts();
        return places.empty() ? std::string() : "script at " + places;
    });
    return globalState;
}

LuaPlus::LuaState* GetGlobalState()
{
    return globalState;
}

void DestroyGlobalState()
{
    if (!globalState)
        return;
    if (void* server = GetRegisteredDebugServer(globalState))
        if (debugServerHooks.destroy)
            debugServerHooks.destroy(server);
    LuaPlus::LuaState::Destroy(globalState);
    globalState = nullptr;
}

void StartDebugServer()
{
    if (globalState && !GetRegisteredDebugServer(globalState) && debugServerHooks.startIfNeeded)
        debugServerHooks.startIfNeeded(globalState);
}

void WaitDebuggerIfAny(LuaPlus::LuaState* state)
{
    if (void* server = GetRegisteredDebugServer(state ? state : globalState))
        if (debugServerHooks.waitConnection)
            debugServerHooks.waitConnection(server);
}

void SetPackagePaths()
{
    if (!globalState)
        return;
    LuaPlus::LuaObject package = globalState->GetGlobal("package");
    if (package.IsTable()) {
        package.SetString("path", kPackagePath);
        package.SetString("cpath", kPackageCPath);
    }
    // The entries let native modules find their own libraries. The
    // separator is this system's, and an empty PATH gets no empty entry
    // (which would mean the current directory).
    std::string path = SYS::GetEnvironmentVariable("PATH");
    for (const char* entry : kExtraPathEntries) {
        if (!path.empty())
            path += ':';
        path += entry;
    }
    SYS::SetEnvironmentVariable("PATH", path);
}

bool DoFile(LuaPlus::LuaState* state, const std::string& path)
{
    return CallGlobal(state, "dofile", path);
}

bool Require(LuaPlus::LuaState* state, const std::string& module)
{
    return CallGlobal(state, "require", module);
}

void SetDebugServerHooks(const DebugServerHooks& hooks)
{
    debugServerHooks = hooks;
}

const DebugServerHooks& GetDebugServerHooks()
{
    return debugServerHooks;
}

void* GetRegisteredDebugServer(LuaPlus::LuaState* state)
{
    if (!state)
        return nullptr;
    lua_State* L = state->GetCState();
    lua_getfield(L, LUA_REGISTRYINDEX, "DebugServer");
    void* server = lua_type(L, -1) == LUA_TLIGHTUSERDATA ? lua_touserdata(L, -1) : nullptr;
    lua_pop(L, 1);
    return server;
}

} // namespace LUA

#if LUMEN_USE_GC
// Every caller of the process, the binding kit included, makes its full
// userdata through here, so that the allocator above knows them.
extern "C" void* lua_newuserdata(lua_State* L, std::size_t size)
{
    using NewUserdata = void* (*)(lua_State*, std::size_t);
    static const auto next = reinterpret_cast<NewUserdata>(::dlsym(RTLD_NEXT, "lua_newuserdata"));
    if (!next) {
        std::fprintf(stderr, "lua_newuserdata: no Lua library linked after the program\n");
        std::abort();
    }
    // A finaliser run meanwhile may make userdata of its own.
    const LUA::UserdataRequest outer = LUA::userdataRequest;
    LUA::userdataRequest = {size + 1, __builtin_frame_address(0)};
    void* const block = next(L, size);
    LUA::userdataRequest = outer;
    return block;
}
#endif
