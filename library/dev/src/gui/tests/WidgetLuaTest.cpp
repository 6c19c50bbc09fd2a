// The widget seen from Lua: tables, class method tables, argument checks,
// searches, children, and the table of a deleted widget.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/gui/AbstractButton.h"
#include "library/dev/src/gui/Frame.h"
#include "library/dev/src/gui/Label.h"
#include "library/dev/src/gui/ParsedXML.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/XMLManager.h"
#include "library/dev/src/gui/tests/support/LuaWidgetFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/gui/Container.h"

namespace {

// The smallest concrete button: the layout and drawing overrides are empty because these tests
// only look at its name, its place in the tree and its Lua methods. It reports a Lua class name of
// its own and registers its own Show, which lets a test check that a class can replace a method
// inherited from the base.
class TestButton : public GUI::AbstractButton
{
public:
    void ComputeWidth(uint32_t) override {}
    void ComputeHeight(uint32_t) override {}
    void Draw() override {}
    const char* GetLuaClassName() const override { return "TestButton"; }
    void RegisterClassLuaMethods(LuaPlus::LuaObject& methods) override
    {
        // The null pointer is there for its type only; the widget to act on comes from the Lua
        // call itself.
        methods.RegisterObjectDirect("Show", static_cast<GUI::Widget*>(nullptr), &TestButton::ShowDifferently);
    }
    // Renames the widget and leaves its visibility alone, so a test can tell from the name that
    // this version of Show ran.
    static void ShowDifferently(GUI::Widget& widget) { widget.SetName("shown by the button"); }
};

// Window > Panel > Label, Button
class WidgetLuaTest : public GUITEST::LuaWidgetFixture
{
protected:
    // Builds the tree first and then exposes the four widgets as Lua globals. The label goes into
    // the panel before the button, and the index and iterator tests depend on that order.
    WidgetLuaTest()
    {
        window.SetName("Window");
        panel = new GUI::Container;
        panel->SetName("Panel");
        window.Insert(panel);
        label = new GUI::Label;
        label->SetName("PanelLabel");
        panel->Insert(label);
        button = new TestButton;
        button->SetName("OkButton");
        panel->Insert(button);
        Expose("window", window);
        Expose("panel", *panel);
        Expose("label", *label);
        Expose("button", *button);
    }

