// Containers: inserting, moving and removing children, the exclusive rule,
// the layout passes, drawing through a narrowed viewport, hover blocking and
// the Lua methods.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gui/ContainerFactory.h"
#include "library/dev/src/gui/WidgetLuaMethods.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/tests/support/LuaWidgetFixture.h"
#include "library/dev/src/gui/tests/support/ScreenFixture.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/gui/Container.h"

namespace {

using GUI::Testing::ScreenFixture;
using GUI::Testing::TestWidget;

// Records the viewport it is drawn in.
class Patch : public TestWidget
{
public:
    void Draw() override
    {
        // The count goes up on every draw, but a viewport is recorded just when a window handler
        // exists, so viewports can be shorter than draws. Tests that index viewports rely on the
        // handler having been created first.
        ++draws;
        if (const GUI::WindowHandler* const gui = GUI::WindowHandler::PeekInstance())
            viewports.push_back(gui->GetViewport());
    }
    int draws = 0;
    std::vector<GUI::WidgetRect> viewports;
};

// Builds a T with its default constructor, names it and appends it to the parent. The returned
// pointer is for use by the test alone: a child is freed with its container, so no test here
// deletes what Add returns while it has a parent.
template <class T = TestWidget>
T* Add(GUI::Container& parent, const std::string& name)
{
    T* const widget = new T;
    widget->SetName(name);
    parent.Insert(widget);
    return widget;
}

// Joins the names in child order, each followed by a semicolon: children A and B give "A;B;", an
// empty container gives "". Comparing the string therefore checks membership and order at once.
std::string Names(const GUI::Container& container)
{
    std::string names;
    for (const GUI::Widget* const child : *container.GetChildren())
        names += child->GetName() + ";";
    return names;
}

// Compares all four fields, so a rectangle of the right size at the wrong place fails too.
bool SameRect(const GUI::WidgetRect& a, const GUI::WidgetRect& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(ContainerTest, InsertMovesWithinAppendsPastTheEndAndTakesFromAnotherParent)
{
    GUI::Container box;
    box.SetName("Box");
    GUI::Widget* const a = Add(box, "A");
    Add(box, "B");
    GUI::Widget* const c = Add(box, "C");
    {
        TST::LogCapture capture;
        // Index 10 lies past the three children, so A goes to the end: A;B;C becomes B;C;A. Moving
        // a widget that already has this parent is allowed but logged as a warning that names
        // both.
        box.Insert(10, a);
        EXPECT_EQ(Names(box), "B;C;A;");
        EXPECT_TRUE(capture.Contains(
            "Moving a widget within container 'Box': the widget's parent was already set; widget=A", "WARN",
            "Quarrow.GUI"))
            << capture.Dump();
    }
    {
        TST::LogCapture capture;
        // A is already last, at index 2. Both 2 and the past-the-end 99 come down to the place it
        // holds, so nothing moves and no warning is logged.
        box.Insert(2, a);
        box.Insert(99, a);
        EXPECT_EQ(Names(box), "B;C;A;");
        EXPECT_EQ(capture.Count("Moving a widget", "WARN"), 0) << capture.Dump();
    }
    box.Insert(0, a);
    EXPECT_EQ(Names(box), "A;B;C;");
    GUI::Widget* const d = new TestWidget;
    d->SetName("D");
    // A widget without a parent is clamped in the same way: 99 appends D after the three children,
    // and the container becomes its parent.
    box.Insert(99, d);
    EXPECT_EQ(Names(box), "A;B;C;D;");
    EXPECT_EQ(d->GetParent(), &box);

    GUI::Container other;
    // A widget has one parent at a time, so inserting C into the second container also takes it
    // out of the first one's child list.
    other.Insert(0, c);
    EXPECT_EQ(Names(box), "A;B;D;");
    EXPECT_EQ(c->GetParent(), &other);
    EXPECT_EQ(other.GetNumberOfChildren(), 1u);

    // Another container's widget stays where it is.
    box.Remove(c);
    EXPECT_EQ(c->GetParent(), &other);
    // Null is accepted by both calls and leaves the children as they were.
    box.Remove(nullptr);
    box.Insert(0, nullptr);
    EXPECT_EQ(Names(box), "A;B;D;");
}

TEST(ContainerTest, ReserveRefusesCountsAboveTheArrayLimit)
{
    GUI::Container box;
    // The limit is inclusive: exactly kMaximumChildren may be reserved, and one more throws
    // std::length_error.
    EXPECT_NO_THROW(box.Reserve(GUI::Container::kMaximumChildren));
    EXPECT_THROW(box.Reserve(GUI::Container::kMaximumChildren + 1), std::length_error);
}

TEST(ContainerTest, EmptyContainersSizeFromTheirLimitsAndOthersHoldTheirFreeChildren)
{
    GUI::Container empty;
    // With no child to measure, the minimum size decides the result, 30 by 20.
    empty.SetMinimumSize(30, 20);
    empty.RecomputeLayoutNow();
    EXPECT_EQ(empty.GetGeometry().width, 30u);
    EXPECT_EQ(empty.GetGeometry().height, 20u);
    // A layout that holds no items must not change that answer, so the same size is expected
    // again.
    empty.SetLayout(new GUI::Testing::TestLayout);
    empty.RecomputeLayoutNow();
    EXPECT_EQ(empty.GetGeometry().width, 30u);
    EXPECT_EQ(empty.GetGeometry().height, 20u);

    GUI::Container holder;
    holder.SetMinimumSize(10, 10);
    GUI::Widget* const child = Add(holder, "Child");
    // The container has no layout, so the child keeps its own position and the container grows to
    // its far edge: 5 + 20 = 25 wide and 8 + 30 = 38 high, both above the minimum of 10.
    child->SetPosition(5, 8);
    child->SetMinimumSize(20, 30);
    holder.RecomputeLayoutNow();
    EXPECT_EQ(holder.GetGeometry().width, 25u);
    EXPECT_EQ(holder.GetGeometry().height, 38u);
    EXPECT_EQ(child->GetGeometry().width, 20u);
    // The maximum wins over what the child needs: 25 by 38 is cut to 22 by 22.
    holder.SetMaximumSize(22, 22);
    holder.RecomputeLayoutNow();
    EXPECT_EQ(holder.GetGeometry().width, 22u);
    EXPECT_EQ(holder.GetGeometry().height, 22u);
}

TEST(ContainerTest, ABlockingChildUnhoversEveryLowerSiblingAndItsSubtree)
{
    GUI::Container box;
    box.SetMinimumSize(100, 100);
    // Insertion order matters here. Lower goes in before Blocker, which makes it the lower
    // sibling, and both cover the same 50 by 50 area at the container's origin.
    GUI::Container* const lower = Add<GUI::Container>(box, "Lower");
    lower->SetMinimumSize(50, 50);
    GUI::Widget* const inner = Add(*lower, "Inner");
    inner->SetMinimumSize(50, 50);
    GUI::Widget* const blocker = Add(box, "Blocker");
    blocker->SetMinimumSize(50, 50);
    blocker->SetBlockingHoverToSiblings(true);
    box.RecomputeLayoutNow();

    // The point is outside the 100 by 100 container, which gives a start with nothing hovered. The
    // two flags are then set by hand so that the next update has a hover to take away.
    box.UpdateHover(200, 200);
    lower->SetHovered(true);
    inner->SetHovered(true);
    std::vector<std::string> left;
    for (GUI::Widget* const widget : std::vector<GUI::Widget*>{lower, inner})
        widget->Connect("mouse_leave()", [&left](GUI::Widget* w) { left.push_back(w->GetName()); });
    // This point lies inside Lower, Inner and Blocker alike, so position alone would hover all
    // three; the blocking flag is what leaves just Blocker hovered.
    box.UpdateHover(10, 10);
    EXPECT_TRUE(blocker->IsHovered());
    EXPECT_FALSE(lower->IsHovered());
    EXPECT_FALSE(inner->IsHovered());
    // The leave signals run from parent to child: Lower reports before the Inner it contains.
    EXPECT_EQ(left, (std::vector<std::string>{"Lower", "Inner"}));

    // Leaving the container leaves everything in it.
    box.UpdateHover(300, 300);
    EXPECT_FALSE(box.IsHovered());
    EXPECT_FALSE(blocker->IsHovered());
}

TEST(ContainerTest, ChildrenAnimateWhileOneOfThemIsAnimatedThroughTheLayoutToo)
{
    GUI::Container box;
    GUI::Widget* const free = Add(box, "Free");
    GUI::Widget* const placed = Add(box, "Placed");
    GUI::Testing::TestLayout* const layout = new GUI::Testing::TestLayout;
    box.SetLayout(layout);
    // Placed becomes an item of the layout, while Free stays a plain child that no layout item
    // refers to. Both routes have to be walked when animating.
    layout->AddItem(new GUI::LayoutWidgetItem(placed));
    ASSERT_NE(placed->GetLayoutItem(), nullptr);
    std::vector<std::string> animated;
    for (GUI::Widget* const widget : {free, placed}) {
        widget->ConnectOnAnimate([&animated](GUI::Widget* w, float) { animated.push_back(w->GetName()); });
        widget->SetAnimated(true);
    }
    EXPECT_TRUE(box.HasAnimationSlots());
    box.Animate(0.1f);
    // Placed comes first although it was inserted second, so the widget in the layout is animated
    // ahead of the free one. Each appears once, which shows that Placed is not animated again as a
    // child.
    EXPECT_EQ(animated, (std::vector<std::string>{"Placed", "Free"}));

    for (GUI::Widget* const widget : {free, placed})
        widget->SetAnimated(false);
    // Switching the flags off does not settle the container's cached answer, it just marks it
    // unknown. The next Animate looks at the children, finds none animated and stores
    // eNoAnimatedChild.
    EXPECT_EQ(box.GetAnimatedChildrenState(), GUI::Container::eAnimatedChildrenUnknown);
    animated.clear();
    box.Animate(0.1f);
    EXPECT_TRUE(animated.empty());
    EXPECT_EQ(box.GetAnimatedChildrenState(), GUI::Container::eNoAnimatedChild);
    EXPECT_FALSE(box.HasAnimationSlots());
}

TEST(ContainerTest, TheContentOffsetMovesTheChildrenAndTheirBounds)
{
    GUI::Container box;
    box.SetPosition(100, 50);
    // Equal minimum and maximum pin the container at 200 by 200, so the children cannot influence
    // its size.
    box.SetMinimumSize(200, 200);
    box.SetMaximumSize(200, 200);
    GUI::Widget* const a = Add(box, "A");
    a->SetPosition(10, 20);
    a->SetMinimumSize(30, 10);
    GUI::Widget* const b = Add(box, "B");
    b->SetPosition(50, 5);
    b->SetMinimumSize(10, 10);
    box.RecomputeLayoutNow();
    GUI::WidgetRect bounds = box.ComputeChildrenScreenBounds();
    // In screen coordinates A covers x 110 to 140 and y 70 to 80, B covers x 150 to 160 and y 55
    // to 65. Their union starts at 110, 55 and is 50 wide and 25 high.
    EXPECT_TRUE(SameRect(bounds, GUI::WidgetRect{110, 55, 50, 25}));
    // The offset is added to each child's position: A lands at 100 + 10 - 10 = 100. The union
    // moves by the same -10, -5 and keeps its size.
    box.SetContentOffset(-10, -5);
    EXPECT_EQ(a->GlobalPositionX(), 100);
    bounds = box.ComputeChildrenScreenBounds();
    EXPECT_TRUE(SameRect(bounds, GUI::WidgetRect{100, 50, 50, 25}));
}

class ContainerDrawTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gui = GUI::WindowHandler::GetInstance();
        gui->SetScreenSize(800, 600);
        // The outer viewport is smaller than the screen, so a test can place the 50 by 50
        // container inside it, across its edge or wholly outside.
        gui->SetViewport(GUI::WidgetRect{0, 0, 300, 300});
        box.SetMinimumSize(50, 50);
        box.SetMaximumSize(50, 50);
        box.UseHardwareViewport(true);
        patch = Add<Patch>(box, "Patch");
        patch->SetMinimumSize(10, 10);
    }
    // The test framework destroys the fixture's members after TearDown, so box and its patch
    // outlive the window handler instance.
    void TearDown() override { GUI::WindowHandler::ReleaseInstance(); }

