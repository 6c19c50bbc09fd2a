/*
 * Breaks a run of items into rows once the line width is known, then gives the placed items their
 * geometry. SetHorizontalGeometry does the whole computation: it throws away the previous flow,
 * walks the items with a FlowState, and calls PlaceRows at the end. SetVerticalGeometry only
 * shifts the finished rows. The rows merely point to items, while cutItems records the pieces made
 * by cutting, which this layout must destroy itself. The last part makes the spacings and the
 * inversion available as XML properties.
 */
#include "library/dev/src/gui/FlowLayout.h"

#include <algorithm>
#include <climits>

#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/GuiLog.h"
#include "library/dev/src/gui/LayoutRegister.h"
#include "library/dev/src/gui/ParsedXML.h"
#include "library/dev/src/gui/Registration.h"
#include "library/dev/src/gui/Style.h"
#include "library/dev/src/gui/XMLVocabulary.h"

namespace GUI {

namespace {

// The owner's maximum height when it has none set.
constexpr int32_t kFlowDefaultHeightHint = 66666;

uint32_t FlowAsUnsigned(int32_t value)
{
    return static_cast<uint32_t>(value);
}

// Spacings and margins take any int32: sums saturate instead of overflowing.
int32_t FlowSaturate(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

// The row being filled and the cursor along it.
struct FlowLayout::FlowState
{
    FlowLayout& flow;
    int32_t start;
    // Left to right this is an offset from the left margin and grows from 0; inverted it is the
    // right edge of the free space, counted from the flow's origin, and shrinks.
    int32_t cur;
    int32_t rowY;
    int32_t rowH = 0;
    FlowRow row;

    void Append(LayoutItem* item, int32_t x, int32_t width, int32_t height)
    {
        row.placements.push_back(FlowPlacement{item, rowY, x, width, height});
    }
    // The row is copied into the flow, so the same object can be emptied and filled again.
    void FinishRow()
    {
        row.height = rowH;
        flow.rows.push_back(row);
        row.placements.clear();
    }
    void LineBreak()
    {
        // Moving rowY first does not shift the row being closed, since each placement took its y
        // in Append. rowH may only be cleared after FinishRow, which stores it as the row's
        // height.
        rowY = FlowSaturate(int64_t{rowY} + rowH + flow.verticalSpacing);
        FinishRow();
        rowH = 0;
        cur = start;
    }
};

FlowLayout::~FlowLayout()
{
    ClearFlow();
}

namespace {

// A piece owns the widget its cut made: both go (the freeing waits while
// signals run).
void DiscardFlowPiece(LayoutItem* piece)
{
    // The widget is looked up while the piece is still whole, because it is deleted after the
    // piece. A piece that is no LayoutWidgetItem yields null, and deleting null does nothing.
    auto* const item = dynamic_cast<LayoutWidgetItem*>(piece);
    Widget* const widget = item ? item->GetWidget() : nullptr;
    piece->SetParentLayout(nullptr);
    piece->ReleaseWidget();
    delete piece;
    delete widget;
}

} // namespace

void FlowLayout::ClearFlow()
{
    for (FlowRow& row : rows)
        for (FlowPlacement& placement : row.placements) {
            LayoutItem* const piece = placement.item;
            // Only pieces are in cutItems, so an erase count of 0 marks an ordinary item, which is
            // not the flow's to delete. Erasing here also keeps the second loop from discarding a
            // piece twice.
            if (!piece || cutItems.erase(piece) == 0)
                continue;
            DiscardFlowPiece(piece);
        }
    // Pieces that never reached a row (none should) go too.
    for (LayoutItem* const piece : cutItems)
        DiscardFlowPiece(piece);
    cutItems.clear();
    rows.clear();
}

int32_t FlowLayout::SetHorizontalGeometry(int32_t x, int32_t width)
{
    const int32_t left = GetLeftMargin();
    const int32_t right = GetRightMargin();
    // Left to right both margins come off now; inverted the full width stays and the right margin
    // is taken off in end. With a width of 200 and margins of 10, the line is 180 wide and drawn
    // from 10 to 190, or it is 200 wide and filled from 190 down to 10.
    const int32_t lineWidth = inverted ? width : FlowSaturate(int64_t{width} - left - right);
    const uint32_t count = GetSize();
    ClearFlow();
    originX = x;

    // Rows are computed relative to the flow's origin, x only moves them.
    const int32_t lineOrigin = left;
    const int32_t end = FlowSaturate(int64_t{lineWidth} - right);
    const int32_t measureWidth = inverted ? lineWidth : FlowSaturate(int64_t{lineOrigin} + lineWidth);
    Widget* const owner = GetOwner();
    const int32_t heightHint = owner ? static_cast<int32_t>(owner->GetMaximumHeight()) : kFlowDefaultHeightHint;
    Container* const container = GetOwnerContainer();

    FlowState state{*this, inverted ? end : 0, 0, GetTopMargin(), 0, FlowRow{}};
    state.cur = state.start;

    // Puts an item at the cursor and moves the cursor past it and the spacing. Left to right with
    // a left margin of 10 and a spacing of 5, a first item 50 wide stands at 10 and leaves the
    // cursor at 55.
    auto place = [&](LayoutItem* item, int32_t w, int32_t h) {
        if (inverted) {
            state.Append(item, FlowSaturate(int64_t{state.cur} - w), w, h);
            state.cur = FlowSaturate(int64_t{state.cur} - w - horizontalSpacing);
        } else {
            state.Append(item, FlowSaturate(int64_t{lineOrigin} + state.cur), w, h);
            state.cur = FlowSaturate(int64_t{state.cur} + w + horizontalSpacing);
        }
    };
    // An item that ends exactly at the line's end still fits, and the spacing after it needs no
    // room. The unsigned comparison turns a negative sum into a huge number, which does not fit an
    // ordinary line.
    auto fits = [&](int32_t w) {
        return inverted ? int64_t{state.cur} - w >= left
                        : FlowAsUnsigned(FlowSaturate(int64_t{state.cur} + w)) <= FlowAsUnsigned(lineWidth);
    };
    auto stretchedWidth = [&]() {
        return inverted ? FlowSaturate(int64_t{state.cur} - left) : FlowSaturate(int64_t{lineWidth} - state.cur);
    };

    for (uint32_t i = 0; i < count; ++i) {
        LayoutItem* const item = GetItem(i);
        if (!item)
            continue;
        int32_t w = item->ComputeWidth(measureWidth);
        int32_t h = item->ComputeHeight(heightHint);
        // A stretching item takes what is left of the line. It also adopts the height the row has
        // so far, so it does not make the row taller; as the first of its row it keeps its own
        // height.
        if (item->GetHorizontalStretch() > 0) {
            w = stretchedWidth();
            if (state.rowH != 0)
                h = state.rowH;
        }
        if (fits(w)) {
            // An item of no width gets no placement and no spacing, though its height still counts
            // for the row below.
            if (w != 0) {
                // A label hidden by an earlier cut comes back once it fits whole, provided the
                // line is no narrower than in the last flow.
                if (item->IsCuttable() && FlowAsUnsigned(lineWidth) >= FlowAsUnsigned(lastFlowWidth))
                    item->SetItemVisible(true);
                place(item, w, h);
            }
        } else if (!item->IsCuttable()) {
            // An item that cannot be cut goes to the next row even if it is wider than a whole
            // line; the check at the end of the loop then breaks the line after it.
            state.LineBreak();
            if (w > 0) {
                if (inverted)
                    state.Append(item, FlowSaturate(int64_t{state.cur} - w), w, h);
                else
                    state.Append(item, lineOrigin, w, h);
            }
            state.cur = inverted ? FlowSaturate(int64_t{state.start} - w - horizontalSpacing)
                                 : FlowSaturate(int64_t{state.start} + w + horizontalSpacing);
        } else {
            std::vector<LayoutItem*> pieces;
            if (inverted)
                item->Cut(FlowSaturate(-int64_t{left}), FlowSaturate(int64_t{state.cur} - w), 0,
                          FlowSaturate(int64_t{lineWidth} - right - left), pieces);
            else
                item->Cut(FlowSaturate(int64_t{x} + lineOrigin), state.cur, 0, lineWidth, pieces);
            if (pieces.empty()) {
                state.LineBreak();
                if (w > 0)
                    state.Append(item, inverted ? state.cur : lineOrigin, w, h);
            } else {
                // The pieces are shown in place of the item they were cut from.
                item->SetItemVisible(false);
                for (LayoutItem* const piece : pieces) {
                    int32_t pieceWidth = piece->ComputeWidth(measureWidth);
                    h = piece->ComputeHeight(heightHint);
                    if (piece->GetHorizontalStretch() > 0)
                        pieceWidth = stretchedWidth();
                    if (pieceWidth == 0) {
                        // Cutting attached it already: its widget leaves the owner too.
                        DiscardFlowPiece(piece);
                        // The piece was destroyed before it got into cutItems, so ClearFlow will
                        // not meet it.
                        continue;
                    }
                    LayoutWidgetItem* const pieceItem = dynamic_cast<LayoutWidgetItem*>(piece);
                    if (container && pieceItem && pieceItem->GetWidget()) {
                        // The piece's widget goes after the container's last child; with no child
                        // list the index is 0.
                        const std::vector<Widget*>* const children = container->GetChildren();
                        container->InsertAt(children ? children->size() : 0, pieceItem->GetWidget());
                    }
                    // From here on the piece belongs to the flow, and ClearFlow or RemoveItem
                    // destroys it.
                    cutItems.insert(piece);
                    place(piece, pieceWidth, h);
                    // Has to be up to date before the possible break below, as one item's pieces
                    // may run over several rows and LineBreak reads the height.
                    state.rowH = static_cast<int32_t>(std::max(FlowAsUnsigned(state.rowH), FlowAsUnsigned(h)));
                    if (inverted ? state.cur <= 0 : FlowAsUnsigned(state.cur) >= FlowAsUnsigned(lineWidth))
                        state.LineBreak();
                }
            }
        }
        state.rowH = static_cast<int32_t>(std::max(FlowAsUnsigned(state.rowH), FlowAsUnsigned(h)));
        if (inverted ? state.cur <= left : FlowAsUnsigned(state.cur) >= FlowAsUnsigned(lineWidth))
            state.LineBreak();
    }
    // The last row has had no LineBreak, so it is stored here, without moving rowY on.
    if (!state.row.placements.empty()) {
        state.row.height = state.rowH;
        rows.push_back(state.row);
    }
    // Geometry waits until the rows are complete, because an item's y depends on the final height
    // of its row.
    PlaceRows(x);
    // With a top margin of 5, rows of 20 and 30 and a vertical spacing of 4, the second row starts
    // at 29 and the flow is 59 high. The bottom margin is not part of it.
    flowHeight = FlowSaturate(int64_t{state.rowY} + state.rowH);
    lastFlowWidth = lineWidth;
    return lineWidth;
}

void FlowLayout::PlaceRows(int32_t x) const
{
    for (const FlowRow& row : rows)
        for (const FlowPlacement& placement : row.placements)
            if (placement.item) {
                placement.item->SetHorizontalGeometry(FlowSaturate(int64_t{x} + placement.x), placement.width);
                // Rests the item on the bottom of its row: in a row 20 high at y 5, an item 12
                // high starts at 13, relative to originY. Placements emptied by RemoveItem are
                // skipped.
                placement.item->SetVerticalGeometry(
                    FlowSaturate(int64_t{originY} + placement.y + row.height - placement.height), placement.height);
            }
}

void FlowLayout::PlaceRowsVertically() const
{
    for (const FlowRow& row : rows)
        for (const FlowPlacement& placement : row.placements)
            if (placement.item)
                placement.item->SetVerticalGeometry(
                    FlowSaturate(int64_t{originY} + placement.y + row.height - placement.height), placement.height);
}

int32_t FlowLayout::SetVerticalGeometry(int32_t y, int32_t height)
{
    // At the container's origin the rows already stand where they belong.
    if (y != originY) {
        // Must be stored before the call, which reads it for the new positions.
        originY = y;
        PlaceRowsVertically();
    }
    return height;
}

void FlowLayout::RemoveItem(LayoutItem* item)
{
    // Removing a cut item also destroys the pieces made from it, while a piece passed in directly
    // is only forgotten. Placements are set to null rather than erased, so the loops stay valid
    // and the other items keep their places.
    if (item && !cutItems.empty() && item->IsCuttable()) {
        for (FlowRow& row : rows)
            for (FlowPlacement& placement : row.placements) {
                LayoutItem* const placed = placement.item;
                if (!placed)
                    continue;
                if (placed == item) {
                    placement.item = nullptr;
                    cutItems.erase(item);
                } else if (placed->GetCutSource() == item) {
                    // Both references go before the piece is destroyed, so neither the rows nor
                    // ClearFlow can reach it afterwards.
                    placement.item = nullptr;
                    cutItems.erase(placed);
                    DiscardFlowPiece(placed);
                }
            }
    }
    LinearLayout::RemoveItem(item);
}

namespace {

using FlowLayoutRegister = LayoutRegister<FlowLayout, LayoutXMLRegister>;

} // namespace

// The specialization has to be declared before anything below uses Instance, or the general
// template would be instantiated instead.
template <>
FlowLayoutRegister* FlowLayoutRegister::Instance();

namespace {

using namespace Registration;

// Setter and getter are template arguments, so each property gets its own static functions and
// needs no object to hold them.
template <auto Setter, auto Getter>
using FlowNumberProperty =
    GuiBasePropertyPolicy<FlowLayout, int32_t, Setter, Getter, eNumberKind,
                          GuiBasePropertyStringPolicy<FlowLayout, int32_t, Setter, Getter, LayoutIntegerConversion>>;

// Exactly "true" turns it on; any other text off.
struct FlowExactBoolConversion
{
    static bool FromString(const std::string& text) { return text == "true"; }
    static std::string ToString(bool value) { return value ? "true" : "false"; }
};

using FlowInvertedProperty = GuiBasePropertyPolicy<
    FlowLayout, bool, &FlowLayout::SetIsInverted, &FlowLayout::GetIsInverted, eBoolKind,
    GuiBasePropertyStringPolicy<FlowLayout, bool, &FlowLayout::SetIsInverted, &FlowLayout::GetIsInverted,
                                FlowExactBoolConversion>>;

template <class Policy>
void AddFlowProperty(FlowLayoutRegister& classRegister, const char* propertyName)
{
    classRegister.AddProperty<FlowLayout>(propertyName, &Policy::SetByXml, &Policy::WriteToXml);
}

} // namespace

template <>
FlowLayoutRegister* FlowLayoutRegister::Instance()
{
    static FlowLayoutRegister* built = nullptr;
    // Built on the first call and kept for the rest of the run. The parent register is obtained
    // first because the constructor takes it.
    if (!built) {
        built = new FlowLayoutRegister(LayoutXMLRegister::Instance());
        built->SetName(XMLVocabulary::Get().flowLayout);
        FlowLayoutRegister& r = *built;
        AddFlowProperty<FlowNumberProperty<&FlowLayout::SetHSpacing, &FlowLayout::GetHorizontalSpacing>>(r,
                                                                                                       "hspacing");
        AddFlowProperty<FlowNumberProperty<&FlowLayout::SetVSpacing, &FlowLayout::GetVerticalSpacing>>(r,
                                                                                                     "vspacing");
        AddFlowProperty<FlowInvertedProperty>(r, "inverted");
    }
    // Runs on every call, not only on the one that builds the register.
    built->Enter();
    return built;
}

void FlowLayout::RegisterXMLClass()
{
    // Called for its effect alone: the first use builds and enters the register.
    FlowLayoutRegister::Instance();
}

void FlowLayout::ApplyProperties()
{
    ApplyOwnPropertiesThrough(*FlowLayoutRegister::Instance(), this);
}

} // namespace GUI
