#include "library/dev/src/spm/QuatSerialization.h"

#include <cstring>

namespace SPM {

float HalfToFloat(std::uint16_t bits)
{
    const std::uint32_t sign = std::uint32_t(bits & 0x8000u) << 16;
    std::uint32_t exponent = (bits >> 10) & 0x1Fu;
    std::uint32_t mantissa = bits & 0x3FFu;
    std::uint32_t out;
    if (exponent == 0x1F) {
        out = sign | 0x7F800000u | (mantissa << 13);
    } else if (exponent != 0) {
        out = sign | ((exponent + 112) << 23) | (mantissa << 13);
    } else if (mantissa == 0) {
        out = sign;
    } else {
        // Subnormal: shift the mantissa up until its leading bit is the implicit one.
        exponent = 113;
        while (!(mantissa & 0x400u)) {
            mantissa <<= 1;
            --exponent;
        }
        out = sign | (exponent << 23) | ((mantissa & 0x3FFu) << 13);
    }
    float result;
    std::memcpy(&result, &out, sizeof result);
    return result;
}

std::uint16_t FloatToHalf(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const std::uint16_t sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
    const std::uint32_t exponent = (bits >> 23) & 0xFFu;
    const std::uint32_t mantissa = bits & 0x7FFFFFu;
    if (exponent == 0xFF) {
        // Keep a NaN a NaN even when its payload sits in the dropped bits.
        if (mantissa == 0)
            return static_cast<std::uint16_t>(sign | 0x7C00u);
        const std::uint16_t payload = static_cast<std::uint16_t>(mantissa >> 13);
        return static_cast<std::uint16_t>(sign | 0x7C00u | (payload ? payload : 0x200u));
    }
    const int unbiased = static_cast<int>(exponent) - 127;
    if (unbiased > 15)
        return static_cast<std::uint16_t>(sign | 0x7C00u);
    if (unbiased >= -14)
        return static_cast<std::uint16_t>(sign | ((unbiased + 15) << 10) | (mantissa >> 13));
    if (unbiased < -24)
        return sign;
    // Subnormal half: the implicit bit joins the mantissa before the shift.
    const std::uint32_t full = mantissa | 0x800000u;
    return static_cast<std::uint16_t>(sign | (full >> (-unbiased - 1)));
}

} // namespace SPM
