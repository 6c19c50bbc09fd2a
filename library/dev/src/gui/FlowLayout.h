#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "library/dev/src/gui/LayoutBox.h"

namespace GUI {

// One item of a flow row; its coordinates are relative to the flow's origin.
struct FlowPlacement
{
    LayoutItem* item;
    int32_t y;
    int32_t x;
    int32_t width;
    int32_t height;
};

struct FlowRow
{
    std::vector<FlowPlacement> placements;
    int32_t height = 0;
};

// Lays its items out like words: rows left to right (right to left when
// inverted), each item resting on the bottom of its row. Cuttable items
// (labels) are split so that their text runs on over the next rows. The
// flow is computed when the layout gets its width: height for width.
class FlowLayout : public LinearLayout
{
public:
    FlowLayout() = default;
    ~FlowLayout() override;

    // A flow never asks for width.
    int32_t ComputeWidth(int32_t) override { return 0; }
    // The height of the last flow; 0 before the first.
    int32_t ComputeHeight(int32_t) override { return flowHeight; }
    int32_t SetHorizontalGeometry(int32_t x, int32_t width) override;
    // Moves the rows to the given top; the flow itself is not recomputed.
    int32_t SetVerticalGeometry(int32_t y, int32_t height) override;
    void ApplyProperties() override;
    void RemoveItem(LayoutItem* item) override;
    std::string GetClassName() const override { return "FlowLayout"; }

    void SetHSpacing(int32_t value) { horizontalSpacing = value; }
    void SetVSpacing(int32_t value) { verticalSpacing = value; }
    void SetIsInverted(bool value) { inverted = value; }
    int32_t GetHorizontalSpacing() const { return horizontalSpacing; }
    int32_t GetVerticalSpacing() const { return verticalSpacing; }
    bool GetIsInverted() const { return inverted; }

    const std::vector<FlowRow>& GetRows() const { return rows; }
    const std::set<LayoutItem*>& GetCutItems() const { return cutItems; }

    // Enters the flow's register and its factory ("FlowLayout").
    static void RegisterXMLClass();

private:
    struct FlowState;

    // Destroys the pieces of the last flow and forgets its rows.
    void ClearFlow();
    void PlaceRows(int32_t x) const;
    void PlaceRowsVertically() const;

    std::set<LayoutItem*> cutItems;
    std::vector<FlowRow> rows;
    int32_t horizontalSpacing = 0;
    int32_t verticalSpacing = 0;
    bool inverted = false;
    int32_t flowHeight = 0;
    int32_t lastFlowWidth = 0;
    // Where the parent placed the flow; rows are kept relative to it.
    int32_t originX = 0;
    int32_t originY = 0;
};

} // namespace GUI
