#pragma once

#include <map>
#include <memory>
#include <string>

#include "sys/Singleton.h"

namespace GUI {

class AbstractFont;

// The fonts by name. Reading bitmap and outline fonts from files is not
// done yet: a font is known once it has been added.
class FontHandler : public SYS::Singleton<FontHandler>
{
public:
    // Null, with a warning, for a name never added.
    AbstractFont* GetFont(const std::string& name);
    // Owned from then on; replaces a font of the same name.
    void AddFont(const std::string& name, AbstractFont* font);
    void RemoveFont(const std::string& name) { fonts.erase(name); }

private:
    friend class SYS::Singleton<FontHandler>;
    FontHandler() = default;

    std::map<std::string, std::unique_ptr<AbstractFont>> fonts;
};

} // namespace GUI
