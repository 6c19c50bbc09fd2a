// Size constraints of widgets and how far a change marks layouts dirty.
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/gui/Frame.h"
#include "library/dev/src/gui/tests/support/ScreenFixture.h"
#include "library/dev/src/gui/LayoutBox.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/gui/Container.h"

namespace {

// Pins a widget to one size by making its minimum and maximum equal, then computes its layout so
// that later changes start from a settled state. The tests alter constraints and read two separate
// marks: a widget's own dirty layout and a container's dirty child. Marks travel from the changed
// widget up through its parents until a fixed size or a collapsed container stops them.
// Recomputing clears them, and so does asking for a width or height, so a test must read the marks
// before it asks for a size.
void Fix(GUI::Widget& widget, uint32_t width, uint32_t height)
{
    widget.SetMinimumSize(width, height);
    widget.SetMaximumSize(width, height);
    widget.RecomputeLayoutNow();
}

TEST(WidgetLayoutTest, ConstraintSettersAndTheirMarks)
{
    GUI::Testing::TestWidget frame;
    frame.SetMinimumSizeIfNotSetByUser(5, 5);
    EXPECT_FALSE(frame.IsMinimumSizeSetByUser());
    // The value stays 5, but setting it explicitly raises the user mark, and from then on the
    // conditional setter is ignored: 50 never arrives.
    frame.SetMinimumSize(5, 5);
    EXPECT_TRUE(frame.IsMinimumSizeSetByUser());
    frame.SetMinimumSizeIfNotSetByUser(50, 50);
    EXPECT_EQ(frame.GetMinimumWidth(), 5u);

    frame.SetMaximumSize(40, 40);
    // A later maximum replaces the earlier one, even when it is larger.
    frame.SetMaximumSize(60, 60);
    EXPECT_EQ(frame.GetMaximumWidth(), 60u);

    // Stretch is limited to 255 rather than wrapped, which would turn 300 into 44.
    frame.SetHStretch(300);
    EXPECT_EQ(frame.GetHStretch(), 255u);
    EXPECT_TRUE(frame.IsStretchSetByUser());
    // One mark covers both directions: setting the horizontal stretch alone also shields the
    // vertical one, which stays 0.
    frame.SetStretchIfNotSetByUser(1, 1);
    EXPECT_EQ(frame.GetVStretch(), 0u);

    GUI::Testing::TestWidget narrow;
    narrow.SetMinimumSize(10, 10);
    EXPECT_EQ(narrow.GetWidth(), 10u);
    // 10 - 10 would give 0, but a changed size stops at 1. The height, changed by 0, keeps its 10.
    narrow.ChangeSize(-10, 0);
    EXPECT_EQ(narrow.GetMinimumWidth(), 1u);
    EXPECT_EQ(narrow.GetMinimumHeight(), 10u);

    // The minimum is applied first, then the maximum.
    GUI::Testing::TestWidget clamped;
    clamped.SetMaximumSize(20, 20);
    clamped.SetMinimumSize(30, 5);
    // The width is raised to 30 and then cut to 20. The height of 5 is already below the maximum.
    EXPECT_EQ(clamped.GetWidth(), 20u);
    EXPECT_EQ(clamped.GetHeight(), 5u);
}

// Window (free) > Frame (fixed 100 x 100, in a layout) > Panel > Child
struct Nest
{
    Nest()
    {
        window.SetName("Window");
        frame = new GUI::Container;
        frame->SetName("Frame");
        window.Insert(frame);
        frame->SetLayoutItem(new GUI::LayoutWidgetItem(frame));
        panel = new GUI::Container;
        panel->SetName("Panel");
        frame->Insert(panel);
        child = new GUI::Testing::TestWidget;
        child->SetName("Child");
        panel->Insert(child);
        child->SetMinimumSize(50, 10);
        panel->SetMinimumSize(100, 10);
        // The frame is fixed and computed first, then the window, so the nest starts without
        // marks. The tests assert on that through Clean.
        Fix(*frame, 100, 100);
        window.RecomputeLayoutNow();
    }

    bool Clean() const
    {
        // Containers are asked about their children while the leaf is asked about itself, as these
        // are different marks.
        return !window.HasDirtyChild() && !frame->HasDirtyChild() && !panel->HasDirtyChild() && !child->IsLayoutDirty();
    }

