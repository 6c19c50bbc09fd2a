// Delayed events and actions: the two timer lists of a timer manager, their
// order, aborts and clears, and the manager's Lua table.
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "library/dev/src/gametools/CpuTimeModifier.h"
#include "library/dev/src/gametools/EventTimer.h"
#include "library/dev/src/gametools/TimerManager.h"
#include "library/dev/src/hsm/Dispatcher.h"
#include "library/dev/src/hsm/EventDefManager.h"
#include "library/dev/src/hsm/HsmAgent.h"
#include "library/dev/src/hsm/LogSwitches.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/TimeModifier.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/ManualClock.h"

namespace {

// Game time: the loop dates the test sets.
class GameClock : public SYS::AbstractTimeModifier
{
public:
    // The previous and the current loop have the same date here, so a test has just one value to
    // set.
    double GetPreviousLoopTime() const override { return now; }
    double GetCurrentLoopTime() const override { return now; }

    double now = 0.0;
};

// Fixture with a timer manager on two hand-set clocks, a dispatcher, one agent named Keeper and a
// Lua state in which the manager is the global "timers". The Lua state, the event definitions and
// the agent are plain pointers so that TearDown can choose the order in which they go.
class TimerManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        events->UseEventPool(false);
        events->RegisterLua(state);
        keeper = new HSM::HsmAgent(keeperInitializer);
        manager.RegisterLua(state);
        state->GetGlobals().SetObject("timers", manager.GetLuaObject());
        // In the scripts, note(text) returns a function that appends its text to log, so the order
        // in which actions fire can be read back as one string.
        ASSERT_EQ(Run("Event:RegisterEventDef('Wake', nil)\n"
                      "Event:RegisterEventDef('Sleep', nil)\n"
                      "log = {}\n"
                      "function note(text) return function() log[#log + 1] = text end end\n"
                      "function joined() return table.concat(log, ' ') end"),
                  "");
    }

    void TearDown() override
    {
        // The switch is global and one test turns it on. Resetting it here also covers a test that
        // stopped early.
        HSM::DispatcherLog = false;
        // Pending timers and events go first, while the agent, the definitions and the Lua state
        // they refer to still exist. The Lua state is destroyed last.
        manager.ClearAllEvents();
        dispatcher.ClearAllEvents();
        dispatcher.RemoveAgent(keeper);
        delete keeper;
        delete events;
        LuaPlus::LuaState::Destroy(state);
    }

    // Empty on success, else the error message.
    std::string Run(const std::string& code)
    {
        lua_State* const L = state->GetCState();
        // Puts the Lua stack back on both ways out. The error text is copied into the returned
        // string before this happens.
        const LuaPlus::LuaStackTopRestore restore(L);
        if (luaL_loadbuffer(L, code.data(), code.size(), "test") == 0 && lua_pcall(L, 0, 0, 0) == 0)
            return "";
        return lua_tostring(L, -1);
    }

    // Goes through the global "text", since Run hands back errors and not results.
    std::string Log()
    {
        EXPECT_EQ(Run("text = joined()"), "");
        return state->GetGlobal("text").ToString();
    }

    // Makes a new event on each call, addressed to the Keeper agent.
    HSM::EventPtr Wake() { return events->GetEventDef("Wake")->CreateEventPtr({}, "Clock", "Keeper"); }

    std::size_t PendingCount()
    {
        return manager.GetGameTimeList().GetPendingCount() + manager.GetCpuTimeList().GetPendingCount();
    }

    LuaPlus::LuaState* state = LuaPlus::LuaState::Create(true, false);
    HSM::EventDefManager* events = new HSM::EventDefManager(nullptr);
    HSM::Dispatcher dispatcher;
    HSM::AbstractHsmAgentInitializer keeperInitializer{"Keeper", &dispatcher};
    HSM::HsmAgent* keeper = nullptr;
    GameClock game;
    // The CPU clock starts at 1000 while game time starts at 0, so a delay of 5 means 1005 in one
    // list and 5 in the other.
    TST::ManualClock* cpuClock = new TST::ManualClock(1000.0);
    GameTools::CpuTimeModifier cpu{cpuClock};
    // Declared after the dispatcher and both clocks because it is given their addresses. Members
    // are destroyed in reverse, so it also goes before them.
    GameTools::TimerManager manager{&dispatcher, &game, &cpu};
};

