#include "ipt/MouseDevice.h"

#include "ipt/MouseCursorManager.h"

namespace IPT {

MouseDevice::MouseDevice() : cursorManager(MouseCursorManager::GetInstance()) {}

MouseDevice::~MouseDevice()
{
    MouseCursorManager::ReleaseInstance();
}

} // namespace IPT
