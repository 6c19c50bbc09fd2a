#include "library/dev/src/lua/DebugServer.h"

#include <algorithm>
#include <exception>
#include <locale>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/filesystem/operations.hpp>

#include "library/dev/src/lua/CommandServer.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/Log.h"

namespace LUA {

namespace {

const SYS::LoggerPtr debugServerLogger = SYS::Log::GetLogger("Quarrow.LUA.DebugServer");

const char* const kRegistryKey = "DebugServer";

std::string WithSlashes(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

std::string UpperCase(const std::string& text)
{
    const std::locale locale;
    std::string upper(text);
    for (char& c : upper)
        c = std::toupper(c, locale);
    return upper;
}

bool EndsWithNoCase(const std::string& text, const std::string& end)
{
    if (end.size() > text.size())
        return false;
    return UpperCase(text.substr(text.size() - end.size())) == UpperCase(end);
}

void SetRegistryEntry(lua_State* L, void* server)
{
    lua_pushlightuserdata(L, server);
    lua_setfield(L, LUA_REGISTRYINDEX, kRegistryKey);
}

DebugServer* GetRegistered(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kRegistryKey);
    void* server = lua_type(L, -1) == LUA_TLIGHTUSERDATA ? lua_touserdata(L, -1) : nullptr;
    lua_pop(L, 1);
    return static_cast<DebugServer*>(server);
}

// The optional line argument of the break-point methods.
int32_t OptLine(lua_State* L, int arg)
{
    if (lua_isnoneornil(L, arg))
        return 0;
    return LuaPlus::NumberTo<int32_t>(LuaPlus::CheckNumber(L, arg));
}

void CheckFunction(lua_State* L, int arg)
{
    if (lua_type(L, arg) != LUA_TFUNCTION)
        throw LuaPlus::LuaArgumentError(arg, std::string("function expected, got ") + luaL_typename(L, arg));
}

} // namespace

// The hook's view of the function that raised an event; asks Lua only when
// a decision needs it, and at most once.
class DebugServer::FrameInfo
{
public:
    FrameInfo(lua_State* L, lua_Debug* ar) : L(L), ar(ar) {}

    const lua_Debug& Get()
    {
        if (!filled) {
            lua_getinfo(L, "Slnu", ar);
            filled = true;
        }
        return *ar;
    }
    bool IsFile() { return Get().source && Get().source[0] == '@'; }
    bool IsNotEqualNamed() { return Get().source && Get().source[0] != '='; }
    int CurrentLine() { return Get().currentline; }
    const std::string& CompleteFileName()
    {
        if (!fileNameMade) {
            fileName = MakeCompleteFileName(Get().source + 1);
            fileNameMade = true;
        }
        return fileName;
    }

