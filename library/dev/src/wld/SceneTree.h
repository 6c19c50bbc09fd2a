#pragma once

#include <memory>
#include <string>

#include "library/dev/src/wld/AbstractSpatialPartitioning.h"
#include "library/dev/src/wld/VisibilityQuery.h"

namespace WLD {

// The partition of the current level as the render engine's scene graph
// holds it: built from the level's world file, or the default k-d tree when
// the level names none; its visible elements collected once a frame.
class SceneTree
{
public:
    SceneTree() = default;
    SceneTree(const SceneTree&) = delete;
    SceneTree& operator=(const SceneTree&) = delete;

    // Deletes the previous partition first. An empty path gives the default
    // tree; false (and no partition) when the file cannot be read.
    bool LoadWorld(const std::string& path);
    AbstractSpatialPartitioning* GetPartition() const { return partition.get(); }
    VisibilityQuery& GetQuery() { return query; }

    // Replaces the query's list by the elements the camera may see and hands
    // each to its own render layer.
    void Collect(SPM::CameraNode& camera);

private:
    std::unique_ptr<AbstractSpatialPartitioning> partition;
    VisibilityQuery query;
};

} // namespace WLD
