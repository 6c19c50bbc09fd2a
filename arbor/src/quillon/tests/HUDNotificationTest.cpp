// The HUD's notification buttons: the scripts describe each once, then show,
// count, hide and click them by type.
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/Label.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/onlineframework/tests/support/RunProtected.h"
#include "arbor/src/quillon/HUDNotificationManager.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// A panel with the mail button (its badge label inside) and the button's
// badge beside it, the button's Lua object as the global "mail".
class HUDNotificationTest : public ::testing::Test
{
protected:
    // Builds the widget tree before any script runs. AddWidget is handed only the button's Lua
    // object and the type, yet the tests expect it to come up with the label inside the button and
    // the badge beside it, so both must already be in place under the names set here.
    HUDNotificationTest()
    {
        GUI::WindowHandler::GetInstance()->SetScreenSize(800, 600);
        state = LuaPlus::LuaState::Create(true);
        panel = new GUI::Container;
        button = new GUI::Container;
        button->SetName("MailBtn");
        label = new GUI::Label;
        label->SetName("notificationBadgeLbl");
        button->Insert(label);
        badge = new GUI::Container;
        badge->SetName("MailBtn_Badge");
        panel->Insert(button);
        panel->Insert(badge);
        LuaPlus::LuaObject table = state->GetGlobals().CreateTable("Manager");
        manager.RegisterLua(table);
        state->GetGlobals().SetObject("mail", button->GetLuaObject(state));
        // The callbacks read and write the globals count and clicks when they run, not when they
        // are defined. A test therefore sets count first and calls Notify afterwards.
        Run("count = 1; clicks = 0\n"
            "mail.type = 8\n"
            "mail.UpdateTooltip = function() return 'You have mail' end\n"
            "mail.UpdateBadgeCount = function() return count end\n"
            "mail.OnClicked = function() clicks = clicks + 1 end\n");
    }
    ~HUDNotificationTest() override
    {
        // Only the panel is deleted, as the other widgets were inserted below it. The widgets go
        // before the Lua state because their Lua objects belong to it.
        delete panel;
        LuaPlus::LuaState::Destroy(state);
        GUI::WindowHandler::ReleaseInstance();
    }

    // Returns the error's text, or an empty string when the code ran through. Tests that expect an
    // error search this text, the others go through Run.
    std::string Fail(const std::string& code) { return OFWTEST::RunProtected(state, code); }
    void Run(const std::string& code) { ASSERT_EQ(Fail(code), "") << code; }

    LuaPlus::LuaState* state = nullptr;
    GUI::Container* panel = nullptr;
    GUI::Container* button = nullptr;
    GUI::Label* label = nullptr;
    GUI::Container* badge = nullptr;
    Quillon::HUDNotificationManager manager;
    // Members are constructed before the constructor's body, so records logged during the setup
    // are captured too.
    TST::LogCapture log;
};

TEST_F(HUDNotificationTest, TheCountDecidesTheButtonAndItsBadge)
{
    Run("Manager:AddWidget(mail, 8)");
    ASSERT_NE(manager.Find(8), nullptr);
    EXPECT_EQ(manager.Find(8)->badge, badge);
    EXPECT_EQ(manager.Find(8)->badgeLabel, label);

    struct Row
    {
        int count;
        bool buttonShown;
        bool badgeShown;
    };
    // The rows run in order on the same widgets. A count of 1 shows the button alone, 2 adds the
    // badge, 0 collapses the button while the badge's own flag still reads shown, and 5 brings the
    // button back.
    for (const Row& row : {Row{1, true, false}, Row{2, true, true}, Row{0, false, true}, Row{5, true, true}}) {
        Run("count = " + std::to_string(row.count) + "; Manager:Notify(8)");
        EXPECT_EQ(!button->IsSelfCollapsed(), row.buttonShown) << row.count;
        EXPECT_EQ(!badge->IsSelfCollapsed(), row.badgeShown) << row.count;
        // The label's text is compared only from 2 up, the counts at which the badge carries a
        // number.
        if (row.count >= 2)
            EXPECT_EQ(label->GetText(), std::to_string(row.count));
    }
    // The text is what mail.UpdateTooltip returned, so Notify has to call that function as well as
    // UpdateBadgeCount.
    EXPECT_EQ(button->GetTooltip(), "You have mail");
}