    static std::string MakeCompleteFileName(const char* path)
    {
        boost::system::error_code error;
        const boost::filesystem::path complete = boost::filesystem::system_complete(path, error);
        return WithSlashes(error ? std::string(path) : complete.generic_string());
    }

private:
    lua_State* L;
    lua_Debug* ar;
    bool filled = false;
    bool fileNameMade = false;
    std::string fileName;
};

DebugServer::DebugServer(LuaPlus::LuaState* debuggedState, uint16_t consoleBasePort)
    : debuggee(debuggedState),
      debuggerState(nullptr),
      console(std::make_unique<CommandServer>()),
      basePort(consoleBasePort),
      scriptThread(std::this_thread::get_id())
{
    lua_State* L = debuggee->GetCState();
    SetRegistryEntry(L, this);
    lua_sethook(L, &DebugServer::Hook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE, 0);
    debuggerState = LuaPlus::LuaState::Create(true, false);
    RegisterDebugTable();
    Start();
}

DebugServer::~DebugServer()
{
    {
        Lock lock(mutex);
        stopRequested = true;
        console->GetIoService().stop();
        stoppedCondition.wait(lock, [this] { return threadEnded; });
    }
    Join();
    lua_State* L = debuggee->GetCState();
    lua_sethook(L, nullptr, 0, 0);
    SetRegistryEntry(L, nullptr);
    breakPointCallback.Reset();
    breakCallback.Reset();
    LuaPlus::LuaState::Destroy(debuggerState);
    debuggerState = nullptr;
    breakPoints.clear();
}

void DebugServer::StartIfNeeded(LuaPlus::LuaState* state)
{
    if (state && !GetRegistered(state->GetCState()))
        new DebugServer(state);
}

bool DebugServer::Destroy(DebugServer* server)
{
    if (!server)
        return false;
    if (server->IsCurrentThread()) {
        SYS_LOG_WARN(debugServerLogger, "DebugServer", "The debugger cannot be stopped from its own thread");
        return false;
    }
    delete server;
    return true;
}

DebugServerHooks DebugServer::GetHooks()
{
    DebugServerHooks hooks;
    hooks.startIfNeeded = [](LuaPlus::LuaState* state) { StartIfNeeded(state); };
    hooks.destroy = [](void* server) { Destroy(static_cast<DebugServer*>(server)); };
    hooks.isConnected = [](void* server) { return static_cast<DebugServer*>(server)->IsConnected(); };
    hooks.breakNow = [](void* server) { static_cast<DebugServer*>(server)->BreakNow(); };
    hooks.waitConnection = [](void* server) { static_cast<DebugServer*>(server)->WaitConnection(); };
    return hooks;
}

void DebugServer::RegisterDebugTable()
{
    static const struct
    {
        const char* name;
        DebugMethod method;
    } kMethods[] = {
        {"Break", &DebugServer::DebugBreak},
        {"BreakC", &DebugServer::DebugBreakC},
        {"Continue", &DebugServer::DebugContinue},
        {"StepInto", &DebugServer::DebugStepInto},
        {"StepIntoC", &DebugServer::DebugStepIntoC},
        {"StepOver", &DebugServer::DebugStepOver},
        {"StepOut", &DebugServer::DebugStepOut},
        {"IsSuspended", &DebugServer::DebugIsSuspended},
        {"GetBackTrace", &DebugServer::DebugGetBackTrace},
        {"AddBreakPoint", &DebugServer::DebugAddBreakPoint},
        {"RemoveBreakPoint", &DebugServer::DebugRemoveBreakPoint},
        {"ClearBreakPoints", &DebugServer::DebugClearBreakPoints},
        {"OnBreakPoint", &DebugServer::DebugOnBreakPoint},
        {"OnBreak", &DebugServer::DebugOnBreak},
        {"RunInDebuggee", &DebugServer::DebugRunInDebuggee},
    };
    LuaPlus::LuaObject debug = debuggerState->GetGlobals().CreateTable("Debug");
    LuaPlus::BindObject(debug, this);
    for (const auto& entry : kMethods)
        debug.RegisterObjectFunctor(entry.name, entry.method);
}

void DebugServer::MainLoop()
{
    boost::asio::io_context& ioService = console->GetIoService();
    // Without a listener the service has no work and would not block.
    auto work = boost::asio::make_work_guard(ioService);
    console->SetScriptState(debuggerState);
    console->SetBasePort(basePort);
    console->GetConnectionSignal().connect([this] { NotifyConnected(); });
    try {
        console->Start();
    } catch (const std::exception& e) {
        SYS_LOG_ERROR(debugServerLogger, "DebugServer", "Debugger console failed: %s", e.what());
    }
    Lock lock(mutex);
    consoleStarted = true;
    connectedCondition.notify_all();
    for (;;) {
        if (suspended && !callbackDone)
            CallSuspendCallback();
        if (stopRequested)
            break;
        // Restarted under the lock: a stop asked for afterwards is not lost.
        ioService.restart();
        lock.unlock();
        try {
            ioService.run();
        } catch (const std::exception& e) {
            SYS_LOG_ERROR(debugServerLogger, "DebugServer", "Debugger console failed: %s", e.what());
        }
        lock.lock();
    }
    try {
        console->Stop();
    } catch (const std::exception& e) {
        SYS_LOG_ERROR(debugServerLogger, "DebugServer", "Debugger console failed: %s", e.what());
    }
    work.reset();
    threadEnded = true;
    stoppedCondition.notify_all();
}

void DebugServer::NotifyConnected()
{
    Lock lock(mutex);
    connectedCondition.notify_all();
}

void DebugServer::WaitConsoleStarted(Lock& lock)
{
    connectedCondition.wait(lock, [this] { return consoleStarted || threadEnded; });
}

uint16_t DebugServer::GetConsolePort()
{
    Lock lock(mutex);
    WaitConsoleStarted(lock);
    return console->GetListeningPort();
}

void DebugServer::WaitConnection()
{
    Lock lock(mutex);
    WaitConsoleStarted(lock);
    if (console->GetNumConnections() > 0)
        return;
    // No front end can ever connect: start-up must not wait for ever.
    if (!console->IsListening()) {
        SYS_LOG_WARN(debugServerLogger, "DebugServer", "The debugger has no listening port: not waiting for a connection");
        return;
    }
    SYS_LOG_INFO(debugServerLogger, "DebugServer", "Waiting debugger connection...");
    connectedCondition.wait(lock, [this] { return console->GetNumConnections() > 0 || threadEnded; });
    SYS_LOG_INFO(debugServerLogger, "DebugServer", "Debugger connected, resuming");
}

bool DebugServer::IsConnected()
{
    Lock lock(mutex);
    return console->GetNumConnections() > 0;
}

void DebugServer::BreakNow()
{
    // On the debugger's thread (code run in the debuggee) this would suspend
    // the thread that has to resume it.
    if (!IsScriptThread()) {
        SYS_LOG_WARN(debugServerLogger, "DebugServer", "Break ignored outside the debugged script's thread");
        return;
    }
    Lock lock(mutex);
    BreakNowWithLock(lock, debuggee->GetCState());
}

void DebugServer::Hook(lua_State* L, lua_Debug* ar)
{
    if (DebugServer* server = GetRegistered(L))
        server->OnHookEvent(L, ar);
}

void DebugServer::OnHookEvent(lua_State* L, lua_Debug* ar)
{
    // Code run in the debuggee from the debugger's thread raises events too;
    // a stop there would suspend the debugger itself.
    if (!IsScriptThread())
        return;
    // Nothing may leave a Lua hook by an exception.
    try {
        Lock lock(mutex);
        if (!watching)
            return;
        switch (ar->event) {
        case LUA_HOOKCALL:
            ++depth;
            break;
        case LUA_HOOKRET:
        case LUA_HOOKTAILRET:
            if (depth > 0)
                --depth;
            else if (stepMode == 3)
                stepMode = 2;
            break;
        case LUA_HOOKLINE: {
            FrameInfo frame(L, ar);
            if (ShouldBreak(frame))
                BreakNowWithLock(lock, L);
            break;
        }
        default:
            break;
        }
    } catch (const std::exception& e) {
        SYS_LOG_ERROR(debugServerLogger, "DebugServer", "Debugger hook failed: %s", e.what());
    }
}

bool DebugServer::ShouldBreak(FrameInfo& frame) const
{
    const bool breaking = stepMode == 1 || (stepMode == 2 && frame.IsNotEqualNamed()) ||
                          (stepMode == 3 && depth == 0) || MatchesBreakPoint(frame);
    if (!breaking)
        return false;
    const lua_Debug& info = frame.Get();
    if (frame.IsFile())
        SYS_LOG_INFO(debugServerLogger, "DebugServer", "Breaking at %s(%d): %s %s %s", frame.CompleteFileName().c_str(),
                     info.currentline, info.what ? info.what : "", info.namewhat ? info.namewhat : "",
                     info.name ? info.name : "?");
    else
        SYS_LOG_INFO(debugServerLogger, "DebugServer", "Breaking at line %d of string: %s", info.currentline,
                     info.source ? info.source : "");
    return true;
}

bool DebugServer::MatchesBreakPoint(FrameInfo& frame) const
{
    if (breakPoints.empty() || !frame.IsFile())
        return false;
    const int line = frame.CurrentLine();
    return std::any_of(breakPoints.begin(), breakPoints.end(), [&](const BreakPoint& breakPoint) {
        return (breakPoint.line == 0 || breakPoint.line == line) &&
               EndsWithNoCase(frame.CompleteFileName(), breakPoint.file);
    });
}

void DebugServer::BreakNowWithLock(Lock& lock, lua_State* L)
{
    suspended = true;
    callbackDone = false;
    resumeRequested = false;
    suspendedThread = L;
    // The debugger's thread leaves its run call and handles the suspension.
    console->GetIoService().stop();
    resumeCondition.wait(lock, [this] { return resumeRequested; });
    suspended = false;
    resumeRequested = false;
    suspendedThread = nullptr;
    SYS_LOG_INFO(debugServerLogger, "DebugServer", "Resuming");
}

void DebugServer::CallSuspendCallback()
{
    if (breakPointCallbackGiven && stepMode == 0) {
        SYS_LOG_DEBUG(debugServerLogger, "DebugServer", "Calling breakpoint callback");
        GuardedCall(breakPointCallback);
    } else if (breakCallbackGiven && stepMode != 0) {
        SYS_LOG_DEBUG(debugServerLogger, "DebugServer", "Calling break callback");
        GuardedCall(breakCallback);
    }
    callbackDone = true;
}

void DebugServer::SetStep(const char* message, int32_t mode, uint32_t newDepth)
{
    SYS_LOG_INFO(debugServerLogger, "DebugServer", "%s", message);
    stepMode = mode;
    depth = newDepth;
    watching = true;
}

int DebugServer::Resume(const char* message, int32_t mode, uint32_t newDepth, bool keepWatching)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (!IsSuspendedNow()) {
        SYS_LOG_INFO(debugServerLogger, "DebugServer", "Nothing to continue");
        return 0;
    }
    SYS_LOG_INFO(debugServerLogger, "DebugServer", "%s", message);
    resumeRequested = true;
    resumeCondition.notify_one();
    stepMode = mode;
    depth = newDepth;
    watching = keepWatching;
    return 0;
}

