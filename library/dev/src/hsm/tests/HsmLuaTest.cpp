// The script side: agent, state and dispatcher tables, Lua callbacks,
// neutralised tables and the log switches.
#include <gtest/gtest.h>

#include "library/dev/src/hsm/DispatcherLua.h"
#include "library/dev/src/hsm/HolderLua.h"
#include "library/dev/src/hsm/HsmAgent.h"
#include "library/dev/src/hsm/LogSwitches.h"
#include "library/dev/src/hsm/State.h"
#include "library/dev/src/hsm/Statechart.h"
#include "library/dev/src/hsm/tests/support/MachineSupport.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Scope guard for the process-wide log switches. The destructor also runs when an ASSERT leaves
// the test early, so a failing test does not leave logging on for the next one.
struct SwitchesOff
{
    // Sets the four switches to false whatever they held before; it does not bring back earlier
    // values.
    ~SwitchesOff() { HSM::HsmLog = HSM::DispatcherLog = HSM::HsmTransitionLog = HSM::HsmTickStateLog = false; }
};

// One agent "A" with its holder; the script sees "Dispatcher", "Event",
// "agent" and one global per wrapped state.
class HsmLuaTest : public testing::Test
{
protected:
    // Order matters here: the event manager puts its "Event" table into the script first, because
    // the chunk at the end calls Event:RegisterEventDef. The agent needs the dispatcher, and the
    // holder needs the agent.
    void SetUp() override
    {
        events->RegisterLua(lua.Get());
        events->UseEventPool(false);
        lua.Get()->GetGlobals().SetObject("Dispatcher", dispatcher.CreateLuaObject(lua.Get()));
        agent = NewAgent("A", false);
        holder = new HSM::HsmAgentHolderLua(agent);
        lua.Get()->GetGlobals().SetObject("agent", holder->GetLuaObject(lua.Get()));
        // Kick carries one number, Stop carries nothing. note() appends to the script table that
        // Calls() reads, which is how the tests see the order in which Lua callbacks ran.
        Run("Event:RegisterEventDef('Kick', { Event:Number('power') })\n"
            "Event:RegisterEventDef('Stop')\n"
            "calls = {}\n"
            "function note(text) calls[#calls + 1] = text end\n");
    }

    // Takes things down in the reverse direction of use: agent and holder, then the events queued
    // in the dispatcher, then those held by script tables, and the manager that made them last.
    void TearDown() override
    {
        DeleteAgent();
        dispatcher.ClearAllEvents();
        // Script tables still hold events: they go back before their manager.
        lua.FullCollect();
        delete events;
    }

    // The initializer lives for the constructor call and is gone when this returns. With
    // withServices false the network calls leave nothing in the trace; with true they show up
    // there.
    HSM::HsmAgent* NewAgent(const std::string& name, bool withServices)
    {
        HSMTest::TraceInitializer initializer(name, &dispatcher, trace, withServices);
        return new HSM::HsmAgent(initializer);
    }

    // The agent first: its exit scripts still find their tables.
    void DeleteAgent()
    {
        // Both pointers are nulled afterwards, so a test may call this itself and TearDown can
        // call it again without a second delete.
        if (agent) {
            // The dispatcher lets go of the agent while the pointer is still valid; after the
            // delete it would keep a dangling one.
            dispatcher.RemoveAgent(agent);
            delete agent;
            agent = nullptr;
        }
        delete holder;
        holder = nullptr;
    }

    // Gives a state its script table and publishes it as a global under the state's own name, so
    // state "idle" becomes the variable idle and the root becomes A_root. Names used here must
    // therefore be valid Lua identifiers.
    HSM::StateHolderLua* Wrap(HSM::State* state)
    {
        auto* const stateHolder = new HSM::StateHolderLua(state, holder);
        // The agent's holder takes the state holder over, so tests do not delete what Wrap
        // returns. Deleting the agent's holder also cuts the state tables off from their objects.
        holder->AddOwnedObject(stateHolder);
        lua.Get()->GetGlobals().SetObject(state->GetName().c_str(), stateHolder->GetLuaObject(lua.Get()));
        return stateHolder;
    }

