/*
 * Passes the factories' DDE application name on to the window class.
 */
#include "library/dev/src/gaf/GameModules.h"

#include "library/dev/src/sys/Window.h"

namespace GAF {

void SetWindowDdeApplicationName(const char* name)
{
    SYS::Win32::Window::SetDdeApplicationName(name);
}

} // namespace GAF
