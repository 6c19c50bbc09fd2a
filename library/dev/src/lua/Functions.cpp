#include "library/dev/src/lua/Functions.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#if LUMEN_USE_GC
#include <gc/gc.h>
#endif

#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/lua/FunctionGroups.h"
#include "library/dev/src/lua/GlobalState.h"
#include "library/dev/src/lua/LoggerBinding.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/Symbol.h"
#include "library/dev/src/sys/SystemInit.h"
#include "library/dev/src/sys/Unicode.h"

namespace LUA {
namespace Functions {

namespace {

const SYS::LoggerPtr printLogger = SYS::Log::GetLogger("Quarrow.LUA.Print");

TableFiller collisionFunctions = nullptr;

// The object of the LoadingTracker table's own method.
// What the "LoadingTracker" table stands for: the tracker is global.
struct LoadingTrackerFace
{
} loadingTrackerPlaceholder;

int Print(lua_State* L)
{
    if (!printLogger->isInfoEnabled())
        return 0;
    const char* text = luaL_checkstring(L, 1);
    LogFromScript(text, L, printLogger, log4cxx::Level::getInfo());
    return 0;
}

void ReloadLoggerConfiguration()
{
    SYS::Log::InitializeLogger();
}

const char* Untranslated(const char* text)
{
    return text;
}

std::string DumpString(LuaPlus::LuaObject value, const char* name)
{
    return DumpToString(value.GetState(), name, value);
}

std::string SymbolIndexToString(uint32_t index)
{
    return SYS::Symbol(index).ToString();
}

uint32_t SymbolStringToIndex(const char* text)
{
    return SYS::Symbol::FromCString(text).GetIndex();
}

int DoNothing(lua_State*)
{
    return 0;
}

void CollectGarbage()
{
    SYS::GarbageCollector::FullCollect();
}

void DisableCollector()
{
#if LUMEN_USE_GC
    GC_disable();
#endif
}

void EnableCollector()
{
#if LUMEN_USE_GC
    GC_enable();
#endif
}

template <bool (*Convert)(const std::string&, std::string&)>
int ConvertText(lua_State* L)
{
    std::size_t length = 0;
    const char* text = LuaPlus::CheckString(L, 1, &length);
    std::string converted;
    if (!Convert(std::string(text, length), converted))
        return 0;
    lua_pushlstring(L, converted.data(), converted.size());
    return 1;
}

std::map<SYS::Symbol, double>& VariableStore()
{
    static std::map<SYS::Symbol, double> store;
    return store;
}

void SetVariable(SYS::Symbol name, double value)
{
    VariableStore()[name] = value;
}

double GetVariable(SYS::Symbol name)
{
    return VariableStore()[name];
}

void Shuffle(LuaPlus::LuaObject table)
{
    std::vector<LuaPlus::LuaObject> values;
    LuaPlus::LuaState* state = table.GetState();
    for (LuaPlus::LuaTableIterator it(table); it; ++it) {
        values.push_back(it.GetValue());
        table.SetObject(it.GetKey(), LuaPlus::LuaObject(state));
    }
    for (std::size_t i = 1; i < values.size(); ++i)
        std::swap(values[i], values[static_cast<std::size_t>(std::rand()) % (i + 1)]);
    for (std::size_t i = 0; i < values.size(); ++i)
        table.SetObject(static_cast<int>(i + 1), values[i]);
}

int IncStep(lua_State* L)
{
    LuaPlus::GetSelf<LoadingTrackerFace>(L);
    SYS::GetLoadingTracker()->Step();
    return 0;
}

void* RegisteredDebugServer(lua_State* L)
{
    return GetRegisteredDebugServer(LuaPlus::LuaState::CastState(L));
}

int DebuggerStart(lua_State* L)
{
    LuaPlus::LuaState* state = LuaPlus::LuaState::CastState(L);
    if (state && !GetRegisteredDebugServer(state) && GetDebugServerHooks().startIfNeeded)
        GetDebugServerHooks().startIfNeeded(state);
    return 0;
}

int DebuggerStop(lua_State* L)
{
    if (void* server = RegisteredDebugServer(L))
        if (GetDebugServerHooks().destroy)
            GetDebugServerHooks().destroy(server);
    return 0;
}

int DebuggerIsConnected(lua_State* L)
{
    void* server = RegisteredDebugServer(L);
    const bool connected = server && GetDebugServerHooks().isConnected && GetDebugServerHooks().isConnected(server);
    lua_pushboolean(L, connected);
    return 1;
}

int DebuggerBreak(lua_State* L)
{
    if (void* server = RegisteredDebugServer(L))
        if (GetDebugServerHooks().breakNow)
            GetDebugServerHooks().breakNow(server);
    return 0;
}

LuaPlus::LuaObject ExistingOrNewTable(LuaPlus::LuaObject& globals, const char* name)
{
    LuaPlus::LuaObject table = globals.GetByName(name);
    return table.IsTable() ? table : globals.CreateTable(name);
}

} // namespace

void SetCollisionFunctions(TableFiller filler)
{
    collisionFunctions = filler;
}

void Register(LuaPlus::LuaState* state)
{
    lua_State* L = state->GetCState();
    LuaPlus::LuaObject globals = state->GetGlobals();

    globals.Register("print", &Print);
    LoggerBinding(state);

    globals.RegisterDirect("ReloadLoggerConfiguration", &ReloadLoggerConfiguration);
    if (globals.GetByName("gettext").IsNil())
        globals.RegisterDirect("gettext", &Untranslated);
    if (globals.GetByName("gettext_noop").IsNil())
        globals.RegisterDirect("gettext_noop", &Untranslated);
    globals.RegisterDirect("dumpString", &DumpString);
    globals.RegisterDirect("SymbolIndexToString", &SymbolIndexToString);
    globals.RegisterDirect("SymbolStringToIndex", &SymbolStringToIndex);

    globals.Register("GC_get_back_ptr_info", &DoNothing);
    globals.Register("GC_print_backtrace", &DoNothing);
    globals.RegisterDirect("GC_gcollect", &CollectGarbage);
    globals.RegisterDirect("GC_disable", &DisableCollector);
    globals.RegisterDirect("GC_enable", &EnableCollector);
    globals.RegisterDirect("gccollect", &CollectGarbage);
    globals.Register("Backtrace", &DoNothing);
    globals.Register("BreakLeak", &DoNothing);
    globals.Register("LogObject", &DoNothing);

    globals.Register("HostToUtf8", &LuaPlus::Guarded<&ConvertText<&SYS::Unicode::AnsiToUtf8>>);
    globals.Register("Utf8ToHost", &LuaPlus::Guarded<&ConvertText<&SYS::Unicode::Utf8ToAnsi>>);

    LuaPlus::LuaObject test = ExistingOrNewTable(globals, "Test");
    test.RegisterDirect("SetVariable", &SetVariable);
    test.RegisterDirect("GetVariable", &GetVariable);

    RegisterProcessGlobals(globals);

    LuaPlus::LuaObject math = GetOrCreateTable(globals, "math");
    RegisterMath(math);
    LuaPlus::LuaObject string = GetOrCreateTable(globals, "string");
    RegisterString(string);
    LuaPlus::LuaObject boost = globals.CreateTable("boost");
    RegisterBoost(boost);
    LuaPlus::LuaObject table = GetOrCreateTable(globals, "table");
    table.RegisterDirect("shuffle", &Shuffle);

    LuaPlus::LuaObject loadingTracker = globals.CreateTable("LoadingTracker");
    LuaPlus::BindObject(loadingTracker, &loadingTrackerPlaceholder);
    lua_pushliteral(L, "__object");
    loadingTracker.Register("IncStep", &LuaPlus::Guarded<&IncStep>, 1);

    LuaPlus::LuaObject os = GetOrCreateTable(globals, "os");
    RegisterOs(os);
    LuaPlus::LuaObject sys = globals.CreateTable("SYS");
    RegisterSys(sys);

    LuaPlus::LuaObject cln = globals.CreateTable("CLN");
    if (collisionFunctions)
        collisionFunctions(cln);

    LuaPlus::LuaObject debugger = globals.CreateTable("Debugger");
    debugger.Register("Start", &DebuggerStart);
    debugger.Register("Stop", &DebuggerStop);
    debugger.Register("IsConnected", &DebuggerIsConnected);
    debugger.Register("Break", &DebuggerBreak);
}

} // namespace Functions
} // namespace LUA
