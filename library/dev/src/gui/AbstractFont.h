#pragma once

namespace GUI {

// A font the GUI draws text with. So far only the process-wide default that
// labels and buttons start with.
class AbstractFont
{
public:
    virtual ~AbstractFont() = default;

    // Not owned: fonts belong to the font handler.
    static void SetDefaultFont(AbstractFont* font);
    static AbstractFont* GetDefaultFont();
};

} // namespace GUI
