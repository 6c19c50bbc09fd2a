#include "wld/VisibilityQuery.h"

namespace WLD {

namespace {

const char* const layerNames[VisibilityQuery::NumLayers] = {"Opaque",    "Mask",    "Gradual", "FX",   "Highlight",
                                                            "Outline",   "Picking", "Shadow",  "Ghost"};

} // namespace

int32_t VisibilityQuery::GetLayerIndex(const std::string& name)
{
    for (int32_t i = 0; i < NumLayers; ++i)
        if (name == layerNames[i])
            return i;
    return 0;
}

std::string VisibilityQuery::GetLayerName(int32_t index)
{
    if (index < 0 || index >= NumLayers)
        return std::string();
    return layerNames[index];
}

} // namespace WLD
