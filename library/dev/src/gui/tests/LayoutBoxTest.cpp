// Box layouts: both measuring passes with the shrink pass, sequential,
// aligned and stretched placement, margins and the item list.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/LayoutBox.h"
#include "library/dev/src/gui/tests/support/ScreenFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// A widget of a natural size that takes less when offered less, recording
// what it is offered and given.
class ProbeWidget : public GUI::Widget
{
public:
    ProbeWidget(uint32_t width, uint32_t height, bool shrinks) : naturalWidth(width), naturalHeight(height), shrinks(shrinks)
    {
    }
    const char* GetLuaClassName() const override { return "ProbeWidget"; }
    void ComputeWidth(uint32_t available) override
    {
        offeredWidths.push_back(available);
        // A widget that does not shrink ignores the offer, which is how the tests force a box to
        // run out of room.
        SetClampedWidth(shrinks ? std::min(naturalWidth, available) : naturalWidth);
    }
    void ComputeHeight(uint32_t available) override
    {
        offeredHeights.push_back(available);
        SetClampedHeight(shrinks ? std::min(naturalHeight, available) : naturalHeight);
    }
    // Records what the box hands out when placing. That can differ from the resulting height,
    // since a widget without stretch keeps its own.
    void SetHeightIfStretchable(uint32_t height) override
    {
        givenHeights.push_back(height);
        Widget::SetHeightIfStretchable(height);
    }
    void Draw() override {}

    uint32_t naturalWidth;
    uint32_t naturalHeight;
    bool shrinks;
    std::vector<uint32_t> offeredWidths;
    // One entry for each height pass, in order, so a shrink pass shows up as a second entry.
    std::vector<uint32_t> offeredHeights;
    std::vector<uint32_t> givenHeights;
};

class LayoutBoxTest : public testing::Test
{
protected:
    // Hands a new box to the owner container. A later call or SetLayout(nullptr) replaces it, so
    // treat pointers to the earlier box and its widgets as dead from then on.
    template <class Box>
    Box* Install()
    {
        Box* const box = new Box;
        owner.SetLayout(box);
        return box;
    }
    // One stretch value serves both axes. Tests that need the axes to differ set one of them
    // afterwards.
    ProbeWidget* Add(GUI::LayoutBox& box, uint32_t width, uint32_t height, uint32_t stretch = 0, bool shrinks = false)
    {
        ProbeWidget* const widget = new ProbeWidget(width, height, shrinks);
        widget->SetVStretch(stretch);
        widget->SetHStretch(stretch);
        box.AddWidget(widget);
        return widget;
    }
    // The container's order: width pass, then height pass.
    static void LayOut(GUI::LayoutItem& box, int32_t width, int32_t height)
    {
        // Widths are settled first because a widget's height may depend on its width, as with
        // wrapped text.
        box.ComputeWidth(width);
        box.SetHorizontalGeometry(0, width);
        box.ComputeHeight(height);
        box.SetVerticalGeometry(0, height);
    }

    GUI::Container owner;
};

TEST_F(LayoutBoxTest, AnEmptyBoxMeasuresNothingAndGivesBackItsSpan)
{
    GUI::LayoutVBox* const box = Install<GUI::LayoutVBox>();
    box->SetMargin(8);
    // The margins of 8 do not count while the box is empty, otherwise this would be 16.
    EXPECT_EQ(box->ComputeWidth(100), 0);
    EXPECT_EQ(box->ComputeHeight(100), 0);
    EXPECT_EQ(box->SetHorizontalGeometry(0, 100), 100);
    EXPECT_EQ(box->SetVerticalGeometry(0, 50), 50);
    // A box stretches along its own direction by default and not across it. The horizontal box
    // below is the mirror case.
    EXPECT_EQ(box->GetVerticalStretch(), 1);
    EXPECT_EQ(box->GetHorizontalStretch(), 0);
    EXPECT_EQ(GUI::LayoutHBox().GetHorizontalStretch(), 1);
}