    HSM::StateHolderLua* NewState(HSM::State* parent, const std::string& name, bool isDefault)
    {
        return Wrap(new HSM::State(name, parent, isDefault));
    }

    // lua.Run gives the error text, empty on success. The ASSERT returns from this helper and not
    // from the calling test, so the test goes on after a failed chunk and may report follow-up
    // failures.
    void Run(const std::string& code) { ASSERT_EQ(lua.Run(code), "") << code; }
    std::string Error(const std::string& code) { return lua.Run(code); }
    // Joins the notes and empties the list in one chunk, so each call reports what happened since
    // the previous one. With no notes the result is an empty string.
    std::string Calls()
    {
        Run("joined = table.concat(calls, ' | ') calls = {}");
        return lua.Global("joined").ToString();
    }
    std::string String(const char* name) { return lua.Global(name).ToString(); }

    // Declared first and so destroyed last: the dispatcher below has a table in this script state
    // and must go while the state is still open.
    HSMTest::ScriptState lua;
    HSMTest::TestTimeModifier clock;
    HSMTest::Trace trace;
    // A raw pointer because TearDown has to delete it at a chosen moment, after the collection. As
    // a plain member it would live on until the fixture itself is destroyed.
    HSM::EventDefManager* events = new HSM::EventDefManager(&clock);
    HSM::DispatcherLua dispatcher;
    HSM::HsmAgent* agent = nullptr;
    HSM::HsmAgentHolderLua* holder = nullptr;
};

TEST_F(HsmLuaTest, AgentTable)
{
    NewState(agent->GetRootState(), "top", true);
    const TST::LogCapture capture;
    Run("name = agent.name getName = agent:GetName() has = agent:HasAttribute('speed')"
        " value = agent:GetAttribute('speed') agent:Log('hello')"
        " agent:SetHsmDefaultStates() dump = agent:DumpHsm()"
        " agent:SendMaster2GhostNetworkEvent(Event.Stop:New('A', 'B'))"
        " agent:ReceiveMaster2GhostNetworkEvent(nil) agent:ClearMaster2GhostEventList()");
    EXPECT_EQ(String("name"), "A");
    EXPECT_EQ(String("getName"), "A");
    EXPECT_FALSE(lua.Global("has").GetBoolean());
    EXPECT_EQ(lua.Global("value").GetNumber(), 0.0);
    // A dump line has one plus more than the depth of its state: the root has depth 1 and gets
    // two, its child top has depth 2 and gets three.
    EXPECT_EQ(String("dump"), "++A_root\n+++top\n");
    EXPECT_TRUE(capture.Contains("hello", "DEBUG", "Quarrow.Hsm.A"));
    // This agent was built without services, so the three network calls in the script are accepted
    // and do nothing.
    EXPECT_TRUE(trace.Lines().empty());
    // The number 1 is refused as an attribute name, although Lua often converts numbers to
    // strings. The argument count starts after self, hence #1.
    EXPECT_NE(Error("agent:HasAttribute(1)").find("bad argument #1 to 'HasAttribute'"), std::string::npos);
}

TEST_F(HsmLuaTest, HolderTablesPerScriptState)
{
    lua_State* const L = lua.Get()->GetCState();
    // A null holder still pushes one value, nil, so the stack grows by one either way and callers
    // can pop blindly.
    HSM::PushHolderLuaObject(L, static_cast<HSM::HsmAgentHolderLua*>(nullptr));
    EXPECT_TRUE(lua_isnil(L, -1));
    HSM::PushHolderLuaObject(L, holder);
    lua.Get()->GetGlobals().Push(L);
    lua_getfield(L, -1, "agent");
    // The stack now holds nil, the pushed table, the globals and the field "agent", so -1 is the
    // global and -3 the pushed table. Raw equality shows that they are the same table and not two
    // alike.
    EXPECT_TRUE(lua_rawequal(L, -1, -3));
    lua_settop(L, 0);

    // Asked for another state, the holder makes a table there.
    HSMTest::ScriptState other;
    const LuaPlus::LuaObject there = holder->GetLuaObject(other.Get());
    EXPECT_EQ(there.GetState(), other.Get());
    EXPECT_EQ(there["__object"].GetLightUserData(), holder);
    EXPECT_EQ(there["GetName"].Type(), LUA_TFUNCTION);
    // A second request for the same script state gives the table already made there.
    EXPECT_EQ(holder->GetLuaObject(other.Get()), there);
    // Takes the holder back to the fixture's script state while `other` is still open. `other`
    // closes at the end of this test, but the holder lives on until TearDown.
    holder->GetLuaObject(lua.Get());
}

