// The flow layout: rows, line breaks, stretched and cut items, bottom
// alignment, inverted rows and the flow's height.
#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/FixedMetricFont.h"
#include "library/dev/src/gui/FlowLayout.h"
#include "library/dev/src/gui/Label.h"
#include "library/dev/src/gui/tests/support/FixedLayoutItem.h"
#include "library/dev/src/gui/tests/support/ScreenFixture.h"

namespace {

using GUI::FlowLayout;
using GUI::Testing::FixedLayoutItem;

// A run of text of the given width that cuts into pieces: the first fills
// the rest of the line, the others whole lines.
class CuttableText : public FixedLayoutItem
{
public:
    // The counter is held by reference, so it must outlive this item and every piece cut from it.
    // The test below declares it outside the flow's scope for that reason.
    CuttableText(int32_t width, int32_t height, int& pieceCount) : FixedLayoutItem(width, height), pieceCount(pieceCount)
    {
    }

    // Keeps the shared count equal to the number of pieces alive: the constructor adds one and the
    // destructor takes it away. A test can so tell from one number whether the layout has
    // destroyed what Cut allocated.
    class Piece : public FixedLayoutItem
    {
    public:
        Piece(int32_t width, int32_t height, CuttableText* source, int& count)
            : FixedLayoutItem(width, height), source(source), count(count)
        {
            ++count;
        }
        ~Piece() override { --count; }
        // Leads back to the text the piece was cut from. ReleaseIfCutFrom compares this pointer
        // with its own address, so a piece of another text is never claimed.
        LayoutItem* GetCutSource() const override { return source; }

    private:
        CuttableText* source;
        int& count;
    };

    bool IsCuttable() const override { return true; }
    // Only records the value, so a test can see whether the layout has hidden the whole text in
    // favour of its pieces.
    void SetItemVisible(bool value) override { visible = value; }
    // Answers whether the piece came from this text and frees nothing itself. The count checked
    // after RemoveItem would stay above 0 if the layout did not destroy the pieces.
    bool ReleaseIfCutFrom(LayoutItem* piece) override { return piece->GetCutSource() == this; }
    // Splits the width, not any real text. For a width of 150 at position 30 on a line of 100, the
    // first piece gets 100 - 30 = 70, then the room grows to the full 100 and the last piece takes
    // the remaining 80. The pieces are allocated here and left to the caller to destroy.
    void Cut(int32_t, int32_t position, int32_t, int32_t lineWidth, std::vector<LayoutItem*>& pieces) override
    {
        // A line without width yields no pieces. Without this return the lower bound of 1 below
        // would chop the text into one-pixel pieces.
        if (lineWidth <= 0)
            return;
        int32_t left = width;
        int32_t room = lineWidth - position;
        while (left > 0) {
            // The lower bound of 1 makes each pass shorten what is left, so the loop ends even
            // when the position is at or past the line's end. At position 100 on a line of 100 the
            // room is 0 and the first piece is 1 wide.
            const int32_t piece = std::min(left, std::max(room, 1));
            pieces.push_back(new Piece(piece, height, this, pieceCount));
            left -= piece;
            room = lineWidth;
        }
    }

