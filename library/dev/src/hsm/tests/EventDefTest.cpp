// Event types, native creation with its parameter checks, events, the pool.
#include "library/dev/src/hsm/EventDef.h"

#include <gtest/gtest.h>

#include "library/dev/src/hsm/Dictionary.h"
#include "library/dev/src/hsm/Event.h"
#include "library/dev/src/hsm/EventDefManager.h"
#include "library/dev/src/hsm/EventPool.h"
#include "library/dev/src/hsm/tests/support/HsmTestSupport.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using HSM::EventParameterDef;
using HSM::ParameterMap;
using HSM::ParameterValue;

// The number of keys only matters for number maps. For example, keys = 2 gives the key list k0,
// k1.
EventParameterDef Param(const std::string& name, int32_t type, std::size_t keys = 0)
{
    EventParameterDef parameter;
    parameter.name = name;
    parameter.type = type;
    for (std::size_t i = 0; i < keys; ++i)
        parameter.keyList.push_back("k" + std::to_string(i));
    return parameter;
}

// Returns the text of the exception, or an empty string if the event could be created; such an
// event is released at once, as nobody keeps the pointer. Exceptions of another type pass through
// and fail the test.
std::string CreationError(HSM::EventDef* definition, const ParameterMap& values)
{
    try {
        definition->CreateEventPtr(values, "src", "dst");
    } catch (const HSM::EventCreationException& e) {
        return e.what();
    }
    return "";
}

class EventDefTest : public testing::Test
{
protected:
    // The parameters are deliberately not in alphabetical order here; the definition sorts them to
    // at, power, who, and the indices 0, 1, 2 in the tests follow that order.
    HSM::EventDef* Shot()
    {
        return manager.RegisterEventDef(
            "Shot", {Param("power", HSM::kNumberType), Param("at", HSM::kVectorType), Param("who", HSM::kAvatarIdType)},
            3, false, false);
    }

    // Has to stand before the manager, which is built with its address; members are destroyed in
    // reverse, so the clock also outlives the manager.
    HSMTest::TestTimeModifier clock;
    HSM::EventDefManager manager{&clock};
};

TEST_F(EventDefTest, ParametersAreSortedByNameAndIndexTheValues)
{
    HSM::EventDef* const shot = Shot();
    ASSERT_EQ(shot->GetParameterCount(), 3u);
    EXPECT_EQ(shot->GetParameterName(0), "at");
    EXPECT_EQ(shot->GetParameterName(1), "power");
    EXPECT_EQ(shot->GetParameterName(2), "who");
    EXPECT_TRUE(shot->HasParameter("power"));
    // "pow" is the beginning of a declared name and "zzz" sorts behind all of them, the two places
    // where a search in a sorted list could go wrong.
    EXPECT_FALSE(shot->HasParameter("pow"));
    EXPECT_FALSE(shot->HasParameter("zzz"));
    EXPECT_EQ(shot->GetParameterIndex("who"), 2u);
    // For an unknown name the index is the number of parameters, one past the last valid one.
    // Callers have to compare it with the count before they use it.
    EXPECT_EQ(shot->GetParameterIndex("zzz"), 3u);

    // The values come in as a map with the keys in another order again; each one is stored at the
    // index of its name.
    const HSM::EventPtr event =
        shot->CreateEventPtr({{"power", 2.5}, {"at", SPM::V3d(1, 2, 3)}, {"who", uint32_t(7)}}, "a", "b");
    EXPECT_EQ(boost::get<SPM::V3d>(event->GetParameterAt(0)).z, 3.0f);
    EXPECT_EQ(boost::get<double>(event->GetParameterAt(1)), 2.5);
    EXPECT_EQ(boost::get<uint32_t>(event->GetParameter("who")), 7u);
    EXPECT_EQ(event->GetName(), "Shot");
    EXPECT_EQ(event->GetPriority(), 3);
    EXPECT_EQ(event->GetSource(), "a");
    EXPECT_EQ(event->GetDestination(), "b");
}

// GetEventDef throws for an unknown name, while FindEventDef returns null and leaves the decision
// to the caller.
TEST_F(EventDefTest, UnknownDefinitionThrowsItsMessage)
{
    try {
        manager.GetEventDef("Nope");
        FAIL() << "no exception";
    } catch (const HSM::EventCreationException& e) {
        EXPECT_STREQ(e.what(), "eventDefName = Nope not found in event def map");
    }
    EXPECT_EQ(manager.FindEventDef("Nope"), nullptr);
}

