// The "Event" table, definition tables, event tables and their holders.
#include <gtest/gtest.h>

#include "library/dev/src/hsm/Event.h"
#include "library/dev/src/hsm/EventDef.h"
#include "library/dev/src/hsm/EventDefManager.h"
#include "library/dev/src/hsm/tests/support/HsmTestSupport.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Runs short Lua chunks against a fresh script state and a fresh event manager, then checks the
// outcome from C++. SetUp registers the manager with that state, which gives scripts the Event
// table. A test passes its chunk through Run or Error and reads results back from Lua globals, so
// a chunk assigns without 'local' whatever the test has to see. Calls on the manager, and on
// events recovered with Event::GetFromLua, check the same objects from the native side.
class EventLuaTest : public testing::Test
{
protected:
    void SetUp() override { manager->RegisterLua(lua.Get()); }
    // The manager goes here, ahead of the members, so the clock it points to and the Lua state
    // still exist while it is deleted. A test that deletes it early must set the pointer to null,
    // which turns this delete into a no-op.
    void TearDown() override { delete manager; }

    // ScriptState::Run gives the error text, empty on success. ASSERT_EQ returns from this helper
    // alone: after a failed chunk the test body goes on, so later checks may fail as a
    // consequence.
    void Run(const std::string& code) { ASSERT_EQ(lua.Run(code), "") << code; }
    // Hands the error text back unjudged, for chunks that are meant to raise.
    std::string Error(const std::string& code) { return lua.Run(code); }
    double Number(const char* name) { return lua.Global(name).GetNumber(); }
    bool Boolean(const char* name) { return lua.Global(name).GetBoolean(); }
    std::string String(const char* name) { return lua.Global(name).ToString(); }
    bool IsNil(const char* name) { return lua.Global(name).IsNil(); }

    HSMTest::ScriptState lua;
    HSMTest::TestTimeModifier clock;
    // Members are built in declaration order, so clock is complete by the time the manager's
    // constructor receives its address. Keep clock declared above.
    HSM::EventDefManager* manager = new HSM::EventDefManager(&clock);
};

TEST_F(EventLuaTest, RegistersDefinitionsFromScripts)
{
    // Covers three ways to declare a parameter: a typed descriptor, a plain string, and a table
    // holding just a name. The last two give kAnyType.
    Run("Event:RegisterEventDef('Shot', { Event:Vector('at'), 'any', Event:Number('power'),"
        " Event:NumberMap('m', {'z', 'y'}), { name = 'bare' } }, 2.9, true, false)");
    HSM::EventDef* const shot = manager->GetEventDef("Shot");
    ASSERT_EQ(shot->GetParameterCount(), 5u);
    // Parameters come back sorted by name, not in the order written: 'at' is declared first but
    // sits at index 1, after 'any'. The key list of the number map is sorted too, so {'z', 'y'}
    // reads as y, z.
    const char* const names[] = {"any", "at", "bare", "m", "power"};
    const int32_t types[] = {HSM::kAnyType, HSM::kVectorType, HSM::kAnyType, HSM::kNumberMapType, HSM::kNumberType};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(shot->GetParameters()[i].name, names[i]);
        EXPECT_EQ(shot->GetParameters()[i].type, types[i]);
    }
    EXPECT_EQ(shot->GetParameters()[3].keyList, (std::vector<std::string>{"y", "z"}));
    EXPECT_EQ(shot->GetPriority(), 2);
    EXPECT_TRUE(shot->IsExclusive());
    EXPECT_FALSE(shot->IsAlone());

    // One nameless entry fails the whole registration: the call raises and no definition is left
    // behind under 'Bad'.
    EXPECT_NE(Error("Event:RegisterEventDef('Bad', { { type = 1 } })")
                  .find("parameter of event Bad declared without a name"),
              std::string::npos);
    EXPECT_EQ(manager->FindEventDef("Bad"), nullptr);
}