TEST_F(HsmLuaTest, NetworkMethodsReachTheManager)
{
    // The fixture's agent has no services, so it is replaced by one of the same name that has
    // them. The global "agent" must be set again, as the old table has lost its object.
    DeleteAgent();
    agent = NewAgent("A", true);
    holder = new HSM::HsmAgentHolderLua(agent);
    lua.Get()->GetGlobals().SetObject("agent", holder->GetLuaObject(lua.Get()));
    Run("agent:SendMaster2GhostNetworkEvent(Event.Stop:New('A', 'B'))"
        " agent:ReceiveMaster2GhostNetworkEvent(Event.Kick:New('A', 'B', { power = 1 }))"
        " agent:ReceiveMaster2GhostNetworkEvent({}) agent:ClearMaster2GhostEventList()");
    // The empty table holds no event, yet the call still reaches the manager, with a null event
    // shown as "-".
    EXPECT_EQ(trace.Joined(), "send Stop A | receive Kick A | receive - A | clear list A");
}

TEST_F(HsmLuaTest, LogSwitchesAreReadWhenAnAgentTableIsMade)
{
    const SwitchesOff restore;
    Run("HsmLog = true DispatcherLog = true HsmTransitionLog = 1");
    // Setting the script globals changes nothing by itself; the fixture's agent table was made
    // before them.
    EXPECT_FALSE(HSM::HsmLog);
    HSM::HsmAgent* const other = NewAgent("B", false);
    {
        // The inner scope ends both holders before their agent is deleted below.
        HSM::HsmAgentHolderLua otherHolder(other);
        otherHolder.GetLuaObject(lua.Get());
        EXPECT_TRUE(HSM::HsmLog);
        EXPECT_TRUE(HSM::DispatcherLog);
        // The script set this one to 1, which Lua counts as true, but the switch asks for a real
        // boolean. The next switch was not set at all and stays off.
        EXPECT_FALSE(HSM::HsmTransitionLog);
        EXPECT_FALSE(HSM::HsmTickStateLog);
        // A state table does not read them.
        Run("HsmLog = false");
        // Lives on the stack, so unlike the holders from Wrap it must not be handed to the agent's
        // holder, which would delete it too.
        HSM::StateHolderLua stateHolder(other->GetRootState(), &otherHolder);
        stateHolder.GetLuaObject(lua.Get());
        EXPECT_TRUE(HSM::HsmLog);
    }
    dispatcher.RemoveAgent(other);
    delete other;
}

