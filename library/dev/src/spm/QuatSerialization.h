#pragma once

#include <cstdint>

#include <boost/serialization/nvp.hpp>
#include <boost/serialization/split_free.hpp>

#include "library/dev/src/spm/Quat.h"
#include "library/dev/src/spm/V3dSerialization.h"

namespace SPM {

// IEEE 754 binary16 bit pattern to float, exactly (subnormals, infinities and
// NaNs included).
float HalfToFloat(std::uint16_t bits);
// Float to binary16: the mantissa is truncated, values below the smallest
// subnormal become signed zero, overflow becomes infinity, NaN stays NaN.
std::uint16_t FloatToHalf(float value);

} // namespace SPM

namespace boost {
namespace serialization {

// Written as version 0 (imaginary part and real part); later versions hold
// four half floats and are read only.
template <class Archive>
void save(Archive& archive, const SPM::Quat& q, const unsigned int /*version*/)
{
    const SPM::V3d imaginary = q.GetImaginary();
    archive << make_nvp("ImaginaryPart", imaginary);
    archive << make_nvp("RealPart", q.w);
}

template <class Archive>
void load(Archive& archive, SPM::Quat& q, const unsigned int version)
{
    if (version == 0) {
        SPM::V3d imaginary;
        archive >> make_nvp("ImaginaryPart", imaginary);
        archive >> make_nvp("RealPart", q.w);
        q.x = imaginary.x;
        q.y = imaginary.y;
        q.z = imaginary.z;
        return;
    }
    std::int16_t halves[4] = {};
    archive >> make_nvp("ImaginaryPartX", halves[0]);
    archive >> make_nvp("ImaginaryPartY", halves[1]);
    archive >> make_nvp("ImaginaryPartZ", halves[2]);
    archive >> make_nvp("RealPart", halves[3]);
    q.x = SPM::HalfToFloat(std::uint16_t(halves[0]));
    q.y = SPM::HalfToFloat(std::uint16_t(halves[1]));
    q.z = SPM::HalfToFloat(std::uint16_t(halves[2]));
    q.w = SPM::HalfToFloat(std::uint16_t(halves[3]));
}

template <class Archive>
void serialize(Archive& archive, SPM::Quat& q, const unsigned int version)
{
    split_free(archive, q, version);
}

} // namespace serialization
} // namespace boost
