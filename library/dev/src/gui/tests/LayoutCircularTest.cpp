// The circular layout: angles, the measured extent round the centre, the
// symmetric box and the ring's alignment.
#include <climits>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/LayoutCircular.h"
#include "library/dev/src/gui/tests/support/FixedLayoutItem.h"
#include "library/dev/src/gui/tests/support/LuaWidgetFixture.h"
#include "library/dev/src/gui/tests/support/ScreenFixture.h"

namespace {

using GUI::LayoutCircular;
using GUI::Testing::FixedLayoutItem;

// Adds heap items and hands them to the ring. The returned pointers are for looking at positions
// and are valid as long as the ring is.
std::vector<FixedLayoutItem*> AddSquares(LayoutCircular& ring, int count, int32_t side)
{
    std::vector<FixedLayoutItem*> items;
    for (int i = 0; i < count; ++i) {
        items.push_back(new FixedLayoutItem(side, side));
        ring.AddItem(items.back());
    }
    return items;
}

// Item centres relative to the ring's centre after laying out at (0, 0).
struct Offset
{
    int32_t dx;
    int32_t dy;
};

// Gives the ring exactly the size it measured, so no alignment shift gets into the result. The
// centre is read after both passes because they are what sets it.
std::vector<Offset> Centres(LayoutCircular& ring, const std::vector<FixedLayoutItem*>& items)
{
    ring.SetHorizontalGeometry(0, ring.ComputeWidth(1000));
    ring.SetVerticalGeometry(0, ring.ComputeHeight(1000));
    std::vector<Offset> centres;
    for (const FixedLayoutItem* item : items)
        centres.push_back({item->x + item->placedWidth / 2 - ring.GetCentreX(),
                           item->y + item->placedHeight / 2 - ring.GetCentreY()});
    return centres;
}

TEST(LayoutCircularTest, ItemsGoClockwiseFromTheTopOverTheSpan)
{
    // The step is the span divided by the item count, so the last item stops one step short of the
    // end. A full circle has steps of 90 degrees and measures 2 * (50 + 10) = 120 each way. Over
    // 180 degrees the step is 45, and 50 * sin(45) is cut to 35. The width is then 10 left of the
    // centre and 60 right of it, and the height 60 above and 35 + 10 below.
    struct Row
    {
        float span;
        std::vector<Offset> expected;
        int32_t width;
        int32_t centreX;
        int32_t height;
    } const rows[] = {
        {360.0f, {{0, -50}, {50, 0}, {0, 50}, {-50, 0}}, 120, 60, 120},
        // 0, 45, 90 and 135 degrees: nothing left of the centre but the
        // first item's half.
        {180.0f, {{0, -50}, {35, -35}, {50, 0}, {35, 35}}, 70, 10, 105},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.span);
        LayoutCircular ring;
        ring.SetHSpacing(50);
        ring.SetVSpacing(50);
        ring.SetSpan(row.span);
        const std::vector<FixedLayoutItem*> items = AddSquares(ring, 4, 20);
        EXPECT_EQ(ring.ComputeWidth(1000), row.width);
        EXPECT_EQ(ring.GetCentreX(), row.centreX);
        const std::vector<Offset> centres = Centres(ring, items);
        for (std::size_t i = 0; i < centres.size(); ++i) {
            EXPECT_EQ(centres[i].dx, row.expected[i].dx) << i;
            EXPECT_EQ(centres[i].dy, row.expected[i].dy) << i;
        }
        EXPECT_EQ(ring.GetMeasuredHeight(), row.height);
        // The first item sits at the top in both rows, so the centre is the radius of 50 and half
        // an item below the upper edge.
        EXPECT_EQ(ring.GetCentreY(), 60);
    }
}