TEST_F(HsmLuaTest, CallbacksFromTheStateTables)
{
    HSM::StateHolderLua* const root = Wrap(agent->GetRootState());
    HSM::StateHolderLua* const idle = NewState(agent->GetRootState(), "idle", true);
    HSM::StateHolderLua* const run = NewState(agent->GetRootState(), "run", false);
    // Kick reads its parameter and then asks for the transition with the same event, so run:Start
    // can read the power again. run:Start needs an event; that holds because run is no default and
    // is entered through this transition.
    Run("function idle:Start(event) note('start ' .. self:GetName() .. ' ' .. tostring(event)) end\n"
        "function idle:End() note('end ' .. self.name) end\n"
        "function idle:Tick() note('tick idle') end\n"
        "function idle:BeforeDispatchTick() note('before idle') end\n"
        "function idle:Kick(event) note('kick ' .. event:GetParameter('power'))"
        "  self:TransitionDirect('run', event) end\n"
        "idle:EventCallbackRegister('Kick')\n"
        "function run:Start(event) note('start run ' .. event:GetName() .. ' ' .. event:GetParameter('power'))"
        "  assert(self:GetAgent() == agent) assert(not self:IsRoot()) end\n"
        "assert(A_root:IsRoot())\n");
    // Installing turns the functions found in each table into callbacks, so it comes after the
    // script has defined them and before the restart that calls Start.
    for (HSM::StateHolderLua* stateHolder : {root, idle, run})
        stateHolder->InstallCallbacks();
    agent->GetStatechart()->RestartInDefaultStates();
    EXPECT_EQ(Calls(), "start idle nil");

    Run("Dispatcher:SendEvent(Event.Kick:New('x', 'A', { power = 3 })) Dispatcher:Tick()");
    // One Tick does the whole round: the before-dispatch callbacks, the delivery of Kick, then the
    // transition it asked for. "tick idle" is missing because idle was left before its tick
    // callback had a turn.
    EXPECT_EQ(Calls(), "before idle | kick 3 | end idle | start run Kick 3");
    EXPECT_EQ(agent->Dump(), "++A_root\n+++run\n");
}

TEST_F(HsmLuaTest, InstallingReplacesOnlyWhatTheTableDefines)
{
    HSM::StateHolderLua* const idle = NewState(agent->GetRootState(), "idle", true);
    Run("function idle:Start() note('first') end");
    idle->InstallCallbacks();
    // Kept as a bare address to compare with later: the same pointer after the second install
    // means that the callback was left in place.
    HSM::AbstractEnterStateCallback* const first = idle->GetState()->GetEnterCallback();
    ASSERT_NE(first, nullptr);
    // Removing a function from the table does not remove its callback. Installing adds or replaces
    // for the functions present and leaves the rest as it was.
    Run("idle.Start = nil function idle:End() note('end') end");
    idle->InstallCallbacks();
    EXPECT_EQ(idle->GetState()->GetEnterCallback(), first);
    EXPECT_NE(idle->GetState()->GetExitCallback(), nullptr);
    EXPECT_EQ(idle->GetState()->GetTickCallback(), nullptr);
    Run("function idle:Start() note('second') end");
    idle->InstallCallbacks();
    agent->GetStatechart()->RestartInDefaultStates();
    // No "end" here: idle was not active before this first restart, so its exit callback had
    // nothing to end.
    EXPECT_EQ(Calls(), "second");
}

TEST_F(HsmLuaTest, DefaultStatesFromAScriptFunction)
{
    HSM::StateHolderLua* const root = Wrap(agent->GetRootState());
    NewState(agent->GetRootState(), "flagged", true);
    HSM::StateHolderLua* const chosen = NewState(agent->GetRootState(), "chosen", false);
    HSM::StateHolderLua* const deep = NewState(chosen->GetState(), "deep", false);
    // Mixes one state with an empty table, a number and an agent table. Entries that are not
    // states are passed over without an error. The script's list also outranks the default flag,
    // so flagged stays inactive and chosen is entered.
    Run("function A_root:GetDefaultStates() return { chosen, {}, 7, agent } end\n"
        "function chosen:GetDefaultStates() return { deep } end");
    root->InstallCallbacks();
    chosen->InstallCallbacks();
    deep->InstallCallbacks();
    agent->GetStatechart()->RestartInDefaultStates();
    EXPECT_EQ(agent->Dump(), "++A_root\n+++chosen\n++++deep\n");

    // Returning no table counts as an empty list: chosen is entered with no child below it, and a
    // warning names the state.
    Run("function chosen:GetDefaultStates() return nil end");
    chosen->InstallCallbacks();
    const TST::LogCapture capture;
    agent->GetStatechart()->RestartInDefaultStates();
    EXPECT_EQ(agent->Dump(), "++A_root\n+++chosen\n");
    EXPECT_TRUE(capture.Contains("GetDefaultStates of state chosen returned no table", "WARN", "Quarrow.HSM"));
}

