#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "library/dev/src/spm/V3d.h"

namespace SPM {
class CameraNode;
}
namespace CLN {
class Segment;
}
namespace XML {
class Element;
}

namespace WLD {

class AbstractTreeElement;

using ElementList = std::vector<AbstractTreeElement*>;
// Picked elements keyed by their distance from the query's origin.
using PickResult = std::multimap<float, AbstractTreeElement*>;

// The interface of every world partition: visibility collection, picking and
// the filing of elements. Partitions nest (a sector holds one of its own).
class AbstractSpatialPartitioning
{
public:
    AbstractSpatialPartitioning() = default;
    AbstractSpatialPartitioning(const AbstractSpatialPartitioning&) = delete;
    AbstractSpatialPartitioning& operator=(const AbstractSpatialPartitioning&) = delete;

    virtual void DebugDraw() {}
    virtual ~AbstractSpatialPartitioning() = default;
    // Appends every element that may be seen from the camera, each once.
    virtual void CollectVisible(SPM::CameraNode& camera, int32_t slot, ElementList& list) = 0;
    virtual void CollectVisibleAlongDirection(SPM::CameraNode& camera, const SPM::V3d& direction, int32_t slot,
                                              ElementList& list) = 0;
    virtual void Pick(PickResult& result, const CLN::Segment& query) = 0;
    virtual void AddLeaf(AbstractTreeElement& element) = 0;
    virtual void RemoveLeaf(AbstractTreeElement& element) = 0;
    // Re-files an element that moved or changed size; adds an unfiled one.
    virtual void UpdateLeaf(AbstractTreeElement& element) = 0;
    virtual SPM::V3d GetMin() const = 0;
    virtual SPM::V3d GetMax() const = 0;
    // Boundary included.
    virtual bool Contains(const SPM::V3d& point) const;

    AbstractSpatialPartitioning* GetParent() const { return parent; }
    void SetParent(AbstractSpatialPartitioning* value) { parent = value; }

    // A world file (root "world"); null, with the reason logged, when it
    // cannot be read. The caller owns the partition.
    static AbstractSpatialPartitioning* CreateFromFile(const std::string& path);
    // A "PVS", "kdtree" or "bruteforce" node; null for a null node or another
    // name. Throws boost::bad_lexical_cast on a bad number of the node.
    static AbstractSpatialPartitioning* CreateFromXMLNode(const XML::Element* node);

private:
    AbstractSpatialPartitioning* parent = nullptr;
};

} // namespace WLD