int DebugServer::DebugBreak(lua_State*)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    SetStep("Setting break at next instruction", 2, 0);
    return 0;
}

int DebugServer::DebugBreakC(lua_State*)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    SetStep("Setting break at next instruction", 1, 0);
    return 0;
}

int DebugServer::DebugContinue(lua_State*)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return Resume("Continuing", 0, 0, !breakPoints.empty());
}

int DebugServer::DebugStepInto(lua_State*)
{
    return Resume("Stepping into", 2, 0, true);
}

int DebugServer::DebugStepIntoC(lua_State*)
{
    return Resume("Stepping into", 1, 0, true);
}

int DebugServer::DebugStepOver(lua_State*)
{
    return Resume("Stepping over", 3, 0, true);
}

int DebugServer::DebugStepOut(lua_State*)
{
    return Resume("Stepping out", 3, 1, true);
}

int DebugServer::DebugIsSuspended(lua_State* L)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    lua_pushboolean(L, IsSuspendedNow());
    return 1;
}

int DebugServer::DebugGetBackTrace(lua_State* L)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (!IsSuspendedNow())
        return 0;
    lua_State* S = suspendedThread;
    lua_newtable(L);
    lua_Debug ar;
    for (int level = 0; lua_getstack(S, level, &ar); ++level) {
        lua_getinfo(S, "Slnu", &ar);
        lua_newtable(L);
        if (ar.source && ar.source[0] == '@') {
            lua_pushstring(L, FrameInfo::MakeCompleteFileName(ar.source + 1).c_str());
            lua_setfield(L, -2, "filename");
        } else {
            lua_pushstring(L, ar.source ? ar.source : "");
            lua_setfield(L, -2, "source");
        }
        lua_pushinteger(L, ar.currentline);
        lua_setfield(L, -2, "currentline");
        lua_pushstring(L, ar.what ? ar.what : "");
        lua_setfield(L, -2, "what");
        lua_pushstring(L, ar.namewhat ? ar.namewhat : "");
        lua_setfield(L, -2, "namewhat");
        if (ar.name) {
            lua_pushstring(L, ar.name);
            lua_setfield(L, -2, "name");
        }
        lua_rawseti(L, -2, level + 1);
    }
    return 1;
}

