// Font files are data: whatever a face opened from memory holds, registering
// it and measuring and drawing its glyphs 32 to 255 into the cache's pages on
// the memory device never crashes.
#include <cstddef>
#include <cstdint>
#include <string>

#include <log4cxx/logger.h>

#include "platform/d3d9/D3D9Device.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/D3D9Renderer.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/gui/FreeTypeManager.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/testing/FuzzMemoryVolume.h"
#include "library/dev/src/sys/UserFolders.h"

namespace {

// The face is opened from memory, not from the disk.
SYSTEST::FuzzMemoryVolume* input = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    input = &SYSTEST::FuzzMemoryVolume::Mount("face.ttf");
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
    input->SetInput(data, size);
    // The face reads the input in place: the manager goes with this input,
    // and the packer's pages with it.
    GUI::TextureHandler::GetInstance()->GetTexturePacker().SetMaxPageSize(128);
    GUI::FreeTypeManager* const manager = GUI::FreeTypeManager::GetInstance();
    const uint32_t flags = 2u | ((size & 1u) ? 4u : 0u) | ((size & 2u) ? 16u : 0u);
    manager->RegisterXmlFont("Fuzz", input->Path(), 8 + uint32_t(size % 24), 0, flags, 0);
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