    // The window is a member, while the other three are plain pointers into its tree. They are not
    // reset when a test deletes the panel, so such a test must not use them afterwards.
    GUI::Container window;
    GUI::Container* panel;
    GUI::Label* label;
    TestButton* button;
};

// The pattern has to match the whole name: 'Label' misses PanelLabel, '.*Label' finds it. The
// search covers the starting widget itself and goes below its direct children, and an empty
// pattern finds nothing.
TEST_F(WidgetLuaTest, FindTakesWholeNamesAndReportsBadPatterns)
{
    Run("empty = window:Find('')\n"
        "itself = window:Find('Window')\n"
        "part = window:Find('Panel')\n"
        "partial = window:Find('Label')\n"
        "deep = window:Find('.*Label')\n");
    EXPECT_TRUE(Global("empty").IsNil());
    EXPECT_EQ(GUI::GetWidgetFromLua(Global("itself")), &window);
    EXPECT_EQ(GUI::GetWidgetFromLua(Global("part")), panel);
    EXPECT_TRUE(Global("partial").IsNil());
    EXPECT_EQ(GUI::GetWidgetFromLua(Global("deep")), label);

    TST::LogCapture capture;
    // An unclosed group is no valid pattern. The script still gets nil, and the log entry names
    // both the pattern and the widget the search began at.
    Run("broken = window:Find('([')");
    EXPECT_TRUE(Global("broken").IsNil());
    EXPECT_TRUE(capture.Contains("Widget::Find failed on pattern ([; WidgetName='Window'", "ERROR", "Quarrow.GUI"));
}

TEST_F(WidgetLuaTest, ArgumentsAreCheckedForTheirExactType)
{
    // Lua would normally convert between numbers and strings, so '1' could pass as a number and 12
    // as a string. These methods refuse that, and they do not read 1 or nil as a boolean either.
    const char* const refused[] = {"label:SetVisibility(1)", "label:SetVisibility(nil)", "label:SetEnabled('yes')",
                                   "label:SetPosition('1', 2)", "label:SetWidgetName(12)", "label:Animate(true)"};
    for (const char* code : refused) {
        SCOPED_TRACE(code);
        EXPECT_NE(Fail(code).find("bad argument"), std::string::npos);
    }
    // The refused SetVisibility calls must have had no effect, nil included.
    EXPECT_TRUE(label->IsSelfVisible());
    // Fractions are cut towards zero: 3.9 becomes 3 and -2.5 becomes -2, where rounding down would
    // give -3.
    Run("label:SetVisibility(false) label:SetPosition(3.9, -2.5) label:SetWidgetName('Renamed')");
    EXPECT_FALSE(label->IsSelfVisible());
    EXPECT_EQ(label->GetGeometry().x, 3);
    EXPECT_EQ(label->GetGeometry().y, -2);
    EXPECT_EQ(label->GetName(), "Renamed");
    // The object is checked too: no widget, or a widget of another class.
    EXPECT_NE(Fail("local f = label.Show f({})").find("bad argument #1"), std::string::npos);
}

TEST_F(WidgetLuaTest, ChildrenByIndexAndByIterator)
{
    // Indexes start at 0, unlike Lua's own tables, and an index outside the range gives nil, as
    // does any index on a leaf. A widget without a parent reports an empty parent name.
    Run("first = panel:GetChildByIndex(0)\n"
        "second = panel:GetChildByIndex(1)\n"
        "negative = panel:GetChildByIndex(-1)\n"
        "past = panel:GetChildByIndex(2)\n"
        "leaf = label:GetChildByIndex(0)\n"
        "names = ''\n"
        "for child in panel:GetChildren() do names = names .. child:GetName() .. ';' end\n"
        "parent = label:GetParent():GetName()\n"
        "parentName = window:ParentName()\n");
    EXPECT_EQ(GUI::GetWidgetFromLua(Global("first")), label);
    EXPECT_EQ(GUI::GetWidgetFromLua(Global("second")), button);
    EXPECT_TRUE(Global("negative").IsNil());
    EXPECT_TRUE(Global("past").IsNil());
    EXPECT_TRUE(Global("leaf").IsNil());
    // Copying the __object entry into a plain table does not make it pass as a widget.
    EXPECT_NE(Fail("foreign = panel.GetChildren({__object = rawget(panel, '__object')})").find("bad argument #1"),
              std::string::npos);
    EXPECT_STREQ(Global("names").GetString(), "PanelLabel;OkButton;");
    EXPECT_STREQ(Global("parent").GetString(), "Panel");
    EXPECT_STREQ(Global("parentName").GetString(), "");

    // A loop over a widget deleted meanwhile ends.
    Run("iterate = panel:GetChildren() iterate()");
    // The iterator has already handed out one child and is still held by Lua. Its next step has to
    // notice that the panel is gone and return nil, which is what ends a for loop.
    delete panel;
    Run("rest = iterate()");
    EXPECT_TRUE(Global("rest").IsNil());
}

TEST_F(WidgetLuaTest, ClassMethodTablesAreSharedAndAClassMayReplaceABaseMethod)
{
    GUI::Label other;
    Expose("other", other);
    // Two labels must share one method table, the one registered under the class name. Calling
    // Hide and Show on the label after the button's Show proves that the replacement stays within
    // the button's class.
    Run("shared = getmetatable(label).__index == getmetatable(other).__index\n"
        "registered = GUI.WidgetMetatables.Label == getmetatable(label).__index\n"
        "button:Show() label:Hide() label:Show()\n"
        "count = select('#', label:GetRoot())\n");
    EXPECT_TRUE(Global("shared").GetBoolean());
    EXPECT_TRUE(Global("registered").GetBoolean());
    EXPECT_EQ(button->GetName(), "shown by the button");
    EXPECT_TRUE(label->IsSelfVisible());
    // select('#') counts returned values, so GetRoot returns nothing at all here, not even a nil.
    EXPECT_EQ(Global("count").GetInteger(), 0);
}

TEST_F(WidgetLuaTest, ButtonIteratorVisitsButtonsAndSurvivesErrors)
{
    TestButton* const second = new TestButton;
    second->SetName("CancelButton");
    // This button sits directly in the window, after the panel, so the walk reaches OkButton
    // inside the panel first.
    window.Insert(second);
    TST::LogCapture capture;
    // The callback raises an error on every visit, yet both buttons are visited and the script
    // runs on, even past the call that passes 42 instead of a function.
    Run("visited = ''\n"
        "window:ButtonIterator(function(b) visited = visited .. b:GetName() .. ';' error('keep going') end)\n"
        "window:ButtonIterator(42)\n");
    EXPECT_STREQ(Global("visited").GetString(), "OkButton;CancelButton;");
    EXPECT_EQ(capture.Count("Exception stack trace:", "ERROR"), 2);

    // The first button removes the second from the tree before its turn.
    Run("visited = '' window:ButtonIterator(function(b) visited = visited .. b:GetName() .. ';'"
        " if b:GetName() == 'OkButton' then window:Find('CancelButton'):RemoveFromParent() end end)");
    // A button taken out of the tree during the walk must not be visited any more.
    EXPECT_STREQ(Global("visited").GetString(), "OkButton;");
    // RemoveFromParent has detached this button from the window, so the test has to delete it.
    delete second;
}

TEST_F(WidgetLuaTest, GettersOfColoursSizesAndStates)
{
    // GetEnabledColor returns the colour as hex text in alpha, red, green, blue order, followed by
    // four numbers with alpha last. The red value 0x1FF does not fit a channel and comes out as
    // ff; the RGB setter takes no alpha and the result is opaque, hence ffff0203.
    Run("text, r, g, b, a = label:GetEnabledColor()\n"
        "dtext = label:GetDisabledColor()\n"
        "label:SetEnabledColorRGB(0x1FF, 2, 3)\n"
        "rgb = label:GetEnabledColor()\n"
        "label:SetMinimumSize(30, 12)\n"
        "w, h = label:Width(), label:GetHeight()\n"
        "label:SetPosition(4, 5) x, y = label:GetPosition()\n"
        "label:SetScrollable(true) scrollable = label:IsScrollable()\n"
        "label:SetAnimated(true) animated = label:IsAnimated() label:Disable() animatedOff = label:IsAnimated()\n"
        "noXml = label:LoadFromXML('Anything')\n"
        "label:SetTooltip('hello') tip = label:Tooltip()\n");
    EXPECT_STREQ(Global("text").GetString(), "ffffffff");
    for (const char* channel : {"r", "g", "b", "a"})
        EXPECT_EQ(Global(channel).GetInteger(), 255) << channel;
    EXPECT_STREQ(Global("dtext").GetString(), "ff7f7f7f");
    EXPECT_STREQ(Global("rgb").GetString(), "ffff0203");
    EXPECT_EQ(Global("w").GetInteger(), 30);
    EXPECT_EQ(Global("h").GetInteger(), 12);
    EXPECT_EQ(Global("x").GetInteger(), 4);
    EXPECT_EQ(Global("y").GetInteger(), 5);
    EXPECT_TRUE(Global("scrollable").GetBoolean());
    EXPECT_TRUE(Global("animated").GetBoolean());
    // SetAnimated(true) still stands, but IsAnimated answers false once the label is disabled.
    EXPECT_FALSE(Global("animatedOff").GetBoolean());
    // The label was created in code and has no XML document to load from, so the result is nil.
    EXPECT_TRUE(Global("noXml").IsNil());
    EXPECT_STREQ(Global("tip").GetString(), "hello");
}

TEST_F(WidgetLuaTest, TheTableOfADeletedWidgetLogsAndDoesNothing)
{
    GUI::Frame* const frame = new GUI::Frame;
    frame->SetName("Dead");
    Expose("dead", *frame);
    char pointerLine[96];
    // The expected line is built while the frame still exists. The cast keeps only the low 32 bits
    // of the address, to match the %x form of the logged text.
    std::snprintf(pointerLine, sizeof pointerLine, "Deleted widget was named 'Dead', pointer was 0x%x",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(frame)));
    delete frame;
    TST::LogCapture capture;
    // The method call and the assignment are logged once each, which makes the two entries counted
    // below. rawget bypasses the metatable and therefore logs nothing.
    Run("function poke() dead:Show() end poke() dead.extra = 1 stillThere = rawget(dead, 'name')");
    EXPECT_EQ(capture.Count("Trying to call a method from a deleted widget", "ERROR", "Quarrow.GUI"), 2);
    EXPECT_EQ(capture.Count(pointerLine, "ERROR", "Quarrow.GUI"), 2);
    // The name is stored in the Lua table itself, so it outlives the widget.
    EXPECT_STREQ(Global("stillThere").GetString(), "Dead");
    // The call stack follows, on the same logger, from the ErrorReport walk.
    int stackLines = 0;
    // Each comparison adds 0 or 1; the number of stack lines is not fixed, so one is enough.
    for (const TST::LogEntry& entry : capture.Entries())
        stackLines += entry.logger == "Quarrow.GUI" && entry.level == "ERROR" && entry.source == "ErrorReport";
    EXPECT_GT(stackLines, 0);
    // The object entry was cleared on deletion, and the assignment to extra was dropped, not
    // stored.
    Run("assert(rawget(dead, '__object') == nil) assert(rawget(dead, 'extra') == nil)");
}

