// The grid layout: cells and the cursor, track measurement and stretch,
// placement, and bad cell indices.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/LayoutGrid.h"
#include "library/dev/src/gui/Root.h"
#include "library/dev/src/gui/tests/support/FixedLayoutItem.h"
#include "library/dev/src/gui/tests/support/LuaWidgetFixture.h"
#include "library/dev/src/gui/tests/support/ScreenFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using GUI::LayoutGrid;
using GUI::Testing::FixedLayoutItem;

// Holds just the first column and row. Tests about spans read the last ones from the grid's own
// cells.
struct CellAt
{
    uint32_t column;
    uint32_t row;
};

std::vector<CellAt> CellsOf(const LayoutGrid& grid)
{
    std::vector<CellAt> cells;
    for (const GUI::GridCell& cell : grid.GetCells())
        cells.push_back({cell.column, cell.row});
    return cells;
}

// Measures and places as a container does.
void Lay(LayoutGrid& grid, int32_t width, int32_t height)
{
    // The condition runs the measurement before either branch is taken, so GetMeasuredWidth() is
    // up to date. The grid gets the offered size, or its measured one where that is larger.
    grid.SetHorizontalGeometry(0, grid.ComputeWidth(width) > width ? grid.GetMeasuredWidth() : width);
    grid.SetVerticalGeometry(0, grid.ComputeHeight(height) > height ? grid.GetMeasuredHeight() : height);
}

TEST(LayoutGridTest, ItemsAddedAtTheCursorFillRowsOfTheColumnCount)
{
    // With two columns the third item wraps to the second row. Without a count the grid has a
    // single column, so each item opens a new row.
    struct Row
    {
        bool setCount;
        std::vector<std::pair<uint32_t, uint32_t>> expected;
    } const rows[] = {{true, {{0, 0}, {1, 0}, {0, 1}}}, {false, {{0, 0}, {0, 1}, {0, 2}}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.setCount);
        LayoutGrid grid;
        if (row.setCount)
            grid.SetColumnNb(2);
        for (int i = 0; i < 3; ++i)
            grid.AddItem(new FixedLayoutItem(10, 10));
        const std::vector<CellAt> cells = CellsOf(grid);
        ASSERT_EQ(cells.size(), row.expected.size());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            EXPECT_EQ(cells[i].column, row.expected[i].first) << i;
            EXPECT_EQ(cells[i].row, row.expected[i].second) << i;
        }
        // An index past the end gives null, not an error.
        EXPECT_EQ(grid.GetItem(3), nullptr);
    }
}

TEST(LayoutGridTest, AnExplicitCellGrowsTheTracksAndMovesTheCursorPastIt)
{
    LayoutGrid grid;
    // A grid has one column and one row before anything is added, and stretches both ways by
    // default.
    EXPECT_EQ(grid.GetColumns().GetCount(), 1u);
    EXPECT_EQ(grid.GetRows().GetCount(), 1u);
    EXPECT_EQ(grid.GetHorizontalStretch(), 1);
    EXPECT_EQ(grid.GetVerticalStretch(), 1);
    // The arguments are first column, first row, last column and last row, with both ends
    // included. Columns 1 to 2 and rows 0 to 1 need three columns and two rows.
    grid.AddItemAt(new FixedLayoutItem(10, 10), 1, 0, 2, 1);
    EXPECT_EQ(grid.GetColumns().GetCount(), 3u);
    EXPECT_EQ(grid.GetRows().GetCount(), 2u);
    const GUI::GridCell& cell = grid.GetCells().front();
    EXPECT_EQ(cell.column, 1u);
    EXPECT_EQ(cell.lastColumn, 2u);
    EXPECT_EQ(cell.row, 0u);
    EXPECT_EQ(cell.lastRow, 1u);
    // The cursor goes to the start of the row below the last one covered, so the next plain item
    // cannot land on this one.
    EXPECT_EQ(grid.GetCursorColumn(), 0u);
    EXPECT_EQ(grid.GetCursorRow(), 2u);
    // The column count follows the growth, so later items wrap after three columns.
    EXPECT_EQ(grid.GetColumnNb(), 3u);
}

