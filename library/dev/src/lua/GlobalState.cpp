#include "lua/GlobalState.h"

#include <cstdlib>

#if LUMEN_USE_GC
#include <gc/gc.h>
#endif

#include "lua/DebugServer.h"
#include "lua/ErrorReport.h"
#include "lua/ScriptLoader.h"
#include "luaplus/LuaFunction.h"
#include "luaplus/LuaObject.h"
#include "luaplus/LuaState.h"
#include "luaplus/LuaStop.h"
#include "sys/GarbageCollector.h"
#include "sys/LoopHandler.h"
#include "sys/ProcessServices.h"

namespace LUA {

namespace {

LuaPlus::LuaState* globalState = nullptr;
DebugServerHooks debugServerHooks = DebugServer::GetHooks();

void* CollectorAllocate(void*, void* block, std::size_t, std::size_t newSize)
{
    if (newSize == 0) {
        SYS::GarbageCollector::Free(block);
        return nullptr;
    }
    if (!block)
        return SYS::GarbageCollector::AllocateUncollectable(newSize);
#if LUMEN_USE_GC
    return GC_REALLOC(block, newSize);
#else
    return std::realloc(block, newSize);
#endif
}

const char* const kPackagePath = "?.lua"
                                 ";Scripts/?.lua"
                                 ";Scripts/Tools/?.lua"
                                 ";Scripts/Common/?.lua"
                                 ";Scripts/Demos/?.lua"
                                 ";?.luac"
                                 ";Scripts/?.luac"
                                 ";Scripts/Tools/?.luac"
                                 ";Scripts/Common/?.luac";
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