TEST_F(WidgetLuaTest, LoadFromXMLBuildsFromTheWidgetsOwnDocument)
{
    GUI::WindowHandler* const gui = GUI::WindowHandler::GetInstance();
    {
        // This scope closes, with both widgets deleted and the folder gone, before the window
        // handler is released.
        TST::TempDir temp;
        const std::string path = temp.WriteFile("Interface/Pieces.ui", R"(<?xml version="1.0"?>
<ui version="5.0">
 <widget class="QWidget" name="Host"/>
 <widget class="QLabel" name="Piece"/>
</ui>
)");
        GUI::ParsedXML* const document = gui->GetXMLManager().Get(path);
        ASSERT_NE(document, nullptr);
        // The host must come from the document, because LoadFromXML looks names up in the document
        // the widget was built from.
        GUI::Widget* const host = document->PrivateLoadWidget("Host");
        ASSERT_NE(host, nullptr);
        Expose("host", *host);
        Run("piece = host:LoadFromXML('Piece') missing = host:LoadFromXML('Nothing') pieceName = piece:GetName()\n"
            "orphan = piece:GetParent()");
        EXPECT_STREQ(Global("pieceName").GetString(), "Piece");
        EXPECT_TRUE(Global("missing").IsNil());
        EXPECT_TRUE(Global("orphan").IsNil());
        // The loaded piece has no parent, not even the host it was loaded through, so it needs its
        // own delete.
        delete GUI::GetWidgetFromLua(Global("piece"));
        delete host;
    }
    GUI::WindowHandler::ReleaseInstance();
}

} // namespace
