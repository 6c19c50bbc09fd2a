#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "library/dev/src/wld/AbstractSpatialPartitioning.h"

namespace DPY {
class AbstractRenderTarget;
class AbstractShadingEffect;
} // namespace DPY
namespace GUI {
class Widget;
}
namespace SPM {
class CameraNode;
}

namespace Renderer {

// Finds the element under the pointer: the elements a ray meets are drawn
// each in its own grey into a small target around the pointer, with the
// interface in white over them, and the pixel under the pointer is read back.
class PickingEngine
{
public:
    static constexpr int32_t kPickingLayer = 6;
    static constexpr float kSegmentLength = 10000.0f;
    static constexpr uint32_t kBackgroundColor = 0xFFFFFFFFu;
    // Side of the square drawn around the pointer, in pixels.
    static constexpr int32_t kSquareSize = 6;

    PickingEngine() = default;
    virtual ~PickingEngine();
    PickingEngine(const PickingEngine&) = delete;
    PickingEngine& operator=(const PickingEngine&) = delete;

    void InitPickingEngine(uint32_t width, uint32_t height);
    // Candidates along the ray through the pointer stored by the last
    // BeginPicking, each offered the picking layer in its grey.
    void CollectPickables(WLD::AbstractSpatialPartitioning* partition, SPM::CameraNode& camera);
    // True when the picking render started (targets current, scissor set).
    bool BeginPicking(float x, float y, float width, float height, bool renderInterface);
    void ReadPickingResult();
    void ClearPickedSet() { candidates.clear(); }
    WLD::AbstractTreeElement* GetPickedElement() const;
    static uint32_t IndexToColor(uint32_t index);

    void AddInterfaceRoot(GUI::Widget* widget) { interfaceRoots.insert(widget); }
    void RemoveInterfaceRoot(GUI::Widget* widget) { interfaceRoots.erase(widget); }

    const WLD::PickResult& GetCandidates() const { return candidates; }
    const std::set<GUI::Widget*>& GetInterfaceRoots() const { return interfaceRoots; }
    DPY::AbstractRenderTarget* GetPickingColorTarget() const { return colorTarget.get(); }
    DPY::AbstractRenderTarget* GetPickingDepthTarget() const { return depthTarget.get(); }
    DPY::AbstractShadingEffect* GetPickingEffect() const { return pickingEffect; }
    bool IsPickingRendered() const { return rendered; }

private:
    bool IsPointerInside() const { return x > 0.0f && x < width && y > 0.0f && y < height; }
    void DrawInterface(int32_t x0, int32_t y0);

    DPY::AbstractShadingEffect* pickingEffect = nullptr;
    std::unique_ptr<DPY::AbstractRenderTarget> colorTarget;
    std::unique_ptr<DPY::AbstractRenderTarget> depthTarget;
    WLD::PickResult candidates;
    std::set<GUI::Widget*> interfaceRoots;
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    bool restrictToPointer = true;
    bool rendered = false;
};

} // namespace Renderer
