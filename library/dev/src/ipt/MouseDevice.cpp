/*
 * Runs the regular cursor work of the mouse and exposes the device to Lua. ReadHardwareState first
 * hides or shows the cursor by idle time, then lets the cursor manager apply its choice. The Lua
 * functions are thin wrappers that forward to the device or to that manager.
 */
#include "library/dev/src/ipt/MouseDevice.h"

#include <lua.hpp>

#include "library/dev/src/ipt/MouseCursorManager.h"
#include "platform/luaplus/LuaObject.h"

namespace IPT {

namespace {

int PushPos(MouseDevice& mouse, lua_State* L)
{
    lua_pushnumber(L, mouse.GetX());
    lua_pushnumber(L, mouse.GetY());
    return 2;
}

int PushDeltaPos(MouseDevice& mouse, lua_State* L)
{
    lua_pushnumber(L, mouse.GetDeltaX());
    lua_pushnumber(L, mouse.GetDeltaY());
    return 2;
}

double MouseIdleTime(MouseDevice& mouse)
{
    // This is the general device idle time; idle hiding measures GetMessageIdleTime instead.
    return mouse.GetIdleTime();
}

void SetRelativeMode(MouseDevice& mouse, bool on)
{
    if (on)
        mouse.EnterRelativeMode();
    else
        mouse.ExitRelativeMode();
}

bool InRelativeMode(MouseDevice& mouse)
{
    return mouse.IsInRelativeMode();
}

void Enter(MouseDevice& mouse)
{
    mouse.EnterRelativeMode();
}

void Exit(MouseDevice& mouse)
{
    mouse.ExitRelativeMode();
}

void Show(MouseDevice& mouse)
{
    mouse.ShowMouse();
}

void Hide(MouseDevice& mouse)
{
    mouse.HideMouse();
}

void SetCursor(MouseDevice& mouse, std::string name)
{
    mouse.GetCursorManager()->SetCurrentCursor(name);
}

// 2500.9 becomes 2500, and 0.5 becomes 0, which also means never hide. NaN fails the comparisons
// and gives 0.
void SetIdleTimeBeforeHide(MouseDevice& mouse, double ms)
{
    // Truncated; a negative or oversized number never hides.
    mouse.SetIdleHideThreshold(ms > 0.0 && ms < 4294967296.0 ? static_cast<uint32_t>(ms) : 0u);
}

void NeverHide(MouseDevice& mouse)
{
    mouse.SetIdleHideThreshold(0);
}

} // namespace

// The manager's constructor only stores the reference, so nothing is called on the part-built
// mouse.
MouseDevice::MouseDevice() : cursorManager(new MouseCursorManager(*this)) {}

// Defined here, where MouseCursorManager is a complete type, as unique_ptr needs in order to
// delete it.
MouseDevice::~MouseDevice() = default;

void MouseDevice::ReadHardwareState()
{
    // With a threshold of 3000, an idle time of 3001 hides the cursor and 3000 does not.
    if (idleHideThreshold > 0 && GetMessageIdleTime() > idleHideThreshold) {
        // A cursor that is already hidden is not marked, so later movement does not show one that
        // a script hid.
        if (IsCursorShown()) {
            HideMouse();
            hiddenByIdle = true;
        }
    } else if (hiddenByIdle) {
        // Also reached when the threshold is set to 0 while hidden, so turning idle hiding off
        // brings the cursor back.
        ShowMouse();
        hiddenByIdle = false;
    }
    cursorManager->ApplyCursor();
}

std::pair<float, float> MouseDevice::GetPosition() const
{
    return {static_cast<float>(GetX()), static_cast<float>(GetY())};
}

void MouseDevice::RegisterInLua(LuaPlus::LuaObject& table)
{
    DeviceHelper<MouseTraits>::RegisterInLua(table);
    MouseDevice* const self = nullptr;
    table.RegisterObjectDirect("GetIdleTime", self, &MouseIdleTime);
    table.RegisterObjectFunctor("GetPos", self, &PushPos);
    table.RegisterObjectFunctor("GetDeltaPos", self, &PushDeltaPos);
    table.RegisterObjectDirect("SetRelativeMode", self, &SetRelativeMode);
    table.RegisterObjectDirect("IsInRelativeMode", self, &InRelativeMode);
    table.RegisterObjectDirect("EnterRelativeMode", self, &Enter);
    table.RegisterObjectDirect("ExitRelativeMode", self, &Exit);
    table.RegisterObjectDirect("ShowMouse", self, &Show);
    table.RegisterObjectDirect("HideMouse", self, &Hide);
    table.RegisterObjectDirect("SetCursor", self, &SetCursor);
    table.RegisterObjectDirect("SetIdleTimeInMsBeforeHide", self, &SetIdleTimeBeforeHide);
    table.RegisterObjectDirect("NeverHideWhenIdle", self, &NeverHide);
}

} // namespace IPT