TEST_F(EventLuaTest, PriorityAndFlagArguments)
{
    struct Row
    {
        const char* arguments;
        int32_t priority;
        bool exclusive;
        bool alone;
    };
    // These arguments follow the name and the parameter table: priority, exclusive, alone.
    // Fractions are cut toward zero, so 2.9 gives 2 and -2.9 gives -2. The string '7' is not
    // converted and leaves 0. The flags want real booleans: 1 and 'yes' end up false, although Lua
    // itself treats both as true.
    const Row rows[] = {
        {"2.9", 2, false, false},       {"-2.9", -2, false, false},        {"'7'", 0, false, false},
        {"nil, false, true", 0, false, true}, {"1, true", 1, true, false}, {"1, 1, 'yes'", 1, false, false},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments);
        // Each row needs a new name, because registering a known name again leaves the manager's
        // definition as it was and the row would read old values.
        const std::string name = "E" + std::to_string(n++);
        Run("Event:RegisterEventDef('" + name + "', nil, " + row.arguments + ")");
        HSM::EventDef* const definition = manager->GetEventDef(name);
        EXPECT_EQ(definition->GetPriority(), row.priority);
        EXPECT_EQ(definition->IsExclusive(), row.exclusive);
        EXPECT_EQ(definition->IsAlone(), row.alone);
    }
    EXPECT_NE(Error("Event:RegisterEventDef()").find("bad argument #1 to 'RegisterEventDef' (string expected, got "
                                                      "no value)"),
              std::string::npos);
    // Stricter than the flags of RegisterEventDef: 1 raises here instead of counting as false.
    EXPECT_NE(Error("Event:UseEventPool(1)").find("bad argument #1 to 'UseEventPool' (bad argument)"),
              std::string::npos);
}

TEST_F(EventLuaTest, NameEntriesAndTheIndexHandler)
{
    // Registered natively after SetUp, so no script call put this name into the Event table.
    // Event.Early and Event.name_Early must resolve all the same.
    manager->RegisterEventDef("Early", {}, 0, false, false);
    // The second registration of Goal does not replace the first in the manager, which keeps
    // priority 1. What the script reads from Event.Goal does change: first makes events of
    // priority 1, second events of priority 5, and both tables stay usable side by side.
    Run("Event:RegisterEventDef('Goal', nil, 1)"
        "first = Event.Goal "
        "Event:RegisterEventDef('Goal', nil, 5)"
        "second = Event.Goal "
        "goalName = Event.name_Goal "
        "early = Event.Early:GetName() earlyName = Event.name_Early "
        "unknownName = Event.name_Unknown");
    EXPECT_EQ(manager->GetEventDef("Goal")->GetPriority(), 1);
    EXPECT_EQ(String("goalName"), "Goal");
    EXPECT_EQ(String("early"), "Early");
    EXPECT_EQ(String("earlyName"), "Early");
    EXPECT_TRUE(IsNil("unknownName"));
    Run("firstPriority = first:New('a', 'b'):GetPriority() secondPriority = second:New('a', 'b'):GetPriority()");
    EXPECT_EQ(Number("firstPriority"), 1);
    EXPECT_EQ(Number("secondPriority"), 5);

    // Two misses but one log entry: an unknown definition is logged as an error, while an unknown
    // name_ entry gives nil silently. The exact count of 1 is what proves the silent half.
    TST::LogCapture capture;
    Run("missing = Event.Nothing unknownName = Event.name_Other");
    EXPECT_TRUE(IsNil("missing"));
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_TRUE(capture.Contains("Nothing event definition not found", "ERROR", "Quarrow.HSM"));
}

TEST_F(EventLuaTest, IsValidRecognisesDefinitionTablesOnly)
{
    // An event's table is not taken for a definition, even though it was made from one. Nil and a
    // number give false rather than raising.
    Run("Event:RegisterEventDef('Goal')"
        "def = Event:IsValid(Event.Goal) ev = Event:IsValid(Event.Goal:New('a', 'b'))"
        "none = Event:IsValid(nil) num = Event:IsValid(3)");
    EXPECT_TRUE(Boolean("def"));
    EXPECT_FALSE(Boolean("ev"));
    EXPECT_FALSE(Boolean("none"));
    EXPECT_FALSE(Boolean("num"));
}

