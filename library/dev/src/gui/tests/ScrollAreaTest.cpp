// The scroll area: the arrangement its factory builds, offsets clamped to
// the content, bars following the sizes and re-read in place, the policies,
// the wheel, re-styles and the Lua methods.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "library/dev/src/gui/LayoutGrid.h"
#include "library/dev/src/gui/ScrollArea.h"
#include "library/dev/src/gui/Slider.h"
#include "library/dev/src/gui/WidgetRegister.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/gui/tests/support/ScreenFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/gui/Container.h"

namespace {

// Builds scroll areas from a small screen description and checks their layout, offsets, bars,
// drawing and Lua methods. The fixture parses the text once per test, Make turns a named element
// into widgets, and Size gives viewport and content fixed sizes and lays them out, which most
// checks on offsets need first. The elements differ in their bar policies: Area has a vertical bar
// as needed, Fixed names a bar but no policy, and Both has two bars of which the second is
// declared twice. Longer is a bar on its own, used to replace another. The last test builds its
// area by hand and draws a probe in it.
const char* const kScrollScreen =
    "<widget class=\"QScrollArea\" name=\"Area\" vbarpolicy=\"Qt::ScrollBarAsNeeded\">"
    "<property name=\"vbar\"><widget class=\"QScrollBar\" name=\"VBar\"/></property>"
    "<widget class=\"Test::Widget\" name=\"Content\"/>"
    "</widget>"
    "<widget class=\"QScrollArea\" name=\"Fixed\">"
    "<property name=\"vbar\"><widget class=\"QScrollBar\" name=\"Ignored\"/></property>"
    "<widget class=\"Test::Widget\" name=\"Inside\"/>"
    "</widget>"
    "<widget class=\"QScrollArea\" name=\"Both\" vbarpolicy=\"Qt::ScrollBarAlwaysOn\""
    " hbarpolicy=\"Qt::ScrollBarAlwaysOn\">"
    "<property name=\"vbar\"><widget class=\"QScrollBar\" name=\"Down\"/></property>"
    "<property name=\"hbar\"><widget class=\"QScrollBar\" name=\"Across\">"
    "<property name=\"orientation\"><enum>Qt::Horizontal</enum></property></widget></property>"
    "<property name=\"hbar\"><widget class=\"QLabel\" name=\"NoSlider\"/></property>"
    "<widget class=\"Test::Widget\" name=\"Page\"/>"
    "</widget>"
    "<widget class=\"QScrollBar\" name=\"Longer\">"
    "<property name=\"maximum\"><number>300</number></property></widget>";

// Records the viewport it is drawn in.
class ViewportProbe : public GUI::Testing::TestWidget
{
public:
    // PeekInstance does not create a handler, so drawing without one records nothing.
    void Draw() override
    {
        if (const GUI::WindowHandler* const gui = GUI::WindowHandler::PeekInstance())
            viewports.push_back(gui->GetViewport());
    }
    // One entry for each Draw, so the size also tells how often the probe was drawn.
    std::vector<GUI::WidgetRect> viewports;
};

// The tests share one parsed screen and a list that owns the widgets made from it, so they work
// with raw pointers and free nothing themselves.
class ScrollAreaTest : public GUI::Testing::ScreenFixture
{
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        parsed = Load("scroll.ui", kScrollScreen);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use parsed
        // without checking it.
        ASSERT_NE(parsed, nullptr);
    }
    void TearDown() override
    {
        // The widgets must go while the base fixture's screen and handler are still up.
        made.clear();
        ScreenFixture::TearDown();
    }
    // The outer container; the area is its last child.
    GUI::ScrollArea* Make(const char* name)
    {
        // The factory returns the outer container that holds bars and area, not the area itself,
        // which is why the result is unpacked below.
        GUI::Widget* const widget = parsed->CreateWidget(parsed->FindWidgetElement(name), nullptr);
        // Stored before the casts, so the widget is freed even when Make returns null.
        made.emplace_back(widget);
        auto* const outer = dynamic_cast<GUI::Container*>(widget);
        if (!outer || outer->GetNumberOfChildren() == 0)
            return nullptr;
        // The bars are inserted ahead of the area, which makes the area the last child whatever
        // number of bars there is.
        return dynamic_cast<GUI::ScrollArea*>(outer->GetChildren()->back());
    }
    // A viewport of w x h over content of cw x ch, laid out.
    static void Size(GUI::ScrollArea& area, uint32_t w, uint32_t h, uint32_t cw, uint32_t ch)
    {
        area.SetMinimumSize(w, h);
        GUI::Widget* const content = area.GetChildren()->at(0);
        content->SetMinimumSize(cw, ch);
        // Laid out from the parent, because the outer container's grid decides how much room the
        // area and its bars get.
        area.GetParent()->RecomputeLayoutNow();
    }

