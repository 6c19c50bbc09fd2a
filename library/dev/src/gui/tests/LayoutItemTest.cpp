// Layout items and the layout base: inherited alignment, offsets, stretch
// and margin dirty marking, widget items and the layouts' Lua methods.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/LayoutBox.h"
#include "library/dev/src/gui/tests/support/LuaWidgetFixture.h"
#include "library/dev/src/gui/tests/support/ScreenFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using GUI::Testing::TestWidget;

// Returns a bare pointer with no owner. The tests either put the widget in a layout or delete it
// themselves. The minimum size is what a layout item measures for it, so a width of 30 comes back
// as 30 from the item's geometry calls.
TestWidget* SizedWidget(uint32_t width, uint32_t height)
{
    TestWidget* const widget = new TestWidget;
    widget->SetMinimumSize(width, height);
    return widget;
}

// Matches the exact trace text, so the owner must have been given this name before the call under
// test.
int DirtyMarks(const TST::LogCapture& capture, const std::string& name)
{
    return capture.Count("Marking '" + name + "' as dirty", "TRACE");
}

TEST(LayoutItemTest, AlignmentInheritsUpToTheTopLayoutWhichCentres)
{
    GUI::LayoutVBox top;
    // With no container around it, top becomes its own parent layout. The alignment lookup from
    // the spacer must stop here and answer centre instead of climbing on.
    top.AttachToLayoutWithoutRecompute(&top);
    GUI::LayoutHBox* const middle = new GUI::LayoutHBox;
    GUI::LayoutVBox* const inner = new GUI::LayoutVBox;
    top.AddItem(middle);
    middle->AddItem(inner);
    GUI::LayoutSpacerItem* const spacer = new GUI::LayoutSpacerItem;
    inner->AddItem(spacer);
    EXPECT_EQ(spacer->GetAlignmentAsString(), "Qt::AlignHCenter|Qt::AlignVCenter");

    // An own part wins; the other part still comes from the layouts.
    middle->SetAlignment("Qt::AlignLeft|Qt::AlignBottom");
    // Code 3 is right on the horizontal axis and bottom on the vertical one; 2 is centre and 1 is
    // left or top.
    spacer->SetHorizontalAlignment(3);
    // The spacer's own 3 beats the left alignment on middle. Its vertical part is unset, as is
    // inner's, so the lookup goes on to middle and finds bottom, also 3.
    EXPECT_EQ(spacer->GetEffectiveHorizontalAlignment(), 3);
    EXPECT_EQ(spacer->GetEffectiveVerticalAlignment(), 3);

    // Only the parts a text names change.
    GUI::LayoutSpacerItem item;
    item.SetHorizontalAlignment(2);
    item.SetVerticalAlignment(3);
    // Only a horizontal name is given, so 2 turns into left while the vertical 3 stays bottom.
    item.SetAlignment("Qt::AlignLeft");
    EXPECT_EQ(item.GetAlignmentAsString(), "Qt::AlignLeft|Qt::AlignBottom");
    // An unknown name changes neither part.
    item.SetAlignment("Qt::AlignNowhere");
    EXPECT_EQ(item.GetAlignmentAsString(), "Qt::AlignLeft|Qt::AlignBottom");
}

TEST(LayoutItemTest, OffsetsTruncateTowardZero)
{
    GUI::LayoutSpacerItem item;
    struct Case
    {
        int32_t alignment;
        int32_t available;
        int32_t used;
        int32_t offset;
    };
    // Centre halves the spare room: (10 - 15) / 2 gives -2, where rounding down would give -3, and
    // (15 - 10) / 2 gives 2. Right or bottom takes the whole difference, -5 or 5, and left or top
    // stays at 0 even when the content is too large. Alignment 0 means unset; this item has no
    // parent layout, so it falls back to centre and 11 / 2 gives 5.
    for (const Case& c : {Case{2, 10, 15, -2}, Case{3, 10, 15, -5}, Case{1, 10, 15, 0}, Case{2, 15, 10, 2},
                          Case{3, 15, 10, 5}, Case{0, 11, 0, 5}}) {
        item.SetHorizontalAlignment(c.alignment);
        item.SetVerticalAlignment(c.alignment);
        EXPECT_EQ(item.GetHorizontalOffset(c.available, c.used), c.offset) << c.alignment;
        EXPECT_EQ(item.GetVerticalOffset(c.available, c.used), c.offset) << c.alignment;
    }
}

