#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "library/dev/src/ipt/DeviceHelper.h"

namespace IPT {

class MouseCursor;
class MouseCursorManager;

// The abstract mouse: buttons, wheel, position, relative mode, cursor
// visibility and choice, idle hiding and its Lua face. 7 button and wheel
// slots, 4 relative-motion slots.
class MouseDevice : public DeviceHelper<MouseTraits>
{
public:
    MouseDevice();
    ~MouseDevice() override;

    // Idle hiding, then the cursor choice.
    void ReadHardwareState() override;
    std::string GetKind() const override { return "mouse"; }
    void RegisterInLua(LuaPlus::LuaObject& table) override;

    virtual bool IsCursorShown() const = 0;
    virtual void HideMouse() = 0;
    virtual void ShowMouse() = 0;
    virtual bool HasPosition() const = 0;
    // Client pixels, vertical axis down; -1 in relative mode or outside.
    virtual int32_t GetX() const = 0;
    virtual int32_t GetY() const = 0;
    virtual int32_t GetDeltaX() const = 0;
    virtual int32_t GetDeltaY() const = 0;
    virtual uint32_t GetMessageIdleTime() const = 0;
    virtual void SetPos(int32_t x, int32_t y) = 0;
    virtual bool HasMoved() const { return GetDeltaX() != 0 || GetDeltaY() != 0; }
    virtual bool IsInRelativeMode() const = 0;
    virtual void EnterRelativeMode() = 0;
    virtual void ExitRelativeMode() = 0;
    virtual bool HasAxis(int32_t slot) const = 0;
    virtual bool HasButton(int32_t slot) const = 0;
    // Null when the platform refuses.
    virtual MouseCursor* CreateCurrentSystemCursor() = 0;
    virtual MouseCursor* LoadCursorFile(const std::string& name) = 0;
    virtual MouseCursor* CreateArrowCursor() = 0;
    virtual MouseCursor* CreateAppStartingCursor() = 0;
    virtual MouseCursor* CreateWaitCursor() = 0;
    virtual MouseCursor* CreateTextCursor() = 0;
    virtual MouseCursor* LoadCursorResource(int32_t id) = 0;

    std::pair<float, float> GetPosition() const;
    MouseCursorManager* GetCursorManager() const { return cursorManager.get(); }
    // 0: never hide.
    void SetIdleHideThreshold(uint32_t ms) { idleHideThreshold = ms; }
    uint32_t GetIdleHideThreshold() const { return idleHideThreshold; }
    bool IsHiddenByIdle() const { return hiddenByIdle; }

private:
    uint32_t idleHideThreshold = 0;
    bool hiddenByIdle = false;
    std::unique_ptr<MouseCursorManager> cursorManager;
};

} // namespace IPT
