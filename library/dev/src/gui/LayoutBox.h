#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/dev/src/gui/Layout.h"

namespace GUI {

// An ordered list of items that the layout owns; the base of the box, flow
// and circular layouts.
class LinearLayout : public Layout
{
public:
    ~LinearLayout() override;

    uint32_t GetSize() const override { return static_cast<uint32_t>(items.size()); }
    LayoutItem* GetItem(uint32_t index) const override { return index < items.size() ? items[index] : nullptr; }
    void AddItem(LayoutItem* item) override;
    void AddItemWithoutRecompute(LayoutItem* item) override;
    void MoveItem(LayoutItem* item, uint32_t index) override;
    void RemoveItem(LayoutItem* item) override;
    void ReadItems(ParsedXML& document, Widget* owner, const XML::Element* layoutElement) override;
    void ResetProperties() override;
    void ApplyProperties() override;
    void ReloadProperties() override;
    void RegisterLuaMethods(LuaPlus::LuaObject& methods) override;

    // Before the item at the index; an index past the end appends.
    void InsertItemAt(uint32_t index, LayoutItem* item);

protected:
    const std::vector<LayoutItem*>& GetItems() const { return items; }

private:
    std::vector<LayoutItem*> items;
};

// Lines its items up along a main axis; the concrete boxes bind the axes.
class LayoutBox : public LinearLayout
{
public:
    int32_t ComputeWidth(int32_t available) override;
    int32_t ComputeHeight(int32_t available) override;
    int32_t SetHorizontalGeometry(int32_t x, int32_t width) override;
    int32_t SetVerticalGeometry(int32_t y, int32_t height) override;
    void ResetProperties() override;
    void ApplyProperties() override;
    void RegisterLuaMethods(LuaPlus::LuaObject& methods) override;

    virtual void AddWidget(Widget* widget);
    virtual void AddWidgetWithoutRecompute(Widget* widget);
    virtual int32_t GetCrossStartMargin() const = 0;
    virtual int32_t GetCrossEndMargin() const = 0;
    virtual int32_t GetMainStartMargin() const = 0;
    virtual int32_t GetMainEndMargin() const = 0;

    // The main size the last main-axis measuring found necessary.
    int32_t GetNeededMainSize() const { return neededMainSize; }

protected:
    enum class Axis
    {
        eHorizontal,
        eVertical,
    };

    explicit LayoutBox(Axis mainAxis) : mainAxis(mainAxis) {}

    int32_t MeasureMainAxis(Axis axis, int32_t available);
    int32_t MeasureCrossAxis(Axis axis, int32_t available);
    int32_t PlaceMainAxis(Axis axis, int32_t position, int32_t size);
    int32_t PlaceCrossAxis(Axis axis, int32_t position, int32_t size);

private:
    static int32_t Measure(LayoutItem& item, Axis axis, int32_t available);
    static int32_t Place(LayoutItem& item, Axis axis, int32_t position, int32_t size);
    static int32_t MeasuredSize(const LayoutItem& item, Axis axis);
    static int32_t Stretch(const LayoutItem& item, Axis axis);
    void PlaceSequentially(Axis axis, int32_t start, int32_t size);
    float ComputeStretchUnit(Axis axis, int32_t size) const;

    // Measuring and placing along an axis: the main pass along the main axis.
    int32_t MeasureAlong(Axis axis, int32_t available);
    int32_t PlaceAlong(Axis axis, int32_t position, int32_t size);

    const Axis mainAxis;
    int32_t neededMainSize = 0;
};

// Items from top to bottom.
class LayoutVBox : public LayoutBox
{
public:
    LayoutVBox();

    std::string GetClassName() const override { return "LayoutVBox"; }
    int32_t GetCrossStartMargin() const override { return GetLeftMargin(); }
    int32_t GetCrossEndMargin() const override { return GetRightMargin(); }
    int32_t GetMainStartMargin() const override { return GetTopMargin(); }
    int32_t GetMainEndMargin() const override { return GetBottomMargin(); }
};

// Items from left to right.
class LayoutHBox : public LayoutBox
{
public:
    LayoutHBox();

    std::string GetClassName() const override { return "LayoutHBox"; }
    int32_t GetCrossStartMargin() const override { return GetTopMargin(); }
    int32_t GetCrossEndMargin() const override { return GetBottomMargin(); }
    int32_t GetMainStartMargin() const override { return GetLeftMargin(); }
    int32_t GetMainEndMargin() const override { return GetRightMargin(); }
};

} // namespace GUI
