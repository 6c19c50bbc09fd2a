#include "gui/AbstractFont.h"

namespace GUI {

namespace {

AbstractFont* defaultFont = nullptr;

} // namespace

void AbstractFont::SetDefaultFont(AbstractFont* font)
{
    defaultFont = font;
}

AbstractFont* AbstractFont::GetDefaultFont()
{
    return defaultFont;
}

} // namespace GUI
