// The menu screens: built from "Menus.ui", shown on the GUI's root stack,
// driven from Lua and by the menu state.
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gaf/Menus.h"
#include "library/dev/src/gui/Dialog.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/gaf/tests/support/EngineFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// The interface file that the fixture writes for each test. In "Ask" the button askLeave stands
// before askStay, and the focus test depends on that order. Names such as "Ghost" and "Nope" must
// stay out of it, because tests expect lookups of them to fail.
const char* const kMenusFile = R"(<?xml version="1.0"?>
<ui version="5.0">
 <widget class="QDialog" name="MainMenu">
  <widget class="QLabel" name="Title"><property name="text"><string>Main</string></property></widget>
 </widget>
 <widget class="QDialog" name="A"/>
 <widget class="QDialog" name="B"/>
 <widget class="QDialog" name="Options"/>
 <widget class="QDialog" name="Ask">
  <layout class="QVBoxLayout" name="askColumn">
   <item><widget class="QPushButton" name="askLeave"><property name="text"><string>Leave</string></property></widget></item>
   <item><widget class="QPushButton" name="askStay"><property name="text"><string>Stay</string></property></widget></item>
  </layout>
 </widget>
</ui>
)";

// Gives each test its own Menus, reachable from scripts as the global table M and separate from
// the menus that the engine holds. No menu exists at the start: a test creates the ones it needs,
// usually through Create.
class MenusTest : public GAFTest::EngineFixture
{
protected:
    void SetUp() override
    {
        // The base goes first, since the lines below use what the engine fixture provides.
        EngineFixture::SetUp();
        initializer.SetDirectory("Interface", temp.Join("Interface"));
        temp.WriteFile("Interface/Menus.ui", kMenusFile);
        menus.reset(new GAF::Menus);
        LuaPlus::LuaObject table = state->GetGlobals().CreateTable("M");
        menus->RegisterLuaMethods(table);
    }

    void TearDown() override
    {
        // Destroys the menus before the base tears down. Left to the member's destructor, this
        // would happen only after EngineFixture::TearDown had run.
        menus.reset();
        EngineFixture::TearDown();
    }

    // Uses one name both for the menu and for the widget looked up in the file. The cast is
    // unchecked and a failed expectation does not stop the test, so the name must be one that
    // kMenusFile defines.
    GUI::Dialog& Create(const std::string& name)
    {
        GUI::Root* const root = menus->CreateMenuFromXmlAndWidget(name, name);
        EXPECT_NE(root, nullptr) << name;
        return static_cast<GUI::Dialog&>(*root);
    }

    // The names on the root stack, bottom first; the stack is emptied.
    std::vector<std::string> TakeStack()
    {
        // Popping yields the top first, so each name goes in at the front: B, then A, then
        // MainMenu come out as {"MainMenu", "A", "B"}. The loop ends when GetTop returns null for
        // the empty stack.
        std::deque<std::string> names;
        while (GUI::Root* top = Roots().GetTop()) {
            names.push_front(top->GetName());
            Roots().Pop();
        }
        return std::vector<std::string>(names.begin(), names.end());
    }

    TST::TempDir temp;
    std::unique_ptr<GAF::Menus> menus;
};

TEST_F(MenusTest, FirstMenuThenThePendingOnesAfterEmptyingTheStack)
{
    Create("MainMenu");
    Create("A");
    Create("B");
    // A root that the menus did not create lies on the stack beforehand. Its absence from the
    // final list shows that StartFirstMenu clears the stack before it pushes.
    GUI::Root stray;
    stray.RegisterInLua(nullptr, "Stray");
    Roots().Push(&stray);

    // No test step has chosen a first menu here, so this is the default name.
    EXPECT_EQ(menus->GetFirstMenu(), "MainMenu");
    TST::LogCapture capture;
    Run("M:SetMenuStack('A', 'B')");
    menus->StartFirstMenu();
    EXPECT_TRUE(capture.Contains("Entering First Game Menu", "INFO"));
    EXPECT_TRUE(capture.Contains("Pushing menu MainMenu on root stack", "INFO", "Quarrow.GAF"));
    // Starting consumes the pending names; a second start would not find A and B waiting.
    EXPECT_TRUE(menus->GetMenuStack().empty());
    EXPECT_EQ(TakeStack(), (std::vector<std::string>{"MainMenu", "A", "B"}));
}

