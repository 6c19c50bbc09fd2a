#pragma once

#include <cstdint>
#include <vector>

#include "library/dev/src/dpy/GraphicConfiguration.h"
#include "library/dev/src/renderer/EffectManager.h"
#include "library/dev/src/renderer/EnvironmentHolder.h"
#include "library/dev/src/renderer/PickingEngine.h"
#include "library/dev/src/renderer/PostProcessEngine.h"
#include "library/dev/src/renderer/RenderLists.h"
#include "library/dev/src/renderer/SceneGraph.h"
#include "library/dev/src/renderer/ShadowEngine.h"
#include "library/dev/src/renderer/TextBillboardRenderer.h"
#include "library/dev/src/spm/ConvexPolyhedron.h"

namespace DPY {
class AbstractShadingEffect;
}
namespace MDL {
class Model;
}
namespace SPM {
class CameraNode;
}

namespace Renderer {

// What the picking pass of a frame needs.
struct PickingRequest
{
    float screenWidth = 0.0f;
    float screenHeight = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    SPM::CameraNode* camera = nullptr;
    bool renderInterface = true;
};

// Draws the 3D world of one game engine: environments, post-processes,
// shadows, the scene graph and its render lists, picking, effects and text
// billboards, in passes the game engine runs in a fixed order each frame.
class RenderEngine : public EnvironmentHolder,
                     public PostProcessEngine,
                     public ShadowEngine,
                     public SceneGraph,
                     public PickingEngine,
                     public EffectManager,
                     public TextBillboardRenderer,
                     public DPY::GraphicConfigurationListener
{
public:
    static constexpr uint32_t kListenerPriority = 20;
    static constexpr int32_t kDefaultOutlineRadius = 2;
    static constexpr float kOutlineDepthBias = 400.0f;

    RenderEngine();
    ~RenderEngine() override;

    void Initialize(uint32_t width, uint32_t height);
    void ResetRenderLists()
    {
        lists.ResetRenderLists();
        visited = nullptr;
    }
    // A model or element about to be freed leaves what the frame will draw.
    void ForgetModel(const MDL::Model* model) { lists.ForgetModel(model); }
    void ForgetElement(const WLD::AbstractTreeElement* element);
    // Effects, the environment blend, then the weather.
    void Update(float dt);
    // Shadow casters and always-visible elements, the sorts, then the text
    // billboards prepared and sorted.
    void CollectVisibleElements(SPM::CameraNode& camera);
    void RenderShadows(SPM::CameraNode& camera, const WLD::ElementList& seen);
    void RenderScene(SPM::CameraNode& camera, Environment& environment);
    void RenderPostProcesses(SPM::CameraNode& camera);
    void RenderPicking(const PickingRequest& request);
    void AddToRenderList(int32_t layer, MDL::Model* model, uint32_t color)
    {
        lists.AddToRenderList(layer, model, color);
    }
    void AddToSkyList(MDL::Model* model, uint32_t color, int32_t layer) { lists.AddToSkyList(model, color, layer); }
    void SetOutlineRadius(int32_t radius) { outlineRadius = radius; }
    int32_t GetOutlineRadius() const { return outlineRadius; }
    // The debug overlays of the flags that are set.
    void DrawDebug();

    void ApplyEnvironment(Environment& environment) override;
    void OnPartitionChanged() override { EffectManager::SetPartition(SceneGraph::GetPartition()); }
    void VisitElements(WLD::ElementList& elements) override;
    void AddEffectToRender(VFX::EffectElt* effect) override { lists.AddEffectToRender(effect); }
    void ClearEffects() override;
    void OnGraphicConfigurationChanged(DPY::GraphicConfiguration& configuration) override;

    RenderLists& GetRenderLists() { return lists; }
    DPY::AbstractShadingEffect* GetOutlineEffect() const { return outlineEffect; }
    const std::vector<SPM::ConvexFace>& GetDebugPolygons() const { return debugPolygons; }

protected:
    // Every model and effect of the passes is drawn through these.
    virtual void RenderModel(MDL::Model& model);
    virtual void RenderEffect(VFX::EffectElt& effect);

private:
    void DrawList(const RenderList& list);
    void ApplySkyColour(const Environment& environment);
    void RenderSkyList(SPM::CameraNode& camera);
    void RenderMaskList();
    void RenderOutlineList(SPM::CameraNode& camera);
    void RenderOutlineOffsets(SPM::CameraNode& camera);
    void RenderHighlightList();
    void RenderGradualAndEffects(SPM::CameraNode& camera);
    void DrawGradualEntry(const RenderEntry& entry);
    void DrawEffectEntry(VFX::EffectElt& effect);
    void DrawShadowHull();

    RenderLists lists{*this, *this};
    // The elements this frame visited, until the lists are reset.
    WLD::ElementList* visited = nullptr;
    int32_t outlineRadius = kDefaultOutlineRadius;
    DPY::AbstractShadingEffect* outlineEffect = nullptr;
    // The renderer's clear colour before a sky colour replaced it.
    uint32_t background = 0;
    bool backgroundSaved = false;
    // The hull overlay's triangles, rebuilt each time it is drawn.
    std::vector<SPM::ConvexFace> debugPolygons;
};

} // namespace Renderer
