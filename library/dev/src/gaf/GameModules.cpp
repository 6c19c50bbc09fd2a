#include "gaf/GameModules.h"

#include "sys/Window.h"

namespace GAF {

void SetWindowDdeApplicationName(const char* name)
{
    SYS::Win32::Window::SetDdeApplicationName(name);
}

} // namespace GAF
