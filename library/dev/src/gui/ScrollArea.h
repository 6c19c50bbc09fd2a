#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/ContainerFactory.h"

namespace GUI {

class LayoutGrid;
class Slider;

// The viewport: its children are laid out at a content size that may exceed
// the visible one, shifted by the offset and clipped. The bars are ordinary
// widgets holding a slider; the factory puts the area and its bars in the
// grid of an outer container.
class ScrollArea : public Container
{
public:
    enum BarPolicy : int32_t
    {
        AsNeeded = 0,
        AlwaysOn = 1,
        AlwaysOff = 2,
    };

    ScrollArea();
    ~ScrollArea() override;

    void PreReadProperties(ParsedXML* document, const XML::Element* element) override;
    void SetWidthIfStretchable(uint32_t width) override;
    void SetHeightIfStretchable(uint32_t height) override;
    void ComputeWidth(uint32_t maximumWidth) override;
    void ComputeHeight(uint32_t maximumHeight) override;
    void SetParent(Widget* value) override;
    void ApplyStyleLayers() override;
    void Draw() override;
    void FinishLayout() override;
    void LayoutRecomputed() override;
    void RegisterClassLuaMethods(LuaPlus::LuaObject& methods) override;
    const char* GetLuaClassName() const override { return "ScrollArea"; }

    // The only writer of the offset.
    void ApplyOffset(int32_t x, int32_t y);
    void UpdateVerticalBar();
    void UpdateHorizontalBar();
    void OnVerticalSliderChanged(Widget* slider);
    void OnHorizontalSliderChanged(Widget* slider);
    void OnMouseWheel(int32_t amount);
    // Unknown texts leave the policy; the horizontal one updates both bars.
    void SetVerticalBarPolicy(const std::string& text);
    void SetHorizontalBarPolicy(const std::string& text);
    void SetHorizontalBarPolicy(BarPolicy policy);

    static bool ReadVerticalBar(ParsedXML* context, ScrollArea* area, const XML::Element* value);
    static bool ReadHorizontalBar(ParsedXML* context, ScrollArea* area, const XML::Element* value);
    // The first slider of the tree, the root first; null when there is none.
    static Slider* FindSlider(Widget* root);

    int32_t GetOffsetX() const { return offsetX; }
    int32_t GetOffsetY() const { return offsetY; }
    uint32_t GetContentWidth() const { return contentWidth; }
    uint32_t GetContentHeight() const { return contentHeight; }
    BarPolicy GetVerticalBarPolicy() const { return verticalBarPolicy; }
    BarPolicy GetHorizontalBarPolicy() const { return horizontalBarPolicy; }
    LayoutGrid* GetGrid() const { return grid; }
    Widget* GetVerticalBarWidget() const { return verticalBarWidget; }
    Widget* GetHorizontalBarWidget() const { return horizontalBarWidget; }
    Slider* GetVerticalSlider() const { return verticalSlider; }
    Slider* GetHorizontalSlider() const { return horizontalSlider; }

private:
    bool ReadBar(ParsedXML* context, const XML::Element* value, bool vertical);
    void DropBar(bool vertical);
    void UpdateBar(bool vertical);

    int32_t offsetX = 0;
    int32_t offsetY = 0;
    uint32_t contentWidth = 0;
    uint32_t contentHeight = 0;
    BarPolicy verticalBarPolicy = AlwaysOff;
    BarPolicy horizontalBarPolicy = AlwaysOff;
    LayoutGrid* grid = nullptr;
    Widget* verticalBarWidget = nullptr;
    Widget* horizontalBarWidget = nullptr;
    Slider* verticalSlider = nullptr;
    Slider* horizontalSlider = nullptr;
    // Bars may outlive the area (the outer container deletes in child order).
    std::vector<boost::signals2::scoped_connection> barConnections;
};

// "QScrollArea": returns the outer container holding the area and its bars.
class ScrollAreaFactory : public XMLRegister<ScrollArea, ContainerRegister>, public XMLAbstractFactory<Widget>
{
public:
    using Register = XMLRegister<ScrollArea, ContainerRegister>;

    explicit ScrollAreaFactory(ContainerRegister* parentRegister) : Register(parentRegister) {}

    static ScrollAreaFactory* Instance();

    bool HasProperty(const std::string& propertyName) const override { return Register::HasProperty(propertyName); }
    Widget* Create(ParsedXML* context, Container* parent, const XML::Element* element) override;
};

} // namespace GUI
