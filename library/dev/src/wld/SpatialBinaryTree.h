#pragma once

#include <cstddef>
#include <cstdint>

#include "library/dev/src/cln/AABox.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/wld/AbstractSpatialPartitioning.h"

namespace CLN {
class Frustum;
}

namespace WLD {

// The regular partition: a box cut into nx x ny x nz equal leaf cells by
// repeated halving, kept as a complete binary tree in one array (children of
// cell i at 2i + 1 and 2i + 2). An element is filed in the deepest cell that
// wholly contains it.
class SpatialBinaryTree : public AbstractSpatialPartitioning
{
public:
    enum CellClass : int32_t
    {
        Outside = 0,
        Inside = 1,
        Crossing = 2
    };

    struct Cell
    {
        SpatialBinaryTree* owner = nullptr;
        CLN::AABox box;
        SPM::V3d corners[8];
        // Last visibility class, one a query slot.
        int32_t classes[2] = {Inside, Inside};
        int32_t depth = 0;
        ElementList elements;
        // Elements filed in the cell's descendants.
        int32_t subtreeCount = 0;
    };

    // Leaf counts are rounded up to powers of two, and their product is held
    // to this so that a file cannot ask for an array beyond memory.
    static const uint32_t MaxLeafCells = 16384;

    // One cell over an empty box: the first elements give it its size.
    SpatialBinaryTree();
    SpatialBinaryTree(const SPM::V3d& min, const SPM::V3d& max, uint32_t nx, uint32_t nz);
    ~SpatialBinaryTree() override;

    // The partition of a level without a world file: 16 x 1 x 16 cells over
    // +-1.3611293865541154e38.
    static SpatialBinaryTree* CreateDefault();
    // "bruteforce": one cell over +-1.7014117331926443e38.
    static SpatialBinaryTree* CreateBruteForce();

    // A "kdtree" node: its box and "cells" ("1 1 1" when absent). A count that
    // is no number throws boost::bad_lexical_cast.
    bool ReadFromXML(const XML::Element& node);
    void SetCellCounts(uint32_t nx, uint32_t ny, uint32_t nz);
    // Rebuilds the cells over a new box and files every element again.
    void SetBounds(const SPM::V3d& min, const SPM::V3d& max);
    // WARN lines: the element count.
    void DumpStatistics() const;

    void DebugDraw() override;
    void CollectVisible(SPM::CameraNode& camera, int32_t slot, ElementList& list) override;
    void CollectVisibleAlongDirection(SPM::CameraNode& camera, const SPM::V3d& direction, int32_t slot,
                                      ElementList& list) override;
    void Pick(PickResult& result, const CLN::Segment& query) override;
    void AddLeaf(AbstractTreeElement& element) override;
    void RemoveLeaf(AbstractTreeElement& element) override;
    void UpdateLeaf(AbstractTreeElement& element) override;
    SPM::V3d GetMin() const override { return min; }
    SPM::V3d GetMax() const override { return max; }
    // Classifies the cells against the volume, then collects the elements of
    // the cells it does not leave out.
    virtual void CollectVisibleInVolume(const CLN::Frustum& volume, int32_t slot, ElementList& list);

    // Unfiles an element from whichever cell of this tree holds it.
    void RemoveFromCell(AbstractTreeElement& element);

    std::size_t GetNumCells() const { return cells.size(); }
    const Cell& GetCell(std::size_t index) const { return cells[index]; }
    std::size_t GetCellIndex(const Cell& cell) const { return std::size_t(&cell - cells.data()); }
    bool OwnsCell(const Cell* cell) const;
    uint32_t GetNumCellsX() const { return nx; }
    uint32_t GetNumCellsY() const { return ny; }
    uint32_t GetNumCellsZ() const { return nz; }
    // Elements filed anywhere in the tree.
    int32_t GetNumElements() const;

private:
    bool IsInnerCell(std::size_t index) const { return index < cells.size() / 2; }
    void GatherElements(ElementList& elements) const;
    void BuildAllCells();
    void BuildCells(std::size_t index, int32_t depth, uint32_t cx, uint32_t cy, uint32_t cz, const SPM::V3d& center,
                    const SPM::V3d& halfSize);
    void GrowToInclude(const AbstractTreeElement& element);
    bool PlaceDownward(std::size_t index, AbstractTreeElement& element);
    void MoveToCell(Cell& cell, AbstractTreeElement& element);
    void AddToAncestors(std::size_t index, int32_t delta);
    std::size_t ClimbToContainingCell(AbstractTreeElement& element);
    void ClassifyCells(std::size_t index, const CLN::Frustum& volume, int32_t slot);
    bool ClassifyCell(Cell& cell, const CLN::Frustum& volume, int32_t slot);
    void CollectCells(std::size_t index, const CLN::Frustum& volume, int32_t slot, ElementList& list);
    bool CollectCellElements(Cell& cell, const CLN::Frustum& volume, int32_t slot, ElementList& list);
    void CollectSubtree(std::size_t index, ElementList& list) const;
    void PickCells(std::size_t index, PickResult& result, const CLN::Segment& query);

    // Up to 32767 cells of boxes and corners, not scanned by the collector. A
    // cell's pointers lead only to this tree and to its element list's
    // storage, both uncollectable and held elsewhere, and that storage, which
    // lists the elements, is scanned as usual.
    std::vector<Cell, SYS::PointerFreeAllocator<Cell>> cells;
    SPM::V3d min;
    SPM::V3d max;
    uint32_t nx = 0;
    uint32_t ny = 0;
    uint32_t nz = 0;
};

} // namespace WLD
