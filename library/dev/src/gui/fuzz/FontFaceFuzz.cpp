// Font files are data: whatever a face opened from memory holds, registering
// it and measuring and drawing its glyphs 32 to 255 into the cache's pages on
// the memory device never crashes.
#include <cstddef>
#include <cstdint>
#include <string>

#include <log4cxx/logger.h>

#include "d3d9/D3D9Device.h"
#include "dpy/Core.h"
#include "dpy/D3D9Renderer.h"
#include "dpy/Screen.h"
#include "gui/FreeTypeManager.h"
#include "gui/TextureHandler.h"
#include "sys/MemFile.h"
#include "sys/MultiFileSystem.h"
#include "sys/UserFolders.h"

namespace {

const uint8_t* faceData = nullptr;
std::size_t faceSize = 0;
const char* const kFaceName = "face.ttf";

class FaceFile : public SYS_MemFile
{
public:
    unsigned GetSize() override { return static_cast<unsigned>(faceSize); }
    const char* GetData() override { return faceSize ? reinterpret_cast<const char*>(faceData) : nullptr; }
    const char* GetCurrentData() override { return Tell() < GetSize() ? GetData() + Tell() : nullptr; }
    const char* GetDataEnd() override { return GetData() ? GetData() + GetSize() : nullptr; }
};

// The fuzzer's input as the one file of a volume that is not the disk, so
// the face is opened from memory.
class FaceVolume : public SYS_FileSystem
{
public:
    SYS_File* Open(const std::string& path, SYS_File::eAccess) override { return OpenReadOnlyMem(path); }
    SYS_MemFile* OpenReadOnlyMem(const std::string& path) override
    {
        return path == kFaceName ? new FaceFile : nullptr;
    }
    bool IsWritable(const std::string&) override { return false; }
    bool Exists(const std::string& path) override { return path == kFaceName; }
    bool IsDirectory(const std::string&) override { return false; }
    bool GetFileInfo(const std::string& path, bool& isDirectory, unsigned& size) override
    {
        isDirectory = false;
        size = static_cast<unsigned>(faceSize);
        return path == kFaceName;
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    SYS::MultiFileSystem::Instance().Mount("../mem", new FaceVolume, true);
    // No default typeface: a face that does not open stays without one.
    SYS::SetSystemFontFolderOverride("/nonexistent-font-folder");
    D3D9::ResetAdapterScript();
    static DPY::Screen screen;
    screen.SetWidth(64);
    screen.SetHeight(64);
    screen.SetWindowed(true);
    DPY::D3D9Renderer* const renderer = new DPY::D3D9Renderer(false);
    DPY::Core::GetInstance()->SetRenderer(renderer);
    if (!renderer->InitializeWithHandle(nullptr, screen))
        __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    faceData = data;
    faceSize = size;
    // The face reads the input in place: the manager goes with this input,
    // and the packer's pages with it.
    GUI::TextureHandler::GetInstance()->GetTexturePacker().SetMaxPageSize(128);
    GUI::FreeTypeManager* const manager = GUI::FreeTypeManager::GetInstance();
    const uint32_t flags = 2u | ((size & 1u) ? 4u : 0u) | ((size & 2u) ? 16u : 0u);
    manager->RegisterXmlFont("Fuzz", "../mem/face.ttf", 8 + uint32_t(size % 24), 0, flags, 0);
    GUI::OutLineFont* const font = manager->GetFont("Fuzz");
    float total = 0.0f;
    if (font) {
        font->PrepareText(u"");
        for (uint32_t code = 32; code < 256; ++code) {
            const char16_t c = char16_t(code);
            total += font->GetCharAdvance(c) + font->GetCharWidth(c) + font->GetCharTopOffset(c);
            font->DrawChar(c, 0, 0, 0xFFFFFFFFu);
        }
    }
    GUI::FreeTypeManager::ReleaseInstance();
    GUI::TextureHandler::ReleaseInstance();
    return total < -1e30f ? 1 : 0;
}