TEST(LayoutGridTest, OnlySingleTrackItemsSizeTheTracks)
{
    LayoutGrid grid;
    auto* const a = new FixedLayoutItem(10, 5);
    auto* const b = new FixedLayoutItem(20, 7);
    auto* const wide = new FixedLayoutItem(500, 8);
    grid.AddItemAt(a, 0, 0, 0, 0);
    grid.AddItemAt(b, 1, 0, 1, 0);
    // Covers two columns but a single row, so its width of 500 is left out of the measurement
    // while its height of 8 counts.
    grid.AddItemAt(wide, 0, 1, 1, 1);
    grid.SetHSpacing(3);
    grid.SetSpacing(2);
    grid.SetLeftMargin(4);
    // 10 + 20 columns, one gap of 3 + 2, margin 4.
    EXPECT_EQ(grid.ComputeWidth(1000), 39);
    EXPECT_EQ(grid.GetMeasuredWidth(), 39);
    // Rows of 7 (the taller of 5 and 7) and 8, one gap of 0 + 2.
    EXPECT_EQ(grid.ComputeHeight(1000), 17);
    grid.SetHorizontalGeometry(0, 39);
    EXPECT_EQ(a->x, 4);
    EXPECT_EQ(a->placedWidth, 10);
    // Margin, first column, then the gap, which is the horizontal and the general spacing added
    // up.
    EXPECT_EQ(b->x, 4 + 10 + 5);
    EXPECT_EQ(b->placedWidth, 20);
    // The spanning item gets both columns and the gap between them.
    EXPECT_EQ(wide->x, 4);
    EXPECT_EQ(wide->placedWidth, 35);
    // Measured all the same, so that its widget has a size of its own.
    EXPECT_EQ(wide->lastAvailableWidth, 1000);
}

TEST(LayoutGridTest, SpareRoomGoesToStretchedTracksOtherwiseTheGridIsAligned)
{
    {
        LayoutGrid grid;
        // The third argument is the stretch, here 1 and 2.
        auto* const one = new FixedLayoutItem(10, 10, 1);
        auto* const two = new FixedLayoutItem(10, 10, 2);
        grid.AddItemAt(one, 0, 0, 0, 0);
        grid.AddItemAt(two, 1, 0, 1, 0);
        ASSERT_EQ(grid.ComputeWidth(80), 20);
        grid.SetHorizontalGeometry(0, 80);
        // Unit (60 + 20) / 3: 26 and 53, placed from 0.
        EXPECT_EQ(grid.GetColumns().sizes[0], 26);
        // Each share is cut from the exact product: 2 * 26.67 is 53.33. Doubling the already cut
        // 26 would give 52. One pixel of the 80 stays unused.
        EXPECT_EQ(grid.GetColumns().sizes[1], 53);
        EXPECT_EQ(one->x, 0);
        EXPECT_EQ(two->x, 26);
        EXPECT_EQ(two->placedWidth, 53);
    }
    {
        // A track already past its share keeps its size; the other takes the rest.
        LayoutGrid grid;
        // An equal split would be 50 each, which is below this item's 70. Its column keeps the 70
        // and the other one gets 100 - 70.
        auto* const big = new FixedLayoutItem(70, 10, 1);
        auto* const small = new FixedLayoutItem(10, 10, 1);
        grid.AddItemAt(big, 0, 0, 0, 0);
        grid.AddItemAt(small, 1, 0, 1, 0);
        grid.ComputeWidth(100);
        grid.SetHorizontalGeometry(0, 100);
        EXPECT_EQ(grid.GetColumns().sizes[0], 70);
        EXPECT_EQ(grid.GetColumns().sizes[1], 30);
    }
    // A 10 wide grid in 100 leaves 90 to place. The strings name the horizontal axis alone, so the
    // vertical one stays centred and y is 45 in all rows.
    struct Row
    {
        const char* alignment;
        int32_t x;
    } const rows[] = {{"", 45}, {"Qt::AlignLeft", 0}, {"Qt::AlignRight", 90}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.alignment);
        LayoutGrid grid;
        grid.SetAlignment(row.alignment);
        auto* const item = new FixedLayoutItem(10, 10);
        grid.AddItem(item);
        Lay(grid, 100, 100);
        EXPECT_EQ(item->x, row.x);
        EXPECT_EQ(item->y, 45);
    }
}

