#pragma once

#include <cstdint>
#include <string>

namespace D3D9 {

// The symbolic name of a result code ("D3DERR_DEVICELOST"); an unknown code
// gives its value in hex ("0x12345678").
std::string GetErrorName(int32_t result);
// One line saying what the code means; "Unknown error" for an unknown one.
std::string GetErrorDescription(int32_t result);

} // namespace D3D9