// B1 is added first but is due at 20, so it fires last. The three timers due at 10 keep the order
// in which they were added, even though one late pass at 25 fires all four.
TEST_F(TimerManagerTest, TimersOfOneDateFireInTheOrderTheyWereAdded)
{
    ASSERT_EQ(Run("timers:SendGameDelayedAction(note('B1'), 20)\n"
                  "timers:SendGameDelayedAction(note('A'), 10)\n"
                  "timers:SendGameDelayedAction(note('B'), 10)\n"
                  "timers:SendGameDelayedAction(note('C'), 10)"),
              "");
    game.now = 9.0;
    ASSERT_EQ(Run("timers:Compute()"), "");
    EXPECT_EQ(Log(), "");
    game.now = 25.0;
    ASSERT_EQ(Run("timers:Compute()"), "");
    EXPECT_EQ(Log(), "A B C B1");
    EXPECT_EQ(PendingCount(), 0u);
}

TEST_F(TimerManagerTest, ATimerAlreadyDueFiresInsideTheSendingCall)
{
    // A delay of 0 is due at the current date, so the action runs before the call returns and
    // "now" comes ahead of "sent". A negative delay does the same on the CPU list.
    ASSERT_EQ(Run("t = timers:SendGameDelayedAction(note('now'), 0)\n"
                  "log[#log + 1] = 'sent'\n"
                  "late = timers:SendCPUDelayedAction(note('late'), -5)\n"
                  "exists = timers:Exists(t)"),
              "");
    EXPECT_EQ(Log(), "now sent late");
    EXPECT_FALSE(state->GetGlobal("exists").GetBoolean());
    EXPECT_EQ(PendingCount(), 0u);
    // The timer is gone: its table holds no timer any more.
    ASSERT_EQ(Run("held = t.__object"), "");
    // The field is a null light userdata and not nil.
    EXPECT_TRUE(state->GetGlobal("held").IsLightUserData());
    EXPECT_EQ(state->GetGlobal("held").GetLightUserData(), nullptr);
    // A table whose timer has gone is still a valid argument: unregistering it does nothing and
    // raises no error.
    ASSERT_EQ(Run("timers:Unregister(t)\nexists = timers:Exists(t)"), "");
    EXPECT_FALSE(state->GetGlobal("exists").GetBoolean());
}

TEST_F(TimerManagerTest, ATimerAddedDuringAPassForAPastDateFiresInsideTheFiringCall)
{
    // At date 10 the inner timer is dated 9, so it fires inside the call that adds it, in the
    // middle of the outer action and ahead of "second", which was already waiting. The one dated
    // 15 just joins the list.
    ASSERT_EQ(Run("timers:SendGameDelayedAction(function()\n"
                  "  log[#log + 1] = 'outer'\n"
                  "  timers:SendGameDelayedAction(note('inner'), -1)\n"
                  "  timers:SendGameDelayedAction(note('later'), 5)\n"
                  "  log[#log + 1] = 'outer done'\n"
                  "end, 10)\n"
                  "timers:SendGameDelayedAction(note('second'), 10)"),
              "");
    game.now = 10.0;
    ASSERT_EQ(Run("timers:Compute()"), "");
    EXPECT_EQ(Log(), "outer inner outer done second");
    // Due at 15: a later pass.
    ASSERT_EQ(Run("timers:Compute()"), "");
    EXPECT_EQ(manager.GetGameTimeList().GetPendingCount(), 1u);
    game.now = 15.0;
    ASSERT_EQ(Run("timers:Compute()"), "");
    EXPECT_EQ(Log(), "outer inner outer done second later");
}

// The game timer was added first and both are due, so the order comes from the lists and not from
// the calls.
TEST_F(TimerManagerTest, CpuTimeTimersFireBeforeGameTimeOnes)
{
    ASSERT_EQ(Run("timers:SendGameDelayedAction(note('game'), 1)\n"
                  "timers:SendCPUDelayedAction(note('cpu'), 100)"),
              "");
    game.now = 1.0;
    cpuClock->Set(1100.0);
    ASSERT_EQ(Run("timers:Compute()"), "");
    EXPECT_EQ(Log(), "cpu game");
}

