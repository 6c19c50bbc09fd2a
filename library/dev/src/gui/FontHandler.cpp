/*
 * Turns font names into fonts on demand. Load prefers a font handed over through AddFont;
 * otherwise CreateFont picks the kind by the file's extension, building a bitmap font here or
 * asking the FreeType manager for an outline font. That split also decides ownership: this class
 * deletes added and bitmap fonts but leaves the outline fonts to their manager. The constructor
 * brings up the texture handler and the FreeType manager, and the destructor releases them in
 * reverse order once the fonts are gone.
 */
#include "library/dev/src/gui/FontHandler.h"

#include <algorithm>
#include <memory>

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/filesystem/path.hpp>

#include "library/dev/src/gui/AbstractFont.h"
#include "library/dev/src/gui/BitmapFont.h"
#include "library/dev/src/gui/FreeTypeManager.h"
#include "library/dev/src/gui/GuiLog.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/sys/MemFile.h"
#include "library/dev/src/sys/MultiFileSystem.h"

namespace GUI {

FontHandler::FontHandler()
{
    TextureHandler::GetInstance();
    FreeTypeManager::GetInstance();
}

FontHandler::~FontHandler()
{
    // Must come while the FreeType manager still exists: DeleteAll asks it which fonts are its
    // own, and without it would delete those as well.
    DeleteAll();
    // The glyph textures before the packer pages they are drawn from.
    FreeTypeManager::ReleaseInstance();
    TextureHandler::ReleaseInstance();
    fontFiles.clear();
}

void FontHandler::AddFont(const std::string& name, AbstractFont* font)
{
    std::lock_guard<std::recursive_mutex> guard(GetLock());
    const auto found = addedFonts.find(name);
    // Adding the same font again under its name must not delete it.
    if (found != addedFonts.end() && found->second != font)
        delete found->second;
    addedFonts[name] = font;
    // Drops what the resource manager holds for the name, so that the next request goes through
    // Load and finds the added font.
    Remove(name);
}

bool FontHandler::Declares(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> guard(GetLock());
    // The two lookups differ: added fonts match in any letter case, declared files only by the
    // exact name.
    return addedFonts.count(name) || !FindFontFile(name).empty();
}

void FontHandler::RemoveFont(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> guard(GetLock());
    const auto found = addedFonts.find(name);
    if (found != addedFonts.end()) {
        delete found->second;
        addedFonts.erase(found);
    }
    // The file record is untouched, so a name that also has a font file can be loaded again from
    // it.
    Remove(name);
}

void FontHandler::DeleteAll()
{
    std::lock_guard<std::recursive_mutex> guard(GetLock());
    std::vector<AbstractFont*> live;
    ForEachEntry([&live](const std::string&, AbstractFont* font) {
        if (font)
            live.push_back(font);
    });
    for (const auto& entry : addedFonts)
        live.push_back(entry.second);
    // Links go before their fonts: the collector does not clear them for us.
    Clear();
    addedFonts.clear();
    // A font that was added and later requested is listed twice; without removing duplicates it
    // would be deleted twice.
    std::sort(live.begin(), live.end());
    live.erase(std::unique(live.begin(), live.end()), live.end());
    // Outline fonts belong to the FreeType manager.
    const FreeTypeManager* const freeType = FreeTypeManager::PeekInstance();
    for (AbstractFont* font : live)
        if (!freeType || !freeType->Owns(font))
            delete font;
}

void FontHandler::RegisterFontFile(const std::string& name, const std::string& folder, const std::string& fileName)
{
    RegisterFontFile(name, folder.empty() ? fileName : folder + "/" + fileName);
}

bool FontHandler::RegisterFontFile(const std::string& name, const std::string& path)
{
    // Although the container is a multimap, this check keeps it to one file per name.
    if (fontFiles.count(name))
        return false;
    fontFiles.emplace(name, path);
    return true;
}

std::string FontHandler::FindFontFile(const std::string& name) const
{
    const auto found = fontFiles.find(name);
    return found == fontFiles.end() ? std::string() : found->second;
}

AbstractFont* FontHandler::Load(const std::string& name)
{
    const auto added = addedFonts.find(name);
    if (added != addedFonts.end())
        return added->second;
    AbstractFont* const font = CreateFont(name);
    if (!font)
        SYS_LOG_WARN(logger, "FontHandler", "Unable to load font \"%s\"", name.c_str());
    return font;
}

AbstractFont* FontHandler::CreateFont(const std::string& name)
{
    const std::string path = FindFontFile(name);
    if (path.empty())
        return nullptr;
    // Lower case makes "Title.TTF" and "title.ttf" take the same branch. An extension outside both
    // groups gives null, like a name without a file.
    const std::string extension = boost::algorithm::to_lower_copy(boost::filesystem::path(path).extension().string());
    if (extension == ".png" || extension == ".tga" || extension == ".fnt")
        return CreateBitmapFont(name, path);
    if (extension == ".ttf" || extension == ".ttc" || extension == ".otf") {
        FreeTypeManager* const freeType = FreeTypeManager::PeekInstance();
        return freeType ? freeType->GetFont(name) : nullptr;
    }
    return nullptr;
}

AbstractFont* FontHandler::CreateBitmapFont(const std::string& name, const std::string& path)
{
    const boost::filesystem::path file(path);
    // Only the extension changes: "fonts/title.png" is described by "fonts/title.fnt".
    const std::string descriptorPath = (file.parent_path() / (file.stem().string() + ".fnt")).generic_string();
    const std::unique_ptr<SYS_MemFile> descriptor(SYS::MultiFileSystem::Instance().OpenReadOnlyMem(descriptorPath));
    if (!descriptor || !descriptor->GetData())
        return nullptr;
    // The font's GUI texture, else (no display) a display texture known by the name.
    const Texture* const texture = GetTexture(name);
    DPY::AbstractTexture* image = texture ? texture->GetDpyTexture() : nullptr;
    TextureHandler* const textures = TextureHandler::PeekInstance();
    if (!image && textures)
        image = textures->FindDpyTexture(name);
    if (!image)
        return nullptr;
    // Name and properties are taken from the GUI texture only if it supplied the image; otherwise
    // the font goes by the requested name and has no properties.
    const bool fromTexture = texture && texture->GetDpyTexture();
    std::unique_ptr<BitmapFont> font(new BitmapFont(fromTexture ? texture->GetProperties()->GetName() : name, image,
                                                    fromTexture ? texture->GetProperties() : nullptr));
    // On failure the unique_ptr deletes the half-made font; on success release hands it to the
    // caller.
    if (!font->Load(std::string(static_cast<const char*>(descriptor->GetData()), descriptor->GetSize())))
        return nullptr;
    return font.release();
}

} // namespace GUI
