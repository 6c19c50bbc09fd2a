#pragma once

#include <cstdint>
#include <functional>

#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/spm/V2d.h"

namespace DPY {
class AbstractTexture;
class Immediate2dQuad;
} // namespace DPY

namespace GUI {

// One textured quad of the immediate 2D renderer: the display texture, the
// texture window (UVs of its top-left and bottom-right corners) and the
// colour of its four corners. Built on the stack for one draw.
class RenderParameters
{
public:
    RenderParameters() = default;
    RenderParameters(DPY::AbstractTexture* texture, const SPM::V2d& windowTopLeft, const SPM::V2d& windowBottomRight,
                     uint32_t colour)
        : dpyTexture(texture), windowTopLeft(windowTopLeft), windowBottomRight(windowBottomRight), colour(colour)
    {
    }
    virtual ~RenderParameters() = default;

    // The whole window over the rectangle.
    virtual void Render(const WidgetRect& rectangle) const;

    // The rectangle is a GUI rectangle: the window handler maps it to the
    // screen (drawing offset, right-to-left mirror); the UVs are not mirrored.
    void DrawQuad(const WidgetRect& rectangle, const SPM::V2d& uvTopLeft, const SPM::V2d& uvBottomRight) const;
    // A pixel rectangle of the window, counted from the window's top-left
    // along its own direction, into the GUI rectangle.
    void RenderPart(const WidgetRect& pixels, const WidgetRect& rectangle) const;
    // A band of the thickness from b to a, in screen coordinates.
    void DrawSegment(const SPM::V2d& a, const SPM::V2d& b, float thickness) const;

    DPY::AbstractTexture* dpyTexture = nullptr;
    SPM::V2d windowTopLeft{0.0f, 0.0f};
    SPM::V2d windowBottomRight{0.0f, 0.0f};
    uint32_t colour = 0xFFFFFFFFu;

    // Every quad the GUI draws passes here on its way to the display layer,
    // so that tools and tests can see it. One listener; an empty one removes it.
    using QuadListener = std::function<void(const DPY::Immediate2dQuad&)>;
    static void SetQuadListener(const QuadListener& listener);
    static void Submit(const DPY::Immediate2dQuad& quad);
};

// A quad turned about its centre; below 0.0001 degrees the plain quad of the
// rectangle.
class RotationRenderParameters : public RenderParameters
{
public:
    RotationRenderParameters() = default;

    void Render(const WidgetRect& rectangle) const override;

    SPM::V2d centre{0.0f, 0.0f};
    SPM::V2d halfSize{0.0f, 0.0f};
    float angle = 0.0f;
};

} // namespace GUI