// The CPU modifier keeps no loop date of its own: previous and current give the same fresh
// reading, and the list's idea of now follows it.
TEST_F(TimerManagerTest, TheCpuClockIsReadAtEveryQuestion)
{
    cpuClock->Set(1234.0);
    EXPECT_EQ(cpu.GetPreviousLoopTime(), 1234.0);
    EXPECT_EQ(cpu.GetCurrentLoopTime(), 1234.0);
    cpuClock->Set(1250.0);
    EXPECT_EQ(cpu.GetPreviousLoopTime(), 1250.0);
    EXPECT_EQ(manager.GetCpuTimeList().GetNow(), 1250.0);
}

TEST_F(TimerManagerTest, EventTimersResendTheirEventUnderTheirName)
{
    const HSM::EventPtr event = Wake();
    game.now = 100.0;
    // The delay is added to the game date, 100 + 50, and the result is stored in the event as its
    // time-out date. Holding the pointer here keeps the timer usable after it has fired and left
    // the list.
    const boost::intrusive_ptr<GameTools::EventTimer> timer = manager.SendGameDelayedEvent(event, 50.0);
    EXPECT_TRUE(event->HasTimeOutDate());
    EXPECT_EQ(event->GetTimeOutDate(), 150.0);
    EXPECT_EQ(timer->GetName(), "Wake_Keeper_" + std::to_string(event->GetCreationCounter()));
    EXPECT_TRUE(manager.Exists(timer.get()));

    // The line about resending is looked for in the log below, so the dispatcher's logging is
    // turned on first.
    HSM::DispatcherLog = true;
    const TST::LogCapture capture;
    game.now = 150.0;
    manager.Compute();
    ASSERT_EQ(dispatcher.GetPendingEvents().size(), 1u);
    EXPECT_EQ(dispatcher.GetPendingEvents()[0], event);
    EXPECT_TRUE(capture.Contains("Timeout " + timer->GetName() + " ReSending " + event->ToString(), "DEBUG"));
    EXPECT_FALSE(manager.Exists(timer.get()));
    // Firing is not aborting: the mark is for events whose timer was taken away.
    EXPECT_FALSE(event->IsTimerAborted());
}

TEST_F(TimerManagerTest, UnregisteringAnEventTimerMarksItsEvent)
{
    state->GetGlobals().SetObject("wake", Wake()->ToLua(state));
    ASSERT_EQ(Run("t = timers:SendGameDelayedEvent(wake, 10)\n"
                  "before = timers:Exists(t)\n"
                  "timeOut = wake:GetTimeOutDate()\n"
                  "timers:Unregister(t)\n"
                  "after = timers:Exists(t)\n"
                  "aborted = wake:IsTimerAborted()"),
              "");
    EXPECT_TRUE(state->GetGlobal("before").GetBoolean());
    EXPECT_EQ(state->GetGlobal("timeOut").GetNumber(), 10.0);
    EXPECT_FALSE(state->GetGlobal("after").GetBoolean());
    EXPECT_TRUE(state->GetGlobal("aborted").GetBoolean());
    // Well past the timer's date of 10, so an empty queue shows that the timer was removed and not
    // just late.
    game.now = 20.0;
    manager.Compute();
    EXPECT_TRUE(dispatcher.GetPendingEvents().empty());
}

TEST_F(TimerManagerTest, EventClassesAreFoundInBothLists)
{
    state->GetGlobals().SetObject("wake", Wake()->ToLua(state));
    // With no matching timer the date is the largest double, which lets a caller take the minimum
    // without a special case. With both timers set, the game list says 30 and the CPU list 1000 +
    // 5, so the answer is 30.
    ASSERT_EQ(Run("none = timers:GetEventTriggerDate(Event.Wake)\n"
                  "timers:SendGameDelayedEvent(wake, 30)\n"
                  "timers:SendCPUDelayedEvent(wake, 5)\n"
                  "timers:SendGameDelayedAction(note('kept'), 30)\n"
                  "date = timers:GetEventTriggerDate(Event.Wake)\n"
                  "wakes = timers:ContainsEventClass(Event.Wake)\n"
                  "sleeps = timers:ContainsEventClass(Event.Sleep)\n"
                  "timers:UnregisterEventClass(Event.Wake)\n"
                  "gone = not timers:ContainsEventClass(Event.Wake)"),
              "");
    EXPECT_EQ(state->GetGlobal("none").GetNumber(), std::numeric_limits<double>::max());
    EXPECT_EQ(state->GetGlobal("none").GetNumber(), 1.7976931348623157e308);
    // The smaller of the two lists' dates (the CPU clock is at 1000).
    EXPECT_EQ(state->GetGlobal("date").GetNumber(), 30.0);
    EXPECT_TRUE(state->GetGlobal("wakes").GetBoolean());
    EXPECT_FALSE(state->GetGlobal("sleeps").GetBoolean());
    EXPECT_TRUE(state->GetGlobal("gone").GetBoolean());
    // Action timers are of no class.
    EXPECT_EQ(PendingCount(), 1u);
}