TEST(LayoutCircularTest, SymmetricRingsMeasureBothSidesAlikeAndEmptyOnesTheirMargins)
{
    LayoutCircular ring;
    ring.SetHSpacing(40);
    ring.SetSpan(90.0f);
    // The offset turns the start from the top to the right-hand side.
    ring.SetOffset(90.0f);
    AddSquares(ring, 1, 10);
    // One item 40 right of the centre: 0 .. 45 unless symmetric.
    EXPECT_EQ(ring.ComputeWidth(1000), 45);
    // Nothing lies left of the centre, so the centre itself is the left edge of the measured
    // width.
    EXPECT_EQ(ring.GetCentreX(), 0);
    // The longer side counts for both: 45 to the right is matched by 45 to the left, which moves
    // the centre to 45.
    ring.SetSymetric(true);
    EXPECT_EQ(ring.ComputeWidth(1000), 90);
    EXPECT_EQ(ring.GetCentreX(), 45);

    LayoutCircular empty;
    empty.SetLeftMargin(3);
    empty.SetRightMargin(4);
    // A negative margin must not make the total negative: the height below is 0, not -9.
    empty.SetTopMargin(-9);
    EXPECT_EQ(empty.ComputeWidth(100), 7);
    EXPECT_EQ(empty.ComputeHeight(100), 0);
    // An empty ring gives back 0 here, whereas an empty box or grid gives back the whole span.
    EXPECT_EQ(empty.SetHorizontalGeometry(0, 100), 0);
}

TEST(LayoutCircularTest, TheRingIsAlignedInALargerAreaAndKeepsItsSize)
{
    // The ring is 120 wide, so 200 leaves 80: half of it goes in front when centred, none on the
    // left, all on the right. The first item is at the top, centred 60 into the ring, and starts
    // half its width before that.
    struct Row
    {
        const char* alignment;
        int32_t firstX;
    } const rows[] = {{"", 40 + 60 - 10}, {"Qt::AlignLeft", 60 - 10}, {"Qt::AlignRight", 80 + 60 - 10}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.alignment);
        LayoutCircular ring;
        ring.SetAlignment(row.alignment);
        ring.SetHSpacing(50);
        ring.SetVSpacing(50);
        const std::vector<FixedLayoutItem*> items = AddSquares(ring, 4, 20);
        ring.ComputeWidth(200);
        // The result is the width the ring did not use, 200 - 120.
        EXPECT_EQ(ring.SetHorizontalGeometry(0, 200), 80);
        EXPECT_EQ(items[0]->x, row.firstX);
        EXPECT_EQ(items[0]->placedWidth, 20);
    }
}

TEST(LayoutCircularTest, AnInfiniteSpanOrHugeRadiusStaysInRange)
{
    LayoutCircular ring;
    // Infinite angles and a huge radius give values that no int32_t can hold, and converting such
    // a float or overflowing a sum is undefined in C++. The test therefore asks for a non-negative
    // width and a placement that finishes, not for exact positions.
    ring.SetSpan(std::numeric_limits<float>::infinity());
    ring.SetHSpacing(INT32_MAX);
    ring.SetSpacing(INT32_MAX);
    AddSquares(ring, 3, 10);
    const int32_t width = ring.ComputeWidth(100);
    EXPECT_GE(width, 0);
    ring.SetHorizontalGeometry(0, width);
    ring.ComputeHeight(100);
    ring.SetVerticalGeometry(0, 100);
}

class LayoutCircularScreenTest : public GUI::Testing::ScreenFixture
{
};

