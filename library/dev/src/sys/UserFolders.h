#pragma once

#include <string>

namespace SYS {

// The program's folder in the user's application data ("Brisk" under
// $XDG_DATA_HOME, default ~/.local/share); created when missing. Always an
// absolute per-user path.
std::string GetApplicationDataPath();

} // namespace SYS