// Four timers are due at 10 and the second one clears the lists. The third action of that pass is
// dropped along with the timer at 20, but the event timer already taken into the pass still sends
// its event. A receiver can tell by the aborted mark.
TEST_F(TimerManagerTest, ClearingFromAnActionStopsTheOtherActionsOfThePass)
{
    state->GetGlobals().SetObject("wake", Wake()->ToLua(state));
    ASSERT_EQ(Run("timers:SendGameDelayedAction(note('first'), 10)\n"
                  "timers:SendGameDelayedAction(function() log[#log + 1] = 'clear' timers:ClearAllEvents() end, 10)\n"
                  "timers:SendGameDelayedEvent(wake, 10)\n"
                  "timers:SendGameDelayedAction(note('third'), 10)\n"
                  "timers:SendGameDelayedAction(note('later'), 20)"),
              "");
    game.now = 10.0;
    ASSERT_EQ(Run("timers:Compute()"), "");
    EXPECT_EQ(Log(), "first clear");
    EXPECT_EQ(PendingCount(), 0u);
    // The event timer of the pass still fires, its event marked.
    ASSERT_EQ(dispatcher.GetPendingEvents().size(), 1u);
    EXPECT_TRUE(dispatcher.GetPendingEvents()[0]->IsTimerAborted());
}

// The pass over the CPU list runs to its end, so "after" still fires, and then the first of the
// two errors is raised. It leaves Compute before the game list is looked at, which is why "game"
// needs a second call.
TEST_F(TimerManagerTest, ARaisingActionLetsTheRestOfThePassFireAndReachesTheCaller)
{
    ASSERT_EQ(Run("timers:SendCPUDelayedAction(note('cpu'), 10)\n"
                  "timers:SendCPUDelayedAction(function() error('broken timer') end, 10)\n"
                  "timers:SendCPUDelayedAction(function() error('second failure') end, 10)\n"
                  "timers:SendCPUDelayedAction(note('after'), 10)\n"
                  "timers:SendGameDelayedAction(note('game'), 5)"),
              "");
    cpuClock->Set(1010.0);
    game.now = 5.0;
    ASSERT_EQ(Run("ok, message = pcall(timers.Compute, timers)"), "");
    EXPECT_FALSE(state->GetGlobal("ok").GetBoolean());
    const std::string message = state->GetGlobal("message").ToString();
    EXPECT_NE(message.find("broken timer"), std::string::npos) << message;
    EXPECT_EQ(Log(), "cpu after");
    EXPECT_EQ(manager.GetCpuTimeList().GetPendingCount(), 0u);
    // The game-time list waits for the next call.
    EXPECT_EQ(manager.GetGameTimeList().GetPendingCount(), 1u);
    ASSERT_EQ(Run("timers:Compute()"), "");
    EXPECT_EQ(Log(), "cpu after game");

    // From code, the error is a Lua exception.
    ASSERT_EQ(Run("timers:SendGameDelayedAction(function() error('from code') end, 1)"), "");
    // The clock stood at 5 when the timer was added, so a delay of 1 makes it due at 6.
    game.now = 6.0;
    EXPECT_THROW(manager.Compute(), LuaPlus::LuaException);
}

