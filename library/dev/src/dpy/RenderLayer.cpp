/*
 * Translates between layer names and their indices, using the position in one name table.
 */
#include "library/dev/src/dpy/RenderLayer.h"

namespace DPY {
namespace RenderLayer {

namespace {

// The order defines the indices: "Opaque" is 0 and "Ghost" is 8.
const char* const kLayerNames[kCount] = {"Opaque",  "Mask",    "Gradual", "FX",   "Highlight",
                                         "Outline", "Picking", "Shadow",  "Ghost"};

} // namespace

int32_t GetIndex(const std::string& name)
{
    for (int32_t i = 0; i < kCount; ++i)
        if (name == kLayerNames[i])
            return i;
    // An unknown name yields 0, the same result as "Opaque".
    return 0;
}

std::string GetName(int32_t index)
{
    if (index < 0 || index >= kCount)
        return std::string();
    return kLayerNames[index];
}

} // namespace RenderLayer
} // namespace DPY