    GUI::ParsedXML* parsed = nullptr;
    // Holds the outer containers from Make; areas, bars and contents are reached through them.
    std::vector<std::unique_ptr<GUI::Widget>> made;
};

TEST_F(ScrollAreaTest, TheFactoryPutsTheAreaAndItsBarsInAGrid)
{
    EXPECT_NE(GUI::WidgetRegister::PeekInstance()->FindWidgetFactory("QScrollArea"), nullptr);
    EXPECT_TRUE(GUI::ScrollAreaFactory::Instance()->HasProperty("vbar"));
    EXPECT_TRUE(GUI::ScrollAreaFactory::Instance()->HasProperty("exclusiveContent"));
    GUI::ScrollArea* const area = Make("Area");
    ASSERT_NE(area, nullptr);
    auto* const outer = dynamic_cast<GUI::Container*>(area->GetParent());
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(area->GetName(), "Area");
    EXPECT_EQ(outer->GetName(), "") << "every property is the area's";
    // Area and container share one grid, so the area can find and place its bars in it.
    EXPECT_EQ(outer->GetLayout(), area->GetGrid());
    ASSERT_EQ(outer->GetNumberOfChildren(), 2u);
    EXPECT_EQ(outer->GetChildren()->at(0), area->GetVerticalBarWidget());
    EXPECT_EQ(area->GetVerticalSlider(), area->GetVerticalBarWidget()) << "the bar widget is the slider itself";
    // 9 is no position in this grid, so the checks below cannot pass on values that GetPosition
    // left untouched.
    uint32_t column = 9, row = 9;
    ASSERT_TRUE(area->GetGrid()->GetPosition(area->GetVerticalBarWidget(), column, row));
    // The vertical bar stands in the column to the right of the area, in the same row.
    EXPECT_EQ(column, 1u);
    EXPECT_EQ(row, 0u);
    ASSERT_TRUE(area->GetGrid()->GetPosition(area, column, row));
    EXPECT_EQ(column, 0u);
    EXPECT_EQ(row, 0u);
    EXPECT_EQ(area->GetNumberOfChildren(), 1u) << "the content is the area's";
    EXPECT_EQ(area->GetVerticalBarPolicy(), GUI::ScrollArea::AsNeeded);
    EXPECT_EQ(area->GetHorizontalBarPolicy(), GUI::ScrollArea::AlwaysOff);

    GUI::ScrollArea* const fixed = Make("Fixed");
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->GetVerticalSlider(), nullptr) << "AlwaysOff reads no bar";
    // Only the area itself: the bar named in the file was not even made a child.
    EXPECT_EQ(fixed->GetParent()->GetChildren()->size(), 1u);

    GUI::ScrollArea* const both = Make("Both");
    ASSERT_NE(both, nullptr);
    EXPECT_NE(both->GetVerticalSlider(), nullptr);
    EXPECT_EQ(both->GetHorizontalSlider(), nullptr) << "a later bar without a slider removes the first";
    // The area and the vertical bar. Neither the first horizontal bar nor the label that displaced
    // it is left in the container.
    EXPECT_EQ(both->GetParent()->GetChildren()->size(), 2u);
}