TEST_F(MenusTest, MenuStackTakesStringsUpToTheFirstOtherValue)
{
    // Reading stops at the boolean, so the 'B' behind it is lost although it is a string.
    Run("M:SetMenuStack('A', true, 'B')");
    EXPECT_EQ(menus->GetMenuStack(), (std::deque<std::string>{"A"}));
    // A number ends the list too, even though Lua readily converts numbers to strings. The call
    // also replaces the earlier list: the result is {"B"}, not {"A", "B"}.
    Run("M:SetMenuStack('B', 5, 'A')");
    EXPECT_EQ(menus->GetMenuStack(), (std::deque<std::string>{"B"}));
    Run("M:SetMenuStack()");
    EXPECT_TRUE(menus->GetMenuStack().empty());
}

TEST_F(MenusTest, CreatingARegisteredMenuReturnsTheSameRoot)
{
    TST::LogCapture capture;
    // rawequal compares the tables themselves without metamethods, so a true result means that
    // both calls returned one and the same table.
    Run("first = M:CreateMenu('Options')\nsecond = M:CreateMenu('Options')\nsame = rawequal(first, second)");
    EXPECT_TRUE(Global("same").GetBoolean());
    // A menu's table keeps the address of its C++ root as light userdata under "__object".
    EXPECT_EQ(Global("first")["__object"].GetLightUserData(), menus->FindMenu("Options"));
    EXPECT_TRUE(capture.Contains("Menu Options has already been registered ", "WARN"));
    // One warning for two calls: the first creation is silent and only the repeated one warns.
    EXPECT_EQ(capture.Count("Menu Options has already been registered "), 1);

    // Every menu root is a table of its own, also made outside the file.
    Run("root = M:CreateEmptyRoot('Scratch')\nagain = M:CreateEmptyRoot('Scratch')");
    EXPECT_TRUE(Global("root").IsTable());
    // Unlike CreateMenu, CreateEmptyRoot answers a name already taken with nil, not with the
    // existing table.
    EXPECT_TRUE(Global("again").IsNil());
    Run("unknown = M:GetMenu('Nope')\nfound = rawequal(M:GetMenu('Scratch'), root)");
    EXPECT_TRUE(Global("unknown").IsNil());
    EXPECT_TRUE(Global("found").GetBoolean());
}

TEST_F(MenusTest, MissingMenusFileThenEveryMenuFromItFails)
{
    initializer.SetDirectory("Interface", temp.Join("Elsewhere"));
    TST::LogCapture capture;
    // Nothing was written under "Elsewhere", so loading logs an error and returns; the failure
    // shows up later as a null result from each creation.
    menus->LoadMenusXML();
    const std::string path = temp.Join("Elsewhere/Menus.ui");
    EXPECT_TRUE(capture.Contains("Menus file '" + path + "' does not exist.", "ERROR")) << capture.Dump();
    EXPECT_EQ(menus->CreateMenuFromXmlAndWidget("A", "A"), nullptr);
    EXPECT_TRUE(capture.Contains("Menu A is not in XML ", "WARN"));
    // A failed creation registers nothing under the name.
    EXPECT_EQ(menus->FindMenu("A"), nullptr);

    // A widget the file does not have fails the same way.
    initializer.SetDirectory("Interface", temp.Join("Interface"));
    EXPECT_EQ(menus->CreateMenuFromXmlAndWidget("Ghost", "Ghost"), nullptr);
    EXPECT_TRUE(capture.Contains("Menu Ghost is not in XML ", "WARN"));
}

