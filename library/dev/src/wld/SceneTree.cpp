/*
 * Owns the level's partition and passes what the camera may see from it to the render layers,
 * through the list kept in the query.
 */
#include "library/dev/src/wld/SceneTree.h"

#include "library/dev/src/wld/AbstractTreeElement.h"
#include "library/dev/src/wld/SpatialBinaryTree.h"

namespace WLD {

bool SceneTree::LoadWorld(const std::string& path)
{
    partition.reset();
    partition.reset(path.empty() ? SpatialBinaryTree::CreateDefault()
                                 : AbstractSpatialPartitioning::CreateFromFile(path));
    return partition != nullptr;
}

void SceneTree::Collect(SPM::CameraNode& camera)
{
    ElementList& list = query.GetList();
    // Cleared before the partition is tested, so that without one no elements of an earlier pass
    // remain.
    list.clear();
    if (!partition)
        return;
    partition->CollectVisible(camera, query.GetSlot(), list);
    for (AbstractTreeElement* const element : list)
        element->AddToOwnRenderLayer();
}

} // namespace WLD