    bool visible = true;
    int& pieceCount;
};

// Hands a new item to the flow and returns the pointer for later checks. The tests never delete
// it, and should use it only while the flow is alive.
FixedLayoutItem* Add(FlowLayout& flow, int32_t width, int32_t height, int32_t stretch = 0)
{
    auto* const item = new FixedLayoutItem(width, height, stretch);
    flow.AddItem(item);
    return item;
}

TEST(FlowLayoutTest, ItemsFillRowsAndBreakWhenTheNextDoesNotFit)
{
    FlowLayout flow;
    flow.SetHSpacing(10);
    FixedLayoutItem* const a = Add(flow, 30, 20);
    FixedLayoutItem* const b = Add(flow, 30, 20);
    FixedLayoutItem* const c = Add(flow, 30, 20);
    // No row exists before the first SetHorizontalGeometry, so the height is expected to be 0
    // whatever limit is passed in.
    EXPECT_EQ(flow.ComputeWidth(80), 0);
    EXPECT_EQ(flow.ComputeHeight(1000), 0);
    EXPECT_EQ(flow.SetHorizontalGeometry(0, 80), 80);
    // The first two items cover 0 to 30 and 40 to 70. The third would start at 80 and end at 110,
    // past the width of 80, so it opens a second row.
    ASSERT_EQ(flow.GetRows().size(), 2u);
    EXPECT_EQ(flow.GetRows()[0].placements.size(), 2u);
    EXPECT_EQ(flow.GetRows()[1].placements.size(), 1u);
    EXPECT_EQ(a->x, 0);
    EXPECT_EQ(b->x, 40);
    EXPECT_EQ(c->x, 0);
    EXPECT_EQ(a->y, 0);
    EXPECT_EQ(c->y, 20);

    // Two rows of 20 with vspacing 5, the last unfinished: 45.
    flow.SetVSpacing(5);
    // The rows are laid out again after the spacing changes, because the checks below read
    // positions that this call assigns.
    flow.SetHorizontalGeometry(0, 80);
    EXPECT_EQ(flow.ComputeHeight(1000), 45);
    EXPECT_EQ(c->y, 25);
}

TEST(FlowLayoutTest, AnUncuttableFirstItemWiderThanTheLineStartsAfterAnEmptyRow)
{
    FlowLayout flow;
    flow.SetVSpacing(7);
    FixedLayoutItem* const wide = Add(flow, 120, 10);
    FixedLayoutItem* const next = Add(flow, 10, 10);
    flow.SetHorizontalGeometry(0, 100);
    // The item is 120 wide on a line of 100, so even an empty row cannot take it. That row has no
    // height but is still followed by the vertical spacing, which puts the item at 7 and the next
    // one at 7 + 10 + 7 = 24.
    EXPECT_EQ(wide->x, 0);
    EXPECT_EQ(wide->y, 7);
    EXPECT_EQ(next->y, 7 + 10 + 7);
    ASSERT_GE(flow.GetRows().size(), 2u);
    EXPECT_TRUE(flow.GetRows()[0].placements.empty());
}

TEST(FlowLayoutTest, AStretchedItemTakesTheRestOfTheRowAndItsHeight)
{
    FlowLayout flow;
    flow.SetLeftMargin(5);
    flow.SetRightMargin(5);
    FixedLayoutItem* const small = Add(flow, 20, 20);
    FixedLayoutItem* const stretched = Add(flow, 10, 50, 1);
    flow.SetHorizontalGeometry(0, 110);
    EXPECT_EQ(small->x, 5);
    EXPECT_EQ(stretched->x, 25);
    // The margins leave 110 - 5 - 5 = 100 and the small item uses 20, so 80 remain. The row's
    // height comes from the small item: the stretched one is cut down from 50 to 20 and does not
    // raise the row.
    EXPECT_EQ(stretched->placedWidth, 80);
    EXPECT_EQ(stretched->placedHeight, 20);
    EXPECT_EQ(flow.ComputeHeight(1000), 20);
}

TEST(FlowLayoutTest, RowsAreBottomAlignedAndInvertedRowsRunFromTheRight)
{
    FlowLayout flow;
    flow.SetTopMargin(3);
    FixedLayoutItem* const low = Add(flow, 10, 10);
    FixedLayoutItem* const tall = Add(flow, 10, 30);
    flow.SetHorizontalGeometry(0, 100);
    // The row is as high as its tallest item, 30. The low item is pushed down by 30 - 10 = 20
    // below the top margin, so both bottoms meet at 33.
    EXPECT_EQ(low->y, 3 + 20);
    EXPECT_EQ(tall->y, 3);
    EXPECT_EQ(flow.ComputeHeight(1000), 33);

    FlowLayout inverted;
    inverted.SetIsInverted(true);
    inverted.SetLeftMargin(4);
    inverted.SetRightMargin(6);
    inverted.SetHSpacing(2);
    FixedLayoutItem* const first = Add(inverted, 40, 10);
    FixedLayoutItem* const second = Add(inverted, 40, 10);
    FixedLayoutItem* const third = Add(inverted, 40, 10);
    EXPECT_EQ(inverted.SetHorizontalGeometry(0, 100), 100);
    // The first ends at width - R; the row ends at the left margin.
    EXPECT_EQ(first->x + first->placedWidth, 94);
    // The first item covers 54 to 94, and after the gap of 2 the second ends at 52 and starts at
    // 12. Only 8 pixels remain before the left margin, so the third starts a new row at the right
    // edge, again at 54.
    EXPECT_EQ(second->x, 12);
    EXPECT_EQ(third->x, 54);
    EXPECT_EQ(third->y, 10);
}

TEST(FlowLayoutTest, AFlowPlacedAwayFromTheOriginMovesItsRows)
{
    FlowLayout flow;
    flow.SetLeftMargin(2);
    FixedLayoutItem* const a = Add(flow, 30, 10);
    FixedLayoutItem* const b = Add(flow, 30, 10);
    flow.SetHorizontalGeometry(100, 50);
    // The horizontal pass must come first, since ComputeHeight reads the rows it built. Here 2 +
    // 30 + 30 exceeds the width of 50, which gives two rows of 10.
    flow.SetVerticalGeometry(40, flow.ComputeHeight(1000));
    EXPECT_EQ(a->x, 102);
    EXPECT_EQ(a->y, 40);
    EXPECT_EQ(b->x, 102);
    EXPECT_EQ(b->y, 50);
    // The height does not depend on where the flow stands.
    EXPECT_EQ(flow.ComputeHeight(1000), 20);
}

TEST(FlowLayoutTest, ATooLongCuttableItemIsHiddenAndReplacedByPiecesUntilItFits)
{
    int pieces = 0;
    {
        // The inner scope destroys the flow before the last check, while the counter is still
        // alive.
        FlowLayout flow;
        Add(flow, 30, 10);
        auto* const text = new CuttableText(150, 10, pieces);
        flow.AddItem(text);
        flow.SetHorizontalGeometry(0, 100);
        EXPECT_FALSE(text->visible);
        ASSERT_EQ(pieces, 2);
        ASSERT_EQ(flow.GetCutItems().size(), 2u);
        ASSERT_EQ(flow.GetRows().size(), 2u);
        // The 30 wide item holds place 0 of the first row, so the first piece is at place 1. The
        // second piece opens the next row.
        const GUI::FlowPlacement& first = flow.GetRows()[0].placements[1];
        const GUI::FlowPlacement& second = flow.GetRows()[1].placements[0];
        EXPECT_EQ(first.x, 30);
        EXPECT_EQ(first.width, 70);
        EXPECT_EQ(second.x, 0);
        EXPECT_EQ(second.width, 80);
        EXPECT_EQ(flow.ComputeHeight(1000), 20);

        // Each flow cuts afresh: the old pieces go first.
        flow.SetHorizontalGeometry(0, 100);
        EXPECT_EQ(pieces, 2);

        flow.SetHorizontalGeometry(0, 200);
        // At 200 the whole text fits, 30 + 150 = 180, so it is shown again and its pieces are
        // gone.
        EXPECT_TRUE(text->visible);
        EXPECT_EQ(pieces, 0);
        EXPECT_EQ(text->x, 30);

        flow.SetHorizontalGeometry(0, 100);
        ASSERT_EQ(pieces, 2);
        // Removing the text also destroys its pieces, but the text itself returns to the test,
        // which deletes it. The delete has to follow the removal, or the flow would keep a
        // dangling pointer.
        flow.RemoveItem(text);
        EXPECT_EQ(pieces, 0);
        EXPECT_TRUE(flow.GetCutItems().empty());
        EXPECT_EQ(flow.GetSize(), 1u);
        delete text;

        // A new text is cut so that two pieces are alive when the flow goes out of scope.
        // Otherwise the final check for 0 would prove nothing about its destructor.
        flow.AddItem(new CuttableText(150, 10, pieces));
        flow.SetHorizontalGeometry(0, 100);
        EXPECT_EQ(pieces, 2);
    }
    // The layout destroys the pieces of its last flow.
    EXPECT_EQ(pieces, 0);
}

class FlowLayoutScreenTest : public GUI::Testing::ScreenFixture
{
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // The default font is shared by all users of AbstractFont, so the old one is kept for
        // TearDown. Leaving the fixture's own font in place would leave a dangling pointer once
        // the fixture is destroyed.
        previousFont = GUI::AbstractFont::GetDefaultFont();
        GUI::AbstractFont::SetDefaultFont(&tenPixels);
    }
    void TearDown() override
    {
        GUI::AbstractFont::SetDefaultFont(previousFont);
        ScreenFixture::TearDown();
    }

