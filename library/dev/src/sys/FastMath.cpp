#include "library/dev/src/sys/FastMath.h"

#include <cstdint>
#include <cstring>

namespace SYS {

// Top 8 fraction bits of 1/sqrt at the start of each interval; the index is
// the exponent's lowest bit followed by the 6 highest fraction bits. With
// m = 1 + (i % 64) / 64 and r the reciprocal square root there scaled into
// [1, 2) (sqrt(2 / m) for i < 64, where the biased exponent is even, and
// 2 / sqrt(m) for i >= 64), S[i] = round(256 * (r - 1)); S[64] would be 256
// and is held at 255. That gives the fixed rows S[0] = 106, S[1] = 103,
// S[62] = 2, S[63] = 1, S[64] = 255, S[65] = 252, S[126] = 109, S[127] = 107.
alignas(64) const std::uint8_t FastInvSqrtSeedTable[128] = {
    106, 103, 101, 98,  95,  93,  90,  88,  85,  83,  81,  78,  76,  74,  72,  70,
    68,  66,  64,  62,  60,  58,  56,  55,  53,  51,  49,  48,  46,  44,  43,  41,
    40,  38,  37,  35,  34,  32,  31,  29,  28,  27,  25,  24,  23,  21,  20,  19,
    18,  16,  15,  14,  13,  12,  11,  10,  8,   7,   6,   5,   4,   3,   2,   1,
    255, 252, 248, 244, 241, 237, 234, 230, 227, 223, 220, 217, 214, 211, 208, 205,
    202, 199, 196, 194, 191, 188, 186, 183, 181, 178, 176, 173, 171, 169, 166, 164,
    162, 160, 158, 156, 154, 152, 150, 148, 146, 144, 142, 140, 138, 136, 135, 133,
    131, 129, 128, 126, 124, 123, 121, 119, 118, 116, 115, 113, 112, 110, 109, 107,
};

float FastInvSqrt(float x)
{
    if (static_cast<double>(x) < static_cast<double>(0.0001f))
        return 0.0f;

    const float half = x * 0.5f;
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const std::uint32_t exponent = (bits >> 23) & 0xFF;
    const std::uint32_t interval = (bits >> 17) & 0x7F;
    const std::uint32_t seedBits =
        (((380 - exponent) << 22) & 0xFF800000u) | (std::uint32_t(FastInvSqrtSeedTable[interval]) << 15);
    float y;
    std::memcpy(&y, &seedBits, sizeof y);

    y = y * (1.5f - half * y * y);
    y = y * (1.5f - half * y * y);
    return y;
}

} // namespace SYS
