// The widget base: searches by name, the visibility, enabled and collapsed
// rules with their set-by-user marks, change batches, geometry and lifetime.
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gui/Frame.h"
#include "library/dev/src/gui/Label.h"
#include "library/dev/src/gui/ProgressBar.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/gui/tests/support/ScreenFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/gui/Container.h"

namespace {

// Small widget trees are built in memory, changed through their setters, and read back through
// getters, recorded signals and log lines. Add makes a widget, names it and gives it to a
// container, which deletes it in the end, so the returned pointer is only borrowed. Tree builds
// the common hierarchy with Add, and SignalLog keeps signals in order of arrival, so that one
// comparison shows which came, how often and in what order. Watches are set before the action, and
// events from preparing steps are cleared first.
template <class T>
T* Add(GUI::Container& parent, const std::string& name)
{
    T* const widget = new T;
    widget->SetName(name);
    parent.Insert(widget);
    return widget;
}

// Records the plain signals of widgets in the order they come.
struct SignalLog
{
    // The slot keeps the address of this log, so the log must stay in place while a watched widget
    // can still emit the signal. The signal's name is copied into the slot, so the caller's string
    // may go. Several widgets and signals can share one log, which then shows their relative
    // order.
    void Watch(GUI::Widget& widget, const std::string& signal)
    {
        widget.Connect(signal, [this, signal](GUI::Widget* w) { events.push_back(w->GetName() + ":" + signal); });
    }
    // An entry reads like "Label:focus_lose()", with the name the widget has when the signal
    // comes.
    std::vector<std::string> events;
};

// Dialog
//   Panel
//     Label
//     PanelTitle
//   ProgressBar
//   Background
struct Tree
{
    // The order of the calls matters to the tests: searches give the first match in depth-first
    // order, and children are destroyed from the last to the first. Moving a line here changes
    // both results.
    Tree()
    {
        root.SetName("Dialog");
        panel = Add<GUI::Container>(root, "Panel");
        label = Add<GUI::Label>(*panel, "Label");
        title = Add<GUI::Label>(*panel, "PanelTitle");
        bar = Add<GUI::ProgressBar>(root, "ProgressBar");
        background = Add<GUI::Frame>(root, "Background");
    }

    // The root is held by value and deletes its children when the tree goes, so the pointers below
    // are borrowed. After a test deletes one of these widgets, its pointer here must not be used.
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
    // The pattern has to cover the whole name: "Title" does not find PanelTitle, which needs the
    // leading ".*" of the next search.
    EXPECT_EQ(tree.root.Find("Title"), nullptr);
    EXPECT_EQ(tree.root.Find(".*Title$"), tree.title);
    // The pattern matches the root and the panel too, so the type decides here, and Label comes
    // before PanelTitle in the tree.
    EXPECT_EQ(tree.root.Find<GUI::Label>(".*"), tree.label);
    // A progress bar is a frame too: the first in tree order wins.
    EXPECT_EQ(tree.root.Find<GUI::Frame>(".*"), tree.bar);
    EXPECT_EQ(tree.root.Find<GUI::Frame>(".*Background.*"), tree.background);

