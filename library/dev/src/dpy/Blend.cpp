/*
 * Converts blend modes between the Mode enum, its text names and Direct3D factor numbers. Names
 * are looked up by position in one table, while factors go through a table of pairs searched in
 * either direction. Each lookup has a fallback, so an unknown input still gives a usable value.
 */
#include "library/dev/src/dpy/Blend.h"

#include "library/dev/src/dpy/DpyLog.h"
#include "library/dev/src/sys/Log.h"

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

// The index is the enum value, so this order must follow Blend::Mode and not kFactors: index 2 is
// "BLEND_SRC_ALPHA", while factor 3 is BLEND_SRC_COLOR.
const char* const kNames[] = {
    "BLEND_ZERO",      "BLEND_ONE",           "BLEND_SRC_ALPHA", "BLEND_INV_SRC_ALPHA", "BLEND_DEST_ALPHA",
    "BLEND_INV_DEST_ALPHA", "BLEND_SRC_COLOR", "BLEND_INV_SRC_COLOR", "BLEND_DEST_COLOR", "BLEND_INV_DEST_COLOR",
};

} // namespace

Blend::Mode BlendingFromString(const std::string& name)
{
    for (uint32_t mode = 0; mode < sizeof kNames / sizeof kNames[0]; ++mode)
        if (name == kNames[mode])
            return static_cast<Blend::Mode>(mode);
    SYS_LOG_ERROR(logger, "Blend", "Unknown blending %s ", name.c_str());
    return Blend::BLEND_ZERO;
}

std::string BlendingToString(uint32_t mode)
{
    if (mode < sizeof kNames / sizeof kNames[0])
        return kNames[mode];
    SYS_LOG_ERROR(logger, "Blend", "Unknown blending %d ", static_cast<int>(mode));
    return kNames[0];
}

Blend::Mode GetBlendModeFromD3D(uint32_t factor)
{
    for (const FactorOfMode& entry : kFactors)
        if (entry.factor == factor)
            return entry.mode;
    return Blend::BLEND_ONE;
}

uint32_t GetD3DFromBlendMode(Blend::Mode mode)
{
    // Each mode occurs once in kFactors, so factors 1 to 10 survive a round trip: BLEND_SRC_COLOR
    // (6) gives 3, and 3 gives it back.
    for (const FactorOfMode& entry : kFactors)
        if (entry.mode == mode)
            return entry.factor;
    return 2;
}

} // namespace DPY