TEST_F(MenusTest, ShowingAndHidingMarkTheMainWidget)
{
    GUI::Dialog& options = Create("Options");
    GUI::Widget& widget = *options.GetMainWidget();
    int notified = 0;
    // Counts how often the signal is raised, which the visibility flags alone cannot show.
    widget.Connect("visibility_changed()", [&notified] { ++notified; });

    // The first toggle finds the menu closed and pushes it; the second finds it open and pops it,
    // which also hides its main widget.
    menus->ToggleMenu("Options");
    EXPECT_EQ(Roots().GetTop(), &options);
    menus->ToggleMenu("Options");
    EXPECT_TRUE(Roots().IsEmpty());
    EXPECT_FALSE(widget.IsVisible());
    EXPECT_TRUE(widget.IsCollapsed());
    EXPECT_TRUE(widget.IsVisibleSetByUser());
    EXPECT_TRUE(widget.IsCollapsedSetByUser());
    EXPECT_TRUE(widget.IsLayoutDirty());
    // Hiding marked both values as set by the user, and so the reset leaves them as they are.
    widget.ResetToDefaults();
    EXPECT_FALSE(widget.IsVisible());
    EXPECT_TRUE(widget.IsCollapsed());

    // Hiding what is hidden only raises the signal again.
    notified = 0;
    // Pushing straight onto the root stack bypasses PushMenu, so the widget is still hidden when
    // PopMenu hides it once more.
    Roots().Push(&options);
    menus->PopMenu();
    EXPECT_EQ(notified, 1);
    EXPECT_FALSE(widget.IsVisible());

    // PushMenu reverses both flags, even though they carry the user's mark.
    EXPECT_TRUE(menus->PushMenu("Options"));
    EXPECT_TRUE(widget.IsVisible());
    EXPECT_FALSE(widget.IsCollapsed());
}

// A question asked again focuses its first button, whichever one answered
// it last (a click focuses the button it presses).
TEST_F(MenusTest, AMenuPushedAgainFocusesItsFirstWidget)
{
    GUI::Dialog& ask = Create("Ask");
    GUI::Widget* const leave = ask.GetMainWidget()->Find("askLeave");
    GUI::Widget* const stay = ask.GetMainWidget()->Find("askStay");
    ASSERT_TRUE(leave && stay);
    ASSERT_TRUE(menus->PushMenu("Ask"));
    EXPECT_EQ(ask.GetFocused(), leave);
    ask.SetFocusIfInRoot(stay);
    ASSERT_EQ(ask.GetFocused(), stay);
    menus->PopMenu();
    // The focus moved to askStay must not survive the pop and the new push.
    ASSERT_TRUE(menus->PushMenu("Ask"));
    EXPECT_EQ(ask.GetFocused(), leave);
    EXPECT_TRUE(leave->IsFocused());
    EXPECT_FALSE(stay->IsFocused());
}

TEST_F(MenusTest, StackOperationsFromLua)
{
    Create("MainMenu");
    Create("A");
    GUI::Dialog& b = Create("B");
    TST::LogCapture capture;
    Run("unknown = M:PushMenu('Nope')\npushed = M:PushMenu('A')\nM:PushMenu('B')\n"
        "openA = M:IsMenuOpened('A')\nopenMain = M:IsMenuOpened('MainMenu')\ntop = M:TopMenu()");
    EXPECT_FALSE(Global("unknown").GetBoolean());
    EXPECT_TRUE(capture.Contains("Tried to push unexistant menu Nope", "WARN"));
    EXPECT_TRUE(Global("pushed").GetBoolean());
    // A counts as open although B covers it, whereas MainMenu is created but not on the stack and
    // so counts as closed.
    EXPECT_TRUE(Global("openA").GetBoolean());
    EXPECT_FALSE(Global("openMain").GetBoolean());
    EXPECT_EQ(Global("top")["__object"].GetLightUserData(), &b);

    // SetMenu replaces the top without hiding it.
    Run("set = M:SetMenu('MainMenu')");
    EXPECT_TRUE(Global("set").GetBoolean());
    EXPECT_TRUE(b.GetMainWidget()->IsVisible());
    EXPECT_EQ(Roots().GetTop(), menus->FindMenu("MainMenu"));

    // The stack holds A and MainMenu by now; PopAll removes both, and TopMenu then gives nil.
    Run("M:PopAll()\nempty = M:TopMenu()");
    EXPECT_TRUE(Global("empty").IsNil());
    EXPECT_TRUE(Roots().IsEmpty());
    // A number in place of a menu name raises a Lua error here, while SetMenuStack quietly stops
    // reading at one.
    EXPECT_NE(Fail("M:PushMenu(5)").find("bad argument"), std::string::npos);
}