    GUI::WindowHandler* gui = nullptr;
    GUI::Container box;
    Patch* patch = nullptr;
};

TEST_F(ContainerDrawTest, AHardwareViewportNarrowsToTheContainerAndIsRestored)
{
    box.SetPosition(100, 20);
    box.RenderIfVisible();
    ASSERT_EQ(patch->draws, 1);
    EXPECT_TRUE(SameRect(patch->viewports[0], GUI::WidgetRect{100, 20, 50, 50}));
    // The narrowed viewport must last just for the container's own drawing; whatever is drawn next
    // needs the outer one back.
    EXPECT_TRUE(SameRect(gui->GetViewport(), GUI::WidgetRect{0, 0, 300, 300}));

    // Partly outside: the overlap only.
    box.SetPosition(280, 0);
    box.RenderIfVisible();
    ASSERT_EQ(patch->draws, 2);
    EXPECT_TRUE(SameRect(patch->viewports[1], GUI::WidgetRect{280, 0, 20, 50}));
}

TEST_F(ContainerDrawTest, AContainerOutsideTheViewportDrawsNoChild)
{
    box.SetPosition(400, 400);
    // Draw is called directly, so it is Draw itself that has to notice the empty overlap and skip
    // the children, leaving the viewport and clip rectangle as they were.
    box.Draw();
    EXPECT_EQ(patch->draws, 0);
    EXPECT_TRUE(SameRect(gui->GetViewport(), GUI::WidgetRect{0, 0, 300, 300}));
    EXPECT_TRUE(SameRect(gui->GetClipRect(), GUI::WidgetRect{}));
}

