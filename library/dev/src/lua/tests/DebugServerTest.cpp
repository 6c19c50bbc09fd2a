#include "library/dev/src/lua/DebugServer.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/lua/tests/support/ConsoleClient.h"
#include "library/dev/src/lua/tests/support/ScriptTest.h"
#include "library/dev/src/testsupport/Descriptors.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

const char* const kPrompt = "\n> ";

// A thread that runs its tasks in order: the debugged script's thread.
class ScriptThread
{
public:
    ScriptThread() : thread([this] { Loop(); }) {}
    ~ScriptThread()
    {
        Post(nullptr);
        thread.join();
    }

    void Post(std::function<void()> task)
    {
        std::lock_guard<std::mutex> lock(mutex);
        tasks.push_back(std::move(task));
        ++posted;
        changed.notify_all();
    }
    // Runs the task there and waits for it.
    void Call(std::function<void()> task)
    {
        Post(std::move(task));
        EXPECT_TRUE(WaitIdle(20000));
    }
    bool WaitIdle(int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return done == posted; });
    }

private:
    void Loop()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [this] { return !tasks.empty(); });
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            if (!task)
                return;
            task();
            std::lock_guard<std::mutex> lock(mutex);
            ++done;
            changed.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> tasks;
    int posted = 0;
    int done = 0;
    std::thread thread;
};

LUA::DebugServer* Registered(lua_State* L)
{
    return static_cast<LUA::DebugServer*>(LUA::GetRegisteredDebugServer(LuaPlus::LuaState::CastState(L)));
}

// Script functions of the debuggee that reach its debugger.
int Pause(lua_State* L)
{
    if (LUA::DebugServer* server = Registered(L))
        server->BreakNow();
    return 0;
}

int StopDebugger(lua_State* L)
{
    lua_pushboolean(L, LUA::DebugServer::Destroy(Registered(L)));
    return 1;
}

class DebugServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        state = LuaPlus::LuaState::Create(true, false);
        lua_register(state->GetCState(), "Pause", &Pause);
        lua_register(state->GetCState(), "StopDebugger", &StopDebugger);
        dir = boost::filesystem::canonical(temp.Path()).generic_string();
        boost::filesystem::create_directories(dir + "/Dir");
    }

    void TearDown() override
    {
        if (client)
            client->Close();
        if (debugger) {
            EXPECT_TRUE(LUA::DebugServer::Destroy(debugger));
        }
        debugger = nullptr;
        LuaPlus::LuaState::Destroy(state);
    }

    // A debugger created on the calling thread, with a front end connected.
    void StartDebugger()
    {
        debugger = new LUA::DebugServer(state, LUATEST::TestBasePort());
        const uint16_t port = debugger->GetConsolePort();
        ASSERT_NE(port, 0);
        client = std::make_unique<LUATEST::ConsoleClient>();
        ASSERT_TRUE(client->Connect(port));
        ASSERT_EQ(client->ReadUntilEnd(kPrompt), kPrompt);
        client->Take();
    }

    // Runs front-end code; its answer without the prompt.
    std::string Ask(const std::string& code)
    {
        client->Send(code + "\n");
        std::string reply = client->ReadUntilEnd(kPrompt);
        client->Take();
        EXPECT_GE(reply.size(), 3u) << code;
        if (reply.size() >= 3)
            reply.resize(reply.size() - 3);
        return reply;
    }

    // Runs front-end code that resumes the script: its prompt comes first,
    // then the text the callback of the next stop sends.
    void Step(const std::string& code, const std::string& text)
    {
        client->Send(code + "\n");
        const std::string wanted = kPrompt + text + kPrompt;
        EXPECT_EQ(client->ReadUntilEnd(wanted), wanted) << code;
        client->Take();
    }

    // Resumes a script left suspended by a failed test, so that its thread ends.
    struct ScriptReleaser
    {
        DebugServerTest& test;
        ScriptThread& script;
        ~ScriptReleaser()
        {
            for (int i = 0; i < 100 && !script.WaitIdle(100); ++i)
                if (test.client)
                    test.client->Send("Debug:ClearBreakPoints() Debug:Continue()\n");
        }
    };

    // Waits for text the front end's callbacks send.
    void Expect(const std::string& text)
    {
        const std::string wanted = text + kPrompt;
        const std::string& received = client->ReadUntilEnd(wanted);
        EXPECT_TRUE(received.size() >= wanted.size() &&
                    received.compare(received.size() - wanted.size(), wanted.size(), wanted) == 0)
            << "waiting for '" << text << "', got '" << received << "'";
        client->Take();
    }

    std::string WriteScript(const std::string& name, const std::string& text)
    {
        const std::string path = dir + "/" + name;
        std::ofstream(path) << text;
        return path;
    }

    // dofile in the debuggee; the error text, "" when it ran.
    std::string RunFile(const std::string& path) { return Run("dofile('" + path + "')", "=runner"); }

    std::string Run(const std::string& code, const char* chunkName = nullptr)
    {
        lua_State* L = state->GetCState();
        std::string error;
        if (luaL_loadbuffer(L, code.data(), code.size(), chunkName ? chunkName : code.c_str()) != 0 ||
            lua_pcall(L, 0, 0, 0) != 0) {
            error = lua_tostring(L, -1);
            lua_pop(L, 1);
        }
        return error;
    }

    double Global(const char* name)
    {
        lua_State* L = state->GetCState();
        lua_getglobal(L, name);
        const double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }

    TST::TempDir temp;
    std::string dir;
    LuaPlus::LuaState* state = nullptr;
    LUA::DebugServer* debugger = nullptr;
    std::unique_ptr<LUATEST::ConsoleClient> client;
};

