#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/dev/src/spm/V2d.h"
#include "library/dev/src/wld/AbstractSpatialPartitioning.h"

namespace WLD {

class Sector;

// A one-way link: from its owning sector, the target sector can be seen.
// Neither sector is owned.
class Portal
{
public:
    Portal(Sector* owner, Sector* target) : owner(owner), target(target) {}
    Portal(const Portal&) = default;
    Portal& operator=(const Portal&) = default;
    virtual ~Portal();

    Sector* GetOwner() const { return owner; }
    Sector* Target() const { return target; }

private:
    Sector* owner;
    Sector* target;
};

// A named zone of a potentially-visible-set partition: a footprint on the
// ground plane (x, z) and a partition of its own for its elements.
class Sector : public AbstractSpatialPartitioning
{
public:
    // Takes the subpartition; an empty footprint lets the subpartition's box
    // stand for the sector.
    Sector(AbstractSpatialPartitioning* subpartition, std::vector<SPM::V2d> footprint);
    ~Sector() override;

    // A "sector" element; null when its partition cannot be built. Throws
    // boost::bad_lexical_cast on a bad number.
    static Sector* CreateFromXML(const XML::Element& element);
    void AddPortal(Sector& target);

    void DebugDraw() override;
    void CollectVisible(SPM::CameraNode& camera, int32_t slot, ElementList& list) override;
    void CollectVisibleAlongDirection(SPM::CameraNode& camera, const SPM::V3d& direction, int32_t slot,
                                      ElementList& list) override;
    void Pick(PickResult& result, const CLN::Segment& query) override;
    void AddLeaf(AbstractTreeElement& element) override;
    void RemoveLeaf(AbstractTreeElement& element) override;
    void UpdateLeaf(AbstractTreeElement& element) override;
    SPM::V3d GetMin() const override;
    SPM::V3d GetMax() const override;
    // By the footprint when there is one, whatever the height.
    bool Contains(const SPM::V3d& point) const override;

    AbstractSpatialPartitioning* GetSubpartition() const { return subpartition.get(); }
    const std::vector<Portal>& GetPortals() const { return portals; }
    const std::vector<SPM::V2d>& GetFootprint() const { return footprint; }
    bool IsCameraInside() const { return cameraInside; }
    void SetCameraInside(bool value) { cameraInside = value; }
    bool IsVisited() const { return visited; }
    void SetVisited(bool value) { visited = value; }

private:
    std::unique_ptr<AbstractSpatialPartitioning> subpartition;
    std::vector<Portal> portals;
    bool cameraInside = true;
    bool visited = false;
    std::vector<SPM::V2d> footprint;
};

// Sectors, each listing the sectors seen from it, and an optional outside
// partition for everything else. A camera sees every sector it stands in,
// the sectors those list, and the outside partition.
class PVSSystem : public AbstractSpatialPartitioning
{
public:
    PVSSystem() = default;
    ~PVSSystem() override;

    // A "PVS" node.
    bool ConstructFromXML(const XML::Element& node);
    void AddSectorAndConstructFromXML(const XML::Element& element);
    // The sector or the outside partition an element belongs to, by its name
    // or (empty name) by its position; null when neither.
    AbstractSpatialPartitioning* FindPartitionFor(const AbstractTreeElement& element) const;

    void DebugDraw() override;
    void CollectVisible(SPM::CameraNode& camera, int32_t slot, ElementList& list) override;
    void CollectVisibleAlongDirection(SPM::CameraNode& camera, const SPM::V3d& direction, int32_t slot,
                                      ElementList& list) override;
    void Pick(PickResult& result, const CLN::Segment& query) override;
    void AddLeaf(AbstractTreeElement& element) override;
    void RemoveLeaf(AbstractTreeElement& element) override;
    void UpdateLeaf(AbstractTreeElement& element) override;
    SPM::V3d GetMin() const override;
    SPM::V3d GetMax() const override;

    const std::map<std::string, Sector*>& GetSectorsById() const { return sectorsById; }
    const std::vector<Sector*>& GetSectors() const { return sectors; }
    Sector* FindSector(const std::string& id) const;
    AbstractSpatialPartitioning* GetOutsidePartition() const { return outside; }

private:
    std::map<std::string, Sector*> sectorsById;
    std::vector<Sector*> sectors;
    AbstractSpatialPartitioning* outside = nullptr;
};

} // namespace WLD
