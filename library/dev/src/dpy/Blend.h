#pragma once

#include <cstdint>

namespace DPY {
namespace Blend {

enum Mode : uint32_t
{
    BLEND_ZERO = 0,
    BLEND_ONE = 1,
    BLEND_SRC_ALPHA = 2,
    BLEND_INV_SRC_ALPHA = 3,
    BLEND_DEST_ALPHA = 4,
    BLEND_INV_DEST_ALPHA = 5,
    BLEND_SRC_COLOR = 6,
    BLEND_INV_SRC_COLOR = 7,
    BLEND_DEST_COLOR = 8,
    BLEND_INV_DEST_COLOR = 9,
};

} // namespace Blend

// Direct3D blend factors; an unknown factor is BLEND_ONE, an unknown mode ONE (2).
Blend::Mode GetBlendModeFromD3D(uint32_t factor);
uint32_t GetD3DFromBlendMode(Blend::Mode mode);

} // namespace DPY

#include <string>

namespace DPY {

// "BLEND_ZERO" .. "BLEND_INV_DEST_COLOR", exactly; an unknown name logs and
// gives BLEND_ZERO, an unknown mode logs and gives "BLEND_ZERO".
Blend::Mode BlendingFromString(const std::string& name);
std::string BlendingToString(uint32_t mode);

} // namespace DPY