const char* const kSessionScript = "counter = 0\n"
                                   "local function add(x)\n"
                                   "  counter = counter + x\n"
                                   "  return counter\n"
                                   "end\n"
                                   "add(1)\n"
                                   "add(2)\n"
                                   "result = counter * 10\n";

// A front end over TCP drives a script running on its own thread.
TEST_F(DebugServerTest, SessionBreaksStepsInspectsAndResumes)
{
    const std::string path = WriteScript("Dir/Session.lua", kSessionScript);
    ScriptThread script;
    const ScriptReleaser releaser{*this, script};
    script.Call([this] { StartDebugger(); });
    ASSERT_NE(debugger, nullptr);
    ASSERT_EQ(Ask("c = ...\n"
                  "Debug:OnBreakPoint(function() c:Send('BP ' .. Debug:GetBackTrace()[1].currentline) end)\n"
                  "Debug:OnBreak(function() c:Send('BREAK ' .. Debug:GetBackTrace()[1].currentline) end)\n"
                  "Debug:AddBreakPoint('Dir/Session.lua', 6)"),
              "");
    TST::LogCapture capture;
    std::string error = "not run";
    script.Post([&] { error = RunFile(path); });

    Expect("BP 6");
    EXPECT_EQ(Ask("return tostring(Debug:IsSuspended())"), "true");
    EXPECT_EQ(Ask("local t = Debug:GetBackTrace()[1] return t.filename .. '|' .. t.what .. '|' .. t.namewhat .. '|' .. "
                  "tostring(t.name)"),
              path + "|main||nil");
    EXPECT_EQ(Ask("local t = Debug:GetBackTrace() return #t .. ' ' .. t[2].what .. ' ' .. t[2].name .. ' ' .. t[3].source"),
              "3 C dofile =runner");
    EXPECT_TRUE(capture.Contains("Breaking at " + path + "(6): main  ?", "INFO", "Quarrow.LUA.DebugServer"))
        << capture.Dump();

    Step("Debug:StepOver()", "BREAK 7");
    // A break point met while stepping calls the break callback.
    Step("Debug:AddBreakPoint('Dir/Session.lua', 3) Debug:StepOver()", "BREAK 3");
    EXPECT_TRUE(capture.Contains("Breaking at " + path + "(3): Lua local add", "INFO")) << capture.Dump();
    Step("Debug:RemoveBreakPoint('Dir/Session.lua', 3) Debug:StepOver()", "BREAK 4");
    // Stepping over the end of a function stops in its caller.
    Step("Debug:StepOver()", "BREAK 8");

    EXPECT_EQ(Ask("return Debug:RunInDebuggee('return counter')"), "3");
    EXPECT_EQ(Ask("return select('#', Debug:RunInDebuggee('counter = 4'))"), "0");
    EXPECT_EQ(Ask("return tostring(Debug:RunInDebuggee('return counter > 3'))"), "true");
    EXPECT_NE(Ask("return Debug:RunInDebuggee('return +')").find("unexpected symbol"), std::string::npos);
    const std::string runtime = Ask("return Debug:RunInDebuggee('error(\"inner\")')");
    EXPECT_NE(runtime.find("inner"), std::string::npos) << runtime;
    EXPECT_NE(runtime.find("stack traceback:"), std::string::npos) << runtime;

    Ask("Debug:Continue()");
    ASSERT_TRUE(script.WaitIdle(20000));
    EXPECT_EQ(error, "");
    EXPECT_EQ(Global("result"), 40);
    EXPECT_EQ(capture.Count("Resuming", "INFO"), 5);
    EXPECT_EQ(capture.Count("Stepping over", "INFO"), 4);
    EXPECT_EQ(capture.Count("Continuing", "INFO"), 1);

    // Again, stepping into the function and out of it.
    script.Post([&] { error = RunFile(path); });
    Expect("BP 6");
    Step("Debug:StepInto()", "BREAK 3");
    Step("Debug:StepOut()", "BREAK 7");
    Ask("Debug:ClearBreakPoints() Debug:Continue()");
    ASSERT_TRUE(script.WaitIdle(20000));
    EXPECT_EQ(error, "");

    // Nothing is suspended any more.
    capture.Clear();
    EXPECT_EQ(Ask("Debug:Continue() Debug:StepInto() Debug:StepOut()"), "");
    EXPECT_EQ(capture.Count("Nothing to continue", "INFO"), 3);
    EXPECT_EQ(Ask("return tostring(Debug:IsSuspended()) .. ' ' .. select('#', Debug:GetBackTrace())"), "false 0");
    EXPECT_EQ(Ask("return Debug:RunInDebuggee('return 1')").rfind("Not suspended\nstack traceback:", 0), 0u);
    script.Call([this] {
        EXPECT_TRUE(LUA::DebugServer::Destroy(debugger));
        debugger = nullptr;
    });
}