TEST(LayoutGridTest, RemovedItemsLeaveTheGridAndAnEmptyGridPlacesNothing)
{
    LayoutGrid grid;
    // These items live on the stack, unlike the heap items handed over elsewhere, so both must be
    // out of the grid before the test ends.
    FixedLayoutItem kept(10, 10);
    FixedLayoutItem other(10, 10);
    grid.AddItem(&kept);
    grid.AddItem(&other);
    // The item behind it moves up to index 0.
    grid.RemoveItem(&kept);
    EXPECT_EQ(grid.GetSize(), 1u);
    EXPECT_EQ(grid.GetItem(0), &other);
    grid.RemoveItem(&other);
    EXPECT_EQ(grid.GetSize(), 0u);
    EXPECT_EQ(grid.ComputeWidth(100), 0);
    EXPECT_EQ(grid.ComputeHeight(100), 0);
    // With nothing to place, the whole span is given back.
    EXPECT_EQ(grid.SetHorizontalGeometry(0, 100), 100);
    // Still at -1, so neither item was ever given a position.
    EXPECT_EQ(kept.x, -1);
    EXPECT_EQ(other.x, -1);
    // The items were removed, not destroyed: they are still ours.
    EXPECT_EQ(kept.GetParentLayout(), &grid);
}

TEST(LayoutGridTest, BadColumnCountsAndCellIndicesAreClampedWithAWarning)
{
    TST::LogCapture capture;
    LayoutGrid grid;
    grid.SetColumnNb(0);
    EXPECT_EQ(grid.GetColumnNb(), 1u);
    EXPECT_TRUE(capture.Contains("Grid column count 0 taken as 1", "WARN"));
    // The largest index is 1023, so the largest count is one more.
    grid.SetColumnNb(4000000000u);
    EXPECT_EQ(grid.GetColumnNb(), LayoutGrid::kMaximumCellIndex + 1);

    LayoutGrid cells;
    // All four indices are clamped before the tracks grow, so a bad cell costs at most 1024
    // columns and 1024 rows instead of millions.
    cells.AddItemAt(new FixedLayoutItem(1, 1), 5000000, 2000000000, 5000000, 2000000000);
    EXPECT_EQ(cells.GetColumns().GetCount(), LayoutGrid::kMaximumCellIndex + 1);
    EXPECT_EQ(cells.GetRows().GetCount(), LayoutGrid::kMaximumCellIndex + 1);
    EXPECT_TRUE(capture.Contains("Grid column 5000000 out of range; using 1023", "WARN"));
    // The second argument is the word used in the warning, and the result is the index to use.
    EXPECT_EQ(LayoutGrid::ClampCellIndex(-3, "row"), 0u);
    EXPECT_TRUE(capture.Contains("Grid row -3 out of range; using 0", "WARN"));
    // A last cell before the first covers the first alone.
    cells.AddItemAt(new FixedLayoutItem(1, 1), 3, 3, 1, 1);
    // The last indices of 1 lie before the first ones of 3 and are raised to them, so the cell
    // stays one track wide and high.
    EXPECT_EQ(cells.GetCells().back().lastColumn, 3u);
    EXPECT_EQ(cells.GetCells().back().lastRow, 3u);
}

TEST(LayoutGridTest, CellsBeyondFewerColumnsAreNotMeasuredAndWrapWhenPlaced)
{
    LayoutGrid grid;
    auto* const first = new FixedLayoutItem(10, 10);
    auto* const far = new FixedLayoutItem(30, 10);
    grid.AddItemAt(first, 0, 0, 0, 0);
    grid.AddItemAt(far, 3, 0, 3, 0);
    ASSERT_EQ(grid.GetColumns().GetCount(), 4u);
    // Drops columns 2 and 3 but leaves the cell as it is: it still says column 3, and both passes
    // have to cope with that.
    grid.SetColumnNb(2);
    ASSERT_EQ(grid.GetColumns().GetCount(), 2u);
    // Column 3 has no track: it neither widens nor crashes the measurement.
    EXPECT_EQ(grid.ComputeWidth(100), 10);
    grid.SetHorizontalGeometry(0, 10);
    // Column 3 wraps to column 1, which nothing sized.
    EXPECT_EQ(far->x, 10);
    // Three modulo two columns is 1. That column begins after the 10 of column 0 and has no width
    // of its own.
    EXPECT_EQ(far->placedWidth, 0);
}

