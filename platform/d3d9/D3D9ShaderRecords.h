#pragma once

#include <array>
#include <cstdint>
#include <map>

namespace D3D9 {

// The constant registers of one shader kind as the device holds them.
struct ShaderConstantRecords
{
    std::map<uint32_t, std::array<float, 4>> floats;
    std::map<uint32_t, std::array<int32_t, 4>> integers;
    std::map<uint32_t, int32_t> booleans;
};

} // namespace D3D9