// Break points stop file chunks only; the front end's callbacks resume at
// once, so the script runs on the test's own thread.
class AutoResumeTest : public DebugServerTest
{
protected:
    void SetUp() override
    {
        DebugServerTest::SetUp();
        StartDebugger();
        ASSERT_EQ(Ask("hits, breaks = 0, 0\n"
                      "Debug:OnBreakPoint(function() hits = hits + 1 Debug:Continue() end)\n"
                      "Debug:OnBreak(function() breaks = breaks + 1 Debug:Continue() end)"),
                  "");
        script = WriteScript("Dir/Script.lua", "a = 1\nb = 2\nc = 3\n");
    }

    // Break points met by the script file, after the front-end code.
    int Hits(const std::string& setup)
    {
        Ask("hits = 0 Debug:ClearBreakPoints() " + setup);
        EXPECT_EQ(RunFile(script), "");
        return std::stoi(Ask("return hits"));
    }

    std::string script;
};

TEST_F(AutoResumeTest, BreakPointMatching)
{
    struct Row
    {
        const char* setup;
        int hits;
    };
    const Row rows[] = {
        {"Debug:AddBreakPoint('Script.lua')", 3},
        {"Debug:AddBreakPoint('Script.lua', 0)", 3},
        {"Debug:AddBreakPoint('Dir/Script.lua', 2)", 1},
        {"Debug:AddBreakPoint('dir/SCRIPT.lua', 2)", 1},
        {"Debug:AddBreakPoint('Dir\\\\Script.lua', 3)", 1},
        {"Debug:AddBreakPoint('Other.lua')", 0},
        {"Debug:AddBreakPoint('Script.lua', 5)", 0},
        {"Debug:AddBreakPoint('Script.lua', 2) Debug:AddBreakPoint('Script.lua', 2)", 1},
        {"Debug:AddBreakPoint('Script.lua', 2) Debug:AddBreakPoint('Script.lua', 2) "
         "Debug:RemoveBreakPoint('Script.lua', 2)",
         0},
        {"Debug:AddBreakPoint('Script.lua', 2) Debug:RemoveBreakPoint('script.lua', 2)", 1},
        {"Debug:AddBreakPoint('Script.lua', 2) Debug:RemoveBreakPoint('Script.lua')", 1},
        // Stored with slashes: a second one is added, and the given text removes neither.
        {"Debug:AddBreakPoint('Dir\\\\Script.lua', 2) Debug:AddBreakPoint('Dir\\\\Script.lua', 2) "
         "Debug:RemoveBreakPoint('Dir\\\\Script.lua', 2)",
         1},
        {"Debug:AddBreakPoint('Dir\\\\Script.lua', 2) Debug:AddBreakPoint('Dir\\\\Script.lua', 2) "
         "Debug:RemoveBreakPoint('Dir/Script.lua', 2)",
         1},
        {"Debug:AddBreakPoint('Dir\\\\Script.lua', 2) Debug:AddBreakPoint('Dir\\\\Script.lua', 2) "
         "Debug:RemoveBreakPoint('Dir/Script.lua', 2) Debug:RemoveBreakPoint('Dir/Script.lua', 2)",
         0},
        {"Debug:AddBreakPoint('Dir/Script.lua', 2) Debug:AddBreakPoint('Dir/Script.lua', 2) "
         "Debug:RemoveBreakPoint('Dir/Script.lua', 2)",
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.setup);
        EXPECT_EQ(Hits(row.setup), row.hits);
    }
    // Code loaded from a string never stops at a break point.
    Ask("hits = 0 Debug:ClearBreakPoints() Debug:AddBreakPoint('')");
    EXPECT_EQ(Run("x = 1"), "");
    EXPECT_EQ(Hits("Debug:AddBreakPoint('')"), 3);
    EXPECT_EQ(Ask("return breaks"), "0");
}