class LayoutGridScreenTest : public GUI::Testing::ScreenFixture
{
};

TEST_F(LayoutGridScreenTest, ItemCellsAndPropertiesComeFromTheScreenFile)
{
    TST::LogCapture capture;
    // Item "c" has a regular span. Item "d" has indices out of range on both sides and a column
    // span that is no number. The vertical spacing is given as a string instead of a number.
    GUI::ParsedXML* const document = Load("Grid.ui", R"(
      <widget class="QWidget" name="panel"><layout class="QGridLayout" name="grid">
        <item><widget class="Test::Widget" name="a"/></item>
        <item><widget class="Test::Widget" name="b"/></item>
        <item row="2" column="1" rowspan="2" colspan="3"><widget class="Test::Widget" name="c"/></item>
        <item row="-4" column="99999" colspan="huge"><widget class="Test::Widget" name="d"/></item>
        <property name="columnNb"><number>3</number></property>
        <property name="hspacing"><number>4</number></property>
        <property name="vspacing"><string>9</string></property>
      </layout></widget>)");
    ASSERT_NE(document, nullptr);
    GUI::Widget* const panel = document->PrivateLoadWidget("panel");
    ASSERT_NE(panel, nullptr);
    auto* const grid = dynamic_cast<LayoutGrid*>(dynamic_cast<GUI::Container*>(panel)->GetLayout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetClassName(), "LayoutGrid");
    // The count from the file holds even though cells reach column 3 and column 1023.
    EXPECT_EQ(grid->GetColumnNb(), 3u);
    EXPECT_EQ(grid->GetHorizontalSpacing(), 4);
    // A string is not taken as a number here, so the 9 is ignored and the default stays.
    EXPECT_EQ(grid->GetVerticalSpacing(), 0);
    const std::vector<GUI::GridCell>& cells = grid->GetCells();
    ASSERT_EQ(cells.size(), 4u);
    // Without row and column an item goes to (0, 0): the cursor plays no part.
    EXPECT_EQ(cells[0].column, 0u);
    EXPECT_EQ(cells[0].row, 0u);
    EXPECT_EQ(cells[1].column, 0u);
    EXPECT_EQ(cells[1].row, 0u);
    EXPECT_EQ(cells[2].column, 1u);
    EXPECT_EQ(cells[2].row, 2u);
    // The file gives spans, the cell keeps last indices: 1 + 3 - 1 = 3 for the column and 2 + 2 -
    // 1 = 3 for the row.
    EXPECT_EQ(cells[2].lastColumn, 3u);
    EXPECT_EQ(cells[2].lastRow, 3u);
    EXPECT_EQ(cells[3].column, LayoutGrid::kMaximumCellIndex);
    EXPECT_EQ(cells[3].row, 0u);
    // The unreadable span counts as one column, so the last column equals the clamped first one.
    EXPECT_EQ(cells[3].lastColumn, LayoutGrid::kMaximumCellIndex);
    EXPECT_TRUE(capture.Contains("Grid row -4 out of range; using 0", "WARN")) << capture.Dump();
    EXPECT_TRUE(capture.Contains("Grid column 99999 out of range; using 1023", "WARN"));
    // Both start at a value that is not the answer, so the checks show that the call really wrote
    // them.
    uint32_t column = 9;
    uint32_t row = 9;
    ASSERT_TRUE(grid->GetPosition(panel->Find("c"), column, row));
    EXPECT_EQ(column, 1u);
    EXPECT_EQ(row, 2u);
    // Every widget is laid out, the far one wrapped into the three columns.
    panel->RecomputeLayoutNow();

    // A reload resets the grid's own fields (the constructor's stretch too)
    // and reads its element through the grid's register again.
    EXPECT_EQ(grid->GetHorizontalStretch(), 1);
    // Both values differ from the file, so the reload has something to undo.
    grid->SetHSpacing(1);
    grid->SetVSpacing(2);
    grid->ReloadProperties();
    EXPECT_EQ(grid->GetHorizontalSpacing(), 4);
    // The 2 is reset to the default and not to the file's 9, which is still given as a string.
    EXPECT_EQ(grid->GetVerticalSpacing(), 0);
    EXPECT_EQ(grid->GetHorizontalStretch(), 0);
    EXPECT_EQ(grid->GetColumnNb(), 3u);
    // The reload does not add the items a second time.
    EXPECT_EQ(grid->GetSize(), 4u);
    delete panel;
}