TEST(LayoutItemTest, StretchClampsAndOnlyChangesMarkTheOwner)
{
    GUI::Container owner;
    owner.SetName("owner");
    GUI::LayoutVBox* const layout = new GUI::LayoutVBox;
    owner.SetLayout(layout);
    // Clears the dirty state left by SetLayout, and the capture starts only afterwards, so the
    // counts below cover just the setters under test.
    owner.RecomputeLayoutNow();
    TST::LogCapture capture;

    layout->SetVerticalStretch(300);
    EXPECT_EQ(layout->GetVerticalStretch(), 255);
    // A negative stretch also ends at 255, not at 0. The value is then the same as before, so the
    // two calls together leave a single mark.
    layout->SetVerticalStretch(-1);
    EXPECT_EQ(layout->GetVerticalStretch(), 255);
    EXPECT_EQ(DirtyMarks(capture, "owner"), 1);
    owner.RecomputeLayoutNow();
    capture.Clear();
    // Setting the value already held must leave a clean owner clean.
    layout->SetVerticalStretch(255);
    EXPECT_FALSE(owner.IsLayoutDirty());

    // Top, left and right are brought to 4 one by one, with repeats that change nothing. That
    // leaves the bottom margin as the one side SetMargin(4) still has to change, hence one mark
    // and not four.
    for (int32_t margin : {4, 4, 4})
        layout->SetTopMargin(margin);
    layout->SetLeftMargin(4);
    layout->SetRightMargin(4);
    owner.RecomputeLayoutNow();
    capture.Clear();
    layout->SetMargin(4);
    EXPECT_EQ(DirtyMarks(capture, "owner"), 1) << "only the bottom margin changes";
    EXPECT_EQ(layout->GetBottomMargin(), 4);

    // A collapsed owner is never marked.
    owner.RecomputeLayoutNow();
    // The owner is recomputed before it collapses, so it does not carry the dirty state from the
    // margin change into this check. The spacing itself is still stored; only the marking is
    // skipped.
    owner.SetCollapsed(true);
    capture.Clear();
    layout->SetSpacing(9);
    EXPECT_EQ(DirtyMarks(capture, "owner"), 0);
    EXPECT_EQ(layout->GetSpacing(), 9);
}

TEST(LayoutItemTest, CollapsedWidgetItemsTakeNoRoom)
{
    GUI::Container owner;
    GUI::LayoutVBox* const layout = new GUI::LayoutVBox;
    owner.SetLayout(layout);
    TestWidget* const widget = SizedWidget(30, 20);
    // The widget asks for stretch first, so the 0 read from the item below comes from the collapse
    // and not from a default.
    widget->SetHStretch(1);
    layout->AddWidget(widget);
    GUI::LayoutItem* const item = layout->GetItem(0);
    widget->SetCollapsed(true);
    EXPECT_EQ(item->ComputeWidth(100), 0);
    EXPECT_EQ(item->ComputeHeight(100), 0);
    // The return value is the width taken. A collapsed widget takes 0 of the 100 offered and its
    // geometry is set to width 0 as well.
    EXPECT_EQ(item->SetHorizontalGeometry(10, 100), 0);
    EXPECT_EQ(item->GetHorizontalStretch(), 0);
    EXPECT_EQ(widget->GetGeometry().width, 0u);
}