    TST::LogCapture capture;
    EXPECT_EQ(tree.root.Find("Missing"), nullptr);
    EXPECT_TRUE(capture.Entries().empty());
    // A widget named Label exists but is no progress bar. The typed search reports its failure as
    // an error, while the untyped miss above stays silent.
    EXPECT_EQ(tree.root.Find<GUI::ProgressBar>("Label"), nullptr);
    EXPECT_TRUE(capture.Contains("Widget::Find failed on pattern Label; WidgetName='Dialog'", "ERROR", "Quarrow.GUI"));
    // The unclosed group is no valid regular expression. The search has to turn that into null and
    // a report, even in its untyped form.
    EXPECT_EQ(tree.root.Find("(unclosed"), nullptr);
    EXPECT_TRUE(capture.Contains("Widget::Find failed on pattern (unclosed; WidgetName='Dialog'", "ERROR"));
}

TEST(WidgetTest, HidingAFocusedWidgetLosesTheFocusFirst)
{
    Tree tree;
    tree.label->SetFocusable(true);
    tree.label->SetFocused(true);
    // Without the focus, Hide would have nothing to lose and the order checked below would prove
    // nothing.
    ASSERT_TRUE(tree.label->IsFocused());
    SignalLog log;
    log.Watch(*tree.label, "focus_lose()");
    log.Watch(*tree.label, "visibility_changed()");
    tree.label->Hide();
    EXPECT_FALSE(tree.label->IsFocused());
    EXPECT_EQ(log.events, (std::vector<std::string>{"Label:focus_lose()", "Label:visibility_changed()"}));
}

TEST(WidgetTest, VisibilityFollowsTheAncestorsAndNotifiesOnlyRealChanges)
{
    Tree tree;
    SignalLog log;
    log.Watch(*tree.label, "visibility_changed()");
    log.Watch(*tree.panel, "visibility_changed()");

    // Both widgets are now hidden by their own flags. The signals this gave are dropped, so that
    // only the later changes are compared.
    tree.label->Hide();
    tree.panel->Hide();
    log.events.clear();
    // Shown under a hidden parent: the own flag changes, the effective state not.
    tree.label->Show();
    // IsSelfVisible answers with the label's own flag, IsVisible also takes in the hidden panel
    // above it.
    EXPECT_TRUE(tree.label->IsSelfVisible());
    EXPECT_FALSE(tree.label->IsVisible());
    EXPECT_TRUE(log.events.empty());

    // The parent's change reaches the children whose own flag is set.
    tree.panel->Show();
    // The parent reports before its child. PanelTitle is not watched and so has no entry.
    EXPECT_EQ(log.events, (std::vector<std::string>{"Panel:visibility_changed()", "Label:visibility_changed()"}));
}

TEST(WidgetTest, ExclusiveContentShowsOneChildAndHidesItsSiblings)
{
    Tree tree;
    tree.panel->SetExclusiveContent(true);
    SignalLog log;
    log.Watch(*tree.label, "visibility_changed()");
    log.Watch(*tree.title, "visibility_changed()");

    tree.label->Hide();
    log.events.clear();
    tree.label->Show();
    // The exclusive mark is kept apart from the own flag: the title is out of sight although
    // IsSelfVisible stays true.
    EXPECT_TRUE(tree.title->IsHiddenByExclusiveContent());
    EXPECT_FALSE(tree.title->IsVisible());
    EXPECT_TRUE(tree.title->IsSelfVisible());
    EXPECT_EQ(log.events, (std::vector<std::string>{"Label:visibility_changed()", "PanelTitle:visibility_changed()"}));

    // Its own flag is already set: showing it clears the exclusive mark and
    // hides the other child.
    log.events.clear();
    // An early return for an unchanged own flag would leave the title hidden, so the mark has to
    // be looked at as well.
    tree.title->SetVisible(true);
    EXPECT_FALSE(tree.title->IsHiddenByExclusiveContent());
    EXPECT_TRUE(tree.title->IsVisible());
    EXPECT_TRUE(tree.label->IsHiddenByExclusiveContent());
    EXPECT_EQ(log.events, (std::vector<std::string>{"PanelTitle:visibility_changed()", "Label:visibility_changed()"}));
}

TEST(WidgetTest, ChangeBatchesHoldSignalsUntilTheLastEnd)
{
    GUI::Frame frame;
    frame.SetName("Frame");
    SignalLog log;
    log.Watch(frame, "visibility_changed()");
    log.Watch(frame, "changed()");

    // The batch ends in the state it began with, so nothing is emitted. The visibility at the end
    // is what counts, not the number of calls between.
    frame.BeginChanges();
    frame.Hide();
    frame.Show();
    frame.EndChanges();
    EXPECT_TRUE(log.events.empty());

    // Batches nest: two begins put the counter at 2, the first end lowers it to 1 and emits
    // nothing, the second reaches 0 and lets the signals out. The two NotifyChanged calls become
    // one "changed()", which follows the visibility signal.
    frame.BeginChanges();
    frame.BeginChanges();
    frame.Hide();
    frame.NotifyChanged();
    frame.NotifyChanged();
    frame.EndChanges();
    EXPECT_TRUE(log.events.empty());
    frame.EndChanges();
    EXPECT_EQ(log.events, (std::vector<std::string>{"Frame:visibility_changed()", "Frame:changed()"}));
    EXPECT_EQ(frame.GetChangeCounter(), 0);
}

TEST(WidgetTest, SetByUserMarksWinOverDocumentsAndDefaults)
{
    Tree tree;
    GUI::Widget& panel = *tree.panel;
    // SetEnabled leaves a set-by-user mark, so the weaker call with false that follows has no
    // effect.
    panel.SetEnabled(true);
    panel.SetEnabledIfNotSetByUser(false);
    EXPECT_TRUE(panel.IsSelfEnabled());

    // A label keeps its own reset; a plain widget takes the widget's.
    GUI::Testing::TestWidget* const leaf = Add<GUI::Testing::TestWidget>(*tree.panel, "Leaf");
    // This widget has no mark yet, so the weaker call does take effect, and the reset brings the
    // enabled state back.
    leaf->SetEnabledIfNotSetByUser(false);
    EXPECT_FALSE(leaf->IsSelfEnabled());
    leaf->ResetToDefaults();
    EXPECT_TRUE(leaf->IsSelfEnabled());

    panel.SetVisibility(false);
    panel.SetCollapsed(true);
    // Collapsing reaches down: the label answers collapsed although only the panel was set.
    EXPECT_TRUE(tree.label->IsCollapsed());
    // This asks only that the label is not enabled and visible at once; it does not tell which of
    // the two is false.
    EXPECT_FALSE(tree.label->IsEnabled() && tree.label->IsVisible());
    // Neither the reset nor the two weaker setters may touch what was set by the user: the panel
    // stays invisible and collapsed.
    panel.ResetToDefaults();
    panel.SetVisibleIfNotSetByUser(true);
    panel.SetCollapsedIfNotSetByUser(false);
    EXPECT_FALSE(panel.IsSelfVisible());
    EXPECT_TRUE(panel.IsSelfCollapsed());

    // Disabling an ancestor disables the whole branch.
    tree.root.Disable();
    EXPECT_FALSE(tree.label->IsEnabled());
    // The label's own flag stays set; only the effective answer takes in the root.
    EXPECT_TRUE(tree.label->IsSelfEnabled());
}

TEST(WidgetTest, GeometryCollapseAndInsideTests)
{
    Tree tree;
    tree.panel->SetPosition(10, 20);
    tree.panel->SetContentOffset(5, 0);
    tree.label->SetMinimumSize(30, 10);
    tree.label->SetPosition(1, 2);
    // The content offset of the parent counts as well: x is 10 + 5 + 1 = 16 and y is 20 + 0 + 2 =
    // 22.
    EXPECT_EQ(tree.label->GlobalPositionX(), 16);
    EXPECT_EQ(tree.label->GlobalPositionY(), 22);
    int32_t x = 20;
    int32_t y = 25;
    // The coordinates are changed in place: 20 - 16 = 4 and 25 - 22 = 3.
    tree.label->GlobalToLocal(x, y);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 3);
    EXPECT_TRUE(tree.label->IsInsideGlobal(20, 25));

