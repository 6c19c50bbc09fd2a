/*
 * Files elements in the cells of a repeatedly halved box, held as a binary tree in one array, and
 * answers visibility and segment queries from it. Adding or updating an element first widens the
 * box if need be, which refiles everything, then sinks the element to the deepest cell containing
 * it. An element's cell pointer, that cell's list and the subtreeCount of the cells above must
 * change together, since the query walks skip branches by those counts. A visibility query walks
 * the tree twice, once to classify cells for its slot and once to collect. Elements are held by
 * plain pointer and not owned.
 */
#include "library/dev/src/wld/SpatialBinaryTree.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/lexical_cast.hpp>

#include "library/dev/src/cln/Frustum.h"
#include "library/dev/src/cln/IntersectionTester.h"
#include "library/dev/src/cln/IoXML.h"
#include "library/dev/src/cln/Segment.h"
#include "library/dev/src/dpy/BatchRenderer.h"
#include "library/dev/src/sys/FastMath.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/wld/AbstractTreeElement.h"
#include "library/dev/src/wld/VisibilityQuery.h"
#include "library/dev/src/wld/WldLog.h"
#include "library/dev/src/xml/Document.h"

namespace WLD {

namespace {

const float DefaultExtent = 1.3611293865541154e38f;
// Half of the largest finite float: max - min of this box comes to exactly that largest value, and
// a wider box would overflow.
const float BruteForceExtent = 1.7014117331926443e38f;
// std::min takes its arguments by reference, which would call for an out-of-class definition of
// MaxLeafCells; this constant has storage of its own.
const uint32_t MaxCount = SpatialBinaryTree::MaxLeafCells;

// DebugDraw calls of every tree; the statistics come out once in 1000.
unsigned debugDrawCalls = 0;

// 5 gives 8, and 0 gives 1. Above 2^31 the shift would wrap power to 0 and the loop would not end,
// so SetCellCounts clamps its counts first.
uint32_t RoundUpToPowerOfTwo(uint32_t count)
{
    uint32_t power = 1;
    while (power < count)
        power <<= 1;
    return power;
}

// Center and half size of a box. Where max - min has no float value (the
// brute-force box spans the whole float range) the halves are taken first,
// so that the box stays finite instead of turning to infinities and NaNs.
void GetCenterAndHalfSize(const SPM::V3d& min, const SPM::V3d& max, SPM::V3d& center, SPM::V3d& halfSize)
{
    const SPM::V3d size = max - min;
    if (size.IsFinite()) {
        center = min + size / 2.0f;
        halfSize = size * 0.5f;
    } else {
        center = min * 0.5f + max * 0.5f;
        halfSize = max * 0.5f - min * 0.5f;
    }
}

// subtreeCount leaves out the cell's own list, so both must be empty before a walk may skip the
// branch.
bool HasElements(const SpatialBinaryTree::Cell& cell)
{
    return !cell.elements.empty() || cell.subtreeCount != 0;
}

uint32_t ReadCount(const std::vector<std::string>& pieces, std::size_t index)
{
    if (index >= pieces.size())
        return 1;
    return boost::lexical_cast<uint32_t>(pieces[index]);
}

} // namespace

SpatialBinaryTree::SpatialBinaryTree()
{
    SetCellCounts(1, 1, 1);
}

SpatialBinaryTree::SpatialBinaryTree(const SPM::V3d& min, const SPM::V3d& max, uint32_t nx, uint32_t nz)
{
    // The counts come first: SetBounds rebuilds into the array that SetCellCounts allocates, and
    // root cell 0 does not exist before that.
    SetCellCounts(nx, 1, nz);
    SetBounds(min, max);
}

SpatialBinaryTree::~SpatialBinaryTree()
{
    // Elements may outlive the tree, so their pointers into the cell array are cleared before it
    // is freed. The counts need no upkeep here, as they go with the cells.
    for (Cell& cell : cells)
        for (AbstractTreeElement* const element : cell.elements)
            element->cell = nullptr;
}

SpatialBinaryTree* SpatialBinaryTree::CreateDefault()
{
    // The caller owns the returned tree. The constructor keeps one cell along y, so 16 x 16 leaves
    // make 511 cells in all.
    return new SpatialBinaryTree(SPM::V3d(-DefaultExtent, -DefaultExtent, -DefaultExtent),
                                 SPM::V3d(DefaultExtent, DefaultExtent, DefaultExtent), 16, 16);
}

SpatialBinaryTree* SpatialBinaryTree::CreateBruteForce()
{
    return new SpatialBinaryTree(SPM::V3d(-BruteForceExtent, -BruteForceExtent, -BruteForceExtent),
                                 SPM::V3d(BruteForceExtent, BruteForceExtent, BruteForceExtent), 1, 1);
}

bool SpatialBinaryTree::ReadFromXML(const XML::Element& node)
{
    CLN::AABox box;
    CLN::IoXML::Read(box, &node);
    // Written straight to the members, without SetBounds; SetCellCounts below lays the cells over
    // the new box.
    box.GetAABB(min, max);

    std::string text = "1 1 1";
    node.GetAttribute("cells", text);
    std::vector<std::string> pieces;
    boost::algorithm::split(pieces, text, boost::algorithm::is_any_of(" \t\r\n"), boost::algorithm::token_compress_on);
    // Even with compression, split yields an empty piece for leading or trailing blanks, which
    // lexical_cast would refuse. " 4 2 " becomes "4", "2" and so 4 x 2 x 1 cells.
    pieces.erase(std::remove(pieces.begin(), pieces.end(), std::string()), pieces.end());
    const uint32_t x = ReadCount(pieces, 0);
    const uint32_t y = ReadCount(pieces, 1);
    const uint32_t z = ReadCount(pieces, 2);

    SetCellCounts(x, y, z);
    BuildAllCells();
    return true;
}

void SpatialBinaryTree::SetCellCounts(uint32_t countX, uint32_t countY, uint32_t countZ)
{
    // Missing or zero counts mean one cell along that axis; the product is
    // held to MaxLeafCells by halving the largest count.
    uint32_t counts[3] = {countX, countY, countZ};
    // The cap is itself a power of two, so rounding up after the clamp cannot exceed it.
    for (uint32_t& count : counts)
        count = RoundUpToPowerOfTwo(std::min(std::max(count, 1u), MaxCount));
    // Three counts of 16384 multiply to 2^42, hence the 64-bit product.
    const auto product = [&counts] { return uint64_t(counts[0]) * counts[1] * counts[2]; };
    if (product() > MaxCount) {
        // Counts 100 3 200 round to 128 4 256, a product of 131072. Halving z, then x (the first
        // of two equal counts), then z again ends at 64 4 64, which is 16384. Halving keeps the
        // counts powers of two.
        while (product() > MaxCount)
            *std::max_element(counts, counts + 3) /= 2;
        SYS_LOG_WARN(logger, "SpatialBinaryTree", "Cell counts %u %u %u reduced to %u %u %u", countX, countY, countZ,
                     counts[0], counts[1], counts[2]);
    }

    // Elements point into the cell array: they leave it before it changes.
    ElementList filed;
    GatherElements(filed);
    for (AbstractTreeElement* const element : filed)
        RemoveLeaf(*element);

    nx = counts[0];
    ny = counts[1];
    nz = counts[2];
    // A tree of n leaves that halves at every inner cell has n - 1 inner cells, hence 2n - 1 in
    // all.
    cells.assign(std::size_t(2) * nx * ny * nz - 1, Cell());
    // Built over the current box at once, so that no cell is left without
    // its box whatever the box is set to next.
    BuildAllCells();
    for (AbstractTreeElement* const element : filed)
        AddLeaf(*element);
}

void SpatialBinaryTree::SetBounds(const SPM::V3d& newMin, const SPM::V3d& newMax)
{
    const bool sameMin = newMin == min || SPM::V3d::IsRelativelyEqual(newMin, min);
    const bool sameMax = newMax == max || SPM::V3d::IsRelativelyEqual(newMax, max);
    // This is the usual way out when GrowToInclude calls with a box that already holds the
    // element; without it each add or update would refile the whole tree.
    if (sameMin && sameMax)
        return;
    min = newMin;
    max = newMax;

    ElementList filed;
    GatherElements(filed);
    // Elements leave before the rebuild because BuildCells zeroes subtreeCount; removing them
    // afterwards would drive the counts below zero.
    for (AbstractTreeElement* const element : filed)
        RemoveLeaf(*element);
    BuildAllCells();
    // AddLeaf may widen the box again, so a new box too small for the filed elements does not stay
    // that small. The nested call refiles only what is back in the tree, and this loop then goes
    // on with the rest.
    for (AbstractTreeElement* const element : filed)
        AddLeaf(*element);
}

// Appends a copy of the cells' lists. Callers need the copy, since RemoveLeaf edits those lists
// while they loop.
void SpatialBinaryTree::GatherElements(ElementList& elements) const
{
    for (const Cell& cell : cells)
        elements.insert(elements.end(), cell.elements.begin(), cell.elements.end());
}

void SpatialBinaryTree::BuildAllCells()
{
    SPM::V3d center, halfSize;
    GetCenterAndHalfSize(min, max, center, halfSize);
    BuildCells(0, 0, nx, ny, nz, center, halfSize);
}

// Lays out cell index and its descendants; cx, cy and cz are the leaf counts still to be cut below
// it. It resets counts and classes but not the element lists, so a rebuild requires that no
// element is filed.
void SpatialBinaryTree::BuildCells(std::size_t index, int32_t depth, uint32_t cx, uint32_t cy, uint32_t cz,
                                   const SPM::V3d& center, const SPM::V3d& halfSize)
{
    Cell& cell = cells[index];
    cell.owner = this;
    cell.box.SetFromHalfSizeAndCenter(halfSize, center);
    cell.box.GetCorners(cell.corners);
    cell.subtreeCount = 0;
    cell.classes[0] = cell.classes[1] = Inside;
    cell.depth = depth;

    if (std::max(cx, std::max(cy, cz)) < 2)
        return;
    int axis;
    uint32_t* count;
    // Cuts the axis with the largest remaining count, ties going to z before y before x. For 16 x
    // 1 x 16 the root is cut along z, leaving 16 1 8, the next level along x, leaving 8 1 8, and
    // so on to leaves at depth 8.
    if (cx > cy && cx > cz) {
        axis = 0;
        count = &cx;
    } else if (cy > cz) {
        axis = 1;
        count = &cy;
    } else {
        axis = 2;
        count = &cz;
    }
    // With center 0 and half size 8 on the cut axis, the children get half size 4 and centers -4
    // and 4.
    SPM::V3d childHalf = halfSize;
    childHalf[axis] *= 0.5f;
    SPM::V3d first = center;
    SPM::V3d second = center;
    first[axis] -= childHalf[axis];
    second[axis] += childHalf[axis];
    *count /= 2;
    BuildCells(2 * index + 1, depth + 1, cx, cy, cz, first, childHalf);
    BuildCells(2 * index + 2, depth + 1, cx, cy, cz, second, childHalf);
}

// The element goes to the root first and sinks from there, so that one which no cell contains
// still stays filed and can be found.
void SpatialBinaryTree::AddLeaf(AbstractTreeElement& element)
{
    GrowToInclude(element);
    MoveToCell(cells[0], element);
    if (cells.size() < 2)
        return;
    if (!PlaceDownward(0, element)) {
        const CLN::Sphere& sphere = element.GetVolume().GetBoundingSphere();
        const SPM::V3d& c = sphere.GetCenter();
        SYS_LOG_DEBUG(logger, "SpatialBinaryTree", "Very slow, elt outside root (%.2f %.2f %.2f r %.2f). Added at root.",
                      c.x, c.y, c.z, sphere.GetRadius());
    }
}

void SpatialBinaryTree::GrowToInclude(const AbstractTreeElement& element)
{
    const CLN::Sphere& sphere = element.GetVolume().GetBoundingSphere();
    const float r = sphere.GetRadius();
    const SPM::V3d& c = sphere.GetCenter();
    // 3r² is the squared half diagonal of the cube around the sphere, the same measure as the box
    // test below. Elements with a radius under about 0.18 never widen the box; outside it they
    // stay at the root.
    if (3.0f * r * r < 0.1f)
        return;
    // No box holds a sphere without finite bounds; growing after one would
    // rebuild the tree again at every try.
    if (!c.IsFinite() || !std::isfinite(r))
        return;
    const SPM::V3d extent(r, r, r);
    SPM::V3d newMin = c - extent;
    SPM::V3d newMax = c + extent;
    SPM::V3d center, halfSize;
    GetCenterAndHalfSize(min, max, center, halfSize);
    // A box with next to no size is replaced by the element's cube instead of merged with it, so
    // that its old position does not stretch the result.
    if (halfSize.GetSquaredLength() >= 0.1f) {
        newMin.Minimize(min);
        newMax.Maximize(max);
    }
    SetBounds(newMin, newMax);
}

// Returns false, moving nothing, if this cell does not contain the element. Take a box from 0 to 8
// in x cut into four: a sphere spanning 2.5 to 3.5 passes cell 1 (0 to 4) and lands in cell 4 (2
// to 4), while one straddling 4 fits neither child and stays in cell 0.
bool SpatialBinaryTree::PlaceDownward(std::size_t index, AbstractTreeElement& element)
{
    if (!CLN::ContainsVolume(cells[index].box, element.GetVolume()))
        return false;
    if (IsInnerCell(index) && (PlaceDownward(2 * index + 1, element) || PlaceDownward(2 * index + 2, element)))
        return true;
    MoveToCell(cells[index], element);
    return true;
}

void SpatialBinaryTree::MoveToCell(Cell& cell, AbstractTreeElement& element)
{
    if (element.cell == &cell)
        return;
    // The current cell may belong to another partition.
    if (SpatialBinaryTree* const previous = element.GetTree())
        previous->RemoveFromCell(element);
    element.cell = &cell;
    cell.elements.push_back(&element);
    AddToAncestors(GetCellIndex(cell), 1);
}

void SpatialBinaryTree::RemoveFromCell(AbstractTreeElement& element)
{
    // The local copy is needed for the count update after the element's own pointer has been
    // cleared.
    Cell* const cell = element.cell;
    if (!OwnsCell(cell))
        return;
    element.DetachFromCell();
    element.cell = nullptr;
    AddToAncestors(GetCellIndex(*cell), -1);
}

// Integer division finds the parent from either child: cells 5 and 6 both lead to 2, then 0. The
// starting cell is left alone, as its count covers descendants only.
void SpatialBinaryTree::AddToAncestors(std::size_t index, int32_t delta)
{
    while (index > 0) {
        index = (index - 1) / 2;
        cells[index].subtreeCount += delta;
    }
}

bool SpatialBinaryTree::OwnsCell(const Cell* cell) const
{
    return cell && !cells.empty() && cell >= cells.data() && cell < cells.data() + cells.size();
}

void SpatialBinaryTree::RemoveLeaf(AbstractTreeElement& element)
{
    if (element.cell)
        RemoveFromCell(element);
}

void SpatialBinaryTree::UpdateLeaf(AbstractTreeElement& element)
{
    // An element filed in another partition is moved here whole.
    if (!OwnsCell(element.cell)) {
        AddLeaf(element);
        return;
    }
    // Growing comes before the climb, as it may refile this element and change the cell from which
    // the climb starts.
    GrowToInclude(element);
    PlaceDownward(ClimbToContainingCell(element), element);
}

// Walks up to the nearest cell that contains the element, or to the root if none does, and files
// it there. After a small move this takes few tests, and PlaceDownward can then sink it again from
// the returned cell.
std::size_t SpatialBinaryTree::ClimbToContainingCell(AbstractTreeElement& element)
{
    const std::size_t start = GetCellIndex(*element.cell);
    std::size_t index = start;
    while (index != 0 && !CLN::ContainsVolume(cells[index].box, element.GetVolume()))
        index = (index - 1) / 2;
    if (index != start)
        MoveToCell(cells[index], element);
    return index;
}

void SpatialBinaryTree::CollectVisible(SPM::CameraNode& camera, int32_t slot, ElementList& list)
{
    CLN::Frustum frustum;
    frustum.BuildFromCamera(camera);
    CollectVisibleInVolume(frustum, slot, list);
}

void SpatialBinaryTree::CollectVisibleAlongDirection(SPM::CameraNode& camera, const SPM::V3d& direction,
                                                     int32_t slot, ElementList& list)
{
    CLN::Frustum frustum;
    frustum.BuildFromCameraAndDirection(camera, direction);
    CollectVisibleInVolume(frustum, slot, list);
}

void SpatialBinaryTree::CollectVisibleInVolume(const CLN::Frustum& volume, int32_t slot, ElementList& list)
{
    if (cells.empty())
        return;
    // The reduced index serves both passes, so collection reads the very classes just written.
    // Results are appended; the list is not cleared here.
    const int32_t index = GetSlotIndex(slot);
    ClassifyCells(0, volume, index);
    CollectCells(0, volume, index, list);
}

// Descends only below crossing cells, so cells under an inside or outside one keep classes from
// earlier queries. CollectCells stops at the same cells and does not read those leftovers.
void SpatialBinaryTree::ClassifyCells(std::size_t index, const CLN::Frustum& volume, int32_t slot)
{
    if (!ClassifyCell(cells[index], volume, slot) || !IsInnerCell(index))
        return;
    ClassifyCells(2 * index + 1, volume, slot);
    ClassifyCells(2 * index + 2, volume, slot);
}

bool SpatialBinaryTree::ClassifyCell(Cell& cell, const CLN::Frustum& volume, int32_t slot)
{
    if (!HasElements(cell))
        return false;
    int32_t result = CLN::Frustum::ClassifySphere(volume, cell.box.GetBoundingSphere());
    // The sphere test settles most clear cases with one shape. A sphere that crosses may still
    // surround a box wholly inside or outside, so the eight corners decide then.
    if (result == Crossing)
        result = CLN::Frustum::ClassifyPoints(cell.corners, volume);
    cell.classes[slot] = result;
    return result == Crossing;
}

void SpatialBinaryTree::CollectCells(std::size_t index, const CLN::Frustum& volume, int32_t slot, ElementList& list)
{
    if (!CollectCellElements(cells[index], volume, slot, list) || !IsInnerCell(index))
        return;
    CollectCells(2 * index + 1, volume, slot, list);
    CollectCells(2 * index + 2, volume, slot, list);
}

bool SpatialBinaryTree::CollectCellElements(Cell& cell, const CLN::Frustum& volume, int32_t slot, ElementList& list)
{
    if (!HasElements(cell))
        return false;
    switch (cell.classes[slot]) {
    case Outside:
        return false;
    case Inside:
        // The volume holds the whole cell and so all that is filed below it: the subtree is taken
        // without testing single elements.
        CollectSubtree(GetCellIndex(cell), list);
        return false;
    default:
        break;
    }
    for (AbstractTreeElement* const element : cell.elements) {
        // A recently seen element is listed without a test. It is not marked again here, so the
        // hold runs out and the real test returns; marking would renew the hold at every query.
        if (element->WasSeenWithin(slot, element->GetVisibilityHoldTime())) {
            element->SetVisibleFlag(true);
            list.push_back(element);
            continue;
        }
        const bool visible = element->IsVisible(volume);
        if (visible) {
            element->MarkSeen(slot);
            list.push_back(element);
        }
        element->SetVisibleFlag(visible);
    }
    return true;
}

void SpatialBinaryTree::CollectSubtree(std::size_t index, ElementList& list) const
{
    const Cell& cell = cells[index];
    list.insert(list.end(), cell.elements.begin(), cell.elements.end());
    if (cell.subtreeCount == 0 || !IsInnerCell(index))
        return;
    CollectSubtree(2 * index + 1, list);
    CollectSubtree(2 * index + 2, list);
}

void SpatialBinaryTree::Pick(PickResult& result, const CLN::Segment& query)
{
    if (!cells.empty())
        PickCells(0, result, query);
}

void SpatialBinaryTree::PickCells(std::size_t index, PickResult& result, const CLN::Segment& query)
{
    const Cell& cell = cells[index];
    if (!HasElements(cell) || !CLN::Intersects(query, cell.box))
        return;
    // The walk does not stop at the first hit: each element hit in the cells crossed is entered
    // with its distance from the segment's origin.
    for (AbstractTreeElement* const element : cell.elements) {
        SPM::V3d point;
        if (!element->GetHitPoint(query, point))
            continue;
        // The product of x and 1/sqrt(x) is sqrt(x), the distance: 25 * 0.2 = 5.
        const float squared = SPM::V3d::SquaredDistance(query.GetOrigin(), point);
        result.insert(PickResult::value_type(squared * SYS::FastInvSqrt(squared), element));
    }
    if (!IsInnerCell(index))
        return;
    PickCells(2 * index + 1, result, query);
    PickCells(2 * index + 2, result, query);
}

void SpatialBinaryTree::DebugDraw()
{
    DPY::BatchRenderer* const renderer = DPY::BatchRenderer::GetInstance();
    for (const Cell& cell : cells) {
        if (cell.elements.empty())
            continue;
        // One element gives 94 and 17 give 254; from 18 on the low byte stays at 255, so it cannot
        // carry into the rest of the colour.
        const uint32_t shade = std::min<uint32_t>(10u * uint32_t(cell.elements.size()) + 84u, 255u);
        renderer->SetColour(0xFFFFFF00u + shade);
        SPM::V3d low, high;
        cell.box.GetAABB(low, high);
        renderer->AddBox(low, high);
    }
    DPY::BatchRenderer::ReleaseInstance();

    // The counter is shared, so the statistics describe whichever tree happens to make the
    // thousandth call.
    debugDrawCalls = (debugDrawCalls + 1) % 1000;
    if (debugDrawCalls == 0)
        DumpStatistics();
}

int32_t SpatialBinaryTree::GetNumElements() const
{
    // The root's own list plus its descendants' count covers the tree without a walk.
    return cells.empty() ? 0 : int32_t(cells[0].elements.size()) + cells[0].subtreeCount;
}

void SpatialBinaryTree::DumpStatistics() const
{
    if (cells.empty())
        return;
    const char* const rule = "=====================================================";
    SYS_LOG_WARN(logger, "SpatialBinaryTree", "%s", rule);
    SYS_LOG_WARN(logger, "SpatialBinaryTree", "Spatial Binary Tree statistics");
    SYS_LOG_WARN(logger, "SpatialBinaryTree", "Number of elements: %d", GetNumElements());
    SYS_LOG_WARN(logger, "SpatialBinaryTree", "%s", rule);
}

} // namespace WLD
