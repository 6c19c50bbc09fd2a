#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "gui/AbstractFont.h"
#include "sys/Singleton.h"
#include "sys/Unicode.h"

namespace GUI {

extern const std::string kDefaultFontFile;      // "arial.ttf"
extern const std::string kDefaultFontName;      // "FreeTypeDefaultFont"
extern const std::string kOutlineFontExtension; // ".ttf"

class FreeTypeManager;

// A face of an outline font at one pixel size: metrics and advances from
// FreeType. It draws no glyph yet: the glyph cache comes later.
class OutLineFont : public AbstractFont
{
public:
    ~OutLineFont() override;

    bool HasGlyph(char16_t c) const override;
    float GetCharAdvance(char16_t c) const override;
    float GetSize() const override { return float(pixelSize); }
    int32_t GetLineSpacing() const override { return lineSpacing; }
    uint8_t GetHeight() const override { return height; }
    const std::string& GetName() const { return path; }

private:
    friend class FreeTypeManager;
    OutLineFont(const std::string& path, void* face, uint32_t pixelSize);

    std::string path;
    void* face; // FT_Face, kept out of the header
    uint32_t pixelSize;
    int32_t lineSpacing = 1;
    uint8_t height = 1;
};

// FreeType's library and the outline fonts registered by name.
class FreeTypeManager : public SYS::Singleton<FreeTypeManager>
{
public:
    static constexpr uint32_t kDefaultSize = 12;

    ~FreeTypeManager() override;

    // A later registration of a name replaces the earlier one.
    void RegisterFont(const std::string& name, const std::string& path, uint32_t size = kDefaultSize);
    // A new font of a registered name (or of a path registered under the
    // name), null with a warning when FreeType cannot read the file.
    OutLineFont* Load(const std::string& name);
    // The file the default font was chosen from, empty when none was found.
    const std::string& GetDefaultFontPath() const { return defaultFontPath; }

private:
    friend class SYS::Singleton<FreeTypeManager>;
    FreeTypeManager();
    void PostInitInstance() override;

    struct Registration
    {
        std::string path;
        uint32_t size;
    };

    void* library = nullptr; // FT_Library
    std::map<std::string, Registration, SYS::CaseInsensitiveLess> fonts;
    std::string defaultFontPath;
};

} // namespace GUI
