/*
 * Divides the world into sectors and an outside partition, and collects what a camera may see by
 * following portals one step. ConstructFromXML builds the sectors first and links their portals in
 * a second pass. CollectVisible flags the sectors that hold the camera, has them collect their own
 * elements and those of their portal targets, then clears the visited flags for the next pass.
 * Elements are filed by FindPartitionFor, which chooses a sector or the outside partition; that
 * one passes them on to its own structure.
 */
#include "library/dev/src/wld/PVSSystem.h"

#include <cfloat>
#include <string>
#include <utility>

#include "library/dev/src/dpy/BatchRenderer.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/spm/Geometry2D.h"
#include "library/dev/src/spm/MathsXml.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/wld/AbstractTreeElement.h"
#include "library/dev/src/wld/WldLog.h"
#include "library/dev/src/xml/Document.h"

namespace WLD {

namespace {

SPM::V3d GetCameraPosition(SPM::CameraNode& camera)
{
    camera.GetNode().UpdateWorldMatrix();
    return camera.GetWorldMatrix().pos;
}

} // namespace

Portal::~Portal()
{
    owner = nullptr;
    target = nullptr;
}

Sector::Sector(AbstractSpatialPartitioning* partition, std::vector<SPM::V2d> footprint)
    : subpartition(partition), footprint(std::move(footprint))
{
    if (subpartition)
        subpartition->SetParent(this);
}

Sector::~Sector() = default;

Sector* Sector::CreateFromXML(const XML::Element& element)
{
    const XML::Element* const node = element.FindChild("subpartition");
    // A missing "subpartition" element is passed on as null, which CreateFromXMLNode logs and
    // answers with null.
    std::unique_ptr<AbstractSpatialPartitioning> partition(
        AbstractSpatialPartitioning::CreateFromXMLNode(node ? node->GetFirstChild() : nullptr));
    std::vector<SPM::V2d> points;
    if (const XML::Element* const polygon = element.FindChild("polygon2d"))
        SPM::ReadPolygon2DFromXML(polygon, points);
    if (!partition)
        return nullptr;
    return new Sector(partition.release(), std::move(points));
}

void Sector::AddPortal(Sector& target)
{
    portals.emplace_back(this, &target);
}

void Sector::DebugDraw()
{
    DPY::BatchRenderer* const renderer = DPY::BatchRenderer::GetInstance();
    renderer->SetColour(cameraInside ? 0xFF0000FFu : 0xFFFF8A00u);
    if (footprint.empty()) {
        renderer->AddBox(GetMin(), GetMax());
    } else {
        // The modulo closes the outline: with 4 points, i = 3 joins point 3 to point 0. The
        // footprint's y is the world's z, drawn at height 0.
        for (std::size_t i = 0; i < footprint.size(); ++i) {
            const SPM::V2d& a = footprint[i];
            const SPM::V2d& b = footprint[(i + 1) % footprint.size()];
            renderer->AddLine(SPM::V3d(a.x, 0.0f, a.y), SPM::V3d(b.x, 0.0f, b.y));
        }
    }
    // Read before the renderer is released, as the pointer is not used after that.
    const bool drawSubpartition = renderer->IsDebugFlagSet(11);
    DPY::BatchRenderer::ReleaseInstance();
    if (drawSubpartition)
        subpartition->DebugDraw();
}

void Sector::CollectVisible(SPM::CameraNode& camera, int32_t slot, ElementList& list)
{
    // Several portals may lead to one sector; the first arrival collects it and the others stop
    // here, so its elements are not listed twice.
    if (visited)
        return;
    visited = true;
    subpartition->CollectVisible(camera, slot, list);
    // Only a sector with the camera inside looks through its portals. With portals from A to B and
    // B to C and the camera in A alone, B is collected and C is not.
    if (!cameraInside)
        return;
    for (const Portal& portal : portals) {
        Sector* const target = portal.Target();
        // Targets that hold the camera are left to PVSSystem's own loop. There they also follow
        // their portals.
        if (target && !target->IsCameraInside())
            target->CollectVisible(camera, slot, list);
    }
}

void Sector::CollectVisibleAlongDirection(SPM::CameraNode& camera, const SPM::V3d& direction, int32_t slot,
                                          ElementList& list)
{
    // Neither the portals nor the visited flag play a part here: just the sector's own partition
    // is asked.
    subpartition->CollectVisibleAlongDirection(camera, direction, slot, list);
}

void Sector::Pick(PickResult& result, const CLN::Segment& query)
{
    subpartition->Pick(result, query);
}

void Sector::AddLeaf(AbstractTreeElement& element)
{
    subpartition->AddLeaf(element);
}

void Sector::RemoveLeaf(AbstractTreeElement& element)
{
    subpartition->RemoveLeaf(element);
}

void Sector::UpdateLeaf(AbstractTreeElement& element)
{
    subpartition->UpdateLeaf(element);
}

SPM::V3d Sector::GetMin() const
{
    return subpartition->GetMin();
}

SPM::V3d Sector::GetMax() const
{
    return subpartition->GetMax();
}

bool Sector::Contains(const SPM::V3d& point) const
{
    if (footprint.empty())
        return subpartition->Contains(point);
    return SPM::IsPointInPolygon2D(SPM::V2d(point.x, point.z), footprint);
}

PVSSystem::~PVSSystem()
{
    // The vector owns the sectors; sectorsById holds the same pointers and must not delete them
    // again.
    for (Sector* const sector : sectors)
        delete sector;
    delete outside;
}

bool PVSSystem::ConstructFromXML(const XML::Element& node)
{
    if (const XML::Element* const child = node.FindChild("subpartition")) {
        // Built before the old partition is deleted: if the node throws, outside still points to a
        // live one.
        AbstractSpatialPartitioning* const partition = CreateFromXMLNode(child->GetFirstChild());
        delete outside;
        outside = partition;
        if (outside)
            outside->SetParent(this);
    }
    for (const XML::Element* sector = node.FindChild("sector"); sector; sector = sector->FindNextSibling("sector"))
        AddSectorAndConstructFromXML(*sector);
    // A second pass, because a portal may name a sector that comes later in the file; all must be
    // registered before idref is looked up.
    for (const XML::Element* sector = node.FindChild("sector"); sector; sector = sector->FindNextSibling("sector")) {
        std::string id;
        if (!sector->GetAttribute("id", id))
            continue;
        Sector* const owner = FindSector(id);
        if (!owner)
            continue; // its partition could not be built
        for (const XML::Element* portal = sector->FindChild("portal"); portal;
             portal = portal->FindNextSibling("portal")) {
            std::string idref;
            if (!portal->GetAttribute("idref", idref))
                continue;
            // A portal to an unknown id is dropped, which also covers targets whose partition
            // could not be built.
            if (Sector* const target = FindSector(idref))
                owner->AddPortal(*target);
        }
    }
    // Skipped sectors or an absent outside partition do not make the node fail.
    return true;
}

void PVSSystem::AddSectorAndConstructFromXML(const XML::Element& element)
{
    std::string id;
    if (!element.GetAttribute("id", id))
        return;
    // The first definition of an id wins; later ones are logged and not built.
    if (sectorsById.count(id) != 0) {
        SYS_LOG_WARN(logger, "PVSSystem", "multiple defined sector %s", id.c_str());
        return;
    }
    Sector* const sector = Sector::CreateFromXML(element);
    if (!sector) {
        // Not registered at all: an empty entry would be found by name later.
        SYS_LOG_WARN(logger, "PVSSystem", "Sector %s has no spatial partition: ignored with its portals", id.c_str());
        return;
    }
    sector->SetParent(this);
    // Both containers need the sector: the map for lookup by id, the vector for visits and
    // deletion.
    sectorsById[id] = sector;
    sectors.push_back(sector);
}

Sector* PVSSystem::FindSector(const std::string& id) const
{
    const auto found = sectorsById.find(id);
    return found == sectorsById.end() ? nullptr : found->second;
}

// An empty name goes by position: the first sector in list order that contains the sphere's center
// wins, so where two overlap the earlier one takes the element. "Global" means the outside
// partition if there is one, and otherwise is looked up like any sector id. A name no sector has
// falls back to the outside partition, which may be null.
AbstractSpatialPartitioning* PVSSystem::FindPartitionFor(const AbstractTreeElement& element) const
{
    const std::string& name = element.GetName();
    if (name.empty()) {
        const SPM::V3d& center = element.GetVolume().GetBoundingSphere().GetCenter();
        for (Sector* const sector : sectors)
            if (sector->Contains(center))
                return sector;
        return outside;
    }
    if (name == "Global" && outside)
        return outside;
    if (Sector* const sector = FindSector(name))
        return sector;
    return outside;
}

void PVSSystem::DebugDraw()
{
    for (const auto& entry : sectorsById)
        entry.second->DebugDraw();
    DPY::BatchRenderer* const renderer = DPY::BatchRenderer::GetInstance();
    // One line of text per sector that holds the camera: the first at y = 20, the second at 40.
    float y = 20.0f;
    for (const auto& entry : sectorsById) {
        if (!entry.second->IsCameraInside())
            continue;
        renderer->AddText(SPM::V2d(20.0f, y), entry.first);
        y += 20.0f;
    }
    DPY::BatchRenderer::ReleaseInstance();
    if (outside)
        outside->DebugDraw();
}

void PVSSystem::CollectVisible(SPM::CameraNode& camera, int32_t slot, ElementList& list)
{
    const SPM::V3d position = GetCameraPosition(camera);
    // All flags are set before any sector collects, since a sector reads those of its portal
    // targets. In a single loop, a later target would still show the previous camera position.
    for (Sector* const sector : sectors)
        sector->SetCameraInside(sector->Contains(position));
    for (Sector* const sector : sectors)
        if (sector->IsCameraInside())
            sector->CollectVisible(camera, slot, list);
    // Asked wherever the camera stands, even inside a sector.
    if (outside)
        outside->CollectVisible(camera, slot, list);
    // Clears every sector, as portals also mark ones without the camera; a flag left set would
    // hide its sector in the next pass.
    for (Sector* const sector : sectors)
        sector->SetVisited(false);
}

void PVSSystem::CollectVisibleAlongDirection(SPM::CameraNode& camera, const SPM::V3d&, int32_t slot,
                                             ElementList& list)
{
    // The direction is not used: the camera's position alone decides which sectors are collected.
    CollectVisible(camera, slot, list);
}

void PVSSystem::Pick(PickResult& result, const CLN::Segment& query)
{
    if (outside)
        outside->Pick(result, query);
    // Portals do not limit picking: sectors the camera cannot see are queried as well.
    for (Sector* const sector : sectors)
        sector->Pick(result, query);
}

void PVSSystem::AddLeaf(AbstractTreeElement& element)
{
    // With no matching sector and no outside partition, the element stays unfiled.
    if (AbstractSpatialPartitioning* const target = FindPartitionFor(element))
        target->AddLeaf(element);
}

void PVSSystem::RemoveLeaf(AbstractTreeElement& element)
{
    // The element knows its cell, so no lookup is made. Its name or position may have changed
    // since it was filed, and FindPartitionFor could then name another partition.
    element.Detach();
}

void PVSSystem::UpdateLeaf(AbstractTreeElement& element)
{
    AbstractSpatialPartitioning* const target = FindPartitionFor(element);
    const SpatialBinaryTree* const tree = element.GetTree();
    // Holds when the outside partition is itself the tree that files the element. A sector is
    // never that tree, only the holder of a partition, so elements bound for a sector are removed
    // and filed anew below.
    if (target && tree && static_cast<const AbstractSpatialPartitioning*>(tree) == target) {
        target->UpdateLeaf(element);
        return;
    }
    // Out of the old cell first, so that the element is not listed in two places.
    if (element.GetCell())
        RemoveLeaf(element);
    if (target)
        target->AddLeaf(element);
}

SPM::V3d PVSSystem::GetMin() const
{
    // The outside partition alone sets the box; sectors do not widen it. Without one, the limits
    // span the whole float range and the inherited Contains accepts every finite point.
    return outside ? outside->GetMin() : SPM::V3d(-FLT_MAX, -FLT_MAX, -FLT_MAX);
}

SPM::V3d PVSSystem::GetMax() const
{
    return outside ? outside->GetMax() : SPM::V3d(FLT_MAX, FLT_MAX, FLT_MAX);
}

} // namespace WLD
