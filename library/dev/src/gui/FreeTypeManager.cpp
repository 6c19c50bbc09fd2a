#include "gui/FreeTypeManager.h"

#include <memory>

#include <boost/filesystem.hpp>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "gui/GuiLog.h"
#include "sys/GarbageCollector.h"
#include "sys/MemFile.h"
#include "sys/MultiFileSystem.h"
#include "sys/UserFolders.h"

namespace GUI {

const std::string kDefaultFontFile = "arial.ttf";
const std::string kDefaultFontName = "FreeTypeDefaultFont";
const std::string kOutlineFontExtension = ".ttf";

namespace {

// The face reads its file in place for as long as it lives.
struct FaceData
{
    SYS::PointerFreeVector<uint8_t> bytes;
};

std::string FirstOutlineFont(const std::string& folder)
{
    boost::system::error_code ec;
    std::string first;
    for (boost::filesystem::directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec)) {
        const boost::filesystem::path& file = entry->path();
        if (file.extension().string() == kOutlineFontExtension &&
            (first.empty() || file.filename().string() < boost::filesystem::path(first).filename().string()))
            first = file.generic_string();
    }
    return first;
}

} // namespace

OutLineFont::OutLineFont(const std::string& path, void* face, uint32_t pixelSize)
    : path(path), face(face), pixelSize(pixelSize)
{
    const FT_Face ftFace = static_cast<FT_Face>(face);
    FT_Set_Pixel_Sizes(ftFace, 0, pixelSize);
    const FT_Size_Metrics& metrics = ftFace->size->metrics;
    lineSpacing = int32_t(metrics.height >> 6);
    const long extent = (metrics.ascender - metrics.descender) >> 6;
    height = uint8_t(extent < 1 ? 1 : extent > 255 ? 255 : extent);
}

OutLineFont::~OutLineFont()
{
    const FT_Face ftFace = static_cast<FT_Face>(face);
    delete static_cast<FaceData*>(ftFace->generic.data);
    FT_Done_Face(ftFace);
}

bool OutLineFont::HasGlyph(char16_t c) const
{
    return FT_Get_Char_Index(static_cast<FT_Face>(face), c) != 0;
}

float OutLineFont::GetCharAdvance(char16_t c) const
{
    const FT_Face ftFace = static_cast<FT_Face>(face);
    if (FT_Load_Char(ftFace, c, FT_LOAD_DEFAULT) != 0)
        return 0.0f;
    return float(ftFace->glyph->advance.x) / 64.0f;
}

FreeTypeManager::FreeTypeManager()
{
    FT_Library ftLibrary = nullptr;
    if (FT_Init_FreeType(&ftLibrary) != 0)
        SYS_LOG_ERROR(logger, "FreeTypeManager", "FreeType cannot be initialised");
    library = ftLibrary;
}

FreeTypeManager::~FreeTypeManager()
{
    if (library)
        FT_Done_FreeType(static_cast<FT_Library>(library));
}

void FreeTypeManager::PostInitInstance()
{
    const std::string folder = SYS::GetSystemFontFolder();
    boost::system::error_code ec;
    const std::string preferred = folder + "/" + kDefaultFontFile;
    if (!folder.empty() && boost::filesystem::is_regular_file(preferred, ec)) {
        defaultFontPath = preferred;
        SYS_LOG_INFO(logger, "FreeTypeManager", "Using default font %s", preferred.c_str());
    } else if (!folder.empty() && !(defaultFontPath = FirstOutlineFont(folder)).empty()) {
        SYS_LOG_INFO(logger, "FreeTypeManager", "Found default font %s", defaultFontPath.c_str());
    } else {
        SYS_LOG_WARN(logger, "FreeTypeManager", "Unable to find a default font");
        return;
    }
    RegisterFont(kDefaultFontName, defaultFontPath, kDefaultSize);
}

void FreeTypeManager::RegisterFont(const std::string& name, const std::string& path, uint32_t size)
{
    fonts[name] = Registration{path, size ? size : kDefaultSize};
}

OutLineFont* FreeTypeManager::Load(const std::string& name)
{
    const auto found = fonts.find(name);
    if (found == fonts.end() || !library)
        return nullptr;
    const std::string& path = found->second.path;
    std::unique_ptr<FaceData> data(new FaceData);
    const std::unique_ptr<SYS_MemFile> file(SYS::MultiFileSystem::Instance().OpenReadOnlyMem(path));
    if (file && file->GetData())
        data->bytes.assign(reinterpret_cast<const uint8_t*>(file->GetData()),
                           reinterpret_cast<const uint8_t*>(file->GetData()) + file->GetSize());
    FT_Face face = nullptr;
    if (data->bytes.empty() || FT_New_Memory_Face(static_cast<FT_Library>(library), data->bytes.data(),
                                                  FT_Long(data->bytes.size()), 0, &face) != 0) {
        SYS_LOG_WARN(logger, "FreeTypeManager", "Unable to read the outline font %s from %s", name.c_str(),
                     path.c_str());
        return nullptr;
    }
    face->generic.data = data.release();
    return new OutLineFont(path, face, found->second.size);
}

} // namespace GUI