// Each container draws every frame shown: walking its children takes nothing
// from the heap, with or without a viewport of its own.
TEST_F(ContainerDrawTest, DrawingTheChildrenEachFrameTakesNoHeapBlock)
{
    for (int i = 0; i < 6; ++i)
        Add(box, "Child" + std::to_string(i))->SetMinimumSize(5, 5);
    box.SetPosition(100, 20);
    for (const bool own : {true, false}) {
        box.UseHardwareViewport(own);
        // One render before counting starts lets any first-time work happen outside the measured
        // part.
        box.RenderIfVisible();
        // Patch appends a viewport on each draw. Room for all 50 is reserved up front, otherwise
        // the recording itself would take heap blocks and spoil the count.
        patch->viewports.reserve(patch->viewports.size() + 50);
        const int drawn = patch->draws;
        const std::uint64_t before = SYS::GarbageCollector::CountBytesTakenOnThisThread();
        for (int i = 0; i < 50; ++i)
            box.RenderIfVisible();
        EXPECT_EQ(SYS::GarbageCollector::CountBytesTakenOnThisThread() - before, 0u) << own;
        patch->viewports.clear();
        // Proves that the 50 renders really drew the patch, so the zero above cannot come from
        // skipped drawing.
        EXPECT_EQ(patch->draws, drawn + 50);
    }
}

