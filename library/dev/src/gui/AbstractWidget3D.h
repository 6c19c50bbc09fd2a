#pragma once

#include <cstdint>

#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/spm/Mtx4x4.h"

namespace GUI {

// Base of widgets showing a small 3D scene through a camera of their own:
// the widget's place on screen becomes the viewport, with an off-centre
// projection so that a partly clipped widget shows the right part.
class AbstractWidget3D : public Widget
{
public:
    AbstractWidget3D();
    ~AbstractWidget3D() override;

    void ComputeWidth(uint32_t maximumWidth) override;
    void ComputeHeight(uint32_t maximumHeight) override;
    void Draw() override;
    void RegisterClassLuaMethods(LuaPlus::LuaObject& methods) override;

    // Draws the scene with the widget's camera active.
    virtual void RenderScene() = 0;

    SPM::CameraNode& GetCamera() { return camera; }
    void SetCameraParameters(const SPM::V3d& target, float distance, float pitch, float yaw);
    void SetCameraClipPlanes(float nearDistance, float farDistance) { camera.SetNearFar(nearDistance, farDistance); }
    void SetCameraFov(float degrees) { camera.SetFieldOfView(degrees); }
    float GetCameraFov() const { return camera.GetFieldOfView(); }

    // The projection of a w x h view of which the visible part is the
    // viewport (vx, vy, vw, vh); false, and nothing to draw, when a size is 0.
    bool ComputeProjection(uint32_t w, uint32_t h, const WidgetRect& visible, SPM::Mtx4x4& projection) const;

private:
    SPM::CameraNode camera;
};

} // namespace GUI