TEST_F(EventLuaTest, DefinitionTableMethods)
{
    // The script's table works on the manager's own definition, so what the setters change is
    // visible through GetEventDef. -3.5 becomes -3, cut toward zero as in RegisterEventDef.
    Run("Event:RegisterEventDef('Goal', {'who'})"
        "local d = Event.Goal d:SetPriority(-3.5) d:SetExclusive(true) d:SetAlone(true)"
        "has = d:HasParameter('who') hasNot = d:HasParameter('nobody') name = d:GetName()");
    HSM::EventDef* const goal = manager->GetEventDef("Goal");
    EXPECT_EQ(goal->GetPriority(), -3);
    EXPECT_TRUE(goal->IsExclusive());
    EXPECT_TRUE(goal->IsAlone());
    EXPECT_TRUE(Boolean("has"));
    EXPECT_FALSE(Boolean("hasNot"));
    EXPECT_EQ(String("name"), "Goal");
    // SetAlone refuses nil, whereas RegisterEventDef takes a missing flag as false. New needs both
    // a source and a destination, so 'a' alone raises.
    EXPECT_NE(Error("Event.Goal:SetAlone(nil)").find("(bad argument)"), std::string::npos);
    EXPECT_NE(Error("Event.Goal:New('a')").find("string expected, got no value"), std::string::npos);
}

TEST_F(EventLuaTest, NewChecksTheParameterTable)
{
    Run("Event:RegisterEventDef('Shot', { Event:Number('power'), Event:AvatarId('who') })");
    TST::LogCapture capture;

    // No table: default values, no log line.
    Run("e = Event.Shot:New('a', 'b') who = e:GetParameter('who') power = e:GetParameter('power')");
    EXPECT_EQ(Number("who"), 0);
    EXPECT_EQ(Number("power"), 0);
    EXPECT_TRUE(capture.Entries().empty());

    // An unknown key and a missing one: both logged, the event still made with defaults.
    Run("e = Event.Shot:New('a', 'b', { powr = 3, who = 5 }) who = e:GetParameter('who')");
    // who = 5 was a good entry, but the wrong key beside it makes New drop the whole table, so who
    // reads 0 and not 5.
    EXPECT_EQ(Number("who"), 0);
    EXPECT_TRUE(capture.Contains("Too many parameters for event Shot : powr", "ERROR", "Quarrow.HSM"));
    EXPECT_TRUE(capture.Contains("Missing parameter for event Shot : power", "ERROR", "Quarrow.HSM"));

    // Non-string keys are not parameters.
    capture.Clear();
    // 99 lands at key 1. It is not reported as a surplus parameter and does not stop the two named
    // values from being used.
    Run("e = Event.Shot:New('a', 'b', { power = 1, who = 2, 99 }) who = e:GetParameter('who')");
    EXPECT_EQ(Number("who"), 2);
    EXPECT_TRUE(capture.Entries().empty());
}

TEST_F(EventLuaTest, ScriptValuesAreConvertedAndChecked)
{
    Run("Event:RegisterEventDef('E', { Event:AvatarId('id'), Event:Vector('v'), Event:NumberMap('m', {'a', 'b'}),"
        " Event:Boolean('b'), Event:Date('d'), 'any' })");
    // An avatar id is stored as uint32_t, so -1 wraps round to 4294967295, which is 2^32 - 1. The
    // array {1, 2, 3} is read as a vector, and inside a number map the numeric string '2.5' gives
    // 2.5. The 'any' parameter holds 9 as a double.
    Run("e = Event.E:New('a', 'b', { id = -1, v = {1, 2, 3}, m = { a = 1, b = '2.5' }, b = true, d = 7.5, any = 9 })");
    // The test takes no reference of its own here, so the global e must keep its table for as long
    // as event is used.
    HSM::Event* const event = HSM::Event::GetFromLua(lua.Global("e"));
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(boost::get<uint32_t>(event->GetParameter("id")), 4294967295u);
    const SPM::V3d v = boost::get<SPM::V3d>(event->GetParameter("v"));
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.z, 3.0f);
    EXPECT_EQ(boost::get<HSM::NumberMap>(event->GetParameter("m")), (HSM::NumberMap{{"a", 1.0}, {"b", 2.5}}));
    EXPECT_TRUE(boost::get<bool>(event->GetParameter("b")));
    EXPECT_EQ(boost::get<double>(event->GetParameter("d")), 7.5);
    EXPECT_EQ(boost::get<double>(event->GetParameter("any")), 9.0);

    // The fraction is cut without an error: 3.7 is stored as 3.
    Run("e:SetParameter('id', 3.7)");
    EXPECT_EQ(boost::get<uint32_t>(event->GetParameter("id")), 3u);

    // A table that is no vector is a number map; number keys give their text.
    Run("e:SetParameter('m', { 5, b = 'x' })");
    // The new map replaces the old one whole, so 'a' is gone. The 5 sits at key 1 and is stored
    // under "1"; 'x' is no number and becomes 0.0. Two entries fit the declared count of two,
    // though the names are not the declared a and b.
    EXPECT_EQ(boost::get<HSM::NumberMap>(event->GetParameter("m")), (HSM::NumberMap{{"1", 5.0}, {"b", 0.0}}));
}