    GUI::FixedMetricFont tenPixels{10.0f, 10.0f, 10.0f, nullptr};
    GUI::AbstractFont* previousFont = nullptr;
};

TEST_F(FlowLayoutScreenTest, ALongLabelIsHiddenBehindItsPiecesAndWholeAgainWhenWider)
{
    GUI::Container panel;
    auto* const flow = new FlowLayout;
    panel.SetLayout(flow);
    auto* const box = new GUI::Testing::TestWidget;
    box->SetMinimumSize(30, 10);
    auto* const label = new GUI::Label;
    label->SetName("Words");
    label->SetText("aaa bbb ccc ddd");
    flow->AddItem(new GUI::LayoutWidgetItem(box));
    flow->AddItem(new GUI::LayoutWidgetItem(label));
    // The label was only wrapped in an item and added to the flow, yet the panel that owns the
    // layout has become its parent.
    ASSERT_EQ(label->GetParent(), &panel);

    flow->SetHorizontalGeometry(0, 100);
    EXPECT_FALSE(label->IsSelfVisible());
    ASSERT_FALSE(flow->GetCutItems().empty());
    std::vector<std::string> pieces;
    std::vector<GUI::Widget*> pieceWidgets;
    // The pieces are recognised as the children that the test did not add itself. The unchecked
    // cast to Label relies on nothing else being put into the panel.
    for (GUI::Widget* child : *panel.GetChildren())
        if (child != box && child != label) {
            EXPECT_EQ(child->GetParent(), &panel);
            pieces.push_back(static_cast<GUI::Label*>(child)->GetText());
            pieceWidgets.push_back(child);
        }
    // The first piece fits the 70 pixels after the box, the rest whole rows.
    ASSERT_EQ(pieces.size(), 3u) << ::testing::PrintToString(pieces);
    // With its trailing space, "aaa bbb " would need 80 pixels of the 70 left. On a full row "bbb
    // ccc ddd" would need 110 of 100, so the last word gets a third row.
    EXPECT_EQ(pieces[0], "aaa ");
    EXPECT_EQ(pieces[1], "bbb ccc ");
    EXPECT_EQ(pieces[2], "ddd");
    EXPECT_EQ(flow->GetRows().size(), 3u);
    // As placed by this flow: GetX would lay the panel out again first.
    EXPECT_EQ(pieceWidgets[0]->GetGeometry().x, 30);

    flow->SetHorizontalGeometry(0, 300);
    EXPECT_TRUE(label->IsSelfVisible());
    EXPECT_TRUE(flow->GetCutItems().empty());
    // Only the box and the label remain: the pieces have left the panel as well as the flow's own
    // list.
    EXPECT_EQ(panel.GetChildren()->size(), 2u);
    EXPECT_EQ(label->GetGeometry().x, 30);
}

