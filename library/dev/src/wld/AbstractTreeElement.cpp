/*
 * Ties an element to the cell that files it and answers queries from its volume. Unfiling goes
 * through the tree that owns the cell, if there is one. The memory of visibility is a frame number
 * per slot, written by MarkSeen and compared with the current frame by WasSeenWithin.
 */
#include "library/dev/src/wld/AbstractTreeElement.h"

#include <algorithm>
#include <cstdint>

#include "library/dev/src/cln/IntersectionCalculator.h"
#include "library/dev/src/cln/IntersectionTester.h"
#include "library/dev/src/cln/VisibilityTester.h"
#include "library/dev/src/dpy/BatchRenderer.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/sys/FastMath.h"
#include "library/dev/src/sys/FrameRateTracker.h"
#include "library/dev/src/wld/VisibilityQuery.h"

namespace WLD {

namespace {

const int32_t FxLayer = 3;

} // namespace

void AbstractTreeElement::DebugDraw()
{
    DPY::BatchRenderer* const renderer = DPY::BatchRenderer::PeekInstance();
    if (!renderer || !renderer->IsAnyDebugFlagSet())
        return;
    if (renderer->IsDebugFlagSet(12)) {
        renderer->SetColour(0xFFFF0000u);
        renderer->AddVolume(GetVolume());
    }
    if (renderer->IsDebugFlagSet(13) && renderLayer != FxLayer) {
        renderer->SetColour(0xFFFF8A00u);
        renderer->AddVolume(GetVolume().GetBoundingSphere());
    }
}

// A derived class's override of Detach is not reached from here, and GetVolume is pure again by
// now: unfiling must not need the volume.
AbstractTreeElement::~AbstractTreeElement()
{
    Detach();
}

bool AbstractTreeElement::IsVisible(const CLN::GeometricObject_ABC& query) const
{
    return CLN::TestVisibility(query, GetVolume()) != 0;
}

void AbstractTreeElement::Detach()
{
    if (!cell)
        return;
    // Through the tree, so that the counts of the cells above stay true: the
    // tree skips branches by them and reports them in its statistics.
    if (SpatialBinaryTree* const tree = cell->owner) {
        tree->RemoveFromCell(*this);
        return;
    }
    // With no owning tree, only the cell's list is edited. DetachFromCell leaves the pointer set,
    // so it is cleared here.
    DetachFromCell();
    cell = nullptr;
}

void AbstractTreeElement::ExtendAABB(SPM::V3d& min, SPM::V3d& max) const
{
    SPM::V3d low, high;
    GetVolume().GetAABB(low, high);
    min.Minimize(low);
    max.Maximize(high);
}

float AbstractTreeElement::GetDistanceToCamera(SPM::CameraNode& camera) const
{
    camera.GetNode().UpdateWorldMatrix();
    const SPM::V3d& position = camera.GetWorldMatrix().pos;
    const float squared = SPM::V3d::SquaredDistance(GetVolume().GetBoundingSphere().GetCenter(), position);
    // The squared distance times its inverse root is the distance: 25 * 0.2 = 5, to the precision
    // of FastInvSqrt.
    return squared * SYS::FastInvSqrt(squared);
}

bool AbstractTreeElement::AddToOwnRenderLayer()
{
    return AddToRenderLayer(renderLayer, GetRenderParameter());
}

void AbstractTreeElement::DetachFromCell()
{
    if (!cell)
        return;
    ElementList& elements = cell->elements;
    elements.erase(std::remove(elements.begin(), elements.end(), this), elements.end());
}

void AbstractTreeElement::MarkSeen(int32_t slot)
{
    lastSeenFrame[GetSlotIndex(slot)] = int32_t(SYS::FrameRateTracker::GetFrameNumber());
}

bool AbstractTreeElement::WasSeenWithin(int32_t slot, uint32_t frames) const
{
    // Stays right when the counter wraps: seen at 0xFFFFFFFE and asked at 3, the difference is 5.
    return SYS::FrameRateTracker::GetFrameNumber() - uint32_t(lastSeenFrame[GetSlotIndex(slot)]) < frames;
}

uint32_t AbstractTreeElement::GetVisibilityHoldTime() const
{
    // Skips the three low address bits and keeps the next three: 0x1028 gives 0x205, then 5, so 15
    // frames.
    return 10u + uint32_t((reinterpret_cast<std::uintptr_t>(this) >> 3) & 7u);
}

int32_t AbstractTreeElement::GetLastSeenFrame(int32_t slot) const
{
    return lastSeenFrame[GetSlotIndex(slot)];
}

bool AbstractTreeElement::IsOutsideItsPartition() const
{
    const SpatialBinaryTree* const tree = GetTree();
    // True for an unfiled element as well, as it has no tree.
    return !(tree && tree->Contains(GetVolume().GetBoundingSphere().GetCenter()));
}

void AbstractTreeElement::UpdateInPartition()
{
    // Goes to the tree itself, not to a PVS above it, so the element does not change sector here.
    // An unfiled element is left alone.
    if (SpatialBinaryTree* const tree = GetTree())
        tree->UpdateLeaf(*this);
}

bool AbstractTreeElement::IsInPartition(const AbstractSpatialPartitioning& partition) const
{
    // Matches just the tree that owns the cell; a sector or PVS around that tree gives false.
    return cell && cell->owner == &partition;
}

bool AbstractTreeElement::IsHitBy(const CLN::GeometricObject_ABC& query) const
{
    return IsPickable() && CLN::Intersects(query, GetVolume());
}

bool AbstractTreeElement::GetHitPoint(const CLN::GeometricObject_ABC& query, SPM::V3d& point) const
{
    if (!IsPickable())
        return false;
    CLN::IntersectionPoint hit;
    if (!CLN::ComputeIntersection(query, GetVolume(), hit))
        return false;
    // Written on a hit alone: after false, the caller's point is unchanged.
    point = hit.point;
    return true;
}

} // namespace WLD