TEST(LayoutItemTest, WidgetItemsPlaceByAlignmentUnlessThePositionWasSet)
{
    GUI::Container owner;
    GUI::LayoutVBox* const layout = new GUI::LayoutVBox;
    owner.SetLayout(layout);
    TestWidget* const free = SizedWidget(30, 10);
    TestWidget* const pinned = SizedWidget(30, 10);
    // The position is set before the widget joins the layout, and the later placement has to
    // respect it.
    pinned->SetPosition(5, 6);
    layout->AddWidget(free);
    layout->AddWidget(pinned);
    EXPECT_EQ(free->GetParent(), &owner);
    EXPECT_EQ(pinned->GetParent(), &owner);

    // Items are measured before they are placed, in the order a layout pass needs: ComputeWidth
    // first, then SetHorizontalGeometry.
    for (uint32_t i = 0; i < 2; ++i)
        layout->GetItem(i)->ComputeWidth(100);
    EXPECT_EQ(layout->GetItem(0)->SetHorizontalGeometry(10, 100), 30);
    // The room starts at 10 and is 100 wide. Centring a width of 30 leaves (100 - 30) / 2 = 35 in
    // front, so x is 45.
    EXPECT_EQ(free->GetGeometry().x, 10 + 35);
    EXPECT_EQ(layout->GetItem(1)->SetHorizontalGeometry(10, 100), 30);
    // The x set by hand wins over the alignment, yet the item still reports 30 as taken.
    EXPECT_EQ(pinned->GetGeometry().x, 5);
    EXPECT_EQ(layout->GetItem(1)->GetMeasuredWidth(), 30) << "the room stays reserved";
}

TEST(LayoutItemTest, AWidgetHasOneItemAndTheItemUnlinksWhenDestroyed)
{
    GUI::Container first;
    GUI::Container second;
    GUI::LayoutVBox* const one = new GUI::LayoutVBox;
    GUI::LayoutHBox* const two = new GUI::LayoutHBox;
    first.SetLayout(one);
    second.SetLayout(two);
    TestWidget* const widget = SizedWidget(10, 10);
    GUI::LayoutWidgetItem* const oldItem = new GUI::LayoutWidgetItem(widget);
    one->AddItem(oldItem);
    EXPECT_EQ(widget->GetParent(), &first);

    // The item joins the layout empty and gets its widget later, so SetWidget itself has to do the
    // move: it empties the old item, links the widget to the new one and changes the parent from
    // first to second.
    GUI::LayoutWidgetItem* const newItem = new GUI::LayoutWidgetItem(nullptr);
    two->AddItem(newItem);
    newItem->SetWidget(widget);
    EXPECT_EQ(oldItem->GetWidget(), nullptr);
    EXPECT_EQ(widget->GetLayoutItem(), newItem);
    EXPECT_EQ(widget->GetParent(), &second);

    TST::LogCapture capture;
    // RemoveItem hands the item back without destroying it, so the test deletes it. The item's
    // destructor clears the widget's link but leaves the widget alive, which is why the widget
    // gets its own delete at the end.
    two->RemoveItem(newItem);
    delete newItem;
    EXPECT_EQ(widget->GetLayoutItem(), nullptr);
    // The widget was given no name, hence the empty quotes, and the address is expected in
    // lower-case hex without padding.
    EXPECT_EQ(capture.Count("Deleted layout item with widget named '' with pointer=0x" +
                                [&] {
                                    char text[32];
                                    std::snprintf(text, sizeof text, "%x",
                                                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(newItem)));
                                    return std::string(text);
                                }(),
                            "DEBUG"),
              1);
    delete widget;
}

// Splits into two pieces of the same size, as a label does by lines.
class SplittingWidget : public TestWidget
{
public:
    // This answer is what makes the widget's item report itself as cuttable.
    bool CanBeDivided() const override { return true; }
    // Records the arguments so the test can compare them with those given to Cut, then appends two
    // new widgets that the receiver has to take over.
    void Divide(int32_t origin, int32_t position, int32_t top, int32_t width, std::vector<GUI::Widget*>& pieces) override
    {
        calls.push_back({origin, position, top, width});
        for (int i = 0; i < 2; ++i)
            pieces.push_back(SizedWidget(10, 5));
    }
    // One entry per Divide call, in the order origin, position, top, width.
    std::vector<std::vector<int32_t>> calls;
};