TEST_F(LayoutGridScreenTest, AddingAWidgetAtACellWithoutAnOwnerKeepsTheWidgetOut)
{
    TST::LogCapture capture;
    // Outlives the grid, whose item refers to it; no container owns it.
    const std::unique_ptr<GUI::Testing::TestWidget> loose(new GUI::Testing::TestWidget);
    GUI::Testing::TestWidget* const widget = loose.get();
    LayoutGrid grid;
    widget->SetName("loose");
    // The grid does take the item, as the size shows. What is missing is a parent for the widget,
    // so whoever made the widget must delete it.
    grid.AddWidgetAt(widget, 0, 0, 0, 0);
    EXPECT_EQ(grid.GetSize(), 1u);
    EXPECT_EQ(widget->GetParent(), nullptr);
    EXPECT_TRUE(capture.Contains("Grid without owner: widget 'loose' added without a parent", "WARN"));

    GUI::Container panel;
    // The same call on a grid that belongs to a container makes that container the parent, which
    // then looks after the child.
    auto* const owned = new LayoutGrid;
    panel.SetLayout(owned);
    auto* const child = new GUI::Testing::TestWidget;
    owned->AddWidgetAt(child, 1, 1, 1, 1);
    EXPECT_EQ(child->GetParent(), &panel);
    EXPECT_EQ(owned->GetColumns().GetCount(), 2u);
}

// The fuzz seed with hostile grid, flow and circular layouts nested in each
// other: logged, clamped or ignored, and laid out at any size.
TEST_F(LayoutGridScreenTest, HostileNestedLayoutsLoadAndLayOutAtAnySize)
{
    TST::LogCapture capture;
    GUI::ParsedXML* const document =
        gui->GetXMLManager().Get(LUMEN_TEST_DATA_DIR "/../../fuzz/corpus/LayoutFuzz/grid-flow-ring-hostile.ui");
    ASSERT_NE(document, nullptr);
    // From no room at all to far more than needed, so both the shortage and the stretch paths run
    // with the bad values.
    for (const auto& size : {std::pair<uint32_t, uint32_t>{0, 0}, {1, 1}, {100, 50}, {5000, 3000}}) {
        SCOPED_TRACE(size.first);
        for (const char* name : {"Grid", "Flow", "Ring"}) {
            // A new root for each name and size, so no measurement carries over from one layout to
            // the next.
            GUI::Root root;
            // Uses the given size instead of the window's.
            root.SetUseWindowSize(false, size.first, size.second);
            root.UpdateSize();
            GUI::Widget* const widget = root.LoadWidget(document, name);
            ASSERT_NE(widget, nullptr) << name;
            // Reading again walks every nested layout and item.
            dynamic_cast<GUI::Container*>(widget)->GetLayout()->ReloadProperties();
            root.GetContent().RecomputeLayoutNow();
        }
    }
    // The capture spans all the loops, so each message has to appear at least once overall, not
    // once per size.
    EXPECT_TRUE(capture.Contains("Grid column count 0 taken as 1", "WARN"));
    // The warning names the index from before the clamping.
    EXPECT_TRUE(capture.Contains("Grid last row 1999999999 out of range; using 1023", "WARN"));
    EXPECT_TRUE(capture.Contains("Exception trying to read property value \"abc\": bad lexical cast: source type value "
                                 "could not be interpreted as target",
                                 "WARN"));
}

