#pragma once

#include <string>

namespace GUI {

// The code's and a file's version texts, for the screen-file check.
class GUI_Version
{
public:
    GUI_Version() = default;
    GUI_Version(const std::string& codeVersion, const std::string& fileVersion)
        : codeVersion(codeVersion), fileVersion(fileVersion)
    {
    }
    // Compatible when both round up to the same whole number; a compatible
    // file of another version is accepted with an error line.
    bool IsCorrectVersion(const std::string& fileName) const;
    const std::string& GetCodeVersion() const { return codeVersion; }
    const std::string& GetFileVersion() const { return fileVersion; }

private:
    std::string codeVersion;
    std::string fileVersion;
    std::string thirdVersion;
    std::string fourthVersion;
};

} // namespace GUI
