/*
 * Owns the spatial partition of the world and turns what a camera sees into sorted render lists
 * and shadow casters. SetWorld replaces the partition and tells the derived class through
 * OnPartitionChanged; without a partition, the element calls do nothing. CollectVisibleElements is
 * the per-frame path: it gathers shadow candidates, visits the always visible elements, filters
 * the candidates into casters and sorts the lists. The candidate list inside the query is the
 * state these steps share, so their order matters.
 */
#include "library/dev/src/renderer/SceneGraph.h"

#include <algorithm>

#include "library/dev/src/cln/GeometricObject.h"
#include "library/dev/src/cln/Sphere.h"
#include "library/dev/src/renderer/Environment.h"
#include "library/dev/src/renderer/RenderLists.h"
#include "library/dev/src/renderer/ShadowEngine.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/sys/FastMath.h"
#include "library/dev/src/wld/AbstractTreeElement.h"
#include "library/dev/src/wld/SpatialBinaryTree.h"

namespace Renderer {

namespace {

// The span from minus to plus this value is about 2.72e38, below the float maximum of about
// 3.40e38, so the size of the box stays finite.
const float kWorldExtent = 1.3611294e38f;
const uint32_t kShadowCasterColor = 0xFFFFFFFFu;
const size_t kShadowCandidateRoom = 512;

} // namespace

SceneGraph::SceneGraph() : query(kShadowQuerySlot)
{
    query.GetList().reserve(kShadowCandidateRoom);
}

// ReleaseWorld must not be called from here: it calls OnPartitionChanged, which is pure virtual
// and whose override is gone by now.
SceneGraph::~SceneGraph() = default;

void SceneGraph::SetWorld(const std::string& name)
{
    // OnPartitionChanged therefore runs twice for each SetWorld, first with no partition and then
    // with the new one.
    ReleaseWorld();
    if (name.empty()) {
        partition = std::make_unique<WLD::SpatialBinaryTree>(SPM::V3d(-kWorldExtent, -kWorldExtent, -kWorldExtent),
                                                             SPM::V3d(kWorldExtent, kWorldExtent, kWorldExtent), 16,
                                                             16);
    } else {
        std::string path = name;
        std::replace(path.begin(), path.end(), '\\', '/');
        partition.reset(WLD::AbstractSpatialPartitioning::CreateFromFile(path));
    }
    OnPartitionChanged();
}

void SceneGraph::ReleaseWorld()
{
    partition.reset();
    alwaysVisible.clear();
    OnPartitionChanged();
}

void SceneGraph::AddElement(WLD::AbstractTreeElement& element)
{
    if (partition)
        partition->AddLeaf(element);
}

void SceneGraph::UpdateElement(WLD::AbstractTreeElement& element)
{
    if (partition)
        partition->UpdateLeaf(element);
}

void SceneGraph::RemoveElement(WLD::AbstractTreeElement& element)
{
    // An element without a cell is in no tree, so there is nothing to take out.
    if (partition && element.GetCell())
        partition->RemoveLeaf(element);
}

void SceneGraph::CollectShadowCandidates(SPM::CameraNode& camera, const Environment& environment, bool shadowsOn)
{
    WLD::ElementList& candidates = query.GetList();
    // Cleared before the early return, so that with shadows off the caster step finds no
    // candidates from an earlier frame.
    candidates.clear();
    if (!shadowsOn || !partition)
        return;
    SPM::V3d direction = environment.GetLightDirection();
    // ShadowEngine::DrawShadowList makes the same substitution; the two must agree, or casters
    // would be gathered for another light than the one drawn.
    if (environment.IsLinkedToCameraUp())
        direction = -camera.GetWorldMatrix().up;
    partition->CollectVisibleAlongDirection(camera, direction, query.GetSlot(), candidates);
}

void SceneGraph::CollectShadowCasters(SPM::CameraNode& camera, uint32_t distance, ShadowEngine& shadows)
{
    const SPM::V3d eye = camera.GetWorldMatrix().pos;
    for (WLD::AbstractTreeElement* const candidate : query.GetList()) {
        // A distance of 0 means no limit. Otherwise the length is squared * 1/sqrt(squared): 10000
        // * 0.01 gives about 100, which a limit of 50 rejects. Tiny values count as 0 to keep zero
        // out of the inverse root.
        if (distance != 0) {
            const float squared = SPM::V3d::SquaredDistance(eye, candidate->GetVolume().GetCenter());
            const float length = squared < 0.0001f ? 0.0f : squared * SYS::FastInvSqrt(squared);
            if (length > float(distance))
                continue;
        }
        // Only an element that reports having entered the shadow layer becomes a caster. The
        // caster list is not cleared here; RenderLists::ResetRenderLists does that.
        if (candidate->AddToRenderLayer(kShadowLayer, int32_t(kShadowCasterColor)))
            shadows.GetShadowCasters().push_back(candidate);
    }
}

void SceneGraph::CollectVisibleElements(SPM::CameraNode& camera, const Environment& environment,
                                        ShadowEngine& shadows, RenderLists& lists)
{
    const bool shadowsOn = shadows.IsShadowEngineEnabled() && environment.IsShadowEnabled();
    CollectShadowCandidates(camera, environment, shadowsOn);
    // Must come after the candidates are collected, which clears their list, and before the
    // casters are picked, because a visit may add candidates. The list is emptied afterwards, so
    // elements have to be entered again for the next call.
    VisitElements(alwaysVisible);
    alwaysVisible.clear();
    CollectShadowCasters(camera, environment.GetShadowDistance(), shadows);
    lists.SortRenderLists(camera.GetWorldMatrix().pos);
}

} // namespace Renderer
