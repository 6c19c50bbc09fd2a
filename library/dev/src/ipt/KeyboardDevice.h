#pragma once

#include "ipt/DeviceHelper.h"

namespace IPT {

// The abstract keyboard: 255 key slots at their DirectInput scan codes. In
// the text (ASCII) input mode typed characters go to a consumer instead of
// to key commands.
class KeyboardDevice_ABC : public DeviceHelper<KeyboardTraits>
{
public:
    std::string GetKind() const override { return "keyboard"; }

    virtual void EnterAsciiInputMode() { asciiInputMode = true; }
    virtual void ExitAsciiInputMode() { asciiInputMode = false; }
    bool IsInAsciiInputMode() const { return asciiInputMode; }

private:
    bool asciiInputMode = false;
};

} // namespace IPT
