#include "library/dev/src/gui/GUI_Version.h"

#include <cmath>
#include <cstdlib>

#include "library/dev/src/gui/GuiLog.h"

namespace GUI {

namespace {

// Text that is not wholly a number (none, "abc", "5.0x") reads as 0, which
// no code version matches: such a file is refused, never guessed at.
double VersionNumber(const std::string& text)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !std::isfinite(value))
        return 0.0;
    return value;
}

} // namespace

bool GUI_Version::IsCorrectVersion(const std::string& fileName) const
{
    const double file = VersionNumber(fileVersion);
    const double code = VersionNumber(codeVersion);
    if (std::ceil(file) != std::ceil(code))
        return false;
    if (file != code)
        SYS_LOG_ERROR(logger, "GUI_Version",
                      "The file version you are currently using is not up to date.\nFile : %s\nFile version used : "
                      "%s\nCode version used : %s",
                      fileName.c_str(), fileVersion.c_str(), codeVersion.c_str());
    return true;
}

} // namespace GUI
