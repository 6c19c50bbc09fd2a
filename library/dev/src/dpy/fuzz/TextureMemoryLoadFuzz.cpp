// Texture files (PNG, JPEG, TGA, BMP, PPM, DDS) reach the display layer as bytes in memory,
// from the data or from downloads: each form of Direct3D 9 texture loads
// them over the memory device, refusing what it cannot read.
#include <cstddef>
#include <cstdint>
#include <memory>

#include <log4cxx/logger.h>

#include "platform/d3d9/D3D9Device.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/D3D9Renderer.h"
#include "library/dev/src/dpy/D3D9Texture.h"
#include "library/dev/src/dpy/Screen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static DPY::Core* const core = [] {
        log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
        // Small limits keep oversized headers from costing the fuzzer memory.
        D3D9::GetAdapterScript().caps.MaxTextureWidth = 512;
        D3D9::GetAdapterScript().caps.MaxTextureHeight = 512;
        DPY::Core* const made = DPY::Core::GetInstance();
        auto* const renderer = new DPY::D3D9Renderer(false);
        made->SetRenderer(renderer);
        static DPY::Screen screen;
        screen.SetWidth(64);
        screen.SetHeight(64);
        screen.SetWindowed(true);
        renderer->InitializeWithHandle(nullptr, screen);
        return made;
    }();
    (void)core;
    DPY::D3D9Texture flat("fuzz");
    if (flat.LoadFromFileInMemory(data, size, false))
        flat.GetDeviceTexture();
    DPY::D3D9TextureCube cube("fuzz-cube");
    cube.LoadFromFileInMemory(data, size, false);
    DPY::D3D9Texture3d volume("fuzz-volume");
    volume.LoadFromFileInMemory(data, size, false);
    return 0;
}