TEST_F(AutoResumeTest, BreakSkipsEqualNamedChunksAndBreakCDoesNot)
{
    TST::LogCapture capture;
    Ask("Debug:Break()");
    EXPECT_EQ(Run("x = 1", "=named"), "");
    EXPECT_EQ(Ask("return breaks"), "0");
    EXPECT_EQ(Run("y = 2"), "");
    EXPECT_EQ(Ask("return breaks"), "1");
    EXPECT_TRUE(capture.Contains("Breaking at line 1 of string: y = 2", "INFO")) << capture.Dump();

    Ask("Debug:BreakC()");
    EXPECT_EQ(Run("x = 1", "=named"), "");
    EXPECT_EQ(Ask("return breaks"), "2");
    EXPECT_TRUE(capture.Contains("Breaking at line 1 of string: =named", "INFO"));
    EXPECT_EQ(capture.Count("Setting break at next instruction", "INFO"), 2);
    EXPECT_EQ(Ask("return hits"), "0");
}

TEST_F(AutoResumeTest, CallbackErrorsAreReportedAndTheScriptGoesOn)
{
    Ask("Debug:OnBreak(function() Debug:Continue() error('callback failed') end) Debug:Break()");
    TST::LogCapture capture;
    EXPECT_EQ(Run("z = 3"), "");
    EXPECT_EQ(Global("z"), 3);
    bool reported = false;
    for (const TST::LogEntry& entry : capture.Entries())
        reported = reported || (entry.level == "ERROR" && entry.message.find("callback failed") != std::string::npos);
    EXPECT_TRUE(reported) << capture.Dump();
}

// The debugger's listener and connection, made on its own thread, stay out of
// the commands the debugged scripts start.
TEST_F(DebugServerTest, ChildProcessesInheritNoSocket)
{
    StartDebugger();
    const std::set<std::string> ours = TST::Sockets(TST::OwnDescriptorTargets());
    ASSERT_GE(ours.size(), 3u); // the listener, the connection and the client's end
    const std::string listing = dir + "/inherited";
    EXPECT_EQ(Run("os.execute([[" + TST::ListInheritedDescriptorsCommand(listing) + "]])"), "");
    const std::set<std::string> inherited = TST::ReadDescriptorListing(listing);
    ASSERT_FALSE(inherited.empty());
    for (const std::string& socket : TST::Sockets(inherited))
        EXPECT_EQ(ours.count(socket), 0u) << socket << " inherited";
}