TEST_F(ScrollAreaTest, OffsetsAreClampedToTheContentAndBarsFollowTheSizes)
{
    GUI::ScrollArea* const area = Make("Area");
    ASSERT_NE(area, nullptr);
    GUI::Slider& slider = *area->GetVerticalSlider();
    // The content is smaller than the viewport both ways and is stretched to 200 by 300, so the
    // scroll range is 300 - 300 = 0.
    Size(*area, 200, 300, 100, 100);
    EXPECT_EQ(area->GetContentWidth(), 200u) << "never below the visible width";
    EXPECT_EQ(area->GetContentHeight(), 300u);
    EXPECT_EQ(slider.GetMaxValue(), 0.0f);
    EXPECT_TRUE(slider.IsSelfCollapsed()) << "AsNeeded: the content fits";
    EXPECT_EQ(area->GetOffsetY(), 0);

    Size(*area, 200, 300, 200, 800);
    EXPECT_EQ(area->GetContentHeight(), 800u);
    // The range is what does not fit, 800 - 300 = 500, and a page is the visible height.
    EXPECT_EQ(slider.GetMaxValue(), 500.0f);
    EXPECT_EQ(slider.GetPageStep(), 300.0f);
    EXPECT_FALSE(slider.IsSelfCollapsed());
    int changes = 0;
    area->Connect("changed()", [&changes] { ++changes; });
    // Both values are out of range: -5 is raised to 0, and 10000 is cut to the range of 500. The
    // call still emits changed() just once.
    area->ApplyOffset(-5, 10000);
    EXPECT_EQ(area->GetOffsetX(), 0);
    EXPECT_EQ(area->GetOffsetY(), 500);
    // The content moves against the offset, so its own position is the negative of it.
    EXPECT_EQ(area->GetContentOffsetY(), -500);
    EXPECT_EQ(changes, 1);
    area->ApplyOffset(0, 500);
    EXPECT_EQ(changes, 1) << "the same offset again emits nothing";

    // The slider holds a float and the offset whole pixels, so 120.4 becomes 120.
    slider.SetValue(120.4f);
    EXPECT_EQ(area->GetOffsetY(), 120) << "the offset follows the slider";
    slider.SetCollapsed(true);
    // Two units of three pixels add 6 to the 120.
    area->OnMouseWheel(2);
    EXPECT_EQ(area->GetOffsetY(), 126) << "the wheel goes through a collapsed bar, three pixels a unit";
}

TEST_F(ScrollAreaTest, WithoutBarsTheAreaTakesItsContentsSize)
{
    GUI::ScrollArea* const fixed = Make("Fixed");
    ASSERT_NE(fixed, nullptr);
    // With both policies off nothing can be scrolled, so the area has to be as large as its
    // content to show it all.
    fixed->GetChildren()->at(0)->SetMinimumSize(150, 120);
    fixed->GetParent()->RecomputeLayoutNow();
    EXPECT_EQ(fixed->GetGeometry().width, 150u);
    EXPECT_EQ(fixed->GetGeometry().height, 120u);

    GUI::ScrollArea* const area = Make("Area");
    ASSERT_NE(area, nullptr);
    // The same content size as above, so the different result comes from the vertical bar alone.
    // Size is not used because it would set a minimum on the area.
    area->GetChildren()->at(0)->SetMinimumSize(150, 120);
    area->GetParent()->RecomputeLayoutNow();
    EXPECT_EQ(area->GetGeometry().width, 150u) << "no horizontal bar: grows to the width";
    EXPECT_EQ(area->GetGeometry().height, 0u) << "a vertical bar: shrinks to its minimum";
}

TEST_F(ScrollAreaTest, OnlyTheHorizontalPolicyRunsTheBarUpdates)
{
    GUI::ScrollArea* const area = Make("Area");
    ASSERT_NE(area, nullptr);
    Size(*area, 200, 300, 200, 800);
    GUI::Slider& slider = *area->GetVerticalSlider();
    // A marker the layout would not give: any bar update puts the range back to 800 - 300 = 500,
    // so 7 still standing means no update ran.
    slider.SetMaxValue(7.0f);
    area->SetVerticalBarPolicy("Qt::ScrollBarAlwaysOn");
    EXPECT_EQ(area->GetVerticalBarPolicy(), GUI::ScrollArea::AlwaysOn);
    EXPECT_EQ(slider.GetMaxValue(), 7.0f);
    area->SetHorizontalBarPolicy("sideways");
    EXPECT_EQ(slider.GetMaxValue(), 7.0f) << "an unknown text changes nothing";
    // The vertical slider's range is refreshed too, although it is the horizontal policy that
    // changed.
    area->SetHorizontalBarPolicy("Qt::ScrollBarAsNeeded");
    EXPECT_EQ(area->GetHorizontalBarPolicy(), GUI::ScrollArea::AsNeeded);
    EXPECT_EQ(slider.GetMaxValue(), 500.0f);
}