class LayoutGridLuaTest : public GUITEST::LuaWidgetFixture
{
protected:
    void SetUp() override { gui = GUI::WindowHandler::GetInstance(); }
    void TearDown() override { GUI::WindowHandler::ReleaseInstance(); }

    // Makes a widget with a minimum of 10 by 10 and publishes it to Lua under its own name. It has
    // no parent yet: it gets one when a script adds it to a layout that has an owner.
    GUI::Testing::TestWidget* NewWidget(const char* name)
    {
        auto* const widget = new GUI::Testing::TestWidget;
        widget->SetName(name);
        widget->SetMinimumSize(10, 10);
        Expose(name, *widget);
        return widget;
    }
    // Pushes the layout on the Lua stack, from where lua_setglobal takes it off again, so the
    // stack ends as it began.
    void ExposeGrid(const char* name, GUI::Layout* layout)
    {
        lua_State* const L = state->GetCState();
        GUI::Layout::PushToLua(L, layout);
        lua_setglobal(L, name);
    }

    GUI::WindowHandler* gui = nullptr;
};

TEST_F(LayoutGridLuaTest, CellsFromLuaAndTheirPositions)
{
    GUI::Container panel;
    auto* const grid = new LayoutGrid;
    panel.SetLayout(grid);
    ExposeGrid("grid", grid);
    GUI::Testing::TestWidget* const w = NewWidget("w");
    NewWidget("a");
    NewWidget("b");
    NewWidget("c");
    NewWidget("stray");

    Run("grid:AddWidgetAt(w, 1, 0, 2, 1)");
    EXPECT_EQ(w->GetParent(), &panel);
    EXPECT_EQ(grid->GetColumns().GetCount(), 3u);
    EXPECT_EQ(grid->GetRows().GetCount(), 2u);
    Run("local c, r = grid:GetPosition(w) assert(c == 1 and r == 0)");
    // A widget that is not in the grid gives two nils instead of an error. This one stays out of
    // the grids until the last script.
    Run("local c, r = grid:GetPosition(stray) assert(c == nil and r == nil)");
    // A single last index is not enough for a span.
    Run("grid:AddWidgetAt(a, 0.9, 3.7, 5)");
    // Fractions are cut, so 0.9 is column 0 and 3.7 is row 3. The lone 5 is ignored, and the cell
    // ends where it starts.
    EXPECT_EQ(grid->GetCells().back().lastColumn, 0u);
    EXPECT_EQ(grid->GetCells().back().lastRow, 3u);

    GUI::Container other;
    auto* const columns = new LayoutGrid;
    other.SetLayout(columns);
    ExposeGrid("columns", columns);
    // Plain AddWidget follows the cursor: two columns put the third widget in the second row, the
    // same as for items added from C++.
    Run("columns:SetColumnNb(2) columns:AddWidget(a) columns:AddWidget(b) columns:AddWidget(c)");
    Run("local c, r = columns:GetPosition(a) assert(c == 0 and r == 0)");
    Run("local c, r = columns:GetPosition(b) assert(c == 1 and r == 0)");
    Run("local c, r = columns:GetPosition(c) assert(c == 0 and r == 1)");

    EXPECT_NE(Fail("grid:SetColumnNb('two')").find("bad argument"), std::string::npos);
    // Called with a dot, so the widget itself is passed as the grid. The error names the class
    // that was expected.
    EXPECT_NE(Fail("grid.SetColumnNb(stray, 2)").find("(GUI::LayoutGrid expected, got "), std::string::npos);
    EXPECT_NE(Fail("grid:AddWidgetAt(stray, 'x', 0)").find("number expected"), std::string::npos);
    TST::LogCapture capture;
    // 1e300 fits no integer type, so it must be brought into range while it is still a Lua number.
    // It ends at the largest row instead of wrapping to some other one.
    Run("grid:AddWidgetAt(stray, -5, 1e300)");
    EXPECT_EQ(grid->GetCells().back().column, 0u);
    EXPECT_EQ(grid->GetCells().back().row, LayoutGrid::kMaximumCellIndex);
    EXPECT_TRUE(capture.Contains("Grid column -5 out of range; using 0", "WARN"));
}

} // namespace
