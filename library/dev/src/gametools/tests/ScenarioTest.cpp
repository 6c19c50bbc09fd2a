// The goalkeeper scenario of the state machines, run by brisk-lua.
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/testsupport/ToolRun.h"

namespace {

// What one run of the tool left behind. The status stays -1 until a command has filled it in.
struct ScriptRun
{
    std::string output;
    std::string errors;
    int status = -1;
};

// brisk-lua on `script`; the runner links the state machines itself.
ScriptRun RunScript(const std::string& script)
{
    const TST::TempDir dir;
    const std::string errors = dir.Path() + "/errors.txt";
    // Standard error goes to a file of its own, so that log lines can't mix with the output that
    // the tests compare character by character.
    const TST::CommandRun command = TST::RunCommand("'" BRISK_LUA_PATH "' '" + script + "' 2>'" + errors + "'");
    ScriptRun run;
    run.output = command.output;
    run.status = command.status;
    // The file lies in the temporary directory and has to be read before that object leaves the
    // scope.
    run.errors = dir.ReadFile("errors.txt");
    return run;
}

TEST(ScenarioTest, GoalkeeperRunsFromScripts)
{
    const ScriptRun run = RunScript(HSM_SCENARIO);
    const std::string& output = run.output;
    EXPECT_EQ(run.status, 0);

    // The whole text is compared, so the order of the lines counts. The soft shot is handled
    // inside Waiting with no change of state. The hard shot swaps Waiting for Diving and back
    // without leaving OnGoal, and the whistle leaves the inner state before the outer one.
    EXPECT_EQ(output, "Keeper enters OnGoal\n"
                      "Keeper enters Waiting\n"
                      "++Keeper_root\n"
                      "+++OnGoal\n"
                      "++++Waiting\n"
                      "-- a soft shot\n"
                      "easy catch at power 3\n"
                      "-- a hard shot\n"
                      "Keeper leaves Waiting\n"
                      "Keeper enters Diving on Shot\n"
                      "Diving lands\n"
                      "Keeper leaves Diving\n"
                      "Keeper enters Waiting\n"
                      "-- the whistle hides the shot sent before it\n"
                      "Keeper leaves Waiting\n"
                      "Keeper leaves OnGoal\n"
                      "Keeper enters Resting on Whistle\n"
                      "sitWeight fades in over 0\n"
                      "++Keeper_root\n"
                      "+++Resting\n"
                      "+++keyword:sitWeight\n"
                      "-- the keeper goes\n"
                      "Keeper leaves Resting\n"
                      "calls on its table return 0 values; its name stays Keeper\n");

    const std::string& log = run.errors;
    // Calls on the destroyed keeper's table don't stop the script, which ended with status 0, but
    // they are logged with the name of the dead agent.
    EXPECT_NE(log.find("Trying to call a method from a deleted element"), std::string::npos) << log;
    EXPECT_NE(log.find("Deleted element was named Keeper"), std::string::npos) << log;
}

// Closing frees the dispatcher, the agents and their states, destroying an
// agent its states and the transitions they asked for: the state machines'
// own scripts must not do either while the state machines run them.
TEST(ScenarioTest, CloseAndDestroyFromStateScriptsAreRefused)
{
    const TST::TempDir dir;
    // The script's try prints "done" or the refusal it caught. The Go callback calls hsm.Close
    // without it, so that error leaves through dispatcher.Tick and is caught by the try around
    // that call. Other is a second agent that keeps asking for a transition to its own state,
    // which gives DestroyAgent a target with transitions of its own.
    const std::string script = dir.WriteFile("Close.lua", R"(
local hsm = require "hsm"
local function try(where, f, ...)
    local ok, message = pcall(f, ...)
    io.write(where, ": ", ok and "done" or message:match("hsm%.%a+%(%) called while the state machines run") or message, "\n")
end
Event:RegisterEventDef("Go", nil, 1)
local other = hsm.CreateAgent("Other", function(agent, root)
    local idle = State:New("Idle", root, true)
    function idle:Tick() self:TransitionDirect("Idle") end
end)
local closer
closer = hsm.CreateAgent("Closer", function(agent, root)
    local idle = State:New("Idle", root, true)
    local busy = State:New("Busy", root, false)
    function idle:Start() try("Start", hsm.Close) end
    function idle:Tick() try("Tick", hsm.Close) try("Tick", hsm.DestroyAgent, other) end
    function idle:Go() self:TransitionDirect("Busy") hsm.Close() end
    idle:EventCallbackRegister("Go")
    function idle:End() try("End", hsm.DestroyAgent, closer) end
    try("build", hsm.Close)
end)
local dispatcher = hsm.Dispatcher
dispatcher:Tick()
dispatcher:SendEvent(Event.Go:New("Test", "Closer"))
try("event callback, raised out of the tick", dispatcher.Tick, dispatcher)
dispatcher:Tick()
try("after the ticks", hsm.DestroyAgent, other)
try("after the ticks", hsm.Close)
)");
    const ScriptRun run = RunScript(script);
    EXPECT_EQ(run.status, 0) << run.errors;
    // "build" and "Start" come first, as they are printed while the agent is being created. Go
    // asks for Busy before its Close raises, and the request survives the error: the following
    // tick leaves Idle, and only then does "End" appear. Both calls succeed once no tick is
    // running.
    EXPECT_EQ(run.output, "build: hsm.Close() called while the state machines run\n"
                          "Start: hsm.Close() called while the state machines run\n"
                          "Tick: hsm.Close() called while the state machines run\n"
                          "Tick: hsm.DestroyAgent() called while the state machines run\n"
                          "event callback, raised out of the tick: hsm.Close() called while the state machines run\n"
                          "End: hsm.DestroyAgent() called while the state machines run\n"
                          "after the ticks: done\n"
                          "after the ticks: done\n")
        << run.errors;
}

} // namespace
