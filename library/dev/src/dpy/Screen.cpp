/*
 * Guards the requested size and the size-change flag with one recursive lock, and turns a request
 * into the current size in two steps: NeedsSizeChange tells whether to act, ApplyRequestedSize
 * takes the size over.
 */
#include "library/dev/src/dpy/Screen.h"

namespace DPY {

using Guard = std::lock_guard<std::recursive_mutex>;

void Screen::SetRequestedWidth(uint32_t value)
{
    Guard guard(lock);
    requestedWidth = value;
}

void Screen::SetRequestedHeight(uint32_t value)
{
    Guard guard(lock);
    requestedHeight = value;
}

uint32_t Screen::GetRequestedWidth() const
{
    Guard guard(lock);
    return requestedWidth;
}

uint32_t Screen::GetRequestedHeight() const
{
    Guard guard(lock);
    return requestedHeight;
}

void Screen::SetSizeChangeAllowed(bool allowed)
{
    Guard guard(lock);
    sizeChangeAllowed = allowed;
}

bool Screen::IsSizeChangeAllowed() const
{
    Guard guard(lock);
    return sizeChangeAllowed;
}

bool Screen::NeedsSizeChange() const
{
    Guard guard(lock);
    return sizeChangeAllowed && (requestedWidth != width || requestedHeight != height);
}

// Does not look at the size-change flag itself. The lock is recursive, so a caller may hold
// GetLock() across the check and this call.
void Screen::ApplyRequestedSize()
{
    Guard guard(lock);
    width = requestedWidth;
    height = requestedHeight;
}

Screen& GetDefaultScreen()
{
    // Never destroyed: the window thread may still read it while the process ends.
    static Screen* const screen = new Screen;
    return *screen;
}

} // namespace DPY