    // The area is half open: with a size of 30 by 10 the last point inside is (29, 9), and x = 30
    // is already outside.
    EXPECT_FALSE(tree.label->IsInsideLocal(-1, 0));
    EXPECT_TRUE(tree.label->IsInsideLocal(29, 9));
    EXPECT_FALSE(tree.label->IsInsideLocal(30, 0));
    // The hit test narrows the rectangle: 15 is within the width of 30, but the function accepts
    // only x below 10.
    tree.label->SetHitTest([](const GUI::Widget*, int32_t px, int32_t) { return px < 10; });
    EXPECT_FALSE(tree.label->IsInsideLocal(15, 0));

    // Moving the parent moves the child on screen.
    tree.panel->Translate(100, 0);
    EXPECT_EQ(tree.label->GlobalPositionX(), 116);

    tree.panel->SetCollapsed(true);
    // The point (0, 0) would pass the hit test set above, so it is the collapsed parent that
    // refuses it.
    EXPECT_FALSE(tree.label->IsInsideLocal(0, 0));
    EXPECT_EQ(tree.label->GetEffectiveGeometry().width, 0u);
    EXPECT_EQ(tree.panel->GetGlobalRect().width, 0u);
    EXPECT_EQ(tree.panel->GetGlobalRect().x, 0);
}

