// Modifiers, their lists and the rule that decides whether a bound control
// counts with the modifiers held.
#include <gtest/gtest.h>

#include "library/dev/src/ipt/tests/support/TestInput.h"
#include "library/dev/src/ipt/CommandCategory.h"
#include "library/dev/src/ipt/ControlModifiers.h"
#include "library/dev/src/ipt/DeviceManager.h"
#include "library/dev/src/ipt/Modifier.h"

namespace {

using TST::TestInput;

// SplitList keeps whatever lies between two commas, so "SHFT,,CTRL" gives three names with an
// empty one in the middle, and "SHFT," ends with an empty one. The empty list is the exception: it
// gives no names, not one empty name.
TEST(ModifierTest, ListsSplitAtEveryCommaWithoutTrimming)
{
    const struct
    {
        const char* list;
        std::vector<std::string> names;
    } cases[] = {{"", {}},
                 {"SHFT", {"SHFT"}},
                 {"SHFT,ALT,CTRL", {"SHFT", "ALT", "CTRL"}},
                 {"SHFT,,CTRL", {"SHFT", "", "CTRL"}},
                 {"SHFT, CTRL", {"SHFT", " CTRL"}},
                 {"SHFT,", {"SHFT", ""}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(IPT::ModifierManager::SplitList(c.list), c.names);
    }

    IPT::ModifierManager global;
    global.GetOrCreate("SHFT");
    global.GetOrCreate("CTRL");
    IPT::ModifierManager set;
    // Of the six pieces, only SHFT and CTRL name modifiers that global holds. The empty piece, "
    // ALT" with its leading space and NONE add nothing, and the second SHFT is not added again.
    set.AddFromList("SHFT,,CTRL, ALT,NONE,SHFT", global);
    EXPECT_EQ(set.ToString(), "SHFT,CTRL");
    global.Clear();
}

TEST(ModifierTest, LookupsNeverFailAndAnyIsAlwaysActive)
{
    IPT::ModifierManager global;
    IPT::Modifier& shift = global.GetOrCreate("SHFT");
    // Compared by address: asking again for a name must return the object made the first time, not
    // an equal copy. Later lookups by control rely on the same identity.
    EXPECT_EQ(&global.GetOrCreate("SHFT"), &shift);
    EXPECT_TRUE(global.Has("SHFT"));
    EXPECT_FALSE(global.Has("shft"));
    // An unknown name gives a modifier called "Empty" that is not active, so a caller gets a
    // usable reference without checking Has first.
    IPT::Modifier& unknown = global.Find("META");
    EXPECT_EQ(unknown.GetName(), "Empty");
    EXPECT_FALSE(unknown.IsActive());
    // ANY counts as active as soon as it is created, with no key behind it. SHFT, created in the
    // same way, does not.
    EXPECT_TRUE(global.GetOrCreate("ANY").IsActive());
    EXPECT_FALSE(shift.IsActive());
    global.Clear();
    EXPECT_TRUE(global.IsEmpty());
}

TEST(ModifierTest, TheGlobalModifiersHoldBothKeysOfTheirKind)
{
    TestInput input;
    const IPT::ModifierManager& global = input.Manager().GetModifiers();
    EXPECT_EQ(global.ToString(), "SHFT,CTRL,ALT,ANY");
    EXPECT_EQ(global.FindModifierOfControl(input.Key(0x36)), &global.Find("SHFT"));
    EXPECT_EQ(global.FindModifierOfControl(input.Key(0x9D)), &global.Find("CTRL"));
    EXPECT_EQ(global.FindModifierOfControl(input.Key(0xB8)), &global.Find("ALT"));
    // A key that belongs to no modifier gives null here, unlike Find, which answers an unknown
    // name with the "Empty" object.
    EXPECT_EQ(global.FindModifierOfControl(input.Key(TestInput::kA)), nullptr);
}

// A category paying attention to SHFT, ALT and CTRL.
class ModifierRuleTest : public ::testing::Test
{
protected:
    // Builds a new entry on each call, so no requirement is left over from the case before. The
    // names are resolved against the manager's own modifiers, the ones that follow the keys held
    // through input.
    bool Activated(IPT::BinaryControl_ABC& control, const std::string& required)
    {
        IPT::BinaryControlModifiers entry(control);
        entry.GetRequired().AddFromList(required, input.Manager().GetModifiers());
        entry.SetCategory(&category);
        return entry.IsActivated();
    }
    // Releases left Shift and left Ctrl first, so a case starts without the modifiers of the
    // previous one. Other keys stay as they are, and the caller has to release them.
    void Hold(std::initializer_list<int32_t> keys)
    {
        for (const int32_t key : {TestInput::kLeftShift, TestInput::kLeftCtrl})
            input.Hold(key, false);
        for (const int32_t key : keys)
            input.Hold(key);
    }

    TestInput input;
    IPT::CommandCategory category{"GUI", "SHFT,ALT,CTRL"};
};

// A control counts when it is on, its required modifiers are held and no other modifier of the
// category is. S requiring CTRL fails with Ctrl and Shift held, because Shift is in the category
// but not required. ANY lifts that ban, and a modifier's own key does not block itself.
TEST_F(ModifierRuleTest, HeldModifiersOfTheCategoryMustBeRequired)
{
    const struct
    {
        const char* name;
        int32_t key;
        const char* required;
        std::initializer_list<int32_t> held;
        bool activated;
    } cases[] = {
        {"S+CTRL with Ctrl and Shift", TestInput::kS, "CTRL", {TestInput::kLeftCtrl, TestInput::kLeftShift}, false},
        {"S+CTRL with Ctrl", TestInput::kS, "CTRL", {TestInput::kLeftCtrl}, true},
        {"S+CTRL with nothing", TestInput::kS, "CTRL", {}, false},
        {"Tab+SHFT with Shift", TestInput::kTab, "SHFT", {TestInput::kLeftShift}, true},
        {"Tab+SHFT with Shift and Ctrl", TestInput::kTab, "SHFT", {TestInput::kLeftShift, TestInput::kLeftCtrl},
         false},
        {"Tab with Shift", TestInput::kTab, "", {TestInput::kLeftShift}, false},
        {"Tab+ANY with Shift and Ctrl", TestInput::kTab, "ANY", {TestInput::kLeftShift, TestInput::kLeftCtrl}, true},
        {"Tab+ANY with nothing", TestInput::kTab, "ANY", {}, true},
        {"Shift itself", TestInput::kLeftShift, "", {TestInput::kLeftShift}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Hold(c.held);
        input.Hold(c.key);
        EXPECT_EQ(Activated(input.Key(c.key), c.required), c.activated);
        // Hold does not release S or Tab, so without this the key would still be down in the next
        // case.
        input.Hold(c.key, false);
    }
}

TEST_F(ModifierRuleTest, AnAdapterOverAShiftKeyIsNotPartOfTheModifier)
{
    IPT::BinaryControl_ABC* const pressedShift = input.Key(TestInput::kLeftShift).GetPressed();
    input.Hold(TestInput::kLeftShift);
    input.BeginFrame(10);
    // The adapter is on, so the false below comes from the modifier rule. The key itself passes
    // with the same Shift held, but the adapter is another control and does not belong to SHFT.
    ASSERT_TRUE(pressedShift->IsOn());
    EXPECT_FALSE(Activated(*pressedShift, ""));
    input.EndFrame();
}

TEST_F(ModifierRuleTest, WithoutCategoryHeldModifiersDoNotMatter)
{
    IPT::BinaryControlModifiers entry(input.Key(TestInput::kTab));
    Hold({TestInput::kLeftShift, TestInput::kLeftCtrl});
    input.Hold(TestInput::kTab);
    EXPECT_TRUE(entry.IsActivated());
}

TEST(AnalogicModifierTest, ValuesPassTheRuleWithTheirSign)
{
    TestInput input(1);
    IPT::CommandCategory category("Camera", "SHFT,ALT,CTRL");
    TST::TestAxis& axis = input.Manager().Joypad(0).Axis(1);
    const IPT::ModifierManager& global = input.Manager().GetModifiers();

    axis.value = 0.5f;
    IPT::AnalogicControlWeight half(axis, -2.0f);
    // The weight multiplies the value and keeps its sign: 0.5 times -2 is -1.
    EXPECT_EQ(half.GetValue(), -1.0f);
    IPT::AnalogicControlWeight none(axis, 0.0f);
    none.GetRequired().AddFromList("ANY", global);
    EXPECT_EQ(none.GetValue(), 0.0f);

    IPT::AnalogicControlModifiers withCtrl(axis);
    withCtrl.GetRequired().AddFromList("CTRL", global);
    withCtrl.SetCategory(&category);
    // A control that fails the rule reads 0, the same as an axis at rest. The axis stays at 0.5
    // throughout: without Ctrl the result is 0, with Ctrl 0.5, and with Shift added 0 again, as
    // the category watches Shift and the entry does not require it.
    EXPECT_EQ(withCtrl.GetValue(), 0.0f);
    input.Hold(TestInput::kLeftCtrl);
    EXPECT_EQ(withCtrl.GetValue(), 0.5f);
    input.Hold(TestInput::kLeftShift);
    EXPECT_EQ(withCtrl.GetValue(), 0.0f);
    // Without category or requirement anything held is fine.
    IPT::AnalogicControlModifiers plain(axis);
    EXPECT_EQ(plain.GetValue(), 0.5f);
}

} // namespace
