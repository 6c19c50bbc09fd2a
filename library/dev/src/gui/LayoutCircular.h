#pragma once

#include <cstdint>
#include <string>

#include "library/dev/src/gui/LayoutBox.h"

namespace GUI {

// Places its items' centres on an ellipse round a common centre, clockwise
// from the top; every item keeps its measured size.
class LayoutCircular : public LinearLayout
{
public:
    LayoutCircular() = default;

    int32_t ComputeWidth(int32_t available) override;
    int32_t ComputeHeight(int32_t available) override;
    int32_t SetHorizontalGeometry(int32_t x, int32_t width) override;
    int32_t SetVerticalGeometry(int32_t y, int32_t height) override;
    void RegisterLuaMethods(LuaPlus::LuaObject& methods) override;
    std::string GetClassName() const override { return "LayoutCircular"; }

    // No dirty marking: a change shows at the next recomputation.
    void SetHSpacing(int32_t value) { horizontalSpacing = value; }
    void SetVSpacing(int32_t value) { verticalSpacing = value; }
    void SetSpan(float value) { span = value; }
    void SetOffset(float value) { offset = value; }
    void SetSymetric(bool value) { symmetric = value; }
    int32_t GetHorizontalSpacing() const { return horizontalSpacing; }
    int32_t GetVerticalSpacing() const { return verticalSpacing; }
    float GetSpan() const { return span; }
    float GetOffset() const { return offset; }
    bool IsSymetric() const { return symmetric; }
    // From the content's left and top edges, set by the last measurements.
    int32_t GetCentreX() const { return centreX; }
    int32_t GetCentreY() const { return centreY; }

    // Enters the circular layout's register and its factory ("CircularLayout").
    static void RegisterXMLClass();

private:
    enum class RingAxis
    {
        eHorizontal,
        eVertical,
    };

    // The item's centre offset from the ring's centre along the axis.
    int32_t RingOffset(RingAxis axis, float angle) const;
    int32_t MeasureRing(RingAxis axis, int32_t available);
    int32_t PlaceRing(RingAxis axis, int32_t position, int32_t size);

    int32_t horizontalSpacing = 0;
    int32_t verticalSpacing = 0;
    float offset = 0.0f;
    float span = 360.0f;
    int32_t centreX = 0;
    int32_t centreY = 0;
    bool symmetric = false;
};

} // namespace GUI
