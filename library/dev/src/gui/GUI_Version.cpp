#include "gui/GUI_Version.h"

#include <cmath>
#include <cstdlib>

#include "gui/GuiLog.h"

namespace GUI {

namespace {

// Text that is no number reads as 0, which no code version matches.
double VersionNumber(const std::string& text)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    return end == text.c_str() || !std::isfinite(value) ? 0.0 : value;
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
