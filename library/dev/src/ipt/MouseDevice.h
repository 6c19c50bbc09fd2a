#pragma once

#include <cstdint>

#include "ipt/DeviceHelper.h"

namespace IPT {

class MouseCursorManager;

// The abstract mouse: 7 button and wheel slots, 4 axis slots.
class MouseDevice : public DeviceHelper<MouseTraits>
{
public:
    MouseDevice();
    ~MouseDevice() override;

    std::string GetKind() const override { return "mouse"; }
    // Window pixels, vertical axis down.
    virtual int32_t GetX() const = 0;
    virtual int32_t GetY() const = 0;
    MouseCursorManager* GetCursorManager() const { return cursorManager; }
    virtual void ShowMouse() {}
    virtual void ExitRelativeMode() {}

private:
    MouseCursorManager* cursorManager;
};

} // namespace IPT
