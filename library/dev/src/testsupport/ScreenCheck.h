#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "testsupport/ToolRun.h"

namespace TST {

// What a test of the built client on an X display lacks ("" when it has it
// all): a display SDL draws on, xdotool, xwd and ImageMagick.
inline std::string MissingScreenTools()
{
    const char* display = std::getenv("DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const std::string video = driver ? driver : "";
    if (!display || !*display || video == "dummy" || video == "offscreen")
        return "no X display";
    for (const char* tool : {"xdotool", "xwd", "convert"})
        if (RunCommand(std::string("command -v ") + tool + " >/dev/null 2>&1").status != 0)
            return std::string("no ") + tool;
    return "";
}

// Brisk_REQUIRE_GL=1 turns a missing display into a failure instead of a skip.
inline bool ScreenRequired()
{
    const char* required = std::getenv("Brisk_REQUIRE_GL");
    return required && std::string(required) == "1";
}

inline bool FileExists(const std::string& path)
{
    return std::ifstream(path).good();
}

inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Rgb
{
    int r = -1, g = -1, b = -1;
};

// One pixel of an image file, read with ImageMagick; -1s when unreadable.
inline Rgb PixelAt(const std::string& image, int x, int y)
{
    const std::string text = RunCommand("convert '" + image + "' -crop 1x1+" + std::to_string(x) + "+" +
                                        std::to_string(y) + " +repage -depth 8 txt:- 2>/dev/null")
                                 .output;
    Rgb pixel;
    const std::size_t open = text.find('(');
    if (open != std::string::npos)
        std::sscanf(text.c_str() + open, "(%d,%d,%d", &pixel.r, &pixel.g, &pixel.b);
    return pixel;
}

// The first shown window of that title, "" when there is none.
inline std::string FindShownWindow(const std::string& title)
{
    const std::string found =
        RunCommand("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null | head -1").output;
    return found.substr(0, found.find('\n'));
}

// The window's content written to a PNG file; false when xwd or convert fails.
inline bool GrabWindow(const std::string& window, const std::string& png)
{
    return RunCommand("xwd -silent -id " + window + " | convert xwd:- '" + png + "'").status == 0;
}

} // namespace TST
