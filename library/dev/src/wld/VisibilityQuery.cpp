/*
 * Resolves render-layer names and indices through the display layer's table, and stops the build
 * if the two layer counts differ.
 */
#include "library/dev/src/wld/VisibilityQuery.h"

#include "library/dev/src/dpy/RenderLayer.h"

namespace WLD {

static_assert(VisibilityQuery::NumLayers == DPY::RenderLayer::kCount, "one table of render layers");

int32_t VisibilityQuery::GetLayerIndex(const std::string& name)
{
    return DPY::RenderLayer::GetIndex(name);
}

std::string VisibilityQuery::GetLayerName(int32_t index)
{
    return DPY::RenderLayer::GetName(index);
}

} // namespace WLD