int DebugServer::DebugAddBreakPoint(lua_State* L)
{
    const std::string file = LuaPlus::CheckString(L, 2);
    const int32_t line = OptLine(L, 3);
    std::lock_guard<std::recursive_mutex> lock(mutex);
    watching = true;
    const bool exists = std::any_of(breakPoints.begin(), breakPoints.end(), [&](const BreakPoint& breakPoint) {
        return breakPoint.line == line && breakPoint.file == file;
    });
    if (!exists)
        breakPoints.push_back(BreakPoint{WithSlashes(file), line});
    return 0;
}

int DebugServer::DebugRemoveBreakPoint(lua_State* L)
{
    const std::string file = LuaPlus::CheckString(L, 2);
    const int32_t line = OptLine(L, 3);
    std::lock_guard<std::recursive_mutex> lock(mutex);
    const auto found = std::find_if(breakPoints.begin(), breakPoints.end(), [&](const BreakPoint& breakPoint) {
        return breakPoint.line == line && breakPoint.file == file;
    });
    if (found != breakPoints.end())
        breakPoints.erase(found);
    watching = stepMode != 0 || !breakPoints.empty();
    return 0;
}

int DebugServer::DebugClearBreakPoints(lua_State*)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    breakPoints.clear();
    watching = stepMode != 0;
    return 0;
}