TEST_F(LayoutBoxTest, SpacingCountsVisibleItemsAndAlignmentPlacesTheBlock)
{
    // The visible items take 10 + 20 + 30 and two gaps of 5, which is 70. In a height of 100 the
    // 30 to spare put the block at 15 when centred, at 30 when aligned to the bottom and at 0 when
    // aligned to the top.
    struct Case
    {
        const char* alignment;
        int32_t height;
        std::vector<int32_t> ys;
    };
    for (const Case& c : {Case{"", 70, {0, 15, 40}}, Case{"", 100, {15, 30, 55}},
                          Case{"Qt::AlignBottom", 100, {30, 45, 70}}, Case{"Qt::AlignTop", 100, {0, 15, 40}}}) {
        GUI::LayoutVBox* const box = Install<GUI::LayoutVBox>();
        box->SetVerticalStretch(0);
        box->SetSpacing(5);
        // Without a call the box keeps its default, which centres the block.
        if (*c.alignment)
            box->SetAlignment(c.alignment);
        std::vector<ProbeWidget*> shown;
        for (uint32_t height : {10u, 20u, 30u})
            shown.push_back(Add(*box, 10, height));
        // Collapsed, so neither its 40 nor a third gap is counted.
        Add(*box, 10, 40)->SetCollapsed(true);
        box->ComputeWidth(50);
        EXPECT_EQ(box->ComputeHeight(c.height), 70);
        box->SetVerticalGeometry(0, c.height);
        for (std::size_t i = 0; i < shown.size(); ++i)
            EXPECT_EQ(shown[i]->GetGeometry().y, c.ys[i]) << c.alignment << " " << c.height << " item " << i;
        // Takes the box away before the next case builds its own. The pointers in "shown" must not
        // be used after this.
        owner.SetLayout(nullptr);
    }
}

TEST_F(LayoutBoxTest, ExtraSpaceGoesByStretchWithFlooredShares)
{
    // Shares are of the whole height, not of the spare room. 200 over stretches 1 and 3 gives 50
    // and 150. With 1 and 1 the share is 100, so the item of 120 keeps its size and the other gets
    // the remaining 80. 100 over three items gives 33 each, and the last pixel stays unused.
    struct Case
    {
        std::vector<uint32_t> heights;
        std::vector<uint32_t> stretches;
        int32_t available;
        std::vector<uint32_t> placed;
    };
    for (const Case& c : {Case{{40, 40}, {1, 3}, 200, {50, 150}}, Case{{120, 10}, {1, 1}, 200, {120, 80}},
                          Case{{0, 0, 0}, {1, 1, 1}, 100, {33, 33, 33}}}) {
        GUI::LayoutVBox* const box = Install<GUI::LayoutVBox>();
        std::vector<ProbeWidget*> widgets;
        for (std::size_t i = 0; i < c.heights.size(); ++i)
            widgets.push_back(Add(*box, 10, c.heights[i], c.stretches[i]));
        LayOut(*box, 50, c.available);
        int32_t y = 0;
        for (std::size_t i = 0; i < widgets.size(); ++i) {
            EXPECT_EQ(widgets[i]->GetGeometry().height, c.placed[i]) << "case " << c.available << " item " << i;
            EXPECT_EQ(widgets[i]->GetGeometry().y, y);
            // Without spacing each item starts exactly where the one before ends, so a pixel lost
            // to rounding never opens a gap between items.
            y += static_cast<int32_t>(c.placed[i]);
        }
        owner.SetLayout(nullptr);
    }
}

TEST_F(LayoutBoxTest, TooLittleRoomShrinksThenCutsTheLastItems)
{
    // Each item is asked to give up the whole deficit.
    GUI::LayoutVBox* const box = Install<GUI::LayoutVBox>();
    ProbeWidget* const first = Add(*box, 10, 100, 0, true);
    ProbeWidget* const second = Add(*box, 10, 100, 0, true);
    // The items want 200 and the box has 150. Each is asked again with 100 - 50 = 50 and accepts,
    // so the result is 100, less than what was available.
    EXPECT_EQ(box->ComputeHeight(150), 100);
    EXPECT_EQ(first->offeredHeights, (std::vector<uint32_t>{150, 50}));
    EXPECT_EQ(second->offeredHeights, (std::vector<uint32_t>{150, 50}));
    box->SetVerticalGeometry(0, 150);
    EXPECT_EQ(first->GetGeometry().y, 25) << "the 50 left over centre the block";
    EXPECT_EQ(second->GetGeometry().y, 75);

    // Fixed items: the first gets its size, the second what is left.
    GUI::LayoutVBox* const fixed = Install<GUI::LayoutVBox>();
    ProbeWidget* const top = Add(*fixed, 10, 60);
    ProbeWidget* const bottom = Add(*fixed, 10, 60);
    // Items that cannot shrink make the box report more than it was offered.
    EXPECT_EQ(fixed->ComputeHeight(100), 120);
    fixed->SetVerticalGeometry(0, 100);
    EXPECT_EQ(top->givenHeights, (std::vector<uint32_t>{60}));
    EXPECT_EQ(bottom->givenHeights, (std::vector<uint32_t>{40}));
    // This comes to 50: the widget is still 60 high, so centring it on a span of 40 moves it up by
    // 10, over the end of the first item.
    EXPECT_EQ(bottom->GetGeometry().y, 60 + (40 - 60) / 2) << "centred on the span it was cut to";
}