TEST_F(ScrollAreaTest, ARereadBarKeepsThePlaceAndTheOldOneIsGoneForLua)
{
    GUI::ScrollArea* const area = Make("Area");
    ASSERT_NE(area, nullptr);
    GUI::Slider* const old = area->GetVerticalSlider();
    // Puts the bar at half of its range, with a step the new bar's element does not name, so that
    // both can be recognised after the exchange.
    old->SetMaxValue(100.0f);
    old->SetStep(2.0f);
    old->SetValue(50.0f);
    LuaPlus::LuaState* const state = LuaPlus::LuaState::Create(true);
    // The script object is taken from the old slider before it is replaced, so that Lua is left
    // holding a widget that no longer exists.
    state->GetGlobals().SetObject("old", old->GetLuaObject(state));
    // Reads a bar from another element into the living area. The old bar is deleted by this, so
    // old may only be compared from here on.
    ASSERT_TRUE(GUI::ScrollArea::ReadVerticalBar(parsed, area, parsed->FindWidgetElement("Longer")));
    GUI::Slider* const bar = area->GetVerticalSlider();
    ASSERT_NE(bar, old);
    EXPECT_EQ(bar->GetValue(), 150.0f) << "50 of 0..100 is 150 of 0..300";
    // Carried over from the old bar.
    EXPECT_EQ(bar->GetSingleStep(), 2.0f);
    EXPECT_EQ(area->GetParent()->GetChildren()->size(), 2u) << "the old bar left the outer container";
    {
        TST::LogCapture capture;
        lua_State* const L = state->GetCState();
        // Both calls return 0 on success, so the expression is 0 only if the chunk compiled and
        // ran. The dead slider therefore gives nil and a log entry, not a Lua error.
        ASSERT_EQ(luaL_loadstring(L, "return old:GetValue()") || lua_pcall(L, 0, 1, 0), 0);
        EXPECT_TRUE(lua_isnil(L, -1)) << "the deleted slider is never reached";
        lua_settop(L, 0);
        EXPECT_TRUE(capture.Contains("Trying to call a method from a deleted widget", "ERROR")) << capture.Dump();
    }
    LuaPlus::LuaState::Destroy(state);

    bar->SetValue(30.0f);
    // A re-style reads the bar from the area's own element again, which undoes the exchange with
    // Longer but keeps the relative place.
    area->GetParent()->Restyle();
    ASSERT_NE(area->GetVerticalSlider(), nullptr);
    EXPECT_NE(area->GetVerticalSlider(), bar);
    EXPECT_EQ(area->GetVerticalSlider()->GetMaxValue(), 100.0f) << "the file's bar again";
    EXPECT_EQ(area->GetVerticalSlider()->GetValue(), 10.0f) << "30 of 0..300 is 10 of 0..100";
    EXPECT_EQ(area->GetParent()->GetChildren()->size(), 2u);

    // A null element is refused before the present bar is touched.
    EXPECT_FALSE(GUI::ScrollArea::ReadVerticalBar(parsed, area, nullptr));
    EXPECT_NE(area->GetVerticalSlider(), nullptr) << "no widget element: the bar stays";
}

TEST_F(ScrollAreaTest, ABarDeletedFromOutsideIsForgotten)
{
    GUI::ScrollArea* const area = Make("Area");
    ASSERT_NE(area, nullptr);
    // Deleted behind the area's back. The area must clear its pointers and the container its child
    // entry, or the layout and the fixture's clean-up would reach freed memory.
    delete area->GetVerticalBarWidget();
    EXPECT_EQ(area->GetVerticalBarWidget(), nullptr);
    EXPECT_EQ(area->GetVerticalSlider(), nullptr);
    // The wheel and the layout must both cope without a bar. Offsets move through the sliders, so
    // the offset stays 0 even though 500 pixels of content do not fit.
    area->OnMouseWheel(1);
    Size(*area, 200, 300, 200, 800);
    EXPECT_EQ(area->GetOffsetY(), 0);
}