TEST_F(TimerManagerTest, BadArgumentsMakeNoTimer)
{
    state->GetGlobals().SetObject("wake", Wake()->ToLua(state));
    // A plain table with the right __object is still refused as an event or an event class, since
    // the pointer alone doesn't prove the type. Delays must be finite: 0/0 is not a number and 1/0
    // is infinite, and neither could be ordered or reached. In a colon call self is not counted,
    // so the delay is argument 2.
    const struct
    {
        const char* call;
        const char* error;
    } rows[] = {
        {"timers:SendGameDelayedAction('not a function', 10)", "bad argument"},
        {"timers:SendCPUDelayedAction(nil, 10)", "bad argument"},
        {"timers:SendGameDelayedAction(note('x'), 'soon')", "bad argument"},
        {"timers:SendGameDelayedEvent({}, 10)", "bad argument"},
        {"timers:SendCPUDelayedEvent({ __object = wake.__object }, 10)", "bad argument"},
        {"timers:SendGameDelayedEvent(wake)", "bad argument"},
        {"timers:UnregisterEventClass({ __object = wake.__object })", "bad argument"},
        {"timers:ContainsEventClass(wake)", "bad argument"},
        {"timers:GetEventTriggerDate(3)", "bad argument"},
        {"timers:Unregister(3)", "bad argument"},
        {"timers:Exists('t')", "bad argument"},
        {"timers:SendGameDelayedAction(note('x'), 0/0)", "bad argument #2"},
        {"timers:SendGameDelayedAction(note('x'), 1/0)", "bad argument #2"},
        {"timers:SendCPUDelayedAction(note('x'), -1/0)", "bad argument #2"},
        {"timers:SendGameDelayedEvent(wake, 0/0)", "bad argument #2"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.call);
        const std::string error = Run(row.call);
        EXPECT_NE(error.find(row.error), std::string::npos) << error;
    }
    EXPECT_EQ(PendingCount(), 0u);
    // The refused delays must not have touched the event either: no time-out date was stored
    // before the check.
    ASSERT_EQ(Run("hasTimeOut = wake:HasTimeOutDate()"), "");
    EXPECT_FALSE(state->GetGlobal("hasTimeOut").GetBoolean());

    // Tables that hold no timer: nothing to unregister, nothing pending.
    ASSERT_EQ(Run("t = timers:SendGameDelayedAction(note('kept'), 10)\n"
                  "timers:Unregister({})\n"
                  "timers:Unregister({ __object = wake.__object })\n"
                  "fake = timers:Exists({ __object = wake.__object })\n"
                  "real = timers:Exists(t)"),
              "");
    EXPECT_FALSE(state->GetGlobal("fake").GetBoolean());
    EXPECT_TRUE(state->GetGlobal("real").GetBoolean());
    EXPECT_EQ(PendingCount(), 1u);
}

TEST_F(TimerManagerTest, TimerTablesAreEqualWhenTheyHoldTheSameTimer)
{
    // The copy is a different table with the same __object and metatable, so equality must come
    // from the timer held. Both done and gone have fired and hold null, and two empty tables must
    // not count as the same timer.
    ASSERT_EQ(Run("a = timers:SendGameDelayedAction(note('a'), 10)\n"
                  "b = timers:SendGameDelayedAction(note('b'), 10)\n"
                  "copy = setmetatable({ __object = a.__object }, getmetatable(a))\n"
                  "same = (a == copy)\n"
                  "different = (a == b)\n"
                  "done = timers:SendGameDelayedAction(note('c'), 0)\n"
                  "gone = timers:SendGameDelayedAction(note('d'), 0)\n"
                  "stale = (done == gone)"),
              "");
    EXPECT_TRUE(state->GetGlobal("same").GetBoolean());
    EXPECT_FALSE(state->GetGlobal("different").GetBoolean());
    EXPECT_FALSE(state->GetGlobal("stale").GetBoolean());
}

TEST_F(TimerManagerTest, ASecondTimerOfTheSameDateIsNotMistakenForTheFirst)
{
    // Both timers are due at 10, so a search by date alone could remove or report the wrong one.
    // Only b may be left to fire.
    ASSERT_EQ(Run("a = timers:SendGameDelayedAction(note('a'), 10)\n"
                  "b = timers:SendGameDelayedAction(note('b'), 10)\n"
                  "timers:Unregister(a)\n"
                  "aExists = timers:Exists(a)\n"
                  "bExists = timers:Exists(b)"),
              "");
    EXPECT_FALSE(state->GetGlobal("aExists").GetBoolean());
    EXPECT_TRUE(state->GetGlobal("bExists").GetBoolean());
    game.now = 10.0;
    ASSERT_EQ(Run("timers:Compute()"), "");
    EXPECT_EQ(Log(), "b");
}

} // namespace