TEST_F(EventDefTest, ReRegisteringKeepsTheFirstDefinitionAndNamesGoToTheDictionary)
{
    // The dictionary is shared by the whole process; only after a clear is Goal sure to get number
    // 1. It is cleared again at the end for the tests that follow.
    HSM::Dictionary::GetInstance()->Clear();
    HSM::EventDef* const first = manager.RegisterEventDef("Goal", {}, 1, false, false);
    HSM::EventDef* const second = manager.RegisterEventDef("Goal", {}, 2, false, false);
    // The second call returns a definition of its own, with priority 2, but looking up the name
    // still gives the first. Code that keeps the returned pointer and code that looks it up then
    // work with different definitions.
    EXPECT_NE(first, second);
    EXPECT_EQ(manager.GetEventDef("Goal"), first);
    EXPECT_EQ(HSM::Dictionary::GetInstance()->GetIndex("Goal"), 1u);
    // Events of the shadowed definition still work and are released normally.
    second->CreateEventPtr({}, "a", "b");
    EXPECT_EQ(manager.GetLiveEventCount(), 0u);
    HSM::Dictionary::GetInstance()->Clear();
}

// The creation time is read from the clock when the event is made, so moving the clock afterwards
// does not change the first event. A new event reports a time-out date of 0 although it has none;
// HasTimeOutDate tells the difference.
TEST_F(EventDefTest, EventsAreStampedAndNumberedFromOne)
{
    HSM::EventDef* const goal = manager.RegisterEventDef("Goal", {}, 0, false, false);
    clock.clock->Set(250.0);
    const HSM::EventPtr first = goal->CreateEventPtr({}, "a", "b");
    clock.clock->Set(300.0);
    const HSM::EventPtr second = goal->CreateEventPtr({}, "a", "b");
    EXPECT_EQ(first->GetCreationCounter(), 1u);
    EXPECT_EQ(second->GetCreationCounter(), 2u);
    EXPECT_EQ(first->GetTimeCreation(), 250.0);
    EXPECT_EQ(second->GetTimeCreation(), 300.0);
    EXPECT_EQ(first->GetTimeOutDate(), 0.0);
    EXPECT_FALSE(first->HasTimeOutDate());
    EXPECT_FALSE(first->IsTimerAborted());
    EXPECT_EQ(manager.GetLiveEventCount(), 2u);

    // Numbering belongs to the manager.
    HSM::EventDefManager other(&clock);
    EXPECT_EQ(other.RegisterEventDef("Goal", {}, 0, false, false)->CreateEventPtr({}, "a", "b")->GetCreationCounter(),
              1u);
}

