#pragma once

#include <string>

#include "library/dev/src/ipt/DeviceHelper.h"

namespace IPT {

// The abstract joypad: 32 buttons and 4 hats of 4 directions, 16 half axes.
class JoypadDevice_ABC : public DeviceHelper<JoypadTraits>
{
public:
    std::string GetKind() const override { return "joypad"; }
    virtual std::string GetInstanceName() const = 0;
};

} // namespace IPT