// The engine's menus are the scripts' global "Menus": a sample screen's slot
// opens the next screen through it.
TEST_F(MenusTest, TheEnginesMenusAreTheScriptsGlobalMenus)
{
    // The engine receives this plain pointer, and the test does not delete it.
    GAF::Menus* const owned = new GAF::Menus;
    engine->SetMenus(owned);
    ASSERT_NE(owned->CreateMenuFromXmlAndWidget("A", "A"), nullptr);
    // "Menus" is the table of the engine's menus; M still belongs to the fixture's own object,
    // which knows no menu A in this test.
    Run("pushed = Menus:PushMenu('A')\nopened = Menus:IsMenuOpened('A')");
    EXPECT_TRUE(Global("pushed").GetBoolean());
    EXPECT_TRUE(Global("opened").GetBoolean());
    EXPECT_EQ(Roots().GetTop(), owned->FindMenu("A"));
    Roots().Pop();
}

TEST_F(MenusTest, DeletedMenuLeavesNoTraceOnTheStack)
{
    GUI::Dialog& a = Create("A");
    Create("B");
    // The table is fetched before the deletion, so that the last check can look at what a script
    // would still hold.
    Run("tableA = M:GetMenu('A')");
    menus->PushMenu("A");
    menus->PushMenu("A");
    menus->PushMenu("B");
    menus->PushMenu("A");
    // The stack is A, A, B, A at this point. Deleting takes out all three entries of A, not just
    // the top one, and leaves B. The second call names a menu that is already gone and must pass
    // without an error.
    Run("M:DeleteMenu('A')\nM:DeleteMenu('A')");
    EXPECT_EQ(menus->FindMenu("A"), nullptr);
    // After the deletion the reference serves only as an address to search for; nothing may be
    // read through it.
    EXPECT_FALSE(Roots().Contains(&a));
    EXPECT_EQ(TakeStack(), std::vector<std::string>{"B"});
    // The script's table no longer reaches the deleted root.
    EXPECT_TRUE(Global("tableA")["__object"].IsNil());
}

TEST_F(MenusTest, WidgetsOfOtherFilesGoIntoMenus)
{
    temp.WriteFile("Interface/Extra.ui", "<ui version=\"5.0\"><widget class=\"QLabel\" name=\"Hint\"/></ui>");
    // The widget is a plain label, so a Dialog is made around it and registered as "Hint". The
    // script gets the table of the label, not that of the dialog.
    Run("hint = M:LoadMenuInInterface('Extra.ui', 'Hint')");
    EXPECT_TRUE(Global("hint").IsTable());
    GUI::Dialog* const dialog = dynamic_cast<GUI::Dialog*>(menus->FindMenu("Hint"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Global("hint")["__object"].GetLightUserData(), dialog->GetMainWidget());

    TST::LogCapture capture;
    Run("missing = M:LoadXmlWidgetInMenu('Nowhere.ui', 'Hint', 'Other')");
    EXPECT_TRUE(Global("missing").IsNil());
    bool logged = false;
    // Compares only the beginning of the message, because it goes on with the current path, which
    // depends on where the test runs.
    for (const TST::LogEntry& entry : capture.Entries())
        logged = logged || (entry.level == "ERROR" &&
                            entry.message.find("Menus file '" + temp.Join("Interface/Nowhere.ui") +
                                               "' does not exist (with current path=") == 0);
    EXPECT_TRUE(logged) << capture.Dump();
    EXPECT_EQ(menus->FindMenu("Other"), nullptr);
}

TEST_F(MenusTest, MenuStateOpensTheFirstMenuAndClosesTheTop)
{
    GUI::Dialog& main = Create("MainMenu");
    GAF::MenuState menuState;
    menuState.SetMenus(menus.get());
    menuState.SetFirstMenu("MainMenu");
    // SetNextState only names the state to come; the switch takes place in Update, and so each
    // check follows an Update.
    engine->SetNextState(menuState);
    engine->Update();
    EXPECT_EQ(Roots().GetTop(), &main);

    // Switching to a plain state makes the menu state leave, and leaving pops and hides the menu
    // it had opened.
    GAF::State other;
    engine->SetNextState(other);
    engine->Update();
    EXPECT_TRUE(Roots().IsEmpty());
    EXPECT_FALSE(main.GetMainWidget()->IsVisible());
}

TEST_F(MenusTest, EngineStartsWithNullMenus)
{
    // The pointer form of dynamic_cast gives null for any other type, so this checks the class of
    // the default object.
    EXPECT_NE(dynamic_cast<GAF::NullMenus*>(&engine->GetMenus()), nullptr);
    EXPECT_EQ(engine->GetMenus().GetFirstMenu(), "MainMenu");
}

} // namespace