TEST_F(HUDNotificationTest, TheFirstDescriptionOfATypeStays)
{
    Run("Manager:AddWidget(mail, 8)");
    Run("other = { type = 8, UpdateBadgeCount = function() return 0 end }");
    // Run accepts no Lua error, so a second description for a taken type has to be dropped
    // quietly, with the button still stored under 8.
    Run("Manager:AddWidget(other, 8)");
    ASSERT_NE(manager.Find(8), nullptr);
    EXPECT_EQ(manager.Find(8)->widget, button);
    // Not a widget: logged, nothing stored.
    Run("Manager:AddWidget({}, 9)");
    // The refusal shows up in the log and not as a Lua error, since the Run above passed.
    EXPECT_TRUE(log.Contains("Unable add a new widget : the description is no widget", "ERROR"));
    EXPECT_EQ(manager.Find(9), nullptr);
}

TEST_F(HUDNotificationTest, ClickingHidesTheButtonAndCallsTheScript)
{
    // Notify with a count of 3 brings the button up first, so the collapse checked below comes
    // from the click.
    Run("Manager:AddWidget(mail, 8); count = 3; Manager:Notify(8)");
    Run("Manager:OnClicked(8)");
    EXPECT_TRUE(button->IsSelfCollapsed());
    // A false assert raises a Lua error, which Run turns into a test failure. One click must reach
    // the script exactly once.
    Run("assert(clicks == 1)");
    Run("Manager:Notify(8); Manager:HideWidget(8)");
    EXPECT_TRUE(button->IsSelfCollapsed());
    // A script error reaches the Lua caller.
    Run("mail.UpdateBadgeCount = nil; Manager = Manager");
    Run("bad = { type = 10, UpdateBadgeCount = function() error('broken') end }");
    // A description must be a widget to be stored, so the panel's Lua object serves as the one for
    // type 10.
    state->GetGlobals().SetObject("bad", panel->GetLuaObject(state));
    Run("bad.UpdateBadgeCount = function() error('broken') end; Manager:AddWidget(bad, 10)");
    // Lua puts the script's position in front of the message given to error(), hence the search
    // for a part of the text.
    EXPECT_NE(Fail("Manager:Notify(10)").find("broken"), std::string::npos);
}

// A type or a badge count no 32-bit count holds is refused, never wrapped
// into another type (-1 was type 4294967295, NaN type 0).
TEST_F(HUDNotificationTest, NumbersNoCountHoldsAreRefused)
{
    Run("Manager:AddWidget(mail, 8)");
    // 2^32 is 4294967296, one more than an unsigned 32-bit value holds, and would wrap to 0. 0/0
    // is NaN and 1/0 is infinity.
    for (const char* call : {"Manager:Notify(-1)", "Manager:Notify(0/0)", "Manager:HideWidget(2^32)",
                             "Manager:OnClicked(1/0)", "Manager:AddWidget(mail, -8)"})
        EXPECT_NE(Fail(call).find("(number out of range)"), std::string::npos) << call;
    // A wrapped type would have reached the lookup, missed and logged one of these lines. Their
    // absence shows that the calls stopped earlier.
    EXPECT_FALSE(log.Contains("Unable to find and update widget for notification type 4294967295", "ERROR"));
    EXPECT_FALSE(log.Contains("Unable to find and update widget for notification type 0", "ERROR"));

    // The scripts' own numbers: a badge count past 32 bits fails the call,
    // a type field no type holds keeps the description out.
    Run("count = 1e300");
    EXPECT_NE(Fail("Manager:Notify(8)").find("badge count: number out of range"), std::string::npos);
    state->GetGlobals().SetObject("other", panel->GetLuaObject(state));
    // The argument 9 is in range, so the type field alone keeps this widget out. Unlike a bad
    // argument, a bad field is logged and raises nothing.
    Run("other.type = -5; Manager:AddWidget(other, 9)");
    EXPECT_TRUE(log.Contains("Unable add a new widget : type: number out of range", "ERROR")) << log.Dump();
    EXPECT_EQ(manager.Find(9), nullptr);
}

TEST_F(HUDNotificationTest, UnknownTypesAreLoggedAndTheTypeMapIsTheScriptsNames)
{
    // An unknown type is no error for the script: all three calls return normally and each leaves
    // its own record, a warning for hiding and errors for the other two.
    Run("Manager:Notify(99); Manager:HideWidget(99); Manager:OnClicked(99)");
    EXPECT_TRUE(log.Contains("Unable to find and update widget for notification type 99", "ERROR"));
    EXPECT_TRUE(log.Contains("Unable to find and hide widget for notification type 99", "WARN"));
    EXPECT_TRUE(log.Contains("Unable to find and click on widget for notification type 99", "ERROR"));

    // The entries are counted with pairs because the map's keys are names, which Lua's length
    // operator does not count.
    Run("map = Manager:GetHUDNotificationTypeMap(); n = 0; for _ in pairs(map) do n = n + 1 end");
    Run("assert(n == 13, n); assert(map.SkiLevelUp == 6); assert(map.SoccerLevelUp == 5); assert(map.Club == 13)");
}

} // namespace