    GUI::Container window;
    GUI::Container* frame;
    GUI::Container* panel;
    GUI::Testing::TestWidget* child;
};

TEST(WidgetLayoutTest, AFixedAncestorAbsorbsChangesOnItsSideOfItsSize)
{
    Nest nest;
    ASSERT_TRUE(nest.Clean());
    ASSERT_EQ(nest.child->GetGeometry().width, 50u);

    // Going from 50 to 60 stays below the 100 of the panel and the frame, so nothing outside the
    // panel has to be computed again.
    nest.child->SetMinimumSize(60, 10);
    EXPECT_TRUE(nest.child->IsLayoutDirty());
    EXPECT_TRUE(nest.panel->HasDirtyChild());
    EXPECT_FALSE(nest.frame->HasDirtyChild());
    EXPECT_FALSE(nest.window.HasDirtyChild());

    // Clears the first round of marks. Otherwise the panel would still be dirty and the next check
    // on it would prove nothing.
    nest.panel->RecomputeLayoutNow();
    ASSERT_EQ(nest.child->GetGeometry().width, 60u);
    // Going from 60 to 120 passes 100, so this time the frame is marked as well.
    nest.child->SetMinimumSize(120, 10);
    EXPECT_TRUE(nest.panel->HasDirtyChild());
    EXPECT_TRUE(nest.frame->HasDirtyChild());
    // The fixed frame still keeps it from the window.
    EXPECT_FALSE(nest.window.HasDirtyChild());
}

TEST(WidgetLayoutTest, CollapsedContainersStopTheMarking)
{
    Nest nest;
    nest.panel->SetCollapsed(true);
    // Collapsing may leave marks of its own, so all three containers are computed, from the
    // outside in, before the child is marked.
    nest.window.RecomputeLayoutNow();
    nest.frame->RecomputeLayoutNow();
    nest.panel->RecomputeLayoutNow();
    nest.child->MarkAsDirtyLayoutEvenIfCollapsed();
    // The forced call marks the child and its direct parent, but the collapsed panel does not pass
    // the mark on to the frame.
    EXPECT_TRUE(nest.child->IsLayoutDirty());
    EXPECT_TRUE(nest.panel->HasDirtyChild());
    EXPECT_FALSE(nest.frame->HasDirtyChild());

    // A collapsed widget is never computed, only cleaned.
    nest.child->SetMinimumSize(70, 10);
    nest.child->RecomputeLayoutNow();
    EXPECT_FALSE(nest.child->IsLayoutDirty());
    // The new minimum of 70 has not been applied: the geometry still holds the 50 from before the
    // collapse.
    EXPECT_EQ(nest.child->GetGeometry().width, 50u);
}

TEST(WidgetLayoutTest, ProfilingTextsFollowTheLoggerLevel)
{
    TST::LogCapture capture;
    const SYS::LoggerPtr profiling = SYS::Log::GetLogger("Quarrow.GUI.Profiling");
    GUI::Container parent;
    parent.SetName("Parent");
    GUI::Frame* const child = new GUI::Frame;
    child->SetName("Child");
    parent.Insert(child);
    // Starts from a clean layout, so that the marking below is a change and gets logged.
    parent.RecomputeLayoutNow();

    profiling->setLevel(log4cxx::Level::getDebug());
    capture.Clear();
    child->MarkAsDirtyLayoutEvenIfCollapsed();
    // The text for the widget itself is written at trace level and the one for its parent at debug
    // level, so just the second passes here.
    EXPECT_FALSE(capture.Contains("Marking 'Child' as dirty"));
    EXPECT_TRUE(capture.Contains("Marking 'Parent' as having dirty child", "DEBUG", "Quarrow.GUI.Profiling"));
    parent.RecomputeLayoutNow();
    EXPECT_TRUE(capture.Contains("Recomputing 'Parent' layout...", "DEBUG"));
    bool timed = false;
    for (const TST::LogEntry& entry : capture.Entries())
        timed = timed || entry.message.rfind("'Parent' layout recomputed in ", 0) == 0;
    EXPECT_TRUE(timed);

    profiling->setLevel(log4cxx::Level::getTrace());
    capture.Clear();
    child->MarkAsDirtyLayoutEvenIfCollapsed();
    EXPECT_TRUE(capture.Contains("Marking 'Child' as dirty", "TRACE", "Quarrow.GUI.Profiling"));
    // A null level makes the logger inherit from its parent again, so the trace setting does not
    // reach other tests.
    profiling->setLevel(nullptr);
}

TEST(WidgetLayoutTest, QueriesBringADirtyLayoutUpToDate)
{
    GUI::Container parent;
    GUI::Frame* const child = new GUI::Frame;
    parent.Insert(child);
    child->SetMinimumSize(33, 44);
    EXPECT_TRUE(parent.HasDirtyChild());
    // Asking for the width computes the pending layout first. That also clears the parent's mark,
    // not just the child's.
    EXPECT_EQ(child->GetWidth(), 33u);
    EXPECT_EQ(child->GetHeight(), 44u);
    EXPECT_FALSE(parent.HasDirtyChild());
    EXPECT_FALSE(child->IsLayoutDirty());
}

TEST(WidgetLayoutTest, LayoutItemsLeaveWithTheirWidget)
{
    GUI::Container parent;
    GUI::LayoutVBox* const layout = new GUI::LayoutVBox;
    parent.SetLayout(layout);
    GUI::Frame* const leaving = new GUI::Frame;
    GUI::Frame* const staying = new GUI::Frame;
    for (GUI::Frame* const frame : {leaving, staying}) {
        parent.Insert(frame);
        GUI::LayoutWidgetItem* const item = new GUI::LayoutWidgetItem(frame);
        // The link is made in both directions: the layout lists the item and the widget points to
        // it. Leaving the parent has to undo both.
        layout->AddItem(item);
        frame->SetLayoutItem(item);
    }
    ASSERT_EQ(layout->GetSize(), 2u);
    leaving->RemoveFromParent();
    EXPECT_EQ(leaving->GetLayoutItem(), nullptr);
    EXPECT_EQ(layout->GetSize(), 1u);
    // Once removed, the widget belongs to no parent, so the test deletes it; the other one stays
    // in the container.
    delete leaving;

    // A layout that goes first leaves its widgets without items.
    parent.SetLayout(nullptr);
    EXPECT_EQ(staying->GetLayoutItem(), nullptr);
}

} // namespace
