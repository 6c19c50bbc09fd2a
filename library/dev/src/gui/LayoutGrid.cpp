/*
 * Lays items out in a table of columns and rows whose cells may span several tracks. Items enter
 * at explicit cells or at a cursor that runs left to right and then down, and the track lists grow
 * to hold them. ComputeWidth() and ComputeHeight() collect each track's size and stretch; the two
 * geometry methods then share out spare room, turn sizes into positions and place every item, so
 * measuring must come before placing. Columns and rows are handled alike through GridTracks,
 * except that the column count can be fixed. The grid owns its items, and the rest of the code
 * links its settings and methods to XML and Lua.
 */
#include "library/dev/src/gui/LayoutGrid.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <boost/lexical_cast.hpp>

#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/GuiLog.h"
#include "library/dev/src/gui/LayoutRegister.h"
#include "library/dev/src/gui/ParsedXML.h"
#include "library/dev/src/gui/Style.h"
#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/xml/XML_Helpers.h"

namespace GUI {

namespace {

// Spacings and margins from screen files take any int32: sums saturate
// instead of overflowing.
int32_t GridSaturate(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

// Changes the number of tracks and also clears the sizes and stretches of those that stay, so the
// grid has to be measured again before it is placed.
void GridTracks::Resize(uint32_t count)
{
    sizes.resize(count, 0);
    stretches.resize(count, 0);
    Reset();
}

void GridTracks::Reset()
{
    std::fill(sizes.begin(), sizes.end(), 0);
    std::fill(stretches.begin(), stretches.end(), 0);
    // One more entry than there are tracks: the extra one holds the end of the last track, which
    // lets a cell read its far edge at last + 1.
    positions.assign(sizes.size() + 1, 0);
    totalStretch = 0;
}

// Called once the sizes and stretches are collected; the sums run in 64 bits and saturate only at
// the end.
void GridTracks::Finish()
{
    int64_t sizeSum = 0;
    int64_t stretchSum = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        sizeSum += sizes[i];
        stretchSum += stretches[i];
    }
    total = GridSaturate(sizeSum);
    totalStretch = GridSaturate(stretchSum);
}

// Returns the pixels one unit of stretch is worth. With sizes 180 and 20, stretch 1 each, 300
// available and 200 required, the first guess is 300 / 2 = 150. The first track is already larger
// than that and drops out, leaving 100 + 20 = 120 for the second, so the unit becomes 120 and the
// widths end as 180 and 120.
float GridTracks::ComputeStretchUnit(int32_t available, int32_t required) const
{
    const int32_t extra = GridSaturate(int64_t{available} - required);
    if (extra <= 0)
        return 0.0f;
    int64_t stretchSum = 0;
    int64_t room = extra;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        if (stretches[i] > 0) {
            stretchSum += stretches[i];
            // A stretching track's own size joins the room because its share replaces that size
            // instead of being added to it.
            room += sizes[i];
        }
    if (stretchSum == 0)
        return 0.0f;
    float unit = static_cast<float>(room) / static_cast<float>(stretchSum);
    // Tracks already larger than their share drop out until the rest agree.
    for (;;) {
        int64_t sharing = 0;
        int64_t sharedRoom = extra;
        for (std::size_t i = 0; i < sizes.size(); ++i)
            if (stretches[i] != 0 && static_cast<float>(stretches[i]) * unit > static_cast<float>(sizes[i])) {
                sharing += stretches[i];
                sharedRoom += sizes[i];
            }
        // No track would grow at this unit, so there is nothing left to divide.
        if (sharing == 0)
            return unit;
        unit = static_cast<float>(sharedRoom) / static_cast<float>(sharing);
        // The sharing group did not shrink, so the unit is final. Otherwise the next round starts
        // from a smaller stretch sum, which is why the loop ends.
        if (sharing >= stretchSum)
            return unit;
        stretchSum = sharing;
    }
}

// Enlarges stretching tracks to fill the available size, then works out all positions. Grown sizes
// overwrite the measured ones while the total stays as measured, so a measuring pass has to come
// before each call.
void GridTracks::Arrange(int32_t available, int32_t required)
{
    if (totalStretch > 0 && static_cast<uint32_t>(required) < static_cast<uint32_t>(available)) {
        const float unit = ComputeStretchUnit(available, required);
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            // Rounding down keeps the shares from exceeding the room: two empty tracks of stretch
            // 1 in 101 pixels get 50 each, and one pixel stays unused.
            const float exact = std::floor(static_cast<float>(stretches[i]) * unit);
            // The negated comparison also turns NaN into 0 before the cast.
            const int32_t share = !(exact > -2147483648.0f) ? 0
                                  : exact >= 2147483648.0f ? INT32_MAX
                                                           : static_cast<int32_t>(exact);
            // A track grows to its share but never shrinks below what its items asked for.
            if (static_cast<uint32_t>(sizes[i]) < static_cast<uint32_t>(share))
                sizes[i] = share;
        }
    }
    // Running sums of the sizes without the gaps: sizes 30 and 50 give 0, 30 and 80. The geometry
    // methods add the gaps themselves.
    positions.assign(sizes.size() + 1, 0);
    for (std::size_t i = 0; i < sizes.size(); ++i)
        positions[i + 1] = GridSaturate(int64_t{positions[i]} + sizes[i]);
}

// Starts with one column and one row, so the cursor has a cell to fill and later divisions by the
// track count have a divisor.
LayoutGrid::LayoutGrid()
{
    columns.Resize(1);
    rows.Resize(1);
    SetHorizontalStretch(1);
    SetVerticalStretch(1);
}

LayoutGrid::~LayoutGrid()
{
    // Each cell leaves the list before its item is deleted, so code run by the item's destructor
    // finds no entry pointing to it.
    while (!cells.empty()) {
        LayoutItem* const item = cells.back().item;
        cells.pop_back();
        delete item;
    }
}

// Takes 64 bits so that negative and very large inputs arrive unwrapped; both are logged and moved
// to the nearest end of the range.
uint32_t LayoutGrid::ClampCellIndex(int64_t index, const char* what)
{
    if (index >= 0 && index <= static_cast<int64_t>(kMaximumCellIndex))
        return static_cast<uint32_t>(index);
    const uint32_t clamped = index < 0 ? 0 : kMaximumCellIndex;
    SYS_LOG_WARN(logger, "LayoutGrid", "Grid %s %lld out of range; using %u", what, static_cast<long long>(index),
                 clamped);
    return clamped;
}

// The index follows the order of adding, not the place in the grid.
LayoutItem* LayoutGrid::GetItem(uint32_t index) const
{
    return index < cells.size() ? cells[index].item : nullptr;
}

// Everything in the width that is not a column: the margins and the gaps between columns. Margins
// of 5 and 5 with three columns, a horizontal spacing of 4 and a common spacing of 2 give 10 + 2 *
// 6 = 22.
int32_t LayoutGrid::HorizontalOverhead() const
{
    const uint32_t count = columnCountSet ? columnCount : columns.GetCount();
    int64_t overhead = int64_t{GetLeftMargin()} + GetRightMargin();
    if (count > 0)
        overhead += (int64_t{horizontalSpacing} + GetSpacing()) * (count - 1);
    return GridSaturate(overhead);
}

int32_t LayoutGrid::VerticalOverhead() const
{
    int64_t overhead = int64_t{GetTopMargin()} + GetBottomMargin();
    if (rows.GetCount() > 0)
        overhead += (int64_t{verticalSpacing} + GetSpacing()) * (rows.GetCount() - 1);
    return GridSaturate(overhead);
}

// Keeps at least one track each way and sends the cursor back to the first cell, so a caller that
// still needs the cursor must copy it beforehand.
void LayoutGrid::ResizeTracks(uint32_t columnTracks, uint32_t rowTracks)
{
    columns.Resize(std::max<uint32_t>(columnTracks, 1));
    cursorColumn = 0;
    rows.Resize(std::max<uint32_t>(rowTracks, 1));
    cursorRow = 0;
}

// Makes room for a cell's last column and row. With a fixed column count only rows are added, and
// an item may then lie beyond the columns. The indices must already be clamped, or adding 1 could
// wrap and the lists could become huge.
void LayoutGrid::EnsureCell(uint32_t lastColumn, uint32_t lastRow)
{
    if (columnCountSet) {
        if (lastRow < rows.GetCount())
            return;
        rows.Resize(std::max(rows.GetCount(), lastRow + 1));
        cursorRow = 0;
        return;
    }
    if (lastColumn < columns.GetCount() && lastRow < rows.GetCount())
        return;
    ResizeTracks(std::max(columns.GetCount(), lastColumn + 1), std::max(rows.GetCount(), lastRow + 1));
}

// Moves the cursor to the cell after the given one. With three columns, (column 1, row 0) leads to
// column 2 of the same row, and column 2 leads to column 0 of row 1. That row may not exist yet;
// AppendAtCursor() adds it when it is needed. In a grid with a single column, each item therefore
// starts a new row.
void LayoutGrid::AdvanceCursor(uint32_t row, uint32_t column)
{
    const uint32_t rowTracks = std::max<uint32_t>(rows.GetCount(), 1);
    const uint32_t columnTracks = std::max<uint32_t>(columns.GetCount(), 1);
    // The remainder folds an index beyond the tracks back into them, as the geometry methods do.
    const uint32_t nextRow = (row + rowTracks) % rowTracks;
    const uint32_t nextColumn = (column + columnTracks) % columnTracks + 1;
    const uint32_t limit = columnCountSet ? columnCount : columnTracks;
    if (nextColumn < limit) {
        cursorColumn = nextColumn;
        cursorRow = nextRow;
    } else {
        cursorColumn = 0;
        cursorRow = nextRow + 1;
    }
}

void LayoutGrid::AppendAtCursor(LayoutItem* item)
{
    // Copied first because ResizeTracks() resets the cursor.
    const uint32_t column = cursorColumn;
    const uint32_t row = cursorRow;
    if (row >= rows.GetCount())
        ResizeTracks(columnCountSet ? columnCount : columns.GetCount(), row + 1);
    cells.push_back(GridCell{column, row, column, row, item});
    AdvanceCursor(row, column);
}

// The grid takes ownership of the item; null is ignored. This variant attaches with recomputing
// and marks the owner dirty, while the one below does neither.
void LayoutGrid::AddItem(LayoutItem* item)
{
    if (!item)
        return;
    item->AttachToLayout(this);
    MarkOwnerDirty();
    AppendAtCursor(item);
}

void LayoutGrid::AddItemWithoutRecompute(LayoutItem* item)
{
    if (!item)
        return;
    item->AttachToLayoutWithoutRecompute(this);
    AppendAtCursor(item);
}

// Expects normalised bounds and existing rows, which the callers see to. The cursor continues
// after the last cell of the span: an item over columns 0 and 1 of three leaves it at column 2 of
// the item's last row.
void LayoutGrid::AppendCell(LayoutItem* item, uint32_t column, uint32_t row, uint32_t lastColumn, uint32_t lastRow)
{
    cells.push_back(GridCell{column, row, lastColumn, lastRow, item});
    AdvanceCursor(lastRow, lastColumn);
}

namespace {

// Bounds within the index range, the last never before the first.
void NormaliseGridCell(uint32_t& column, uint32_t& row, uint32_t& lastColumn, uint32_t& lastRow)
{
    column = LayoutGrid::ClampCellIndex(column, "column");
    row = LayoutGrid::ClampCellIndex(row, "row");
    // A last index before the first collapses to a single track: first 3 with last 1 becomes 3 to
    // 3.
    lastColumn = std::max(column, LayoutGrid::ClampCellIndex(lastColumn, "last column"));
    lastRow = std::max(row, LayoutGrid::ClampCellIndex(lastRow, "last row"));
}

} // namespace

void LayoutGrid::AddItemAt(LayoutItem* item, uint32_t column, uint32_t row, uint32_t lastColumn, uint32_t lastRow)
{
    if (!item)
        return;
    // Has to come before EnsureCell(), which sizes the track lists from these indices.
    NormaliseGridCell(column, row, lastColumn, lastRow);
    EnsureCell(lastColumn, lastRow);
    item->AttachToLayout(this);
    MarkOwnerDirty();
    AppendCell(item, column, row, lastColumn, lastRow);
}

void LayoutGrid::AddItemAtWithoutRecompute(LayoutItem* item, uint32_t column, uint32_t row, uint32_t lastColumn,
                                           uint32_t lastRow)
{
    if (!item)
        return;
    NormaliseGridCell(column, row, lastColumn, lastRow);
    EnsureCell(lastColumn, lastRow);
    item->AttachToLayoutWithoutRecompute(this);
    AppendCell(item, column, row, lastColumn, lastRow);
}

// Inserts the widget into the owning container and wraps it in an item that the grid owns. Without
// an owner it is still laid out, but gets no parent here.
void LayoutGrid::AddWidgetAt(Widget* widget, uint32_t column, uint32_t row, uint32_t lastColumn, uint32_t lastRow)
{
    if (!widget)
        return;
    if (Container* const owner = GetOwnerContainer())
        owner->Insert(widget);
    else
        SYS_LOG_WARN(logger, "LayoutGrid", "Grid without owner: widget '%s' added without a parent",
                     widget->GetName().c_str());
    AddItemAt(new LayoutWidgetItem(widget), column, row, lastColumn, lastRow);
}

// Unlike AddWidgetAt(), this does not insert the widget into the owning container; the caller has
// to take care of that.
void LayoutGrid::AddWidgetAtWithoutRecompute(Widget* widget, uint32_t column, uint32_t row, uint32_t lastColumn,
                                             uint32_t lastRow)
{
    if (!widget)
        return;
    AddItemAtWithoutRecompute(new LayoutWidgetItem(widget), column, row, lastColumn, lastRow);
}

// Missing attributes mean cell (0, 0) and a span of one. Spans become inclusive last indices: row
// 2 with a rowspan of 3 covers rows 2 to 4. A span of zero or less ends before its first cell and
// is raised to one cell in AddItemAtWithoutRecompute().
void LayoutGrid::AddItemFromXml(LayoutItem* item, const XML::Element* itemElement)
{
    int32_t row = 0;
    int32_t column = 0;
    int32_t rowSpan = 1;
    int32_t columnSpan = 1;
    if (itemElement) {
        XML::GetAttributeAs(itemElement, "row", row);
        XML::GetAttributeAs(itemElement, "column", column);
        XML::GetAttributeAs(itemElement, "rowspan", rowSpan);
        XML::GetAttributeAs(itemElement, "colspan", columnSpan);
    }
    // 64 bits: a huge span must not wrap round before it is clamped.
    const uint32_t firstColumn = ClampCellIndex(column, "column");
    const uint32_t firstRow = ClampCellIndex(row, "row");
    const uint32_t lastColumn = ClampCellIndex(static_cast<int64_t>(firstColumn) + columnSpan - 1, "last column");
    const uint32_t lastRow = ClampCellIndex(static_cast<int64_t>(firstRow) + rowSpan - 1, "last row");
    AddItemAtWithoutRecompute(item, firstColumn, firstRow, lastColumn, lastRow);
}

// Takes the item out of the grid without deleting it, so the caller becomes responsible for it.
// The tracks and the cursor stay as they are, and the gap is not filled.
void LayoutGrid::RemoveItem(LayoutItem* item)
{
    cells.erase(std::remove_if(cells.begin(), cells.end(), [item](const GridCell& cell) { return cell.item == item; }),
                cells.end());
}

// Fixes the column count, after which explicit cells no longer add columns. Items already placed
// keep their cells even if those now lie beyond the last column: they are left out of the column
// sizes and folded back when placed.
void LayoutGrid::SetColumnNb(uint32_t count)
{
    if (count == 0) {
        SYS_LOG_WARN(logger, "LayoutGrid", "Grid column count 0 taken as 1");
        count = 1;
    } else if (count > kMaximumCellIndex + 1) {
        SYS_LOG_WARN(logger, "LayoutGrid", "Grid column count %u taken as %u", count, kMaximumCellIndex + 1);
        count = kMaximumCellIndex + 1;
    }
    // An unchanged count leaves the measured columns and the cursor alone.
    if (count != columnCount) {
        columnCount = count;
        columns.Resize(count);
        cursorColumn = 0;
    }
    columnCountSet = true;
}

// Until a count has been set, this is the number of columns the items have needed so far.
uint32_t LayoutGrid::GetColumnNb() const
{
    return columnCountSet ? columnCount : columns.GetCount();
}

// Finds the first cell of the widget's item. The outputs are written only on success, and items
// that hold no widget are passed over.
bool LayoutGrid::GetPosition(const Widget* widget, uint32_t& column, uint32_t& row) const
{
    if (!widget)
        return false;
    for (const GridCell& cell : cells) {
        const LayoutWidgetItem* const widgetItem = dynamic_cast<const LayoutWidgetItem*>(cell.item);
        if (widgetItem && widgetItem->GetWidget() == widget) {
            column = cell.column;
            row = cell.row;
            return true;
        }
    }
    return false;
}

// Sizes each column to its widest item that fills just that column. Items of 40 and 60 in column 0
// and one of 30 in column 1, with an overhead of 10, give 60 + 30 + 10 = 100. Each item is offered
// the whole available width, not a column's share.
int32_t LayoutGrid::ComputeWidth(int32_t available)
{
    // Set before the early return so that an empty grid measures 0 instead of keeping its last
    // width.
    SetMeasuredSize(0, GetMeasuredHeight());
    if (cells.empty())
        return 0;
    const int32_t overhead = HorizontalOverhead();
    // The maxima below only ever rise, so sizes from the last pass, including stretched ones, have
    // to go first.
    columns.Reset();
    for (const GridCell& cell : cells) {
        // A spanning item widens no column but still sizes its widget; a
        // column beyond the tracks (fewer columns set later) has no size.
        const int32_t width = cell.item->ComputeWidth(available);
        if (cell.column != cell.lastColumn || cell.column >= columns.GetCount())
            continue;
        columns.sizes[cell.column] = std::max(columns.sizes[cell.column], width);
        columns.stretches[cell.column] = std::max(columns.stretches[cell.column], cell.item->GetHorizontalStretch());
    }
    columns.Finish();
    // A negative overhead, which negative margins or spacings can produce, does not reduce the
    // measured width.
    const int32_t result = GridSaturate(int64_t{columns.total} + std::max(overhead, 0));
    SetMeasuredSize(result, GetMeasuredHeight());
    return result;
}

// The same for rows: the tallest item within a single row sets its height, and an item spanning
// rows is measured without influencing any. The measured width is kept.
int32_t LayoutGrid::ComputeHeight(int32_t available)
{
    SetMeasuredSize(GetMeasuredWidth(), 0);
    if (cells.empty())
        return 0;
    const int32_t overhead = VerticalOverhead();
    rows.Reset();
    for (const GridCell& cell : cells) {
        const int32_t height = cell.item->ComputeHeight(available);
        if (cell.row != cell.lastRow || cell.row >= rows.GetCount())
            continue;
        rows.sizes[cell.row] = std::max(rows.sizes[cell.row], height);
        rows.stretches[cell.row] = std::max(rows.stretches[cell.row], cell.item->GetVerticalStretch());
    }
    rows.Finish();
    const int32_t result = GridSaturate(int64_t{rows.total} + std::max(overhead, 0));
    SetMeasuredSize(GetMeasuredWidth(), result);
    return result;
}

// Places the items across the width, using the totals and stretches left by ComputeWidth(). The
// given width is returned whatever the columns use.
int32_t LayoutGrid::SetHorizontalGeometry(int32_t x, int32_t width)
{
    if (cells.empty() || columns.GetCount() == 0)
        return width;
    const int32_t required = GridSaturate(int64_t{HorizontalOverhead()} + columns.total);
    columns.Arrange(width, required);
    const int64_t gap = int64_t{horizontalSpacing} + GetSpacing();
    // Stretching columns take up the spare width themselves; alignment matters only when there are
    // none.
    const int32_t offset = columns.totalStretch != 0 ? 0 : GetHorizontalOffset(width, required);
    const int64_t origin = int64_t{GetLeftMargin()} + offset + x;
    const uint32_t count = columns.GetCount();
    for (const GridCell& cell : cells) {
        // Folds columns beyond the tracks back into them, so that the position lookups stay in
        // bounds: with three columns, column 4 lands in column 1.
        const uint32_t first = cell.column % count;
        const uint32_t last = cell.lastColumn % count;
        const int64_t left = first * gap + columns.positions[first];
        // The gaps inside a span belong to the item. With sizes 30, 50 and 40 and a gap of 5,
        // columns 1 to 2 run from 5 + 30 = 35 to 10 + 120 = 130, a width of 95.
        const int64_t right = last * gap + columns.positions[last + 1];
        cell.item->SetHorizontalGeometry(GridSaturate(origin + left), GridSaturate(right - left));
    }
    return width;
}

// The counterpart for rows, relying on the totals from ComputeHeight(); row indices are folded and
// gaps inside a span are included in the same way.
int32_t LayoutGrid::SetVerticalGeometry(int32_t y, int32_t height)
{
    if (cells.empty() || rows.GetCount() == 0)
        return height;
    const int32_t required = GridSaturate(int64_t{VerticalOverhead()} + rows.total);
    rows.Arrange(height, required);
    const int64_t gap = int64_t{verticalSpacing} + GetSpacing();
    const int32_t offset = rows.totalStretch != 0 ? 0 : GetVerticalOffset(height, required);
    const int64_t origin = int64_t{GetTopMargin()} + offset + y;
    const uint32_t count = rows.GetCount();
    for (const GridCell& cell : cells) {
        const uint32_t first = cell.row % count;
        const uint32_t last = cell.lastRow % count;
        const int64_t top = first * gap + rows.positions[first];
        const int64_t bottom = last * gap + rows.positions[last + 1];
        cell.item->SetVerticalGeometry(GridSaturate(origin + top), GridSaturate(bottom - top));
    }
    return height;
}

// Reads only direct children named "item" and lets the document create each one for this grid. The
// container passed along is null if the owner is not a container.
void LayoutGrid::ReadItems(ParsedXML& document, Widget* itemOwner, const XML::Element* layoutElement)
{
    if (!layoutElement)
        return;
    Container* const container = dynamic_cast<Container*>(itemOwner);
    for (const XML::Element* child = layoutElement->GetFirstChild(); child; child = child->GetNextSibling())
        if (child->IsNamed("item"))
            document.CreateLayoutItem(child, this, container);
}

// Resets what the grid adds to the base layout except the column count, which stays together with
// the tracks and cells.
void LayoutGrid::ResetOwnFields()
{
    Layout::ResetProperties();
    horizontalSpacing = 0;
    verticalSpacing = 0;
}

void LayoutGrid::ResetProperties()
{
    ResetOwnFields();
    for (const GridCell& cell : cells)
        cell.item->ResetProperties();
}

void LayoutGrid::ApplyProperties()
{
    ApplyGridProperties();
    for (const GridCell& cell : cells)
        cell.item->ApplyProperties();
}

// Uses ResetOwnFields() and not ResetProperties(), which would also reset the items; each item
// reloads itself in the loop.
void LayoutGrid::ReloadProperties()
{
    ResetOwnFields();
    ApplyGridProperties();
    for (const GridCell& cell : cells)
        cell.item->ReloadProperties();
}

namespace {

using GridLayoutRegister = LayoutRegister<LayoutGrid, LayoutXMLRegister>;

} // namespace

// Declared ahead of its definition so that no earlier use can instantiate the general version.
template <>
GridLayoutRegister* GridLayoutRegister::Instance();

namespace {

using namespace Registration;

template <auto Setter, auto Getter>
using GridNumberProperty =
    GuiBasePropertyPolicy<LayoutGrid, int32_t, Setter, Getter, eNumberKind,
                          GuiBasePropertyStringPolicy<LayoutGrid, int32_t, Setter, Getter, LayoutIntegerConversion>>;

// Read wide so that a negative count reaches the clamp instead of wrapping.
struct GridColumnCountConversion
{
    static uint32_t FromString(const std::string& text)
    {
        // Text that is not entirely a whole number makes lexical_cast throw. "-3" is read as -3,
        // clamped to 0 and then taken as 1 by SetColumnNb().
        const int64_t count = boost::lexical_cast<int64_t>(text);
        return static_cast<uint32_t>(std::clamp<int64_t>(count, 0, int64_t{UINT32_MAX}));
    }
    static std::string ToString(uint32_t value) { return std::to_string(value); }
};

using GridColumnCountProperty = GuiBasePropertyPolicy<
    LayoutGrid, uint32_t, &LayoutGrid::SetColumnNb, &LayoutGrid::GetColumnNb, eNumberKind,
    GuiBasePropertyStringPolicy<LayoutGrid, uint32_t, &LayoutGrid::SetColumnNb, &LayoutGrid::GetColumnNb,
                                GridColumnCountConversion>>;

template <class Policy>
void AddGridProperty(GridLayoutRegister& classRegister, const char* propertyName)
{
    classRegister.AddProperty<LayoutGrid>(propertyName, &Policy::SetByXml, &Policy::WriteToXml);
}

} // namespace

// Built once on first use and then kept; Enter() is repeated on every call.
template <>
GridLayoutRegister* GridLayoutRegister::Instance()
{
    static GridLayoutRegister* built = nullptr;
    if (!built) {
        built = new GridLayoutRegister(LayoutXMLRegister::Instance());
        built->SetName(XMLVocabulary::Get().qGridLayout);
        GridLayoutRegister& r = *built;
        AddGridProperty<GridNumberProperty<&LayoutGrid::SetHSpacing, &LayoutGrid::GetHorizontalSpacing>>(r,
                                                                                                       "hspacing");
        AddGridProperty<GridNumberProperty<&LayoutGrid::SetVSpacing, &LayoutGrid::GetVerticalSpacing>>(r,
                                                                                                     "vspacing");
        // Goes through SetColumnNb(), so a count from XML meets the same limits as one from code.
        AddGridProperty<GridColumnCountProperty>(r, "columnNb");
    }
    built->Enter();
    return built;
}

void LayoutGrid::RegisterXMLClass()
{
    GridLayoutRegister::Instance();
}

// Fetching the register builds it if necessary, so this also works before RegisterXMLClass() has
// been called.
void LayoutGrid::ApplyGridProperties()
{
    ApplyOwnPropertiesThrough(*GridLayoutRegister::Instance(), this);
}

namespace {

// A missing layout and a layout that is not a grid both fail the cast and raise the same argument
// error.
LayoutGrid& CheckGridSelf(lua_State* L)
{
    LayoutGrid* const grid = dynamic_cast<LayoutGrid*>(Layout::GetFromLua(L, 1));
    if (!grid)
        LuaPlus::ThrowObjectExpected<LayoutGrid>(L, 1);
    return *grid;
}

// Truncated toward zero; out-of-range and NaN values end up outside the
// cell range, where the clamp catches them.
int64_t TruncateGridNumber(lua_Number value)
{
    // NaN fails both comparisons and gives -1. Large positive values give 2 to the power 40, which
    // is above any 32-bit index. Within the limits 2.9 becomes 2 and -0.5 becomes 0.
    if (!(value > -1.0e12 && value < 1.0e12))
        return value > 0 ? int64_t{1} << 40 : -1;
    return static_cast<int64_t>(std::trunc(value));
}

// Takes the widget, column and row, then optionally the last column and last row. Numbers are
// checked before the widget, so a bad number raises an error even when there is no widget to add.
int GridAddWidgetAt(lua_State* L)
{
    LayoutGrid& grid = CheckGridSelf(L);
    Widget* const widget = GetWidgetArgument(L, 2);
    const int64_t column = TruncateGridNumber(LuaPlus::CheckNumber(L, 3));
    const int64_t row = TruncateGridNumber(LuaPlus::CheckNumber(L, 4));
    if (!widget)
        return 0;
    const uint32_t firstColumn = LayoutGrid::ClampCellIndex(column, "column");
    const uint32_t firstRow = LayoutGrid::ClampCellIndex(row, "row");
    uint32_t lastColumn = firstColumn;
    uint32_t lastRow = firstRow;
    // The last column and row count only as a pair; if either is not a number, the widget fills a
    // single cell.
    if (lua_type(L, 5) == LUA_TNUMBER && lua_type(L, 6) == LUA_TNUMBER) {
        lastColumn = LayoutGrid::ClampCellIndex(TruncateGridNumber(lua_tonumber(L, 5)), "last column");
        lastRow = LayoutGrid::ClampCellIndex(TruncateGridNumber(lua_tonumber(L, 6)), "last row");
    }
    grid.AddWidgetAt(widget, firstColumn, firstRow, lastColumn, lastRow);
    LayoutItem::MarkWidgetLayoutDirty(widget);
    return 0;
}

// Pushes two values in either case, column before row, so a script can always unpack a pair; both
// are nil if the widget is not in the grid.
int GridGetPosition(lua_State* L)
{
    const LayoutGrid& grid = CheckGridSelf(L);
    uint32_t column = 0;
    uint32_t row = 0;
    if (grid.GetPosition(GetWidgetArgument(L, 2), column, row)) {
        lua_pushnumber(L, column);
        lua_pushnumber(L, row);
    } else {
        lua_pushnil(L);
        lua_pushnil(L);
    }
    return 2;
}

int GridSetColumnNb(lua_State* L)
{
    LayoutGrid& grid = CheckGridSelf(L);
    if (lua_type(L, 2) != LUA_TNUMBER)
        throw LuaPlus::LuaArgumentError(2, "bad argument");
    const int64_t count = TruncateGridNumber(lua_tonumber(L, 2));
    // Clamped before the cast so that a negative count cannot wrap to a huge one; 0 is passed on
    // and becomes 1 in SetColumnNb().
    grid.SetColumnNb(static_cast<uint32_t>(std::clamp<int64_t>(count, 0, LayoutGrid::kMaximumCellIndex + 1)));
    return 0;
}

} // namespace

void LayoutGrid::RegisterLuaMethods(LuaPlus::LuaObject& methods)
{
    Layout::RegisterLuaMethods(methods);
    methods.Register("AddWidgetAt", &LuaPlus::Guarded<&GridAddWidgetAt>);
    methods.Register("GetPosition", &LuaPlus::Guarded<&GridGetPosition>);
    methods.Register("SetColumnNb", &LuaPlus::Guarded<&GridSetColumnNb>);
}

} // namespace GUI
