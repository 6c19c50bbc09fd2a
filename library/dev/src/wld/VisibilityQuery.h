#pragma once

#include <cstdint>
#include <string>

#include "library/dev/src/wld/AbstractSpatialPartitioning.h"

namespace WLD {

// What one camera's collection needs: its query slot (0 or 1, so that two
// cameras can query in one frame without disturbing each other's memory of
// visibility) and the result list. Also the table of render-layer names.
class VisibilityQuery
{
public:
    // The display layer's table (DPY::RenderLayer).
    static const int32_t NumLayers = 9;

    VisibilityQuery() = default;
    explicit VisibilityQuery(int32_t slot) : slot(slot) {}
    virtual ~VisibilityQuery() = default;

    int32_t GetSlot() const { return slot; }
    void SetSlot(int32_t value) { slot = value; }
    ElementList& GetList() { return list; }
    const ElementList& GetList() const { return list; }

    // Case-sensitive; an unknown name is 0 ("Opaque").
    static int32_t GetLayerIndex(const std::string& name);
    // Empty for an index outside the table.
    static std::string GetLayerName(int32_t index);

private:
    int32_t slot = 0;
    ElementList list;
};

// Query slots index two-entry arrays: anything but 1 reads as slot 0.
inline int32_t GetSlotIndex(int32_t slot)
{
    return slot == 1 ? 1 : 0;
}

} // namespace WLD