int DebugServer::DebugOnBreakPoint(lua_State* L)
{
    CheckFunction(L, 2);
    std::lock_guard<std::recursive_mutex> lock(mutex);
    breakPointCallback = LuaPlus::LuaObject(debuggerState, L, 2);
    breakPointCallbackGiven = true;
    return 0;
}

int DebugServer::DebugOnBreak(lua_State* L)
{
    CheckFunction(L, 2);
    std::lock_guard<std::recursive_mutex> lock(mutex);
    breakCallback = LuaPlus::LuaObject(debuggerState, L, 2);
    breakCallbackGiven = true;
    return 0;
}

int DebugServer::DebugRunInDebuggee(lua_State* L)
{
    std::size_t length = 0;
    const char* text = LuaPlus::CheckString(L, 2, &length);
    const std::string code(text, length);
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (!IsSuspendedNow())
        throw LuaPlus::LuaException("Not suspended");
    SYS_LOG_DEBUG(debugServerLogger, "DebugServer", "Executing code in debuggee: '%s'", code.c_str());
    lua_State* S = suspendedThread;
    LuaPlus::LuaStackTopRestore restore(S);
    if (!lua_checkstack(S, 3))
        throw LuaPlus::LuaException("Not enough stack in the debuggee");
    const int base = lua_gettop(S) + 1;
    lua_pushcfunction(S, &LuaPlus::DebugTraceback);
    if (luaL_loadbuffer(S, code.data(), code.size(), code.c_str()) != 0) {
        const bool hasText = lua_type(S, -1) == LUA_TSTRING || lua_type(S, -1) == LUA_TNUMBER;
        throw LuaPlus::LuaException(hasText ? lua_tostring(S, -1) : "<undefined error>");
    }
    if (lua_pcall(S, 0, LUA_MULTRET, base) != 0)
        throw LuaPlus::LuaException(debuggee, S, -1);
    if (lua_gettop(S) == base)
        return 0;
    switch (lua_type(S, -1)) {
    case LUA_TSTRING: {
        std::size_t size = 0;
        const char* result = lua_tolstring(S, -1, &size);
        lua_pushlstring(L, result, size);
        return 1;
    }
    case LUA_TNUMBER:
        lua_pushnumber(L, lua_tonumber(S, -1));
        return 1;
    case LUA_TBOOLEAN:
        lua_pushboolean(L, lua_toboolean(S, -1));
        return 1;
    default:
        return 0;
    }
}

} // namespace LUA