TEST(LayoutItemTest, CutPiecesJoinTheLayoutWithoutRecomputeAndReleaseTheirWidgets)
{
    GUI::Container owner;
    GUI::LayoutVBox* const layout = new GUI::LayoutVBox;
    owner.SetLayout(layout);
    SplittingWidget* const source = new SplittingWidget;
    layout->AddWidget(source);
    GUI::LayoutItem* const sourceItem = layout->GetItem(0);
    EXPECT_TRUE(sourceItem->IsCuttable());

    std::vector<GUI::LayoutItem*> pieces;
    // Cut passes its four numbers to Divide unchanged and wraps each returned widget in an item of
    // its own. Each piece is attached to the source's layout and owner, but the layout does not
    // list it, so the caller has to release it.
    sourceItem->Cut(1, 2, 3, 40, pieces);
    EXPECT_EQ(source->calls, (std::vector<std::vector<int32_t>>{{1, 2, 3, 40}}));
    ASSERT_EQ(pieces.size(), 2u);
    for (GUI::LayoutItem* const piece : pieces) {
        EXPECT_EQ(piece->GetCutSource(), sourceItem);
        EXPECT_EQ(piece->GetParentLayout(), layout);
        GUI::Widget* const widget = static_cast<GUI::LayoutWidgetItem*>(piece)->GetWidget();
        EXPECT_EQ(widget->GetParent(), &owner);
        EXPECT_EQ(widget->GetLayoutItem(), piece);
    }
    EXPECT_EQ(layout->GetSize(), 1u) << "pieces go to the caller, not into the layout";

    // Releasing a piece takes its widget out of the owner; a foreign item is refused.
    GUI::Widget* const firstPiece = static_cast<GUI::LayoutWidgetItem*>(pieces[0])->GetWidget();
    // pieces[1] is not the source pieces[0] was cut from, so it answers false and the piece keeps
    // its widget for the next call.
    EXPECT_FALSE(pieces[1]->ReleaseIfCutFrom(pieces[0]));
    // Releasing cuts the links both ways and takes the widget from its parent, but destroys
    // neither object. The test therefore deletes the widget and the item separately.
    EXPECT_TRUE(sourceItem->ReleaseIfCutFrom(pieces[0]));
    EXPECT_EQ(static_cast<GUI::LayoutWidgetItem*>(pieces[0])->GetWidget(), nullptr);
    EXPECT_EQ(firstPiece->GetParent(), nullptr);
    EXPECT_EQ(firstPiece->GetLayoutItem(), nullptr);
    delete firstPiece;
    delete pieces[0];

    // Detaching from the owner keeps the item's link to its widget.
    GUI::Widget* const secondPiece = static_cast<GUI::LayoutWidgetItem*>(pieces[1])->GetWidget();
    // Unlike a release, this clears only the widget's parent. The link between item and widget
    // lasts until the item is deleted, so the item goes first and the widget after it.
    pieces[1]->DetachFromOwner(*layout);
    EXPECT_EQ(secondPiece->GetParent(), nullptr);
    EXPECT_EQ(secondPiece->GetLayoutItem(), pieces[1]);
    delete pieces[1];
    EXPECT_EQ(secondPiece->GetLayoutItem(), nullptr);
    delete secondPiece;
}

// Two named containers, one with a vertical and one with a horizontal layout, are visible to Lua
// as first and second. The widget moved starts out in the first layout.
class LayoutLuaTest : public GUITEST::LuaWidgetFixture
{
protected:
    // The member initialisers below have already run here, so both layouts and the widget exist
    // before they are handed over.
    LayoutLuaTest()
    {
        first.SetName("First");
        second.SetName("Second");
        first.SetLayout(firstLayout);
        second.SetLayout(secondLayout);
        Expose("first", first);
        Expose("second", second);
        moved->SetName("Moved");
        firstLayout->AddWidget(moved);
        Expose("moved", *moved);
    }

    GUI::Container first;
    GUI::Container second;
    // The containers receive these layouts in the constructor, so the fixture does not delete
    // them.
    GUI::LayoutVBox* firstLayout = new GUI::LayoutVBox;
    GUI::LayoutHBox* secondLayout = new GUI::LayoutHBox;
    TestWidget* moved = SizedWidget(10, 10);
};

