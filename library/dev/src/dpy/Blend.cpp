#include "dpy/Blend.h"

namespace DPY {

namespace {

struct FactorOfMode
{
    uint32_t factor;
    Blend::Mode mode;
};

const FactorOfMode kFactors[] = {
    {1, Blend::BLEND_ZERO},       {2, Blend::BLEND_ONE},           {3, Blend::BLEND_SRC_COLOR},
    {4, Blend::BLEND_INV_SRC_COLOR}, {5, Blend::BLEND_SRC_ALPHA},  {6, Blend::BLEND_INV_SRC_ALPHA},
    {7, Blend::BLEND_DEST_ALPHA}, {8, Blend::BLEND_INV_DEST_ALPHA}, {9, Blend::BLEND_DEST_COLOR},
    {10, Blend::BLEND_INV_DEST_COLOR},
};

} // namespace

Blend::Mode GetBlendModeFromD3D(uint32_t factor)
{
    for (const FactorOfMode& entry : kFactors)
        if (entry.factor == factor)
            return entry.mode;
    return Blend::BLEND_ONE;
}

uint32_t GetD3DFromBlendMode(Blend::Mode mode)
{
    for (const FactorOfMode& entry : kFactors)
        if (entry.mode == mode)
            return entry.factor;
    return 2;
}

} // namespace DPY