TEST_F(LayoutBoxTest, AnEmptyItemIsNotPlacedButCostsOneSpacing)
{
    GUI::LayoutVBox* const box = Install<GUI::LayoutVBox>();
    box->SetSpacing(5);
    ProbeWidget* const first = Add(*box, 10, 10);
    ProbeWidget* const empty = Add(*box, 10, 0);
    ProbeWidget* const last = Add(*box, 10, 10);
    // 10 + 0 + 10 and two gaps of 5: in the measurement the empty item counts like any other
    // visible one.
    EXPECT_EQ(box->ComputeHeight(30), 30);
    box->SetVerticalGeometry(0, 30);
    EXPECT_TRUE(empty->givenHeights.empty());
    EXPECT_EQ(first->GetGeometry().y, 0);
    // The first item's 10 and both gaps. Without the empty item it would be 15.
    EXPECT_EQ(last->GetGeometry().y, 20);
}

TEST_F(LayoutBoxTest, AnHBoxPlacesInsideItsMarginsAndItsCrossAxisAligns)
{
    GUI::LayoutHBox* const box = Install<GUI::LayoutHBox>();
    box->SetHorizontalStretch(0);
    box->SetLeftMargin(7);
    box->SetTopMargin(3);
    box->SetBottomMargin(2);
    box->SetAlignment("Qt::AlignLeft");
    ProbeWidget* const filling = Add(*box, 20, 10);
    // Stretch across the box's direction lets this widget fill the height, while the other keeps
    // its 10 and is centred.
    filling->SetVStretch(1);
    ProbeWidget* const centred = Add(*box, 20, 10);
    centred->SetHStretch(0);
    // Left margin 7 and two widths of 20. The height below is the taller item's 10 and the margins
    // 3 and 2.
    EXPECT_EQ(box->ComputeWidth(200), 47);
    EXPECT_EQ(box->ComputeHeight(50), 15);
    box->SetHorizontalGeometry(0, 200);
    box->SetVerticalGeometry(0, 50);
    EXPECT_EQ(filling->GetGeometry().x, 7);
    EXPECT_EQ(centred->GetGeometry().x, 27);
    EXPECT_EQ(filling->GetGeometry().y, 3);
    EXPECT_EQ(filling->GetGeometry().height, 45u);
    // The margins leave 45 of the 50. Integer division makes this 3 + 17 = 20.
    EXPECT_EQ(centred->GetGeometry().y, 3 + (45 - 10) / 2);
}

TEST_F(LayoutBoxTest, TheContainerDrivesItsLayout)
{
    GUI::LayoutVBox* const box = Install<GUI::LayoutVBox>();
    ProbeWidget* const a = Add(*box, 30, 10);
    ProbeWidget* const b = Add(*box, 50, 20);
    // The container takes the widest item and the sum of the heights. The item of 30 is then
    // centred in 50, which puts it at x 10.
    owner.RecomputeLayoutNow();
    EXPECT_EQ(owner.GetGeometry().width, 50u);
    EXPECT_EQ(owner.GetGeometry().height, 30u);
    EXPECT_EQ(a->GetGeometry().x, 10);
    EXPECT_EQ(b->GetGeometry().y, 10);
}

TEST_F(LayoutBoxTest, MovingAndRemovingItemsKeepTheOthersInOrder)
{
    GUI::LayoutVBox* const box = Install<GUI::LayoutVBox>();
    for (int i = 0; i < 3; ++i)
        Add(*box, 10, 10);
    GUI::LayoutItem* const a = box->GetItem(0);
    GUI::LayoutItem* const b = box->GetItem(1);
    GUI::LayoutItem* const c = box->GetItem(2);
    // The moved item is taken out and put in front, so the other two shift back by one and keep
    // their order.
    box->MoveItem(c, 0);
    EXPECT_EQ(box->GetItem(0), c);
    EXPECT_EQ(box->GetItem(1), a);
    EXPECT_EQ(box->GetItem(2), b);
    EXPECT_EQ(box->GetItem(3), nullptr);

    // Clears the dirty flag, so that the check below can show who set it.
    owner.RecomputeLayoutNow();
    GUI::LayoutSpacerItem outsider;
    // An item that was never added leaves the list at three, yet the call still marks the layout
    // dirty.
    box->RemoveItem(&outsider);
    EXPECT_TRUE(owner.IsLayoutDirty());
    EXPECT_EQ(box->GetSize(), 3u);
}

} // namespace