// The rule as a screen file sets it up, then as showing and resetting change it.
class ExclusiveContentTest : public ScreenFixture
{
};

TEST_F(ExclusiveContentTest, OneChildIsShownAndShowingOrResettingSwitches)
{
    GUI::ParsedXML* const document = Load("Tabs.ui", R"(
 <widget class="QWidget" name="Tabs">
  <property name="exclusiveContent"><bool>true</bool></property>
  <widget class="Test::Widget" name="First"><property name="visible"><bool>false</bool></property></widget>
  <widget class="Test::Widget" name="Second"/>
  <widget class="Test::Widget" name="Third"/>
 </widget>)");
    ASSERT_NE(document, nullptr);
    GUI::Container* const tabs = dynamic_cast<GUI::Container*>(document->PrivateLoadWidget("Tabs"));
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->GetNumberOfChildren(), 3u);
    EXPECT_TRUE(tabs->IsExclusiveContent());
    GUI::Widget* const first = (*tabs->GetChildren())[0];
    GUI::Widget* const second = (*tabs->GetChildren())[1];
    GUI::Widget* const third = (*tabs->GetChildren())[2];
    // Lists the children that are effectively visible, not those whose own flag is set. The rule
    // works on that difference: a held child keeps its own flag but does not show.
    auto shown = [&] {
        std::string names;
        for (const GUI::Widget* const child : *tabs->GetChildren())
            if (child->IsVisible())
                names += child->GetName() + ";";
        return names;
    };
    // First is hidden by its own flag in the screen, so the rule picks the next child, Second.
    // Third is held back, yet its own flag stays set.
    EXPECT_EQ(shown(), "Second;");
    EXPECT_TRUE(third->IsSelfVisible());

    std::vector<std::string> changes;
    // Connected after loading, so the list holds just the changes caused by the Show call below.
    for (GUI::Widget* const child : *tabs->GetChildren())
        child->Connect("visibility_changed()", [&changes](GUI::Widget* w) { changes.push_back(w->GetName()); });
    first->Show();
    EXPECT_EQ(shown(), "First;");
    // The newly shown child reports first, then the one it displaced. Third was held before and
    // after, so it sends nothing.
    EXPECT_EQ(changes, (std::vector<std::string>{"First", "Second"}));

    // The shown child hidden by its own flag: a reset shows the next one.
    first->Hide();
    EXPECT_EQ(shown(), "");
    tabs->ResetToDefaults();
    EXPECT_EQ(shown(), "Second;");
    EXPECT_TRUE(tabs->IsExclusiveContent());
    EXPECT_EQ(tabs->GetDisabledColor(), 0xFFFFFFFFu);

    // Without the rule a reset lets every held child go.
    tabs->SetExclusiveContent(false);
    tabs->ResetToDefaults();
    EXPECT_EQ(shown(), "Second;Third;");
    (void)second;
    // The loaded widget has no parent here, so the test has to free it, and its children go with
    // it.
    delete tabs;
}