// Dates are passed as double, just like numbers, and are accepted for both types. An avatar id has
// to be a uint32_t: neither 1.5 for an id nor uint32_t(3) for a number is converted.
TEST_F(EventDefTest, TypeChecksOfNativeValues)
{
    struct Row
    {
        int32_t type;
        ParameterValue value;
        bool accepted;
        const char* message;
    };
    const Row rows[] = {
        {HSM::kAnyType, std::string("x"), true, "Parameter p is of type STRING and should be of type 0"},
        {HSM::kNumberType, 1.5, true, "Parameter p is of type NUMBER and should be of type 1"},
        {HSM::kDateType, 1.5, true, "Parameter p is of type NUMBER and should be of type 7"},
        {HSM::kAvatarIdType, 1.5, false, "Parameter p is of type NUMBER and should be of type 5"},
        {HSM::kNumberType, uint32_t(3), false, "Parameter p is of type AVATAR_ID and should be of type 1"},
        {HSM::kAvatarIdType, uint32_t(3), true, "Parameter p is of type AVATAR_ID and should be of type 5"},
        {HSM::kVectorType, SPM::V3d(), true, "Parameter p is of type VECTOR and should be of type 3"},
        {HSM::kBooleanType, SPM::V3d(), false, "Parameter p is of type VECTOR and should be of type 2"},
        {HSM::kBooleanType, true, true, "Parameter p is of type BOOLEAN and should be of type 2"},
        {HSM::kStringType, std::string("x"), true, "Parameter p is of type STRING and should be of type 6"},
        {HSM::kNumberType, std::string("x"), false, "Parameter p is of type STRING and should be of type 1"},
        {HSM::kVectorType, HSM::NumberMap{{"a", 1}}, false, "Parameter p is of type NUMBER_MAP and should be of type 3"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        std::string message;
        // The check writes its message only when it refuses a value. ParameterTypeMessage builds
        // the text either way, so it can be compared for the accepted rows too.
        EXPECT_EQ(HSM::CheckParameterType(Param("p", row.type), row.value, message), row.accepted);
        EXPECT_EQ(message, row.accepted ? "" : row.message);
        EXPECT_EQ(HSM::ParameterTypeMessage(Param("p", row.type), row.value), row.message);
    }
}

// A map of two entries fails against three declared keys, and the reason is added as a second line
// below the usual type message.
TEST_F(EventDefTest, NumberMapCountMustMatchTheKeyList)
{
    std::string message;
    const HSM::NumberMap two{{"a", 1}, {"b", 2}};
    EXPECT_FALSE(HSM::CheckParameterType(Param("m", HSM::kNumberMapType, 3), two, message));
    EXPECT_EQ(message, "Parameter m is of type NUMBER_MAP and should be of type 4\n"
                       "Number of elements in parameter mdoes not match definition");
    // Only the count is compared, never the key texts.
    EXPECT_TRUE(HSM::CheckParameterType(Param("m", HSM::kNumberMapType, 2), two, message));
}

TEST_F(EventDefTest, NativeCreationRefusesBadValuesAndBadLists)
{
    HSM::EventDef* const shot = Shot();
    // Covers the whole test, so the check for no entries further down also shows that the wrong
    // type just below was refused without logging.
    TST::LogCapture capture;

    EXPECT_EQ(CreationError(shot, {{"power", true}, {"at", SPM::V3d()}, {"who", uint32_t(1)}}),
              "Parameter power is of type BOOLEAN and should be of type 1");

    // One key too many: refused without a log line.
    EXPECT_EQ(CreationError(shot, {{"power", 1.0}, {"at", SPM::V3d()}, {"who", uint32_t(1)}, {"x", 1.0}}),
              "bad event parameter list for event Shot");
    EXPECT_TRUE(capture.Entries().empty());

    // A misspelt key with the right count: both checks log.
    EXPECT_EQ(CreationError(shot, {{"power", 1.0}, {"at", SPM::V3d()}, {"whom", uint32_t(1)}}),
              "bad event parameter list for event Shot");
    EXPECT_TRUE(capture.Contains("Too many parameters for event Shot : whom", "ERROR", "Quarrow.HSM"));
    EXPECT_TRUE(capture.Contains("Missing parameter for event Shot : who", "ERROR", "Quarrow.HSM"));

    EXPECT_EQ(CreationError(shot, {{"power", 1.0}}), "bad event parameter list for event Shot");
    // Refused creations leave no live event behind and do not use up a creation number, so the
    // next event would still be number 1.
    EXPECT_EQ(manager.GetLiveEventCount(), 0u);
    EXPECT_EQ(manager.GetCreationCounter(), 0u);
}

TEST_F(EventDefTest, NativeParameterAccessOutsideTheDeclarationLogsAndChangesNothing)
{
    HSM::EventDef* const shot = Shot();
    const HSM::EventPtr event =
        shot->CreateEventPtr({{"power", 2.0}, {"at", SPM::V3d()}, {"who", uint32_t(9)}}, "a", "b");
    TST::LogCapture capture;

    event->SetParameter("zzz", 5.0);
    // A mere beginning of a name must not match: "power" still holds 2.0 below.
    event->SetParameter("pow", 5.0);
    EXPECT_EQ(boost::get<uint32_t>(event->GetParameter("who")), 9u);
    EXPECT_EQ(boost::get<double>(event->GetParameter("power")), 2.0);
    EXPECT_EQ(capture.Count("SetParameter: event Shot has no parameter zzz", "ERROR"), 1);

    // Reading an unknown name or an index past the end logs an error and returns a value of the
    // avatar id kind instead of throwing. Index 3 is the first invalid one, as Shot has three
    // parameters.
    EXPECT_EQ(event->GetParameter("nothing").which(), HSM::kAvatarIdKind);
    EXPECT_EQ(event->GetParameterAt(3).which(), HSM::kAvatarIdKind);
    EXPECT_TRUE(capture.Contains("GetParameter: event Shot has no parameter nothing", "ERROR"));
    EXPECT_TRUE(capture.Contains("GetParameterAt: event Shot has no parameter at 3", "ERROR"));

    // Types are checked when an event is created, not when a parameter is set later. "power" now
    // holds a string, and reading it as double with boost::get would throw.
    event->SetParameter("power", std::string("no check here"));
    EXPECT_EQ(boost::get<std::string>(event->GetParameter("power")), "no check here");
}

TEST_F(EventDefTest, ReleasedEventsAreReusedLastInFirstOut)
{
    HSM::EventDef* const shot = Shot();
    const ParameterMap values{{"power", 1.0}, {"at", SPM::V3d()}, {"who", uint32_t(1)}};
    // Plain pointers that hold no reference. They serve only to recognise the same objects when
    // the pool hands them out again.
    HSM::Event* first = nullptr;
    HSM::Event* second = nullptr;
    {
        HSM::EventPtr a = shot->CreateEventPtr(values, "a", "b");
        HSM::EventPtr b = shot->CreateEventPtr(values, "a", "b");
        first = a.Get();
        second = b.Get();
        // Setting a date of 0 still counts as having one, so the flag does not depend on the
        // value.
        a->SetTimeOutDate(0.0);
        a->SetTimerAborted(true);
        EXPECT_TRUE(a->HasTimeOutDate());
        // This event goes into the pool first and b follows at the end of the block, so the next
        // creation gets b's object and the one after it a's.
        a.Reset();
        EXPECT_EQ(manager.GetPool().GetFreeEventCount(), 1u);
        EXPECT_EQ(manager.GetLiveEventCount(), 1u);
    }
    EXPECT_EQ(manager.GetPool().GetFreeEventCount(), 2u);
    EXPECT_EQ(manager.GetLiveEventCount(), 0u);

    const HSM::EventPtr reused = shot->CreateEventPtr(values, "c", "d");
    EXPECT_EQ(reused.Get(), second);
    const HSM::EventPtr again = shot->CreateEventPtr(values, "e", "f");
    EXPECT_EQ(again.Get(), first);
    EXPECT_EQ(again->GetSource(), "e");
    // The object had a time-out date and was marked as aborted in its first life; both must be
    // gone on reuse, or the new event would never be delivered.
    EXPECT_FALSE(again->HasTimeOutDate());
    EXPECT_FALSE(again->IsTimerAborted());
    EXPECT_EQ(again->GetReferenceCount(), 1);
    // Numbers are not reused along with the objects: two events came before, then "reused" took 3
    // and this one 4.
    EXPECT_EQ(again->GetCreationCounter(), 4u);
    EXPECT_EQ(manager.GetPool().GetFreeEventCount(), 0u);
}

TEST_F(EventDefTest, WithoutThePoolReleasedEventsAreDeleted)
{
    HSM::EventDef* const goal = manager.RegisterEventDef("Goal", {}, 0, false, false);
    // With the pool switched off, releasing the last reference deletes the event, so neither the
    // free count nor the live count keeps it.
    manager.UseEventPool(false);
    goal->CreateEventPtr({}, "a", "b");
    EXPECT_EQ(manager.GetPool().GetFreeEventCount(), 0u);
    EXPECT_EQ(manager.GetLiveEventCount(), 0u);
}

TEST_F(EventDefTest, EventPtrCountsItsCopies)
{
    HSM::EventDef* const goal = manager.RegisterEventDef("Goal", {}, 0, false, false);
    // CreateEvent returns an event with a count of 0 that already counts as live. The first
    // EventPtr raises it to 1, and the event is released when the count falls back to 0.
    HSM::Event* const raw = goal->CreateEvent({}, "a", "b");
    EXPECT_EQ(raw->GetReferenceCount(), 0);
    EXPECT_TRUE(manager.IsLiveEvent(raw));
    HSM::EventPtr a(raw);
    {
        HSM::EventPtr b = a;
        HSM::EventPtr c;
        EXPECT_FALSE(c);
        c = b;
        EXPECT_EQ(raw->GetReferenceCount(), 3);
        EXPECT_TRUE(c == a);
        HSM::EventPtr& alias = c;
        // Assigning a pointer to itself, through an alias, must leave the count alone. The three
        // holders are a, b and c.
        c = alias;
        EXPECT_EQ(raw->GetReferenceCount(), 3);
        // A move hands the reference over: c is empty afterwards, d holds it in its place, and the
        // count stays at 3.
        HSM::EventPtr d = std::move(c);
        EXPECT_FALSE(c);
        EXPECT_EQ(raw->GetReferenceCount(), 3);
    }
    EXPECT_EQ(raw->GetReferenceCount(), 1);
    a.Reset();
    // The address can still be used for these questions, because the released event lies in the
    // pool and has not been freed.
    EXPECT_FALSE(manager.IsLiveEvent(raw));
    EXPECT_TRUE(manager.GetPool().Contains(raw));
}

// Fixes the text exactly. Attributes are listed by name, not in the order of declaration, and the
// entries of a number map by key, so "a" comes before "b" although it is given second. Numbers
// have six decimals, and the flag is printed as 1 while a boolean parameter is printed as a word.
TEST_F(EventDefTest, TextDump)
{
    HSM::EventDef* const shot = manager.RegisterEventDef(
        "Shot",
        {Param("power", HSM::kNumberType), Param("at", HSM::kVectorType), Param("who", HSM::kAvatarIdType),
         Param("map", HSM::kNumberMapType, 2), Param("on", HSM::kBooleanType), Param("text", HSM::kStringType)},
        -4, false, false);
    clock.clock->Set(12.5);
    // The two loop times appear in the Sim part at the start of the text; the creation time comes
    // from the clock set above.
    clock.previous = 1.0;
    clock.current = 2.0;
    const HSM::EventPtr event = shot->CreateEventPtr({{"power", 0.5},
                                                      {"at", SPM::V3d(1, -2, 0.25f)},
                                                      {"who", uint32_t(42)},
                                                      {"map", HSM::NumberMap{{"b", 2}, {"a", 1.5}}},
                                                      {"on", false},
                                                      {"text", std::string("hello")}},
                                                     "Src", "Dst");
    event->SetTimerAborted(true);
    const std::string line = "------------------------------------------- > Attribute ";
    const std::string entry = "\n------------------------------------------------------------------------------------ > ";
    EXPECT_EQ(event->ToString(),
              "[ Sim=1.000000<->2.000000 |Ct = 12.500000 ] event: { name = Shot TimeOutDate = 0.000000 TimeCreated = "
              "12.500000 _src = Src _dest = Dst priority = -4 TimerAborted = 1 }\n" +
                  line + "at = { 1.000000, -2.000000, 0.250000 }\n" + line + "map = " + entry + "a = 1.500000" +
                  entry + "b = 2.000000\n" + line + "on = false\n" + line + "power = 0.500000\n" + line +
                  "text = hello\n" + line + "who = 42\n");

    HSM::EventDef* const empty = manager.RegisterEventDef("Empty", {}, 0, false, false);
    // Without parameters the text ends right after the closing brace and its line break, with no
    // attribute lines.
    const std::string text = empty->CreateEventPtr({}, "a", "b")->ToString();
    EXPECT_EQ(text.substr(text.size() - 3), " }\n");
}

TEST_F(EventDefTest, DestructionReleasesLiveEventsIntoThePoolAndFreesThem)
{
    auto* const local = new HSM::EventDefManager(&clock);
    HSM::EventDef* const goal = local->RegisterEventDef("Goal", {}, 0, false, false);
    HSM::Event* const held = goal->CreateEvent({}, "a", "b");
    // Takes a reference that is never given back, so at the end one event has a count of 1 and the
    // other 0; the manager has to free both whatever their count. An EventPtr would not do here,
    // as it would still try to release its event after the delete.
    held->AddReference();
    goal->CreateEvent({}, "a", "b"); // nobody takes it
    EXPECT_EQ(local->GetLiveEventCount(), 2u);
    delete local; // both freed: a leak checker or sanitizer would see otherwise
}

} // namespace