TEST_F(EventLuaTest, NewRefusesValuesOfAnotherKind)
{
    Run("Event:RegisterEventDef('E', { Event:Vector('v') })"
        "Event:RegisterEventDef('M', { Event:NumberMap('m', {'a', 'b', 'c'}) })"
        "Event:RegisterEventDef('S', { Event:String('s') })");
    struct Row
    {
        const char* code;
        const char* log;
    };
    // Named keys x, y, z make a number map, so a vector parameter refuses them and wants the array
    // form. In the second row two entries meet three declared keys, and the log gains a second
    // line about the count.
    const Row rows[] = {
        {"r = Event.E:New('a', 'b', { v = { x = 1, y = 2, z = 3 } })",
         "[CreateEventLUA] Parameter v is of type NUMBER_MAP and should be of type 3"},
        {"r = Event.M:New('a', 'b', { m = { a = 1, b = 2 } })",
         "[CreateEventLUA] Parameter m is of type NUMBER_MAP and should be of type 4\n"
         "Number of elements in parameter mdoes not match definition"},
        // Strings are not converted: the default value is judged.
        {"r = Event.S:New('a', 'b', { s = 'text' })",
         "[CreateEventLUA] Parameter s is of type AVATAR_ID and should be of type 6"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        TST::LogCapture capture;
        // r starts as 1, so finding nil afterwards proves that New returned nil. Without this, an
        // r that was never assigned would pass as well.
        Run(std::string("r = 1 ") + row.code);
        EXPECT_TRUE(IsNil("r"));
        EXPECT_TRUE(capture.Contains(row.log, "ERROR", "Quarrow.HSM")) << capture.Dump();
    }
    // A refused New leaves no trace in the manager: no event stays live, and the creation counter
    // has not moved from 0.
    EXPECT_EQ(manager->GetLiveEventCount(), 0u);
    EXPECT_EQ(manager->GetCreationCounter(), 0u);
}

TEST_F(EventLuaTest, EventMethods)
{
    Run("Event:RegisterEventDef('Shot', { Event:Number('power'), Event:Vector('at'), Event:NumberMap('m', {'k'}) },"
        " 4, true, true)");
    // Must come before New, because the event takes its creation time from this clock.
    clock.clock->Set(40.0);
    // HasTimeOutDate is read on both sides of SetTimeOutDate(0): a date of 0 counts as set, so
    // zero cannot stand for "no time-out". Vector_metatable is defined before 'at' is fetched, and
    // the returned table must carry that very metatable. ToString runs after the setters, so the
    // C++ call further down sees the event in the same state.
    Run("e = Event.Shot:New('me', 'you', { power = 2, at = {1, 2, 3}, m = { k = 5 } })"
        "name = e:GetName() src = e:GetSource() dst = e:GetDestination() prio = e:GetPriority()"
        "excl = e:IsExclusive() alone = e:IsAlone() created = e:GetTimeCreation() counter = e:GetCreationCounter()"
        "hasOut = e:HasTimeOutDate() e:SetTimeOutDate(0) hasOutNow = e:HasTimeOutDate() out = e:GetTimeOutDate()"
        "e:SetTimerAborted(true) aborted = e:IsTimerAborted() e:SetTimeCreation(12) created2 = e:GetTimeCreation()"
        "e:SetSource('s2') e:SetDestination('d2') src2 = e:GetSource() dst2 = e:GetDestination()"
        "hasPower = e:HasParameter('power') hasNone = e:HasParameter('none')"
        "Vector_metatable = {} at = e:GetParameter('at') vectorMeta = getmetatable(at) == Vector_metatable "
        "m = e:GetParameter('m') t = e:GetParametersTable() text = e:ToString()");
    EXPECT_EQ(String("name"), "Shot");
    EXPECT_EQ(String("src"), "me");
    EXPECT_EQ(String("dst"), "you");
    EXPECT_EQ(Number("prio"), 4);
    EXPECT_TRUE(Boolean("excl"));
    EXPECT_TRUE(Boolean("alone"));
    EXPECT_EQ(Number("created"), 40.0);
    EXPECT_EQ(Number("counter"), 1);
    EXPECT_FALSE(Boolean("hasOut"));
    EXPECT_TRUE(Boolean("hasOutNow"));
    EXPECT_EQ(Number("out"), 0.0);
    EXPECT_TRUE(Boolean("aborted"));
    EXPECT_EQ(Number("created2"), 12.0);
    EXPECT_EQ(String("src2"), "s2");
    EXPECT_EQ(String("dst2"), "d2");
    EXPECT_TRUE(Boolean("hasPower"));
    EXPECT_FALSE(Boolean("hasNone"));
    // Vectors reach the script as arrays counted from 1, so index 3 is the z component.
    EXPECT_EQ(lua.Global("at")[3].GetNumber(), 3.0);
    EXPECT_TRUE(Boolean("vectorMeta"));
    EXPECT_EQ(lua.Global("m")["k"].GetNumber(), 5.0);
    EXPECT_EQ(lua.Global("t")["power"].GetNumber(), 2.0);
    EXPECT_EQ(lua.Global("t")["at"][1].GetNumber(), 1.0);
    EXPECT_EQ(String("text"), HSM::Event::GetFromLua(lua.Global("e"))->ToString());

    // next would raise on nil, so a nil result proves that an event without parameters still
    // returns a table, an empty one.
    Run("Event:RegisterEventDef('Bare') empty = next(Event.Bare:New('a', 'b'):GetParametersTable())");
    EXPECT_TRUE(IsNil("empty"));
    EXPECT_NE(Error("e:SetTimeOutDate('5')").find("bad argument #1 to 'SetTimeOutDate' (bad argument)"),
              std::string::npos);
    // The dot call passes 5 where the event table belongs, so the method has to check its own
    // receiver.
    EXPECT_NE(Error("e.GetName(5)").find("HSM::Event expected, got number)"), std::string::npos);
}

TEST_F(EventLuaTest, LargeCreationCountersStayPositive)
{
    Run("Event:RegisterEventDef('Goal') e = Event.Goal:New('a', 'b')");
    // 4000000000 lies above 2147483647, the largest int32_t. Handed to Lua as a signed 32-bit
    // value, it would show up as -294967296.
    HSM::Event::GetFromLua(lua.Global("e"))->SetCreationCounter(4000000000u);
    Run("counter = e:GetCreationCounter()");
    EXPECT_EQ(Number("counter"), 4000000000.0);
}

TEST_F(EventLuaTest, ParameterNamesOutsideTheDeclaration)
{
    // The undeclared names used below fall at the edges of the sorted list: 'pow' right before
    // 'power', 'zzz' after 'speed', the last one. A lookup that took the nearest slot without
    // comparing names would hit 'power' for the first and run past the end for the second.
    Run("Event:RegisterEventDef('Shot', { Event:Number('power'), Event:Number('speed') })"
        "e = Event.Shot:New('a', 'b', { power = 1, speed = 2 })");
    TST::LogCapture capture;
    Run("r = e:GetParameter('pow')");
    EXPECT_TRUE(IsNil("r"));
    EXPECT_TRUE(capture.Entries().empty());

    // Reading an undeclared name quietly gives nil, but writing one raises. The values read
    // afterwards, 1 and 2, show that neither failed write touched a slot.
    EXPECT_NE(Error("e:SetParameter('pow', 5)").find("Parameter pow is not declared for event Shot"),
              std::string::npos);
    EXPECT_NE(Error("e:SetParameter('zzz', 5)").find("Parameter zzz is not declared for event Shot"),
              std::string::npos);
    Run("p = e:GetParameter('power') s = e:GetParameter('speed')");
    EXPECT_EQ(Number("p"), 1);
    EXPECT_EQ(Number("s"), 2);

    // A refused value leaves the converted value in the slot, as it raised.
    EXPECT_NE(Error("e:SetParameter('power', true)").find("Parameter power is of type BOOLEAN and should be of type 1"),
              std::string::npos);
    Run("p = e:GetParameter('power')");
    EXPECT_TRUE(Boolean("p"));
}

TEST_F(EventLuaTest, EachTableHoldsOneReferenceUntilCollected)
{
    Run("Event:RegisterEventDef('Goal') e = Event.Goal:New('a', 'b')");
    HSM::Event* const event = HSM::Event::GetFromLua(lua.Global("e"));
    ASSERT_NE(event, nullptr);
    // The single reference belongs to the table in e; New leaves no other count behind.
    EXPECT_EQ(event->GetReferenceCount(), 1);
    // ToLua makes another table with its own holder and its own reference, so the count goes from
    // 1 to 2.
    lua.Get()->GetGlobals().SetObject("f", event->ToLua(lua.Get()));
    EXPECT_EQ(event->GetReferenceCount(), 2);
    EXPECT_EQ(event->GetLuaHolderCount(), 2u);

    Run("f = nil");
    // Clearing the global is not enough. The reference is given back when the collector finalizes
    // the table, so the count can be checked only after a full collection.
    lua.FullCollect();
    EXPECT_EQ(event->GetReferenceCount(), 1);
    EXPECT_TRUE(manager->IsLiveEvent(event));

    Run("e = nil");
    lua.FullCollect();
    EXPECT_FALSE(manager->IsLiveEvent(event));
    // With pooling on, an event that loses its last reference is kept for reuse instead of being
    // deleted.
    EXPECT_TRUE(manager->GetPool().Contains(event));
}

TEST_F(EventLuaTest, TablesOfReleasedEventsRefuseMethodCalls)
{
    Run("Event:RegisterEventDef('Goal', { 'who' }) e = Event.Goal:New('a', 'b', { who = 1 })");
    HSM::Event* const event = HSM::Event::GetFromLua(lua.Global("e"));
    ASSERT_NE(event, nullptr);
    {
        // A native holder takes a reference; the script gives its own back.
        const HSM::EventPtr held(event);
        // Two references exist before this call, the table's and held's. The script returns the
        // table's, leaving 1; the closing brace then drops held's and the count reaches 0.
        Run("Event:DereferenceEvent(e)");
        EXPECT_EQ(event->GetReferenceCount(), 1);
    }
    // At zero the table's holder let go as well.
    EXPECT_EQ(HSM::Event::GetFromLua(lua.Global("e")), nullptr);
    EXPECT_TRUE(manager->GetPool().Contains(event));

    // The object now serves a new event; the old table must not reach it.
    Run("n = Event.Goal:New('c', 'd', { who = 2 })");
    // The address is the same as before, so the pointer cannot tell the old table from the new
    // one. The refusal of e has to rest on its own holder having let go.
    EXPECT_EQ(HSM::Event::GetFromLua(lua.Global("n")), event);
    EXPECT_NE(Error("e:SetParameter('who', 3)").find("Event method called on a released event"), std::string::npos);
    EXPECT_NE(Error("x = e:GetSource()").find("Event method called on a released event"), std::string::npos);
    Run("who = n:GetParameter('who')");
    EXPECT_EQ(Number("who"), 2);

    TST::LogCapture capture;
    // Unlike the methods, DereferenceEvent logs and returns here instead of raising. The count of
    // 1 belongs to n; taking it down through e would release an event that is still in use.
    Run("Event:DereferenceEvent(e)");
    EXPECT_TRUE(capture.Contains("DereferenceEvent: the event is not live any more", "ERROR", "Quarrow.HSM"));
    EXPECT_EQ(event->GetReferenceCount(), 1);
    // Collecting the stale table does nothing either.
    Run("e = nil");
    lua.FullCollect();
    EXPECT_EQ(event->GetReferenceCount(), 1);
}

TEST_F(EventLuaTest, DereferenceEventOfAnEventNobodyCounts)
{
    HSM::EventDef* const goal = manager->RegisterEventDef("Goal", {}, 0, false, false);
    // An event created natively starts with a count of 0, and no Lua holder stands behind it.
    HSM::Event* const event = goal->CreateEvent({}, "a", "b");
    lua_State* const L = lua.Get()->GetCState();
    // Builds by hand a table that carries the event pointer but owns no reference. The pointer is
    // pushed on top of the table, hence index -2 for the table itself; lua_setglobal then pops it
    // and leaves the stack as it was.
    lua_createtable(L, 0, 1);
    lua_pushlightuserdata(L, event);
    lua_setfield(L, -2, "__object");
    lua_setglobal(L, "raw");
    TST::LogCapture capture;
    Run("Event:DereferenceEvent(raw)");
    EXPECT_TRUE(capture.Contains("DereferenceEvent: the event is not live any more", "ERROR"));
    // Counting down from 0 would give -1. The call has to leave the event as it found it, live and
    // uncounted.
    EXPECT_EQ(event->GetReferenceCount(), 0);
    EXPECT_TRUE(manager->IsLiveEvent(event));
}

TEST_F(EventLuaTest, UseEventPoolSwitchesPooling)
{
    // Pooling is switched off before the event is made. Once collected, the event is neither live
    // nor on the pool's free list.
    Run("Event:RegisterEventDef('Goal') Event:UseEventPool(false) e = Event.Goal:New('a', 'b') e = nil");
    lua.FullCollect();
    EXPECT_FALSE(manager->IsUsingPool());
    EXPECT_EQ(manager->GetPool().GetFreeEventCount(), 0u);
    EXPECT_EQ(manager->GetLiveEventCount(), 0u);
}

TEST_F(EventLuaTest, ScriptTablesOutliveTheManagerSafely)
{
    Run("Event:RegisterEventDef('Goal') e = Event.Goal:New('a', 'b') f = Event.Goal:New('a', 'b') "
        "g = Event.Goal:New('a', 'b') d = Event.Goal");
    HSM::Event* const held = HSM::Event::GetFromLua(lua.Global("f"));
    held->AddReference(); // still counted after the manager's own release
    // Held natively beyond that: it outlives the manager until released.
    HSM::EventPtr native(HSM::Event::GetFromLua(lua.Global("g")));
    // g now has three references: its table's, native's and this one. Deleting the manager takes
    // two of them away, so 1 is left for native.
    native->AddReference();
    delete manager;
    // Keeps TearDown from deleting the manager a second time.
    manager = nullptr;
    EXPECT_EQ(native->GetReferenceCount(), 1);
    // Gives up the last reference, so this event ends after its manager has gone.
    native.Reset();
    EXPECT_NE(Error("e:GetName()"), "");
    EXPECT_NE(Error("f:GetName()"), "");
    EXPECT_NE(Error("d:New('a', 'b')"), "");
    EXPECT_NE(Error("Event:RegisterEventDef('Other')"), "");
    // Reading a name from the Event table still works without an error, unlike the calls above.
    // The collection then finalizes tables whose manager no longer exists, so their holders must
    // not reach back to it.
    Run("x = Event.Goal e = nil f = nil d = nil");
    lua.FullCollect();
}

TEST_F(EventLuaTest, TablesFollowTheStateTheyAreAskedFor)
{
    HSMTest::ScriptState other;
    // SetUp registered the first state only, so this call is what gives the second one its Event
    // table.
    const LuaPlus::LuaObject table = manager->GetLuaObject(other.Get());
    EXPECT_EQ(table.GetState(), other.Get());
    ASSERT_EQ(other.Run("Event:RegisterEventDef('Goal') e = Event.Goal:New('a', 'b') n = e:GetName()"), "");
    EXPECT_EQ(other.Global("n").ToString(), "Goal");
    // The first state's table is still the manager's.
    Run("Event:RegisterEventDef('Kick') k = Event.Kick:New('a', 'b'):GetName()");
    EXPECT_EQ(String("k"), "Kick");
    manager->ResetLuaObjects();
    manager->GetEventDef("Goal")->GetLuaObject(lua.Get());
    // The manager goes while other still has tables made from it, and after the first state has
    // been given a new definition table. The collection that follows must cope with finalizing the
    // tables left in other.
    delete manager;
    manager = nullptr;
    other.FullCollect();
}

} // namespace