TEST_F(LayoutCircularScreenTest, PropertiesComeFromTheScreenFileOnly)
{
    // The vertical spacing is not a number, so it stays at its default of 0 while the other
    // properties are still read.
    GUI::ParsedXML* const document = Load("Ring.ui", R"(
      <widget class="QWidget" name="panel"><layout class="CircularLayout" name="ring">
        <property name="hspacing"><number>30</number></property>
        <property name="vspacing"><number>abc</number></property>
        <property name="span"><number>180</number></property>
        <property name="offset"><double>45.5</double></property>
        <property name="sizeSymetric"><bool>true</bool></property>
        <item><widget class="Test::Widget" name="a"/></item>
      </layout></widget>)");
    ASSERT_NE(document, nullptr);
    GUI::Widget* const panel = document->PrivateLoadWidget("panel");
    ASSERT_NE(panel, nullptr);
    auto* const ring = dynamic_cast<LayoutCircular*>(dynamic_cast<GUI::Container*>(panel)->GetLayout());
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->GetClassName(), "LayoutCircular");
    EXPECT_EQ(ring->GetHorizontalSpacing(), 30);
    EXPECT_EQ(ring->GetVerticalSpacing(), 0);
    EXPECT_FLOAT_EQ(ring->GetSpan(), 180.0f);
    EXPECT_FLOAT_EQ(ring->GetOffset(), 45.5f);
    EXPECT_TRUE(ring->IsSymetric());
    EXPECT_EQ(ring->GetHorizontalStretch(), 0);
    // A reload reads the element through the base register: own values stay.
    ring->SetSpan(90.0f);
    // The 180 from the file does not come back. The grid layout differs here: its reload reads its
    // own properties again.
    ring->ReloadProperties();
    EXPECT_FLOAT_EQ(ring->GetSpan(), 90.0f);
    // The panel was loaded without a parent, so the test deletes it. The ring is the panel's
    // layout and must not be used after this.
    delete panel;
}

class LayoutCircularLuaTest : public GUITEST::LuaWidgetFixture
{
protected:
    // The window handler is a shared instance, taken before each test and released after it.
    void SetUp() override { GUI::WindowHandler::GetInstance(); }
    void TearDown() override { GUI::WindowHandler::ReleaseInstance(); }
};

TEST_F(LayoutCircularLuaTest, SettersStoreAndChangeNothingUntilARelayout)
{
    GUI::Container panel;
    auto* const ring = new LayoutCircular;
    panel.SetLayout(ring);
    ring->AddItem(new FixedLayoutItem(20, 20));
    auto* const item = new FixedLayoutItem(20, 20);
    ring->AddItem(item);
    ring->SetHSpacing(50);
    ring->ComputeWidth(1000);
    // Places the ring by hand first, so that the item has a position before the scripts change any
    // setting.
    ring->SetHorizontalGeometry(0, ring->GetMeasuredWidth());
    panel.RecomputeLayoutNow();
    // The later check of the flag tells something only if the layout is clean at this point.
    ASSERT_FALSE(panel.IsLayoutDirty());
    const int32_t before = item->x;
    lua_State* const L = state->GetCState();
    GUI::Layout::PushToLua(L, ring);
    lua_setglobal(L, "ring");
    // Spacings are whole pixels cut towards zero, so 12.9 becomes 12 and -7.9 becomes -7. The
    // angles are kept as given.
    Run("ring:SetSpan(90) ring:SetOffset(-30) ring:SetHSpacing(12.9) ring:SetVSpacing(-7.9)");
    Run("assert(ring:GetSpan() == 90 and ring:GetOffset() == -30)");
    Run("assert(ring:GetHSpacing() == 12 and ring:GetVSpacing() == -7)");
    // Scripts can add widgets to the ring but have no access to inserting an item at an index.
    Run("assert(ring.InsertItem == nil and ring.AddWidget ~= nil)");
    // The setters neither move the item nor ask for a new layout. A script's change shows at the
    // next layout that something else causes.
    EXPECT_EQ(item->x, before);
    EXPECT_FALSE(panel.IsLayoutDirty());
    EXPECT_NE(Fail("ring:SetSpan('wide')").find("bad argument"), std::string::npos);
    EXPECT_NE(Fail("ring:SetHSpacing()").find("bad argument"), std::string::npos);
    // Now the new values take effect: the second item goes from straight below the centre to -30 +
    // 90 / 2 = 15 degrees.
    ring->ComputeWidth(1000);
    ring->SetHorizontalGeometry(0, ring->GetMeasuredWidth());
    EXPECT_NE(item->x, before);
}

} // namespace
