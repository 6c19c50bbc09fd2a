#pragma once

#include <map>
#include <string>

#include <boost/noncopyable.hpp>

#include "library/dev/src/sys/ResourceManager.h"
#include "library/dev/src/sys/Singleton.h"
#include "library/dev/src/sys/Unicode.h"

namespace GUI {

class AbstractFont;

// The GUI's fonts by name (case-insensitive, held weakly), made on first use
// from the font files the resource collections declare: bitmap fonts from a
// ".fnt" descriptor beside the image, outline fonts through FreeType. The
// lock is held through a font's creation, so a font is never made twice.
class FontHandler : public SYS::ResourceManager<AbstractFont, std::string, SYS::CaseInsensitiveLess>,
                    public SYS::Singleton<FontHandler>,
                    private boost::noncopyable
{
public:
    ~FontHandler() override;

    // Null, with a warning, when the font cannot be made.
    AbstractFont* GetFont(const std::string& name) { return Get(name); }
    // Whether a font of the name was added or a collection declared its
    // file: asked by those that wait for a font without a warning a frame.
    bool Declares(const std::string& name);
    // A font made elsewhere, kept alive by the handler under the name.
    void AddFont(const std::string& name, AbstractFont* font);
    void RemoveFont(const std::string& name);
    // A name registered again keeps its first file (exact names).
    void RegisterFontFile(const std::string& name, const std::string& folder, const std::string& fileName);
    // True when the name was new and is now recorded.
    bool RegisterFontFile(const std::string& name, const std::string& path);
    // Drops the record of the name, when there is one.
    void ForgetFontFile(const std::string& name) { fontFiles.erase(name); }
    // Empty when the name was never registered.
    std::string FindFontFile(const std::string& name) const;
    AbstractFont* CreateFont(const std::string& name);
    void DeleteAll();

protected:
    AbstractFont* Load(const std::string& name) override;

private:
    friend class SYS::Singleton<FontHandler>;
    FontHandler();

    AbstractFont* CreateBitmapFont(const std::string& name, const std::string& path);

    std::multimap<std::string, std::string> fontFiles;
    std::map<std::string, AbstractFont*, SYS::CaseInsensitiveLess> addedFonts;
};

} // namespace GUI
