/*
 * Replaces real drawing with recording, so engine tests can check the state in force at each model
 * or effect draw. EngineTestDisplay makes a RecordingRenderer the current renderer, and its
 * RecordingDriver logs the viewports, scissors, projections and lights it is given.
 * RecordingEngine overrides the two draw hooks and appends a Drawn built by reading back that
 * driver, the shader constant storage and the shading effect handler. The display must therefore
 * exist before the engine draws and until it has finished drawing.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/d3d9/D3D9Constants.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/RenderStateStackChange.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/dpy/ShaderConstants.h"
#include "library/dev/src/dpy/ShadingEffectHandler.h"
#include "library/dev/src/mdl/Model.h"
#include "library/dev/src/renderer/RenderEngine.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/vfx/EffectElt.h"
#include "library/dev/src/xml/Parser.h"

namespace RendererTest {

// The counting driver that also keeps what it is told of viewports,
// scissors, projections and lights.
class RecordingDriver : public DPY::CountingDriver
{
public:
    // The base gets the call too, because Snapshot takes the current viewport from GetViewport and
    // not from this history.
    void SetViewport(const SPM::Rectangle<int, int>& rectangle) override
    {
        CountingDriver::SetViewport(rectangle);
        viewports.push_back(rectangle);
    }
    void SetScissorRect(const SPM::Rectangle<int, int>& rectangle) override
    {
        scissors.push_back(rectangle);
        scissorOn = true;
    }
    // Keeps the history: after one set and one clear, `scissors` still has one entry while
    // `scissorOn` is false.
    void ClearScissorRect() override { scissorOn = false; }
    void SetLightingEnabled(bool on) override
    {
        lighting = on;
        // Mirrored into the state table so that code reading render states sees the same value as
        // the flag.
        SetRenderState(D3D9::RenderState::LIGHTING, on ? 1 : 0);
    }
    void EnableLight(uint32_t index, bool on) override
    {
        // Only light 0 is tracked; calls for other indexes leave no trace.
        if (index == 0)
            light0 = on;
    }
    void SetProjection(const SPM::Mtx4x4& matrix) override { projections.push_back(matrix); }

    std::vector<SPM::Rectangle<int, int>> viewports;
    std::vector<SPM::Rectangle<int, int>> scissors;
    std::vector<SPM::Mtx4x4> projections;
    bool scissorOn = false;
    bool lighting = false;
    bool light0 = false;
};

// A target whose every pixel reads as its renderer says.
class ScriptedTarget : public DPY::CountingRenderTarget
{
public:
    explicit ScriptedTarget(const uint32_t& pixel) : pixel(pixel) {}
    uint32_t ReadPixel(uint32_t x, uint32_t y) override
    {
        readAt.push_back({int(x), int(y)});
        return pixel;
    }
    // A reference to the renderer's field, not a copy: a test that changes
    // RecordingRenderer::pixel changes what targets created earlier return. The renderer must
    // outlive any read.
    const uint32_t& pixel;
    std::vector<std::pair<int, int>> readAt;
};

class RecordingRenderer : public DPY::CountingRenderer
{
public:
    bool Initialize(SYS::Win32::Window* window, DPY::Screen& screen) override
    {
        // The recording driver has to be in place before the base initializes. On a second call
        // the existing driver, with its history, is kept.
        if (!GetDriver()) {
            driver = new RecordingDriver;
            SetDriver(driver);
            driver->InitDefaultRenderTarget(screen);
        }
        return CountingRenderer::Initialize(window, screen);
    }
    DPY::AbstractRenderTarget* CreateRenderTarget() override
    {
        ScriptedTarget* const target = new ScriptedTarget(pixel);
        targets.push_back(target);
        return target;
    }

    RecordingDriver* driver = nullptr;
    uint32_t pixel = 0xFFFFFFFFu;
    // In creation order, for inspection only: nothing in this class deletes them, so an entry is
    // usable only while its target lives.
    std::vector<ScriptedTarget*> targets;
};

// The display of the engine tests: shaders as asked, shading effects and
// ".env" files in a private folder that is also the data root.
class EngineTestDisplay
{
public:
    explicit EngineTestDisplay(bool shaders)
    {
        XML::Initialize();
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
        renderer = new RecordingRenderer;
        // The renderer becomes the current one before it is initialized.
        DPY::Core::GetInstance()->SetRenderer(renderer);
        DPY::Screen screen;
        renderer->Initialize(nullptr, screen);
        SetShaders(shaders);
        renderer->GetShadingEffectHandler()->SetShaderDirectory(dir.MakeDir("Shaders") + "/");
        // Called for its side effect: it creates the storage that Snapshot later fetches with
        // PeekInstance and reads at once.
        DPY::DPY_ShaderGlobalConstantStorage::GetInstance();
    }
    // Tears down in the reverse order of the constructor. `dir` is a member, so the folder is
    // destroyed only after this body, when the renderer side has been released.
    ~EngineTestDisplay()
    {
        DPY::DPY_ShaderGlobalConstantStorage::ReleaseInstance();
        DPY::Core::ReleaseInstance();
        XML::Terminate();
    }
    EngineTestDisplay(const EngineTestDisplay&) = delete;
    EngineTestDisplay& operator=(const EngineTestDisplay&) = delete;

    // Vertex and pixel levels move together: 2 and 2 with shaders, 0 and 0 without. Can be called
    // again in the middle of a test.
    void SetShaders(bool on) { renderer->GetHardwareCapabilities().SetShaderLevels(on ? 2 : 0, on ? 2 : 0); }
    // AddEffect("Glow") writes Shaders/Glow.sha holding the section line and "effect=Glow", in the
    // folder given to the handler by the constructor.
    void AddEffect(const std::string& name) { dir.WriteFile("Shaders/" + name + ".sha", "[Shader]\neffect=" + name + "\n"); }
    RecordingDriver& Driver() { return *renderer->driver; }

    TST::TempDir dir;
    RecordingRenderer* renderer = nullptr;
};

// What was in force when a model or an effect was drawn.
struct Drawn
{
    std::string name;
    uint32_t color = 0;
    bool depthWrite = false;
    bool alphaTest = false;
    uint32_t alphaReference = 0;
    // Blend, cull and fog values stay the raw numbers of the D3D9 states, so tests compare them
    // with D3D9 constants.
    uint32_t sourceBlend = 0;
    uint32_t destinationBlend = 0;
    uint32_t cull = 0;
    bool lighting = false;
    uint32_t fogMode = 0;
    uint32_t fogColor = 0;
    int32_t depthBias = 0;
    SPM::Rectangle<int, int> viewport;
    // Also 0 when the driver had no camera at the draw.
    float cameraFar = 0.0f;
    DPY::AbstractShadingEffect* overrideEffect = nullptr;
    float outline = 0.0f;
};

// The engine with its draws recorded instead of made.
class RecordingEngine : public Renderer::RenderEngine
{
public:
    // In draw order, models and effects mixed, which lets a test check sorting between them.
    std::vector<Drawn> drawn;
    // Effects have no name of their own without a definition.
    std::map<const VFX::EffectElt*, std::string> effectNames;

protected:
    void RenderModel(MDL::Model& model) override { drawn.push_back(Snapshot(model.GetName().ToString())); }
    // An effect missing from the map is recorded under an empty name, and the lookup adds it to
    // the map.
    void RenderEffect(VFX::EffectElt& effect) override { drawn.push_back(Snapshot(effectNames[&effect])); }

private:
    static Drawn Snapshot(const std::string& name)
    {
        namespace RS = D3D9::RenderState;
        DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
        // Unchecked cast: the current renderer's driver must be a RecordingDriver, as it is under
        // EngineTestDisplay.
        RecordingDriver& driver = static_cast<RecordingDriver&>(*renderer->GetDriver());
        Drawn d;
        d.name = name;
        DPY::DPY_ShaderGlobalConstantStorage* const storage = DPY::DPY_ShaderGlobalConstantStorage::PeekInstance();
        const float* const c = storage->GetData(DPY::DPY_ShaderGlobalConstantStorage::eConstColor);
        d.color = DPY::PackColorToARGB(c[0], c[1], c[2], c[3]);
        d.outline = storage->GetData(DPY::DPY_ShaderGlobalConstantStorage::eOutline)[0];
        d.depthWrite = driver.GetRenderState(RS::ZWRITEENABLE) != 0;
        d.alphaTest = driver.GetRenderState(RS::ALPHATESTENABLE) != 0;
        d.alphaReference = driver.GetRenderState(RS::ALPHAREF);
        d.sourceBlend = driver.GetRenderState(RS::SRCBLEND);
        d.destinationBlend = driver.GetRenderState(RS::DESTBLEND);
        d.cull = driver.GetRenderState(RS::CULLMODE);
        d.lighting = driver.lighting;
        d.fogMode = driver.GetRenderState(RS::FOGVERTEXMODE);
        d.fogColor = driver.GetRenderState(RS::FOGCOLOR);
        // The state is stored unsigned; the conversion brings back negative biases, so 0xFFFFFFFF
        // reads as -1.
        d.depthBias = int32_t(driver.GetRenderState(RS::DEPTHBIAS));
        d.viewport = driver.GetViewport();
        d.cameraFar = driver.GetCamera() ? driver.GetCamera()->GetFar() : 0.0f;
        // Needed only as the out argument of GetOverrideEffect; its value is dropped.
        DPY::ShaderConstants* constants = nullptr;
        d.overrideEffect = renderer->GetShadingEffectHandler()->GetOverrideEffect(constants);
        return d;
    }
};

} // namespace RendererTest