TEST_F(HsmLuaTest, EventCallbacksRegisteredFromScripts)
{
    HSM::StateHolderLua* const idle = NewState(agent->GetRootState(), "idle", true);
    NewState(agent->GetRootState(), "away", false);
    // The first registration of an event name wins. Kick goes to the table's own function, so the
    // later function and the later target are ignored; Stop goes to the target, so the later
    // function is ignored.
    Run("function idle:Kick() note('from the table') end\n"
        "idle:EventCallbackRegister('Kick')\n"
        "idle:EventCallbackRegister('Kick', function() note('second') end)\n"
        "idle:SetEventTargetDirect('Kick', 'away')\n"
        "idle:SetEventTargetDirect('Stop', 'away')\n"
        "idle:EventCallbackRegister('Stop', function() note('late') end)");
    idle->InstallCallbacks();
    agent->GetStatechart()->RestartInDefaultStates();
    Run("Dispatcher:SendEvent(Event.Kick:New('x', 'A', { power = 1 })) Dispatcher:Tick()");
    EXPECT_EQ(Calls(), "from the table");
    // Still in idle, which shows that the target given for Kick after its callback had no effect.
    EXPECT_EQ(agent->Dump(), "++A_root\n+++idle\n");
    Run("Dispatcher:SendEvent(Event.Stop:New('x', 'A')) Dispatcher:Tick()");
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(agent->Dump(), "++A_root\n+++away\n");
}

TEST_F(HsmLuaTest, TablesOfDeletedObjectsOnlyLog)
{
    NewState(agent->GetRootState(), "idle", true);
    // These globals refer to the same tables as agent and idle, so they show what is left in a
    // table once its C++ object is gone.
    Run("keptAgent = agent keptState = idle");
    DeleteAgent();
    const TST::LogCapture capture;
    // select('#', ...) counts the returned values, so 0 means that the method returned nothing at
    // all, not even nil. The name fields are plain data and still readable.
    Run("result = select('#', keptAgent:GetName()) name = keptAgent.name stateName = keptState.name"
        " keptState:TransitionDirect('x')");
    EXPECT_EQ(lua.Global("result").GetNumber(), 0);
    EXPECT_EQ(String("name"), "A");
    EXPECT_EQ(String("stateName"), "idle");
    EXPECT_TRUE(lua.Global("keptAgent")["__object"].IsNil());
    // Two, for the calls to GetName and TransitionDirect. Reading the name field logs nothing.
    EXPECT_EQ(capture.Count("Trying to call a method from a deleted element", "ERROR", "Quarrow.HSM"), 2);
    EXPECT_EQ(capture.Count("Deleted element was named A", "ERROR", "Quarrow.HSM"), 1);
    EXPECT_EQ(capture.Count("Deleted element was named idle", "ERROR", "Quarrow.HSM"), 1);
    // The call stack follows the name.
    const std::vector<TST::LogEntry> entries = capture.Entries();
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(entries[0].message, "Trying to call a method from a deleted element");
    EXPECT_EQ(entries[1].message, "Deleted element was named A");
    EXPECT_EQ(entries[2].logger, "Quarrow.HSM");
    EXPECT_EQ(entries[2].level, "ERROR");

    LuaPlus::LuaObject number;
    number.AssignNumber(lua.Get(), 4);
    // A value that is no table cannot be cut off from an object, so it is reported under the given
    // name. An object that was never assigned, as below, is skipped silently.
    HSM::RemoveReferenceFromLuaObject(number, "Four");
    EXPECT_TRUE(capture.Contains("Trying to delete an invalid LuaObject : Four", "WARN", "Quarrow.HSM"));
    LuaPlus::LuaObject nil;
    HSM::RemoveReferenceFromLuaObject(nil, "Nothing");
    EXPECT_FALSE(capture.Contains("Trying to delete an invalid LuaObject : Nothing"));
}

