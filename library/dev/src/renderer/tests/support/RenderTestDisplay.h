#pragma once

#include <string>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/dpy/ShadingEffectHandler.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/xml/Parser.h"

namespace RendererTest {

// The counting back end with the shader levels a test asks for, shading
// effects read from a private folder and the disk as data root.
class RenderTestDisplay
{
public:
    explicit RenderTestDisplay(bool shaders)
    {
        XML::Initialize();
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
        renderer = new DPY::CountingRenderer;
        DPY::Core::GetInstance()->SetRenderer(renderer);
        DPY::Screen screen;
        renderer->Initialize(nullptr, screen);
        SetShaders(shaders);
        renderer->GetShadingEffectHandler()->SetShaderDirectory(dir.MakeDir("Shaders") + "/");
    }
    ~RenderTestDisplay()
    {
        DPY::Core::ReleaseInstance();
        XML::Terminate();
    }
    RenderTestDisplay(const RenderTestDisplay&) = delete;
    RenderTestDisplay& operator=(const RenderTestDisplay&) = delete;

    void SetShaders(bool on) { renderer->GetHardwareCapabilities().SetShaderLevels(on ? 2 : 0, on ? 2 : 0); }
    // A shading effect the handler finds by that name.
    void AddEffect(const std::string& name) { dir.WriteFile("Shaders/" + name + ".sha", "[Shader]\neffect=" + name + "\n"); }
    // The same with a source declaring `uniforms` (HLSL declarations), which
    // the counting effect then records.
    void AddEffect(const std::string& name, const std::string& uniforms)
    {
        AddEffect(name);
        dir.WriteFile("Shaders/" + name + ".fx", uniforms);
    }
    // The path of a ".env" file written with `content`, without its extension.
    std::string WriteEnvironment(const std::string& name, const std::string& content)
    {
        dir.WriteFile(name + ".env", content);
        return dir.Join(name);
    }

    TST::TempDir dir;
    DPY::CountingRenderer* renderer = nullptr;
};

} // namespace RendererTest