// A container that counts how deep its global geometry updates nest; past
// a depth no sound update reaches it stops, so that an endless recursion
// shows as a depth instead of a stack overflow.
class NestingContainer : public GUI::Container
{
public:
    // The counter goes up before the base call and down after it, so a call nested inside sees the
    // raised value. Calls at depth 1 to 8 go on to the base; the ninth is counted and returns, so
    // a runaway recursion shows as a deepest value of 9.
    void UpdateGlobalGeometry() override
    {
        ++depth;
        deepest = std::max(deepest, depth);
        if (depth <= 8)
            GUI::Container::UpdateGlobalGeometry();
        --depth;
    }
    // The depth is back at 0 whenever no update is running, so a test needs to reset only deepest
    // between two measurements.
    int depth = 0;
    int deepest = 0;
};

// A panel whose layout stays dirty (it was marked under a collapsed parent,
// which is cleaned but never computed) asks its place of nothing endlessly:
// its children read its rectangle while it updates it.
TEST(WidgetTest, AContainerWithALayoutThatStaysDirtyUpdatesItsPlaceOnce)
{
    GUI::Container root;
    GUI::Container* const team = Add<GUI::Container>(root, "Team");
    NestingContainer* const panel = new NestingContainer;
    panel->SetName("Panel");
    team->Insert(panel);
    GUI::Label* const picture = Add<GUI::Label>(*panel, "Picture");
    team->SetPosition(10, 20);
    panel->SetPosition(1, 2);
    picture->SetPosition(3, 4);
    // The order makes the odd state: the layouts are recomputed once while the team is collapsed,
    // then panel and picture are marked dirty in spite of that, and the last recompute has to
    // leave the panel's mark in place.
    team->SetCollapsed(true);
    root.RecomputeLayoutNow();
    team->RecomputeLayoutNow();
    panel->MarkAsDirtyLayoutEvenIfCollapsed();
    picture->MarkAsDirtyLayoutEvenIfCollapsed();
    team->RecomputeLayoutNow();
    // If the panel came out clean, the depth checks below would pass without testing anything.
    ASSERT_TRUE(panel->HasDirtyLayout());

    // The result is not needed; the read is there to start the update of the global geometry.
    picture->GetGlobalRect();
    // A depth of 2 allows one update nested inside another, as when a child reads the panel's
    // rectangle during its update.
    EXPECT_LE(panel->deepest, 2);
    panel->deepest = 0;
    team->SetCollapsed(false);
    // The offsets of all three levels add up: 10 + 1 + 3 = 14 and 20 + 2 + 4 = 26.
    EXPECT_EQ(picture->GlobalPositionX(), 14);
    EXPECT_EQ(picture->GlobalPositionY(), 26);
    EXPECT_LE(panel->deepest, 2);
}

