#include "gui/FontHandler.h"

#include "gui/AbstractFont.h"
#include "gui/GuiLog.h"

namespace GUI {

AbstractFont* FontHandler::GetFont(const std::string& name)
{
    const auto found = fonts.find(name);
    if (found != fonts.end())
        return found->second.get();
    SYS_LOG_WARN(logger, "FontHandler", "Unable to find font %s", name.c_str());
    return nullptr;
}

void FontHandler::AddFont(const std::string& name, AbstractFont* font)
{
    fonts[name].reset(font);
}

} // namespace GUI
