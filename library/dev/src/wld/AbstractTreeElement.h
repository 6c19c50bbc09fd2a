#pragma once

#include <cstdint>
#include <string>

#include "library/dev/src/wld/SpatialBinaryTree.h"

namespace CLN {
class GeometricObject_ABC;
class Volume_ABC;
} // namespace CLN

namespace WLD {

// The base of everything filed in a world partition: the cell that holds it,
// its memory of recent visibility (one a query slot), its render layer and
// the name of the sector it belongs to ("Global": outside every sector).
class AbstractTreeElement
{
public:
    AbstractTreeElement() = default;
    // A filed element is known to its cell by address: copies would not be.
    AbstractTreeElement(const AbstractTreeElement&) = delete;
    AbstractTreeElement& operator=(const AbstractTreeElement&) = delete;

    // Flag 12: the volume's outline; flag 13: its bounding sphere (not for FX).
    virtual void DebugDraw();
    virtual ~AbstractTreeElement();
    virtual const CLN::Volume_ABC& GetVolume() const = 0;
    virtual bool IsVisible(const CLN::GeometricObject_ABC& query) const;
    // Unfiles the element from its partition.
    virtual void Detach();
    virtual void ExtendAABB(SPM::V3d& min, SPM::V3d& max) const;
    // From the bounding sphere's center; updates the camera's world matrix.
    virtual float GetDistanceToCamera(SPM::CameraNode& camera) const;
    virtual void SetName(const std::string& value) { name = value; }
    // Hands the element to the renderer's list of a layer; true when taken.
    virtual bool AddToRenderLayer(int32_t layer, int32_t parameter) = 0;
    virtual bool AddToOwnRenderLayer();
    virtual int32_t GetRenderParameter() const { return -1; }
    virtual bool IsPickable() const { return true; }

    // Removes every occurrence of the element from its cell's list.
    void DetachFromCell();
    void MarkSeen(int32_t slot);
    // Found visible less than `frames` frames ago (unsigned difference).
    bool WasSeenWithin(int32_t slot, uint32_t frames) const;
    // 10 to 17 frames, fixed for the element's life, spread over addresses so
    // that the re-tests of many elements do not fall on one frame.
    uint32_t GetVisibilityHoldTime() const;
    bool IsOutsideItsPartition() const;
    void UpdateInPartition();
    bool IsInPartition(const AbstractSpatialPartitioning& partition) const;
    const std::string& GetName() const { return name; }
    bool IsHitBy(const CLN::GeometricObject_ABC& query) const;
    bool GetHitPoint(const CLN::GeometricObject_ABC& query, SPM::V3d& point) const;

    SpatialBinaryTree::Cell* GetCell() const { return cell; }
    // The tree whose cell holds the element, or null.
    SpatialBinaryTree* GetTree() const { return cell ? cell->owner : nullptr; }
    int32_t GetRenderLayer() const { return renderLayer; }
    void SetRenderLayer(int32_t layer) { renderLayer = layer; }
    bool IsVisibleFlagSet() const { return visible; }
    void SetVisibleFlag(bool value) { visible = value; }
    int32_t GetLastSeenFrame(int32_t slot) const;

private:
    friend class SpatialBinaryTree;

    SpatialBinaryTree::Cell* cell = nullptr;
    int32_t lastSeenFrame[2] = {-1, -1};
    int32_t renderLayer = 0;
    bool visible = false;
    std::string name = "Global";
};

} // namespace WLD