TEST_F(ScrollAreaTest, LuaMovesTheOffsetThroughTheSliders)
{
    GUI::ScrollArea* const area = Make("Area");
    GUI::ScrollArea* const fixed = Make("Fixed");
    ASSERT_NE(area, nullptr);
    ASSERT_NE(fixed, nullptr);
    Size(*area, 200, 300, 200, 800);
    LuaPlus::LuaState* const state = LuaPlus::LuaState::Create(true);
    state->GetGlobals().SetObject("area", area->GetLuaObject(state));
    state->GetGlobals().SetObject("fixed", fixed->GetLuaObject(state));
    lua_State* const L = state->GetCState();
    // Runs a chunk in protected mode and returns its error message, or an empty string on success.
    // The message is copied before the stack is cleared, since Lua may free the string after that.
    auto run = [L](const char* chunk) {
        const bool failed = luaL_loadstring(L, chunk) || lua_pcall(L, 0, 0, 0);
        std::string message = failed && lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_settop(L, 0);
        return failed ? message : std::string();
    };
    EXPECT_EQ(run("area:SetOffset(0, 40) x, y = area:GetOffset() area:ScrollPage(1) _, z = area:GetOffset()"
                  " s = area:GetVerticalSlider() h = area:GetHorizontalSlider()"
                  " fixed:SetOffset(5, 5) fx, fy = fixed:GetOffset() fixed:ScrollPage(2)"),
              "");
    EXPECT_EQ(state->GetGlobal("y").GetNumber(), 40);
    // One page is the visible height, so 40 + 300 = 340, still below the limit of 500.
    EXPECT_EQ(state->GetGlobal("z").GetNumber(), 340);
    EXPECT_FALSE(state->GetGlobal("s").IsNil());
    // Area has no horizontal bar, so there is no slider to hand out.
    EXPECT_TRUE(state->GetGlobal("h").IsNil());
    EXPECT_EQ(state->GetGlobal("fx").GetNumber(), 0);
    EXPECT_EQ(state->GetGlobal("fy").GetNumber(), 0) << "without bars nothing moves";
    EXPECT_NE(run("area:ScrollPage('x')").find("bad argument"), std::string::npos);
    // The colon call passes the area as argument 1, so x is argument 2 and the missing y is
    // argument 3.
    EXPECT_NE(run("area:SetOffset(1)"), "") << "the vertical slider wants argument 3";
    LuaPlus::LuaState::Destroy(state);
}

TEST_F(ScrollAreaTest, TheViewportIsNarrowedOnlyWhenTheContentDoesNotFit)
{
    gui->SetScreenSize(800, 600);
    const GUI::WidgetRect screen{0, 0, 800, 600};
    gui->SetViewport(screen);
    // Made without the factory, so it has no outer container and no bars; equal minimum and
    // maximum sizes pin it to 200 by 300.
    GUI::ScrollArea area;
    area.SetPosition(10, 20);
    area.SetMinimumSize(200, 300);
    area.SetMaximumSize(200, 300);
    auto* const probe = new ViewportProbe;
    area.Insert(probe);
    auto same = [](const GUI::WidgetRect& a, const GUI::WidgetRect& b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    };
    const struct
    {
        // The content's height; its width of 100 always fits, so the height alone decides.
        uint32_t height;
        GUI::WidgetRect viewport;
    } cases[] = {{300, screen}, {301, GUI::WidgetRect{10, 20, 200, 300}}};
    for (const auto& c : cases) {
        probe->SetMinimumSize(100, c.height);
        area.RecomputeLayoutNow();
        // The narrowed viewport is in screen coordinates, so the global positions are brought up
        // to date after the layout and before the draw.
        area.UpdateGlobalGeometry();
        probe->viewports.clear();
        area.Draw();
        ASSERT_EQ(probe->viewports.size(), 1u) << c.height;
        EXPECT_TRUE(same(probe->viewports[0], c.viewport)) << c.height;
        EXPECT_TRUE(same(gui->GetViewport(), screen)) << "restored";
    }
}

} // namespace
