// Environment files come with level data: whatever a ".env" file holds,
// reading it gives an environment or false, never a crash, with usable
// shaders so that every section is read; what was read saves and reads back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/dpy/ShadingEffectHandler.h"
#include "library/dev/src/renderer/Environment.h"
#include "library/dev/src/sys/testing/FuzzInputFile.h"
#include "library/dev/src/xml/Parser.h"

namespace {

std::string Scratch()
{
    static const std::string folder = SYSTEST::MakeFuzzScratchDir("lumen-env");
    return folder;
}

void SetUpDisplay()
{
    XML::Initialize();
    DPY::Core* const core = DPY::Core::GetInstance();
    DPY::CountingRenderer* const renderer = new DPY::CountingRenderer;
    core->SetRenderer(renderer);
    DPY::Screen screen;
    renderer->Initialize(nullptr, screen);
    renderer->GetHardwareCapabilities().SetShaderLevels(2, 2);
    const std::string shaders = Scratch() + "/";
    renderer->GetShadingEffectHandler()->SetShaderDirectory(shaders);
    for (const char* const name : {"Water", "Sky"}) {
        FILE* const file = std::fopen((shaders + name + ".sha").c_str(), "wb");
        if (file) {
            std::fprintf(file, "[Shader]\neffect=%s\n", name);
            std::fclose(file);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const SYSTEST::FuzzInputFile input("input.env");
    static const bool ready = (SetUpDisplay(), true);
    (void)ready;
    std::string path = input.Write(data, size);
    path.resize(path.size() - 4);
    Renderer::Environment environment;
    if (environment.LoadFromXML(path)) {
        const std::string saved = Scratch() + "/saved";
        environment.SaveToXML(saved);
        Renderer::Environment again;
        again.LoadFromXML(saved);
    }
    return 0;
}
