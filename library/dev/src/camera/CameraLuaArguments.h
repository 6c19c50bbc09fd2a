#pragma once

#include <cmath>
#include <initializer_list>

#include "platform/luaplus/LuaException.h"
#include "library/dev/src/spm/V3d.h"

namespace Camera {

// Script numbers enter the camera's matrix, which every later frame builds
// on: a NaN or an infinity would stay there, so they are refused as argument
// errors. `first` is the stack position of the first value (self is 1).
inline void RequireFinite(int first, std::initializer_list<float> values)
{
    int arg = first;
    for (const float value : values) {
        if (!std::isfinite(value))
            throw LuaPlus::LuaArgumentError(arg, "finite number expected");
        ++arg;
    }
}

inline void RequireFinite(int arg, const SPM::V3d& vector)
{
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(vector[i]))
            throw LuaPlus::LuaArgumentError(arg, "finite numbers expected");
}

} // namespace Camera