TEST_F(DebugServerTest, ArgumentErrorsReachTheFrontEnd)
{
    StartDebugger();
    const struct
    {
        const char* code;
        const char* error;
    } rows[] = {
        {"Debug:AddBreakPoint()", "bad argument #1 to 'AddBreakPoint' (string expected, got no value)"},
        {"Debug:RemoveBreakPoint('a', 'b')", "bad argument #2 to 'RemoveBreakPoint' (number expected, got string)"},
        {"Debug:OnBreak(1)", "bad argument #1 to 'OnBreak' (function expected, got number)"},
        {"Debug:OnBreakPoint()", "bad argument #1 to 'OnBreakPoint' (function expected, got no value)"},
        {"Debug:RunInDebuggee()", "bad argument #1 to 'RunInDebuggee' (string expected, got no value)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        const std::string reply = Ask(row.code);
        EXPECT_NE(reply.find(row.error), std::string::npos) << reply;
    }
}

// Code run in a script stopped outside the hook raises hook events on the
// debugger's thread: they are ignored, as are breaks and stops asked there.
TEST_F(DebugServerTest, CodeRunFromTheDebuggerThreadNeverSuspendsIt)
{
    ScriptThread script;
    const ScriptReleaser releaser{*this, script};
    script.Call([this] { StartDebugger(); });
    Ask("c = ... Debug:OnBreakPoint(function() c:Send('PAUSED') end)");
    std::string error = "not run";
    script.Post([&] { error = Run("Pause() after = 1"); });
    Expect("PAUSED");
    TST::LogCapture capture;
    EXPECT_EQ(Ask("Debug:BreakC() return Debug:RunInDebuggee('local a = 1\\nlocal b = a + 1\\nreturn b')"), "2");
    EXPECT_EQ(Ask("return tostring(Debug:RunInDebuggee('Pause() return StopDebugger()'))"), "false");
    EXPECT_TRUE(capture.Contains("Break ignored outside the debugged script's thread", "WARN")) << capture.Dump();
    EXPECT_TRUE(capture.Contains("The debugger cannot be stopped from its own thread", "WARN"));
    Ask("Debug:Continue()");
    ASSERT_TRUE(script.WaitIdle(20000));
    EXPECT_EQ(error, "");
    EXPECT_EQ(Global("after"), 1);
    script.Call([this] {
        EXPECT_TRUE(LUA::DebugServer::Destroy(debugger));
        debugger = nullptr;
    });
}

TEST_F(DebugServerTest, WaitConnectionBlocksUntilAFrontEndConnects)
{
    debugger = new LUA::DebugServer(state, LUATEST::TestBasePort());
    const uint16_t port = debugger->GetConsolePort();
    ASSERT_NE(port, 0);
    EXPECT_FALSE(debugger->IsConnected());
    TST::LogCapture capture;
    auto waiting = std::async(std::launch::async, [this] { debugger->WaitConnection(); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    client = std::make_unique<LUATEST::ConsoleClient>();
    ASSERT_TRUE(client->Connect(port));
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_TRUE(debugger->IsConnected());
    EXPECT_TRUE(capture.Contains("Waiting debugger connection...", "INFO"));
    EXPECT_TRUE(capture.Contains("Debugger connected, resuming", "INFO"));
    capture.Clear();
    debugger->WaitConnection();
    EXPECT_TRUE(capture.Entries().empty()) << capture.Dump();
}

// The debugger runs front-end code that reaches the debugged script: a
// process of another user is closed unanswered, runs nothing and does not
// count as the awaited front end.
TEST_F(DebugServerTest, OnlyAFrontEndOfOurUserIsServed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "becoming another user needs root";
    debugger = new LUA::DebugServer(state, LUATEST::TestBasePort());
    const uint16_t port = debugger->GetConsolePort();
    ASSERT_NE(port, 0);
    TST::LogCapture capture;
    auto waiting = std::async(std::launch::async, [this] { debugger->WaitConnection(); });
    // Run, the chunk would write a file as this process's user.
    const std::string mark = dir + "/ran";
    EXPECT_EQ(LUATEST::ConnectAsUser(65534, port, "io.open('" + mark + "', 'w'):close()\n", [] {}),
              LUATEST::ForeignClientResult::ClosedUnanswered);
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_FALSE(debugger->IsConnected());
    int warnings = 0;
    for (const TST::LogEntry& entry : capture.Entries())
        warnings += entry.level == "WARN" &&
                    entry.message.find(": it belongs to user 65534, only user 0 may connect") != std::string::npos;
    EXPECT_EQ(warnings, 1) << capture.Dump();
    EXPECT_FALSE(boost::filesystem::exists(mark));

    client = std::make_unique<LUATEST::ConsoleClient>();
    ASSERT_TRUE(client->Connect(port));
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    ASSERT_EQ(client->ReadUntilEnd(kPrompt), kPrompt);
    client->Take();
    EXPECT_EQ(Ask("io.open('" + mark + "', 'w'):close() return tostring(Debug:IsSuspended())"), "false");
    EXPECT_TRUE(boost::filesystem::exists(mark));
}

TEST_F(DebugServerTest, WaitConnectionWithoutListenerReturnsAtOnce)
{
    std::vector<int> taken;
    const uint16_t base = LUATEST::TakeFreePorts(64, taken);
    ASSERT_NE(base, 0);
    TST::LogCapture capture;
    debugger = new LUA::DebugServer(state, base);
    EXPECT_EQ(debugger->GetConsolePort(), 0);
    debugger->WaitConnection();
    EXPECT_TRUE(capture.Contains("The debugger has no listening port: not waiting for a connection", "WARN"));
    EXPECT_EQ(capture.Count("Could not open command server on port " + std::to_string(base + 63), "WARN"), 1);
    EXPECT_FALSE(debugger->IsConnected());
    for (int fd : taken)
        close(fd);
}

TEST_F(DebugServerTest, DestructionClosesTheConsoleAndUnhooks)
{
    StartDebugger();
    lua_State* L = state->GetCState();
    EXPECT_EQ(Registered(L), debugger);
    EXPECT_NE(lua_gethook(L), nullptr);
    LUA::DebugServer::StartIfNeeded(state);
    EXPECT_EQ(Registered(L), debugger);
    EXPECT_TRUE(LUA::DebugServer::Destroy(debugger));
    debugger = nullptr;
    EXPECT_TRUE(client->WaitClosed());
    EXPECT_EQ(lua_gethook(L), nullptr);
    lua_getfield(L, LUA_REGISTRYINDEX, "DebugServer");
    EXPECT_EQ(lua_type(L, -1), LUA_TLIGHTUSERDATA);
    EXPECT_EQ(lua_touserdata(L, -1), nullptr);
    lua_pop(L, 1);
    EXPECT_EQ(Run("x = 1"), "");
}

// The script layer's Debugger table and start-up calls reach this debugger.
class DebuggerTableTest : public LUATEST::ScriptTest
{
};

TEST_F(DebuggerTableTest, StartConnectStopThroughTheScriptLayer)
{
    EXPECT_EQ(Run("assert(Debugger.IsConnected() == false)"), "");
    EXPECT_EQ(Run("Debugger.Start() Debugger.Start()"), "");
    auto* debugger = static_cast<LUA::DebugServer*>(LUA::GetRegisteredDebugServer(state));
    ASSERT_NE(debugger, nullptr);
    const uint16_t port = debugger->GetConsolePort();
    ASSERT_NE(port, 0);
    LUATEST::ConsoleClient client;
    ASSERT_TRUE(client.Connect(port));
    LUA::WaitDebuggerIfAny(state);
    EXPECT_TRUE(Boolean("Debugger.IsConnected()"));
    ASSERT_EQ(client.ReadUntilEnd(kPrompt), kPrompt);
    client.Take();
    client.Send("c = ... Debug:OnBreakPoint(function() c:Send('STOPPED') Debug:Continue() end)\n");
    ASSERT_EQ(client.ReadUntilEnd(kPrompt), kPrompt);
    client.Take();
    EXPECT_EQ(Run("Debugger.Break() resumed = true"), "");
    EXPECT_TRUE(Boolean("resumed"));
    EXPECT_EQ(client.ReadUntilEnd("STOPPED\n> "), "STOPPED\n> ");
    EXPECT_EQ(Run("Debugger.Stop()"), "");
    EXPECT_EQ(LUA::GetRegisteredDebugServer(state), nullptr);
    EXPECT_TRUE(client.WaitClosed());

    // Start-up's call; the global state's destruction deletes it.
    LUA::StartDebugServer();
    EXPECT_NE(LUA::GetRegisteredDebugServer(state), nullptr);
}

} // namespace
