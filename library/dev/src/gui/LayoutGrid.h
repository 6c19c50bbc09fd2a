#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/dev/src/gui/Layout.h"
#include "library/dev/src/sys/GarbageCollector.h"

namespace GUI {

// One item of a grid and the cells it covers, bounds inclusive.
struct GridCell
{
    uint32_t column;
    uint32_t row;
    uint32_t lastColumn;
    uint32_t lastRow;
    LayoutItem* item;
};

// The columns or the rows of a grid: measured sizes, their starts without
// gaps (one entry more than sizes) and the stretch of each track.
struct GridTracks
{
    SYS::PointerFreeVector<int32_t> sizes;
    SYS::PointerFreeVector<int32_t> positions;
    int32_t total = 0;
    SYS::PointerFreeVector<int32_t> stretches;
    int32_t totalStretch = 0;

    uint32_t GetCount() const { return static_cast<uint32_t>(sizes.size()); }
    // New tracks start at 0; every size and stretch is reset.
    void Resize(uint32_t count);
    void Reset();
    void Finish();
    // Grows the stretched tracks into the room beyond the required size,
    // then recomputes the positions.
    void Arrange(int32_t available, int32_t required);
    float ComputeStretchUnit(int32_t available, int32_t required) const;
};

// A table of cells; an item covers a rectangle of them. Column widths and
// row heights come from the items that sit in one column or row only.
class LayoutGrid : public Layout
{
public:
    // Cell indices beyond this are clamped: a bad index must not grow
    // billions of tracks.
    static constexpr uint32_t kMaximumCellIndex = 1023;

    LayoutGrid();
    ~LayoutGrid() override;

    int32_t ComputeWidth(int32_t available) override;
    int32_t ComputeHeight(int32_t available) override;
    int32_t SetHorizontalGeometry(int32_t x, int32_t width) override;
    int32_t SetVerticalGeometry(int32_t y, int32_t height) override;
    void ResetProperties() override;
    void ApplyProperties() override;
    void ReloadProperties() override;

    uint32_t GetSize() const override { return static_cast<uint32_t>(cells.size()); }
    LayoutItem* GetItem(uint32_t index) const override;
    void AddItem(LayoutItem* item) override;
    // Reads row, column, rowspan and colspan of the "item" element.
    void AddItemFromXml(LayoutItem* item, const XML::Element* itemElement) override;
    void AddItemWithoutRecompute(LayoutItem* item) override;
    void MoveItem(LayoutItem*, uint32_t) override {}
    void RemoveItem(LayoutItem* item) override;
    void ReadItems(ParsedXML& document, Widget* owner, const XML::Element* layoutElement) override;
    void RegisterLuaMethods(LuaPlus::LuaObject& methods) override;
    std::string GetClassName() const override { return "LayoutGrid"; }

    void AddItemAt(LayoutItem* item, uint32_t column, uint32_t row, uint32_t lastColumn, uint32_t lastRow);
    void AddItemAtWithoutRecompute(LayoutItem* item, uint32_t column, uint32_t row, uint32_t lastColumn,
                                   uint32_t lastRow);
    // Puts the widget into the owner's children first; without an owner the
    // item is added alone.
    void AddWidgetAt(Widget* widget, uint32_t column, uint32_t row, uint32_t lastColumn, uint32_t lastRow);
    void AddWidgetAtWithoutRecompute(Widget* widget, uint32_t column, uint32_t row, uint32_t lastColumn,
                                     uint32_t lastRow);

    // 0 is taken as 1: the cursor and the placement wrap modulo the columns.
    void SetColumnNb(uint32_t count);
    uint32_t GetColumnNb() const;
    void SetHSpacing(int32_t value) { horizontalSpacing = value; }
    void SetVSpacing(int32_t value) { verticalSpacing = value; }
    int32_t GetHorizontalSpacing() const { return horizontalSpacing; }
    int32_t GetVerticalSpacing() const { return verticalSpacing; }

    // The first cell holding the widget's item; false when there is none.
    bool GetPosition(const Widget* widget, uint32_t& column, uint32_t& row) const;
    const std::vector<GridCell>& GetCells() const { return cells; }
    const GridTracks& GetColumns() const { return columns; }
    const GridTracks& GetRows() const { return rows; }
    uint32_t GetCursorColumn() const { return cursorColumn; }
    uint32_t GetCursorRow() const { return cursorRow; }

    // A cell index from outside (XML, Lua) within 0..kMaximumCellIndex;
    // logs the index it had to clamp.
    static uint32_t ClampCellIndex(int64_t index, const char* what);

    // Enters the grid's register and its factory ("QGridLayout").
    static void RegisterXMLClass();

private:
    int32_t HorizontalOverhead() const;
    int32_t VerticalOverhead() const;
    void ResizeTracks(uint32_t columnCount, uint32_t rowCount);
    void EnsureCell(uint32_t lastColumn, uint32_t lastRow);
    void AppendAtCursor(LayoutItem* item);
    void AppendCell(LayoutItem* item, uint32_t column, uint32_t row, uint32_t lastColumn, uint32_t lastRow);
    void AdvanceCursor(uint32_t row, uint32_t column);
    void ResetOwnFields();
    // Category, style, then the element through the grid's register.
    void ApplyGridProperties();

    std::vector<GridCell> cells;
    GridTracks columns;
    GridTracks rows;
    uint32_t cursorColumn = 0;
    uint32_t cursorRow = 0;
    int32_t horizontalSpacing = 0;
    int32_t verticalSpacing = 0;
    uint32_t columnCount = 0;
    bool columnCountSet = false;
};

} // namespace GUI