TEST_F(FlowLayoutScreenTest, PropertiesComeFromTheScreenFileAndNotFromAReload)
{
    GUI::ParsedXML* const document = Load("Flow.ui", R"(
      <widget class="QWidget" name="panel"><layout class="FlowLayout" name="flow">
        <property name="hspacing"><number>10</number></property>
        <property name="vspacing"><number>5</number></property>
        <property name="inverted"><bool>True</bool></property>
        <property name="leftMargin"><number>3</number></property>
        <item><widget class="Test::Widget" name="a"><property name="sizeHint"><size><width>30</width><height>20</height></size></property></widget></item>
        <item><widget class="Test::Widget" name="b"><property name="sizeHint"><size><width>30</width><height>20</height></size></property></widget></item>
      </layout></widget>)");
    ASSERT_NE(document, nullptr);
    GUI::Widget* const panel = document->PrivateLoadWidget("panel");
    ASSERT_NE(panel, nullptr);
    auto* const flow = dynamic_cast<FlowLayout*>(dynamic_cast<GUI::Container*>(panel)->GetLayout());
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->GetClassName(), "FlowLayout");
    EXPECT_EQ(flow->GetHorizontalSpacing(), 10);
    EXPECT_EQ(flow->GetVerticalSpacing(), 5);
    // Only the exact text "true" turns it on.
    EXPECT_FALSE(flow->GetIsInverted());
    EXPECT_EQ(flow->GetLeftMargin(), 3);
    EXPECT_EQ(flow->GetSize(), 2u);

    // The value set by code survives ReloadProperties, while ApplyProperties writes the file's 10
    // over it.
    flow->SetHSpacing(1);
    flow->ReloadProperties();
    EXPECT_EQ(flow->GetHorizontalSpacing(), 1);
    EXPECT_EQ(flow->GetLeftMargin(), 3);
    flow->ApplyProperties();
    EXPECT_EQ(flow->GetHorizontalSpacing(), 10);

    // The margin, both items and the gap need 3 + 30 + 10 + 30 = 73, more than 63. That gives two
    // rows and a height of 20 + 5 + 20 = 45.
    flow->SetHorizontalGeometry(0, 63);
    EXPECT_EQ(flow->ComputeHeight(1000), 45);
    delete panel;
}

} // namespace
