#pragma once

#include <memory>
#include <string>

#include "library/dev/src/wld/AbstractSpatialPartitioning.h"
#include "library/dev/src/wld/VisibilityQuery.h"

namespace SPM {
class CameraNode;
}
namespace WLD {
class AbstractTreeElement;
}

namespace Renderer {

class Environment;
class RenderLists;
class ShadowEngine;

// The world partition where every element and effect is placed, the query
// that finds the shadow candidates and the elements always drawn.
class SceneGraph
{
public:
    static constexpr int32_t kShadowQuerySlot = 1;
    static constexpr int32_t kShadowLayer = 7;

    SceneGraph();
    virtual ~SceneGraph();
    SceneGraph(const SceneGraph&) = delete;
    SceneGraph& operator=(const SceneGraph&) = delete;

    virtual void OnPartitionChanged() = 0;
    // Each element enters its render lists, and the shadow candidates when
    // shadows are on.
    virtual void VisitElements(WLD::ElementList& elements) = 0;

    // An empty name gives a tree over all of space; otherwise the world file.
    void SetWorld(const std::string& name);
    void ReleaseWorld();
    void AddElement(WLD::AbstractTreeElement& element);
    void UpdateElement(WLD::AbstractTreeElement& element);
    void RemoveElement(WLD::AbstractTreeElement& element);

    // After the camera's own visibility step: shadow candidates, always
    // visible elements, shadow casters, then the sorts.
    void CollectVisibleElements(SPM::CameraNode& camera, const Environment& environment, ShadowEngine& shadows,
                                RenderLists& lists);

    WLD::AbstractSpatialPartitioning* GetPartition() const { return partition.get(); }
    WLD::VisibilityQuery& GetVisibilityQuery() { return query; }
    WLD::ElementList& GetShadowCandidates() { return query.GetList(); }
    WLD::ElementList& GetAlwaysVisibleElements() { return alwaysVisible; }

private:
    void CollectShadowCandidates(SPM::CameraNode& camera, const Environment& environment, bool shadowsOn);
    void CollectShadowCasters(SPM::CameraNode& camera, uint32_t distance, ShadowEngine& shadows);

    std::unique_ptr<WLD::AbstractSpatialPartitioning> partition;
    WLD::VisibilityQuery query;
    WLD::ElementList alwaysVisible;
};

} // namespace Renderer