TEST_F(LayoutLuaTest, AddWidgetMovesAWidgetOutOfItsOldLayout)
{
    // Indices count from 0. A nil widget or an index past the end yields false or nil instead of
    // an error, and GetLayout(0) is nil because that item holds a widget. Adding moved here also
    // empties the first layout, since a widget has one item at a time. Negative spacing is
    // accepted as it is.
    Run("local layout = second:GetLayout()\n"
        "assert(layout:AddWidget(moved) == true)\n"
        "assert(layout:AddWidget(nil) == false)\n"
        "assert(layout:GetSize() == 1)\n"
        "assert(first:GetLayout():GetSize() == 0)\n"
        "assert(layout:GetWidget(0) == moved)\n"
        "assert(layout:GetWidget(1) == nil)\n"
        "assert(layout:GetLayout(0) == nil)\n"
        "assert(layout:RemoveWidget(5) == false)\n"
        "assert(layout:GetSize() == 1)\n"
        "layout:SetMargin(3); layout:SetSpacing(-2)\n"
        "assert(layout:GetTopMargin() == 3 and layout:GetRightMargin() == 3 and layout:GetSpacing() == -2)\n");
    EXPECT_EQ(moved->GetParent(), &second);
    EXPECT_EQ(moved->GetLayoutItem(), secondLayout->GetItem(0));

    // Arguments of the wrong type, unlike nil widgets or indices out of range, raise a Lua error,
    // and Fail returns its text.
    EXPECT_NE(Fail("second:GetLayout():SetMargin('x')").find("bad argument"), std::string::npos);
    EXPECT_NE(Fail("second:GetLayout():GetWidget({})").find("bad argument"), std::string::npos);
    // A wrong object names the kind the method wanted.
    EXPECT_NE(Fail("second:GetLayout().GetSize({})").find(" expected, got table without __object)"),
              std::string::npos);
    // Checks only that some error is raised, not how it is worded.
    EXPECT_NE(Fail("second:GetLayout():RemoveWidget('x')"), "");

    // "RemoveWidget" leaves item and widget alive.
    Run("assert(second:GetLayout():RemoveWidget(0) == true)");
    EXPECT_EQ(secondLayout->GetSize(), 0u);
    // The widget is out of the layout but remains a child of the container.
    EXPECT_EQ(moved->GetParent(), &second);
}

TEST_F(LayoutLuaTest, InsertsTakeTheWidgetFromItsOldLayoutAndClampTheIndex)
{
    TestWidget* const other = SizedWidget(5, 5);
    other->SetName("Other");
    secondLayout->AddWidget(other);
    // InsertWidget takes the widget first and the index second; InsertItem takes them the other
    // way round. Index 99 in the empty first layout is clamped to 0, and inserting nil at 0 must
    // not push moved away from the front.
    Run("second:GetLayout():InsertWidget(moved, 0)\n"
        "assert(second:GetLayout():GetWidget(0) == moved)\n"
        "assert(first:GetLayout():GetSize() == 0)\n"
        "first:GetLayout():InsertItem(99, moved)\n"
        "first:GetLayout():InsertItem(0, nil)\n"
        "assert(first:GetLayout():GetWidget(0) == moved)\n"
        "assert(second:GetLayout():GetSize() == 1)\n");
    EXPECT_EQ(moved->GetParent(), &first);
    EXPECT_EQ(moved->GetLayoutItem(), firstLayout->GetItem(0));
    EXPECT_EQ(secondLayout->GetItem(0), other->GetLayoutItem());

    // A nested layout shows as a layout table; a dead layout's table is refused.
    GUI::LayoutVBox* const nested = new GUI::LayoutVBox;
    // The layout already holds other at index 0, so the nested layout is found at index 1.
    secondLayout->AddItem(nested);
    // The Lua variable is global on purpose: it must outlive this chunk so that a later one can
    // use the table after the layout is gone.
    Run("nested = second:GetLayout():GetLayout(1)\n"
        "assert(nested:GetSize() == 0)\n");
    // Taken out before the delete, so the layout keeps no pointer to a dead item.
    secondLayout->RemoveItem(nested);
    delete nested;
    const std::string dead = Fail("nested:GetSize()");
    EXPECT_NE(dead.find("bad self (GUI::"), std::string::npos) << dead;
    EXPECT_NE(dead.find(" expected, got released GUI::LayoutItem (no __object))"), std::string::npos) << dead;

    // The call goes to the second layout although moved sits in the first. The widget must still
    // leave the layout and the container that really hold it.
    Run("second:GetLayout():DeleteWidget(moved)");
    EXPECT_EQ(firstLayout->GetSize(), 0u);
    EXPECT_EQ(first.GetNumberOfChildren(), 0u);
}

} // namespace
