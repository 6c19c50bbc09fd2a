#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <lua.hpp>

#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/sys/Thread.h"

namespace LuaPlus {
class LuaState;
}

namespace LUA {

class CommandServer;

// The remote script debugger of one script state. A front end connects to
// its console (the remote console's protocol, on this object's thread, in a
// private script state) and drives it through the table "Debug" there. The
// debugged script is watched through a Lua hook and suspended inside it while
// a break holds. The debugger registers itself in the debugged state's
// registry under "DebugServer".
class DebugServer : public SYS::Thread, public virtual LuaPlus::Bound
{
public:
    static constexpr uint16_t kDefaultBasePort = 8484;

    struct BreakPoint
    {
        std::string file; // backslashes already replaced by "/"
        int32_t line;     // 0: any line of the file
    };

    // The thread that constructs the debugger is the one whose scripts it
    // debugs. The base port is the console's first port.
    explicit DebugServer(LuaPlus::LuaState* debuggee, uint16_t basePort = kDefaultBasePort);
    ~DebugServer() override;

    // Creates a debugger for the state unless one is registered there.
    static void StartIfNeeded(LuaPlus::LuaState* state);
    // Deletes the debugger; refused (false) on the debugger's own thread,
    // which cannot wait for itself to end.
    static bool Destroy(DebugServer* server);
    // What the script layer calls through its debugger hooks.
    static DebugServerHooks GetHooks();

    // Blocks until a front end is connected; returns at once when one is, or
    // when the console has no listener.
    void WaitConnection();
    bool IsConnected();
    // Suspends the calling script at once, as a break point would.
    void BreakNow();
    // Waits until the console has started; 0 when it found no free port.
    uint16_t GetConsolePort();

protected:
    void MainLoop() override;

private:
    class FrameInfo;
    using Lock = std::unique_lock<std::recursive_mutex>;
    using DebugMethod = int (DebugServer::*)(lua_State*);

    static void Hook(lua_State* L, lua_Debug* ar);
    void OnHookEvent(lua_State* L, lua_Debug* ar);
    bool ShouldBreak(FrameInfo& frame) const;
    bool MatchesBreakPoint(FrameInfo& frame) const;
    void BreakNowWithLock(Lock& lock, lua_State* L);
    void CallSuspendCallback();
    void NotifyConnected();
    void WaitConsoleStarted(Lock& lock);
    bool IsScriptThread() const { return std::this_thread::get_id() == scriptThread; }
    // Suspended and not yet told to resume.
    bool IsSuspendedNow() const { return suspended && !resumeRequested; }
    void SetStep(const char* message, int32_t mode, uint32_t newDepth);
    int Resume(const char* message, int32_t mode, uint32_t newDepth, bool keepWatching);
    void RegisterDebugTable();

    // The methods of the table "Debug".
    int DebugBreak(lua_State* L);
    int DebugBreakC(lua_State* L);
    int DebugContinue(lua_State* L);
    int DebugStepInto(lua_State* L);
    int DebugStepIntoC(lua_State* L);
    int DebugStepOver(lua_State* L);
    int DebugStepOut(lua_State* L);
    int DebugIsSuspended(lua_State* L);
    int DebugGetBackTrace(lua_State* L);
    int DebugAddBreakPoint(lua_State* L);
    int DebugRemoveBreakPoint(lua_State* L);
    int DebugClearBreakPoints(lua_State* L);
    int DebugOnBreakPoint(lua_State* L);
    int DebugOnBreak(lua_State* L);
    int DebugRunInDebuggee(lua_State* L);

    std::recursive_mutex mutex;
    LuaPlus::LuaState* debuggee;
    LuaPlus::LuaState* debuggerState;
    std::unique_ptr<CommandServer> console;
    std::condition_variable_any stoppedCondition;
    std::condition_variable_any resumeCondition;
    std::condition_variable_any connectedCondition;
    LuaPlus::LuaObject breakPointCallback;
    bool breakPointCallbackGiven = false;
    LuaPlus::LuaObject breakCallback;
    bool breakCallbackGiven = false;
    bool watching = false;
    bool callbackDone = false;
    bool suspended = false;
    // 0 none; 1 next line; 2 next line of a chunk not named with "="; 3 next
    // line at depth 0 (step over and out).
    int32_t stepMode = 0;
    uint32_t depth = 0;
    bool stopRequested = false;
    std::vector<BreakPoint> breakPoints;

    uint16_t basePort;
    std::thread::id scriptThread;
    // The Lua thread that stopped: its stack is the one shown and run in.
    lua_State* suspendedThread = nullptr;
    bool resumeRequested = false;
    bool consoleStarted = false;
    bool threadEnded = false;
};

} // namespace LUA