TEST(WidgetTest, RightToLeftMirrorsWidgetsThatAskForIt)
{
    // The widgets live in an inner block so that they are gone before the instance is released.
    GUI::WindowHandler* const gui = GUI::WindowHandler::GetInstance();
    {
        GUI::Container parent;
        parent.SetMinimumSize(100, 50);
        parent.SetPosition(20, 0);
        GUI::Testing::TestWidget* const child = new GUI::Testing::TestWidget;
        parent.Insert(child);
        child->SetMinimumSize(10, 10);
        child->SetPosition(5, 0);
        child->SetReverseLocalX(true);
        // Asking for the reversal changes nothing while the GUI runs left to right: 20 + 5 = 25.
        EXPECT_EQ(child->GlobalPositionX(), 25);
        EXPECT_FALSE(child->IsReversingLocalX());

        gui->SetRightToLeft(true);
        gui->SetScreenSize(800, 600);
        // The direction changed without any change to the child itself, so its global geometry is
        // marked to be worked out again.
        child->MarkGlobalGeometryDirty();
        EXPECT_TRUE(child->IsReversingLocalX());
        // The offset of 5 now counts from the parent's right edge: the parent ends at 120, less
        // the width 10 and the offset 5 gives 105.
        EXPECT_EQ(child->GlobalPositionX(), 20 + 100 - 10 - 5);
        int32_t x = 108;
        int32_t y = 3;
        child->GlobalToLocal(x, y);
        // The local x still counts from the child's left edge: 108 - 105 = 3.
        EXPECT_EQ(x, 3);
        const GUI::WidgetRect onScreen = gui->MapRectToScreen(child->GetGlobalRect());
        // Mapping to the screen mirrors the rectangle and gives its new left edge, hence the width
        // in the sum: 800 - 10 - 105 = 685.
        EXPECT_EQ(onScreen.x, 800 - 10 - 105);
        EXPECT_TRUE(gui->IsRectVisible(child->GetGlobalRect()));
        // This rectangle is outside in both directions: 900 is past the width of 800, and its
        // mirrored left edge would be -110.
        EXPECT_FALSE(gui->IsRectVisible(GUI::WidgetRect{900, 0, 10, 10}));
    }
    GUI::WindowHandler::ReleaseInstance();
}

TEST(WidgetTest, WidgetsOfTheGuiSoFar)
{
    GUI::Label label;
    // With no text set from code the weaker setter is taken; after SetText it is ignored.
    label.SetTextPropertyIfNotSetByUser("From file");
    EXPECT_EQ(label.GetText(), "From file");
    label.SetText("From code");
    label.SetTextPropertyIfNotSetByUser("From style");
    EXPECT_EQ(label.GetText(), "From code");

    GUI::Frame frame;
    const SYS::Symbol city = SYS::Symbol::FromCString("CityHall");
    EXPECT_TRUE(frame.HasTextureSet(GUI::Frame::DefaultTextureSet()));
    EXPECT_FALSE(frame.HasTextureSet(city));
    // The frame does not have this set yet, so the request is dropped and the default stays. After
    // AddTextureSet the same call works.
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
    EXPECT_FLOAT_EQ(bar.GetFraction(), 1.0f) << "an empty range takes the distance, clamped";
}

TEST(WidgetTest, ChildrenDieWithTheirContainerLastFirst)
{
    // This is declared outside the block because the slots write to it while the tree is being
    // destroyed.
    std::vector<std::string> destroyed;
    {
        Tree tree;
        // The slots read the name of the dying widget, so "destroyed()" has to come while the name
        // still exists. Background is not watched and is missing from the expected list.
        for (GUI::Widget* const w : {static_cast<GUI::Widget*>(tree.panel), static_cast<GUI::Widget*>(tree.label),
                                     static_cast<GUI::Widget*>(tree.title), static_cast<GUI::Widget*>(tree.bar)})
            w->Connect("destroyed()", [&destroyed](GUI::Widget* gone) { destroyed.push_back(gone->GetName()); });
        // A child deleted directly has to leave its parent's list, or the parent would delete it a
        // second time.
        delete tree.title;
        ASSERT_EQ(tree.panel->GetChildren()->size(), 1u);
        EXPECT_EQ(tree.root.Find(".*Title$"), nullptr);
    }
    // PanelTitle was deleted by hand. The root then goes from back to front, ProgressBar before
    // Panel, and the panel's remaining child reports before the panel itself.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"PanelTitle", "ProgressBar", "Label", "Panel"}));
}

