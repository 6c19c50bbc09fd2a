/*
 * Shows SDL message boxes, but only after the environment suggests there is a display; otherwise
 * the calls return their failure value without touching SDL. Show and Ask share that check and the
 * mapping from icon to SDL flags.
 */
#include "platform/msgbox/MsgBox.h"

#include <cstdlib>
#include <cstring>

#include <SDL.h>

namespace MsgBox {

namespace {

// A variable that is set but empty counts as not set.
bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

Uint32 FlagsOf(Icon icon)
{
    switch (icon) {
    case Icon::Warning:
        return SDL_MESSAGEBOX_WARNING;
    case Icon::Error:
        return SDL_MESSAGEBOX_ERROR;
    case Icon::None:
        break;
    }
    return 0;
}

} // namespace

bool HasDisplay()
{
    // These drivers draw nothing visible, so they rule out a box even when a display is named.
    if (const char* driver = std::getenv("SDL_VIDEODRIVER")) {
        if (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)
            return false;
    }
    return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

bool Show(const char* title, const char* text, Icon icon)
{
    if (!HasDisplay())
        return false;
    return SDL_ShowSimpleMessageBox(FlagsOf(icon), title, text, nullptr) == 0;
}

int Ask(const char* title, const char* text, Icon icon, const char* first, const char* second)
{
    if (!HasDisplay())
        return -1;
    const SDL_MessageBoxButtonData buttons[2] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, first},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, second},
    };
    SDL_MessageBoxData data = {};
    data.flags = FlagsOf(icon);
    data.title = title;
    data.message = text;
    data.numbuttons = 2;
    data.buttons = buttons;
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0)
        return -1;
    // A box closed without a button leaves -1 in pressed, which counts as the second answer.
    return pressed == 1 ? 1 : 0;
}

} // namespace MsgBox
