// The widget base: searches by name, named signals, the visibility and
// collapsed flags with their set-by-user marks, ownership and Lua tables.
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "gui/Frame.h"
#include "gui/Label.h"
#include "gui/ProgressBar.h"
#include "gui/Widget.h"
#include "luaplus/LuaState.h"
#include "testsupport/LogCapture.h"

namespace {

template <class T>
T* Add(GUI::Container& parent, const std::string& name)
{
    T* const widget = new T;
    widget->SetName(name);
    parent.Insert(widget);
    return widget;
}

// Dialog
//   Panel
//     Label
//     PanelTitle
//   ProgressBar
//   Background
struct Tree
{
    Tree()
    {
        root.SetName("Dialog");
        panel = Add<GUI::Container>(root, "Panel");
        label = Add<GUI::Label>(*panel, "Label");
        title = Add<GUI::Label>(*panel, "PanelTitle");
        bar = Add<GUI::ProgressBar>(root, "ProgressBar");
        background = Add<GUI::Frame>(root, "Background");
    }

    GUI::Container root;
    GUI::Container* panel;
    GUI::Label* label;
    GUI::Label* title;
    GUI::ProgressBar* bar;
    GUI::Frame* background;
};

TEST(WidgetTest, FindMatchesWholeNamesDepthFirstAndByType)
{
    Tree tree;
    EXPECT_EQ(tree.root.Find("Dialog"), &tree.root);
    EXPECT_EQ(tree.root.Find("Pan.*"), tree.panel);
    EXPECT_EQ(tree.root.Find("Title"), nullptr);
    EXPECT_EQ(tree.root.Find(".*Title$"), tree.title);
    EXPECT_EQ(tree.root.Find<GUI::Label>(".*"), tree.label);
    // A progress bar is a frame too: the first in tree order wins.
    EXPECT_EQ(tree.root.Find<GUI::Frame>(".*"), tree.bar);
    EXPECT_EQ(tree.root.Find<GUI::Frame>(".*Background.*"), tree.background);

    TST::LogCapture capture;
    EXPECT_EQ(tree.root.Find("Missing"), nullptr);
    EXPECT_TRUE(capture.Entries().empty());
    EXPECT_EQ(tree.root.Find<GUI::ProgressBar>("Label"), nullptr);
    EXPECT_TRUE(capture.Contains("Widget::Find failed on pattern Label; WidgetName='Dialog'", "ERROR", "Quarrow.GUI"));
    EXPECT_EQ(tree.root.Find("(unclosed"), nullptr);
    EXPECT_TRUE(capture.Contains("Widget::Find failed on pattern (unclosed; WidgetName='Dialog'", "ERROR"));
}

TEST(WidgetTest, NamedSignalsReportFailingSlots)
{
    GUI::Label label;
    label.SetName("Caption");
    int calls = 0;
    label.Connect("LoadingStep", [&calls] { ++calls; });
    label.Connect("LoadingStep", [] { throw std::runtime_error("slot failed"); });
    TST::LogCapture capture;
    label.Call("LoadingStep");
    label.Call("Unconnected");
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(capture.Contains("Widget Call: Unknown error on signal  LoadingStep; WidgetName='Caption'", "ERROR"));
}

TEST(WidgetTest, SetByUserMarksSurviveAResetToDefaults)
{
    Tree tree;
    GUI::Widget& panel = *tree.panel;
    int visibility = 0;
    int collapse = 0;
    tree.label->Connect("visibility_changed()", [&visibility] { ++visibility; });
    panel.Connect("switch_collapsed()", [&collapse] { ++collapse; });

    // A hidden ancestor hides the label without its own flag changing.
    panel.SetVisible(false);
    EXPECT_FALSE(tree.label->IsVisible());
    EXPECT_TRUE(tree.label->IsSelfVisible());
    tree.label->SetVisible(false);
    EXPECT_EQ(visibility, 0);
    tree.label->SetVisible(true);
    panel.SetVisible(true);
    tree.label->SetVisible(false);
    EXPECT_EQ(visibility, 1);

    panel.ResetToDefaults();
    EXPECT_TRUE(panel.IsVisible());
    panel.SetVisibility(false);
    panel.SetCollapsed(true);
    EXPECT_EQ(collapse, 1);
    EXPECT_TRUE(tree.label->IsCollapsed());
    EXPECT_TRUE(panel.IsLayoutDirty());
    EXPECT_TRUE(tree.root.HasDirtyChild());
    panel.ResetToDefaults();
    panel.SetVisibleIfNotSetByUser(true);
    panel.SetCollapsedIfNotSetByUser(false);
    EXPECT_FALSE(panel.IsSelfVisible());
    EXPECT_TRUE(panel.IsSelfCollapsed());
    EXPECT_EQ(collapse, 1);
}

TEST(WidgetTest, WidgetsOfTheGuiSoFar)
{
    GUI::Label label;
    label.SetTextPropertyIfNotSetByUser("From file");
    EXPECT_EQ(label.GetText(), "From file");
    label.SetText("From code");
    label.SetTextPropertyIfNotSetByUser("From style");
    EXPECT_EQ(label.GetText(), "From code");

    GUI::Frame frame;
    const SYS::Symbol city = SYS::Symbol::FromCString("CityHall");
    EXPECT_TRUE(frame.HasTextureSet(GUI::Frame::DefaultTextureSet()));
    EXPECT_FALSE(frame.HasTextureSet(city));
    frame.SetTextureSet(city);
    EXPECT_EQ(frame.GetTextureSet(), GUI::Frame::DefaultTextureSet());
    frame.AddTextureSet(city);
    frame.SetTextureSet(city);
    EXPECT_EQ(frame.GetTextureSet(), city);

    GUI::ProgressBar bar;
    bar.SetMaximum(4.0f);
    bar.SetValue(3.0f);
    EXPECT_FLOAT_EQ(bar.GetFraction(), 0.75f);
    bar.SetMaximum(0.0f);
    EXPECT_FLOAT_EQ(bar.GetFraction(), 0.0f);
}

TEST(WidgetTest, ChildrenDieWithTheirContainerAndTablesLoseTheirObject)
{
    LuaPlus::LuaState* const state = LuaPlus::LuaState::Create(true);
    LuaPlus::LuaObject table;
    {
        Tree tree;
        table = tree.label->GetLuaObject(state);
        EXPECT_EQ(table["__object"].GetLightUserData(), tree.label);
        EXPECT_TRUE(table == tree.label->GetLuaObject(state));
        delete tree.title;
        ASSERT_EQ(tree.panel->GetChildren()->size(), 1u);
        EXPECT_EQ(tree.root.Find(".*Title$"), nullptr);
    }
    EXPECT_TRUE(table["__object"].IsNil());
    EXPECT_TRUE(table["__widget"].IsNil());
    lua_State* const L = state->GetCState();
    GUI::PushWidgetToLua(L, nullptr);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    table.Reset();
    LuaPlus::LuaState::Destroy(state);
}

} // namespace