TEST(WidgetTest, DeletingAWidgetInItsOwnSignalWarnsAndCompletes)
{
    GUI::Container parent;
    GUI::Frame* const frame = new GUI::Frame;
    frame->SetName("Doomed");
    parent.Insert(frame);
    bool laterSlotRan = false;
    frame->Connect("changed()", [](GUI::Widget* w) { delete w; });
    frame->Connect("changed()", [&laterSlotRan](GUI::Widget*) { laterSlotRan = true; });
    TST::LogCapture capture;
    // The first slot deletes the frame in the middle of this emission, so the emitter has to
    // notice that before it runs the second slot or touches the frame.
    frame->NotifyChanged();
    EXPECT_TRUE(capture.Contains("Deleting Doomed widget while still in a signal. Memory corruption ahead!", "WARN",
                                 "Quarrow.GUI"));
    // The slots went with the widget; the parent forgot it at once.
    EXPECT_FALSE(laterSlotRan);
    EXPECT_TRUE(parent.GetChildren()->empty());
    EXPECT_EQ(capture.Count("Deleting Doomed widget while still in a signal. Memory corruption ahead!"), 1);
}

TEST(WidgetTest, OperationsGoingOnAfterASlotDeletedTheWidgetStaySafe)
{
    TST::LogCapture capture;
    GUI::Container parent;
    for (const char* signal : {"visibility_changed()", "switch_collapsed()", "mouse_enter()"}) {
        SCOPED_TRACE(signal);
        GUI::Frame* const frame = new GUI::Frame;
        frame->SetName("Doomed");
        parent.Insert(frame);
        frame->Connect(signal, [](GUI::Widget* w) { delete w; });
        frame->Hide();
        // The parent's list tells whether the frame still lives, since the pointer itself cannot
        // be asked. Each signal in the list is meant for one of the three operations, and the ones
        // after the deletion are skipped.
        if (!parent.GetChildren()->empty())
            frame->SetCollapsed(true);
        if (!parent.GetChildren()->empty())
            frame->SetHovered(true);
        EXPECT_TRUE(parent.GetChildren()->empty());
    }

    GUI::Frame* const button = new GUI::Frame;
    parent.Insert(button);
    // The button is pressable, hovered and larger than the point (1, 1), so the release would
    // count as a click if the slot did not delete it first.
    button->SetPressable(true);
    button->SetMinimumSize(10, 10);
    button->SetHovered(true);
    bool clicked = false;
    button->ConnectXYMouseButton("released()", [](GUI::Widget* w, int32_t, int32_t, int32_t) { delete w; });
    button->ConnectMouseButton("clicked()", [&clicked](GUI::Widget*, int32_t) { clicked = true; });
    button->Press(1, 1, 0);
    button->Release(0, 1, 1);
    EXPECT_FALSE(clicked);
    EXPECT_TRUE(parent.GetChildren()->empty());
    // These are the three frames of the loop, one for each signal; the button was never named
    // Doomed and is not counted.
    EXPECT_EQ(capture.Count("Deleting Doomed widget while still in a signal. Memory corruption ahead!", "WARN"), 3);
}

TEST(WidgetTest, DeletionLogsTheAddressAsAnUnsignedNumber)
{
    GUI::Frame* const frame = new GUI::Frame;
    frame->SetName("Gone");
    char expected[96];
    // The text is made before the deletion, while the pointer is valid. The cast keeps the low
    // bits if pointers are wider than unsigned: with 32 bits, 0x7f0012345678 is logged as
    // 0x12345678.
    std::snprintf(expected, sizeof expected, "Deleted widget named 'Gone' with pointer=0x%x",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(frame)));
    TST::LogCapture capture;
    delete frame;
    EXPECT_TRUE(capture.Contains(expected, "DEBUG", "Quarrow.GUI"));
}

} // namespace