TEST_F(ExclusiveContentTest, BothScreenFileClassesMakeContainersWithTheirProperties)
{
    GUI::ParsedXML* const document = Load("Classes.ui", R"(
 <widget class="QDialog" name="Dialog">
  <property name="hardwareViewport"><bool>true</bool></property>
  <property name="exclusiveContent"><bool>yes</bool></property>
  <widget class="QWidget" name="Inner"/>
 </widget>)");
    ASSERT_NE(document, nullptr);
    GUI::Container* const dialog = dynamic_cast<GUI::Container*>(document->PrivateLoadWidget("Dialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsUsingHardwareViewport());
    // The property value "yes" does not switch the rule on, unlike the "true" used for the
    // hardware viewport above it.
    EXPECT_FALSE(dialog->IsExclusiveContent());
    ASSERT_EQ(dialog->GetNumberOfChildren(), 1u);
    EXPECT_EQ((*dialog->GetChildren())[0]->GetParent(), dialog);
    EXPECT_EQ(std::string((*dialog->GetChildren())[0]->GetLuaClassName()), "Container");
    GUI::WidgetRegister& classes = *GUI::WidgetRegister::PeekInstance();
    EXPECT_TRUE(classes.IsA("QWidget", "GUI::Widget"));
    EXPECT_TRUE(classes.IsA("QDialog", "GUI::Widget"));
    EXPECT_TRUE(classes.GetRegister("QWidget")->HasProperty("exclusiveContent"));
    delete dialog;
}

// A subclass chains to its base's methods before adding its own.
class Panel : public GUI::Container
{
public:
    const char* GetLuaClassName() const override { return "Panel"; }
    void RegisterClassLuaMethods(LuaPlus::LuaObject& methods) override
    {
        // Without this call a Panel would lack inherited methods such as Insert, which the
        // subclass test calls on it from Lua.
        GUI::Container::RegisterClassLuaMethods(methods);
        GUI::LuaMethods::Register(methods, "Open", &Panel::Open);
    }
    void Open() { ++opened; }
    int opened = 0;
};

class ContainerLuaTest : public GUITEST::LuaWidgetFixture
{
protected:
    ContainerLuaTest()
    {
        box.SetName("Box");
        other.SetName("Other");
        Expose("box", box);
        Expose("other", other);
    }

    // Makes a widget without a parent, publishes it to Lua under its own name and tracks it for
    // the destructor. A test whose widget is destroyed earlier must clear loose, or the destructor
    // reads a dangling pointer.
    TestWidget* Loose(const char* name)
    {
        TestWidget* const widget = new TestWidget;
        widget->SetName(name);
        Expose(name, *widget);
        loose.push_back(widget);
        return widget;
    }

    ~ContainerLuaTest() override
    {
        // This body runs before the members are destroyed, so box and other still hold their
        // children and GetParent can be asked. Widgets with a parent are left to it; deleting them
        // here as well would free them twice.
        for (TestWidget* const widget : loose)
            if (!widget->GetParent())
                delete widget;
    }

    GUI::Container box;
    GUI::Container other;
    std::vector<TestWidget*> loose;
};

TEST_F(ContainerLuaTest, InsertAddAndInsertNoLayoutAppendAlike)
{
    for (const char* method : {"Insert", "Add", "InsertNoLayout"}) {
        SCOPED_TRACE(method);
        // Frees the widgets of the previous round, so the tracked pointers must be forgotten
        // before new ones are made.
        box.DestroyChildren();
        loose.clear();
        Loose("a");
        Loose("b");
        Loose("c");
        const std::string call = std::string("box:") + method;
        // A and b are appended, then the index 0 puts c in front, giving c;a;b. The string and nil
        // arguments are ignored without disturbing the children.
        Run(call + "(a) " + call + "(b) " + call + "(c, 0) " + call + "('not a widget') " + call + "(nil)");
        EXPECT_EQ(Names(box), "c;a;b;");
    }
    Run("n = box:GetNumberOfChildren()");
    EXPECT_EQ(Global("n").GetNumber(), 3);
    Run("box:Clear()");
    loose.clear();
    EXPECT_EQ(box.GetNumberOfChildren(), 0u);
}

TEST_F(ContainerLuaTest, RemoveOfAnotherContainersWidgetStillDropsItsConnections)
{
    TestWidget* const w = Loose("w");
    other.Insert(w);
    int calls = 0;
    w->Connect("changed()", [&calls](GUI::Widget*) { ++calls; });
    // Box is not the parent, so w stays in other. The Lua method still drops the widget's
    // connections, even the one made from C++, and the count therefore stays at zero.
    Run("box:Remove(w)");
    EXPECT_EQ(w->GetParent(), &other);
    w->NotifyChanged();
    EXPECT_EQ(calls, 0);
    // Called on the real parent, the same method detaches w without destroying it; the fixture's
    // destructor frees it afterwards.
    Run("other:Remove(w)");
    EXPECT_EQ(w->GetParent(), nullptr);
    EXPECT_EQ(other.GetNumberOfChildren(), 0u);
}

TEST_F(ContainerLuaTest, DeleteInsideTheWidgetsOwnSignalWaitsForTheSignal)
{
    TestWidget* const w = Loose("w");
    box.Insert(w);
    // The script below destroys w, so the fixture must stop tracking it before that happens.
    loose.clear();
    // The handler asks for the deletion while w is still sending the very signal that runs it.
    // Destroying w at once would pull the object from under that call; it has to be gone once
    // NotifyChanged returns.
    Run("w:Connect('changed()', function() box:Delete(w) end)");
    w->NotifyChanged();
    EXPECT_EQ(box.GetNumberOfChildren(), 0u);
}

TEST_F(ContainerLuaTest, ArgumentsAndObjectsOfTheWrongKindRaiseBadArgument)
{
    Run("box:Reserve(10)");
    // A count above the limit reaches the script as an error with a message, not as a C++
    // exception that escapes from Lua.
    EXPECT_NE(Fail("box:Reserve(1073741824)"), "");
    // A method call counts its arguments after the object.
    EXPECT_NE(Fail("box:Reserve('ten')").find("bad argument #1 to 'Reserve' (number expected"), std::string::npos);
    TestWidget* const leaf = Loose("leaf");
    // Dot syntax passes leaf as the object itself. It is a widget but not a container, so the
    // check of argument 1 must refuse it before Insert does anything.
    const std::string wrongClass = Fail("box.Insert(leaf, leaf)");
    EXPECT_NE(wrongClass.find("bad argument #1"), std::string::npos) << wrongClass;
    // A table that merely has an __object field holding a number must not pass for a widget.
    EXPECT_NE(Fail("box.GetNumberOfChildren({__object = 1})").find("bad argument #1"), std::string::npos);
    EXPECT_EQ(leaf->GetParent(), nullptr);
}

TEST_F(ContainerLuaTest, ASubclassHasItsBasesMethodsAndItsOwnForItsObjectsOnly)
{
    Panel panel;
    Expose("panel", panel);
    TestWidget* const w = Loose("w");
    // One object answers to its own Open and to the inherited Insert and Show.
    Run("panel:Open() panel:Insert(w) panel:Show()");
    EXPECT_EQ(panel.opened, 1);
    EXPECT_EQ(w->GetParent(), &panel);
    // Box is a plain container and lacks what Open works on, so the call must fail before it
    // reaches the method; the unchanged counter confirms that.
    const std::string wrongSelf = Fail("panel.Open(box)");
    EXPECT_NE(wrongSelf.find("Panel expected, got GUI::"), std::string::npos) << wrongSelf;
    EXPECT_EQ(panel.opened, 1);
    // The local panel dies before the fixture and takes w with it, so the pointer must not be left
    // for the destructor.
    loose.clear();
}

TEST_F(ContainerLuaTest, OpeningAndClosingShowAndHideWithTheirSignals)
{
    std::vector<std::string> events;
    // The signal name is captured by value because the handlers outlive the loop variable; it
    // points to a string literal, which stays valid.
    for (const char* signal : {"window_opened()", "window_closed()", "visibility_changed()"})
        box.Connect(signal, [&events, signal](GUI::Widget*) { events.push_back(signal); });
    Run("box:CloseWindow()");
    EXPECT_FALSE(box.IsSelfVisible());
    Run("box:OpenWindow()");
    EXPECT_TRUE(box.IsSelfVisible());
    EXPECT_TRUE(box.IsVisibleSetByUser());
    // In both directions the visibility changes first and the window signal follows, so a handler
    // of window_opened() already finds the box visible.
    EXPECT_EQ(events, (std::vector<std::string>{"visibility_changed()", "window_closed()", "visibility_changed()",
                                                "window_opened()"}));
}

} // namespace