TEST_F(HsmLuaTest, DispatcherTable)
{
    const TST::LogCapture capture;
    Run("Dispatcher:SendEvent(nil)");
    // A copy of what was logged so far; the capture goes on collecting and is asked again further
    // down. The second entry is the call stack.
    const std::vector<TST::LogEntry> entries = capture.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "Trying to send null event to dispatcher");
    EXPECT_EQ(entries[1].level, "ERROR");
    EXPECT_EQ(entries[1].logger, "Quarrow.HSM");
    EXPECT_FALSE(entries[1].message.empty());

    // Events stay pending because nothing ticks the dispatcher in this chunk. The AddAgent calls
    // with an empty table and with the dispatcher's own table raise no error, and the last one
    // puts A back.
    Run("Dispatcher:SendEvent(Event.Stop:New('x', 'A'))"
        " pending = Dispatcher:HasEvent('Stop', 'A') other = Dispatcher:HasEvent('Stop', 'B')"
        " known = Dispatcher:ContainsAgentName('A') Dispatcher:ClearUpcomingEvents()"
        " cleared = not Dispatcher:HasEvent('Stop', 'A')"
        " Dispatcher:RemoveAgent(agent) removed = not Dispatcher:ContainsAgentName('A')"
        " Dispatcher:AddAgent({}) Dispatcher:AddAgent(Dispatcher) Dispatcher:AddAgent(agent)"
        " back = Dispatcher:ContainsAgentName('A')"
        " Dispatcher:SendEventFromTimerManager(Event.Stop:New('x', 'A'), 't')"
        " timed = Dispatcher:HasEvent('Stop', 'A') Dispatcher:ClearAllEvents()"
        " Dispatcher:Log('A', 'from script') Dispatcher:RemoveTransitions()"
        " Dispatcher:SendNetworkEventList() Dispatcher:ReceiveNetworkEventList()");
    for (const char* name : {"pending", "known", "cleared", "removed", "back", "timed"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(lua.Global(name).GetBoolean());
    }
    EXPECT_FALSE(lua.Global("other").GetBoolean());
    EXPECT_TRUE(capture.Contains("from script", "DEBUG", "Quarrow.Hsm.A"));
    EXPECT_TRUE(dispatcher.GetPendingEvents().empty());
    EXPECT_NE(Error("Dispatcher:HasEvent('Stop')").find("bad argument #2 to 'HasEvent'"), std::string::npos);
}

TEST_F(HsmLuaTest, ScriptErrorInACallbackReachesTheCallerOfTick)
{
    HSM::StateHolderLua* const idle = NewState(agent->GetRootState(), "idle", true);
    Run("function idle:Kick() error('kick refused') end idle:EventCallbackRegister('Kick')");
    idle->InstallCallbacks();
    agent->GetStatechart()->RestartInDefaultStates();
    // pcall takes the function and its arguments separately, so the method is fetched with a dot
    // and the dispatcher passed as self by hand.
    Run("Dispatcher:SendEvent(Event.Kick:New('x', 'A', { power = 1 }))"
        " Dispatcher:SendEvent(Event.Stop:New('x', 'A'))"
        " ok, message = pcall(Dispatcher.Tick, Dispatcher)");
    EXPECT_FALSE(lua.Global("ok").GetBoolean());
    EXPECT_NE(String("message").find("kick refused"), std::string::npos);
    EXPECT_NE(String("message").find("stack traceback:"), std::string::npos);
    // The error in Kick ended the Tick with Stop queued behind it, yet the list of events being
    // delivered is empty again and nothing is left for the next Tick to repeat.
    EXPECT_TRUE(dispatcher.GetCurrentEvents().empty());
    // Drops the events that only script garbage still held. A live count of 0 then shows that the
    // failed Tick kept no reference either.
    lua.FullCollect();
    EXPECT_EQ(events->GetLiveEventCount(), 0u);
}

TEST_F(HsmLuaTest, DeletedDispatcherLeavesANeutralTable)
{
    auto* const second = new HSM::DispatcherLua;
    lua.Get()->GetGlobals().SetObject("Second", second->CreateLuaObject(lua.Get()));
    EXPECT_TRUE(second->GetModuleTable().IsTable());
    delete second;
    const TST::LogCapture capture;
    Run("Second:Tick()");
    // The logged name is the dispatcher's own, not "Second", the global through which the script
    // called it.
    EXPECT_TRUE(capture.Contains("Deleted element was named Dispatcher", "ERROR", "Quarrow.HSM"));
}

} // namespace
