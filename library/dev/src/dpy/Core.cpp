/*
 * Runs the frame cycle shared by the back ends, owns the current back end and turns texture names
 * into texture objects. SetAPI or SetRenderer installs a renderer, then DPY_Init gives it a window
 * and a device. A frame goes through BeginRender, drawing, EndRender and Present; frameEnded,
 * guarded by frameMutex, tells Present whether a finished picture exists. Texture creation first
 * resolves a file and otherwise turns to the handler's loader or the checker texture.
 */
#include "library/dev/src/dpy/Core.h"

#include <boost/filesystem/path.hpp>

#include <cstdio>

#include "platform/d3d9/D3D9Constants.h"
#include "platform/d3d9/ErrorText.h"
#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/BatchRenderer.h"
#include "library/dev/src/dpy/D3D9Renderer.h"
#include "library/dev/src/dpy/DpyLog.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/Immediate2dQuad.h"
#include "library/dev/src/dpy/NullRenderer.h"
#include "library/dev/src/dpy/RenderTarget.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/dpy/ShaderConstants.h"
#include "library/dev/src/dpy/ShadingEffectHandler.h"
#include "library/dev/src/dpy/SpriteRenderer.h"
#include "library/dev/src/dpy/TextureLoader.h"
#include "library/dev/src/dpy/TextureLoadingMutex.h"
#include "library/dev/src/dpy/TextureLoadingThread.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/Time.h"
#include "library/dev/src/sys/Timer.h"

namespace DPY {

namespace {

const char* const kTextureExtensions[] = {".dds", ".png", ".jpg"};

std::string ReplaceExtension(const std::string& path, const char* extension)
{
    // An existing extension is replaced and a missing one is added: both "a/b.tga" and "a/b"
    // become "a/b.dds". The result uses forward slashes.
    return boost::filesystem::path(path).replace_extension(extension).generic_string();
}

} // namespace

// The listener base has joined the core's configuration with priority 0.
AbstractRenderer::AbstractRenderer()
{
    // This reference is given back at the end of the destructor. It lets BeginRender and EndRender
    // get by with PeekInstance.
    TextureLoadingMutex::GetInstance();
}

AbstractRenderer::~AbstractRenderer()
{
    // The debug drawing's mesh, effect and font are this renderer's objects.
    if (BatchRenderer* const batch = BatchRenderer::PeekInstance())
        batch->ReleaseDeviceObjects(this);
    // The derived back end is already destroyed when this body runs, so its overrides can't be
    // reached from here. Each pointer is cleared after its delete, so the getters give null during
    // the rest of the teardown.
    delete spriteRenderer;
    spriteRenderer = nullptr;
    delete shadingEffectHandler;
    shadingEffectHandler = nullptr;
    delete driver;
    driver = nullptr;
    textureHandler.DeleteAllTextures();
    TextureLoadingMutex::ReleaseInstance();
}

void AbstractRenderer::OnGraphicConfigurationChanged(GraphicConfiguration& configuration)
{
    // A configuration that has no screen yet is ignored; there are no settings to apply.
    if (const Screen* const screen = configuration.GetScreen())
        ApplyDisplaySettings(*screen);
}

bool AbstractRenderer::Begin()
{
    // From here until EndRender, Present refuses to show the frame, as it is only partly drawn.
    SetFrameEnded(false);
    return true;
}

void AbstractRenderer::SetFrameEnded(bool value)
{
    // Present holds this mutex while it calls PresentImpl. Being recursive, it lets code on that
    // same thread read or set the flag without blocking itself.
    std::lock_guard<std::recursive_mutex> guard(frameMutex);
    frameEnded = value;
}

bool AbstractRenderer::IsFrameEnded() const
{
    std::lock_guard<std::recursive_mutex> guard(frameMutex);
    return frameEnded;
}

bool AbstractRenderer::BeginRender()
{
    // The timer value is scaled from milliseconds to seconds: 2500 becomes 2.5. This comes before
    // Begin, so shader time moves on even when the frame can't start.
    SetGlobalTime(static_cast<float>(SYS::Timer::Instance().GetCurrentTime()) * 0.001f);
    // The frame is given up even if the restore succeeds; the next BeginRender tries again. After
    // false the caller must not call EndRender, which would unlock a mutex that was not taken.
    if (!Begin()) {
        TryRestoreDevice();
        return false;
    }
    // The renderer holds a reference for its lifetime.
    if (TextureLoadingMutex* const mutex = TextureLoadingMutex::PeekInstance())
        mutex->Lock();
    return true;
}

void AbstractRenderer::EndRender()
{
    // End comes before the flag, so a Present on another thread can't pick up a frame whose End is
    // still running.
    End();
    SetFrameEnded(true);
    if (TextureLoadingMutex* const mutex = TextureLoadingMutex::PeekInstance())
        mutex->Unlock();
}

bool AbstractRenderer::Present(bool housekeeping)
{
    // The lock is kept until the function returns, so a Begin on another thread waits in
    // SetFrameEnded while the frame is being presented.
    std::unique_lock<std::recursive_mutex> guard(frameMutex, std::try_to_lock);
    if (!guard.owns_lock())
        return false;
    // The flag is not cleared by presenting, so a finished frame can be presented again until the
    // next Begin. False here means only that no loss was seen, not that a picture was shown.
    if (!frameEnded)
        return false;
    const bool lost = PresentImpl();
    // After a loss neither the configuration's OnPresent nor the housekeeping runs.
    if (lost)
        return true;
    if (Core* const core = Core::PeekInstance())
        core->GetGraphicConfiguration().OnPresent();
    if (housekeeping) {
        textureHandler.RunPendingCompositions();
        if (driver)
            driver->UpdateLastFrameTexture();
        textureHandler.UnloadOldTexturesIfPossible();
    }
    return false;
}

void AbstractRenderer::SetGlobalTime(float seconds)
{
    if (DPY_ShaderGlobalConstantStorage* const storage = DPY_ShaderGlobalConstantStorage::PeekInstance()) {
        // DPY_Init takes this storage after the device is made; while no instance exists the time
        // is simply dropped.
        float* const time = storage->GetData(DPY_ShaderGlobalConstantStorage::eGlobalTime);
        time[0] = seconds;
        time[1] = time[2] = time[3] = 0.0f;
    }
}

void AbstractRenderer::ReleaseTexturesAndEffects()
{
    if (shadingEffectHandler)
        shadingEffectHandler->ReleaseAll();
    textureHandler.DeleteAllTextures();
}

void AbstractRenderer::SetDriver(AbstractDriver* value)
{
    // Passing the current driver again must not delete it, or the member would point to a freed
    // object. Null deletes the old driver and leaves none. The two setters below follow the same
    // rule.
    if (value != driver)
        delete driver;
    driver = value;
}

void AbstractRenderer::SetShadingEffectHandler(ShadingEffectHandler* value)
{
    if (value != shadingEffectHandler)
        delete shadingEffectHandler;
    shadingEffectHandler = value;
}

void AbstractRenderer::SetSpriteRenderer(AbstractSpriteRenderer* value)
{
    if (value != spriteRenderer)
        delete spriteRenderer;
    spriteRenderer = value;
}

Core::~Core()
{
    // Done in the body because members are destroyed after it: graphicConfiguration, which the
    // renderer listens to, still exists at this point.
    delete renderer;
    renderer = nullptr;
}

void Core::SetRenderer(AbstractRenderer* value)
{
    if (value == renderer)
        return;
    // SetAPI constructs the new renderer before this call, so for a moment both exist. The new one
    // takes its reference to the texture-loading mutex before the old one releases its own.
    delete renderer;
    renderer = value;
    if (renderer)
        graphicConfiguration.AddListener(renderer);
}

void Core::SetAPI(int type, bool gdiCompatible)
{
    switch (type) {
    case eAPI_Direct3D9:
        apiType = eAPI_Direct3D9;
        SetRenderer(new D3D9Renderer(gdiCompatible));
        break;
    case eAPI_OpenGL:
        SYS_LOG_WARN(logger, "Core", "OPENGL API not implemented, falling back on NULL API");
        // The type records what really runs, so GetAPIType reports eAPI_Null and GetScreenOffset
        // applies no Direct3D shift.
        apiType = eAPI_Null;
        SetRenderer(new NullRenderer);
        break;
    case eAPI_Null:
        apiType = eAPI_Null;
        SetRenderer(new NullRenderer);
        break;
    default:
        // An unknown type is only recorded; the renderer already installed, if any, stays in
        // place.
        apiType = static_cast<eCoreType>(type);
        break;
    }
    // Held for the process: the display's textures load through it.
    TextureLoadingThread::GetInstance();
}

SYS::Uri Core::FindTextureFile(const std::string& name, const std::vector<SYS::Uri>& directories)
{
    SYS::MultiFileSystem& files = SYS::MultiFileSystem::Instance();
    const bool hasExtension = TextureHandler::HasTextureExtension(name);
    // Directory order outranks extension order: "a.jpg" in the first directory wins over "a.dds"
    // in the second. A name with an image extension is tried only as given.
    for (const SYS::Uri& directory : directories) {
        const SYS::Uri candidate = SYS::Uri::Combine(directory, name);
        if (hasExtension) {
            if (files.Exists(candidate.ToString()))
                return candidate;
            continue;
        }
        for (const char* extension : kTextureExtensions) {
            const std::string path = ReplaceExtension(candidate.ToString(), extension);
            if (files.Exists(path))
                return SYS::Uri(path);
        }
    }
    return SYS::Uri();
}

AbstractTexture* Core::CreateEmptyTexture(const std::string& name, uint32_t kind)
{
    if (!renderer)
        return nullptr;
    // The returned object belongs to the caller and gets the handler's defaults here, so texture
    // creation should go through this method and not straight to the renderer.
    AbstractTexture* const texture = renderer->CreateTexture(name, kind);
    if (!texture)
        return nullptr;
    const TextureHandler& handler = renderer->GetTextureHandler();
    texture->SetAddressMode(handler.GetDefaultAddressMode());
    texture->SetFilter(handler.GetDefaultFilter());
    return texture;
}

AbstractTexture* Core::CreateTexture(const std::string& path, const std::string& name)
{
    if (!renderer)
        return nullptr;
    SYS_LOG_DEBUG(logger, "Core", "loading texture '%s'", path.c_str());
    const double start = SYS::GetPreciseTime();
    SYS::MultiFileSystem& files = SYS::MultiFileSystem::Instance();
    TextureHandler& handler = renderer->GetTextureHandler();
    std::string found;
    // The search goes from exact to loose: the path itself, then the same path with ".dds", ".png"
    // and ".jpg", then the bare name in the handler's search paths. The first hit ends it.
    if (files.Exists(path)) {
        found = path;
    } else {
        for (const char* extension : kTextureExtensions) {
            const std::string other = ReplaceExtension(path, extension);
            if (files.Exists(other)) {
                SYS_LOG_WARN(logger, "Core", "found '%s' texture instead of '%s'", extension, path.c_str());
                found = other;
                break;
            }
        }
    }
    if (found.empty())
        found = FindTextureFile(name, handler.GetSearchPaths()).ToString();
    if (found.empty()) {
        // A loader takes precedence over the checker texture, which is used only when there is no
        // loader. The loader gets the path as asked for, since no file was resolved.
        if (TextureLoader* const loader = handler.GetTextureLoader()) {
            AbstractTexture* const texture = CreateEmptyTexture(name, 0);
            if (texture)
                loader->LoadFromUri(texture, SYS::Uri(path));
            return texture;
        }
        SYS_LOG_ERROR(logger, "Core", "Unable to load texture %s", path.c_str());
        // With the checker switched off, control goes on below and yields a texture with an empty
        // source URI and no file path.
        if (useChecker)
            return handler.GetCheckerTexture();
    }
    SYS_LOG_DEBUG(logger, "Core", "found paths (texture %s) at %fms", path.c_str(), SYS::GetPreciseTime() - start);
    AbstractTexture* const texture = CreateEmptyTexture(name, 0);
    if (!texture)
        return nullptr;
    if (!found.empty())
        texture->SetFilePath(files.FindFile(found));
    texture->SetSourceUri(found);
    return texture;
}

// Unlike the path version this one needs a name, passes the kind on and never swaps an image
// extension: a missing "a.png" is not replaced by "a.dds".
AbstractTexture* Core::CreateTexture(const std::vector<SYS::Uri>& candidates, const std::string& name, uint32_t kind)
{
    if (!renderer)
        return nullptr;
    if (name.empty()) {
        SYS_LOG_WARN(logger, "Core", "Trying to load unnamed texture");
        return nullptr;
    }
    SYS_LOG_DEBUG(logger, "Core", "loading texture '%s'", name.c_str());
    const double start = SYS::GetPreciseTime();
    SYS_LOG_DEBUG(logger, "Core", "will find paths (texture %s) at %fms", name.c_str(), SYS::GetPreciseTime() - start);
    TextureHandler& handler = renderer->GetTextureHandler();
    // The caller's directories come first, so a file there hides one of the same name in the
    // handler's search paths.
    std::string found = FindTextureFile(name, candidates).ToString();
    if (found.empty())
        found = FindTextureFile(name, handler.GetSearchPaths()).ToString();
    if (found.empty()) {
        if (TextureLoader* const loader = handler.GetTextureLoader()) {
            AbstractTexture* const texture = CreateEmptyTexture(name, kind);
            if (texture)
                loader->LoadByName(texture);
            return texture;
        }
        SYS_LOG_ERROR(logger, "Core", "Unable to load texture %s", name.c_str());
        if (useChecker)
            return handler.GetCheckerTexture();
    }
    SYS_LOG_DEBUG(logger, "Core", "found paths (texture %s) at %fms", name.c_str(), SYS::GetPreciseTime() - start);
    AbstractTexture* const texture = CreateEmptyTexture(name, kind);
    if (!texture)
        return nullptr;
    if (!found.empty())
        texture->SetFilePath(SYS::MultiFileSystem::Instance().FindFile(found));
    texture->SetSourceUri(found);
    return texture;
}

SPM::V3d Core::GetScreenOffset() const
{
    // Direct3D 9 puts pixel centres on whole coordinates, so a quad edge at 10 has to be drawn at
    // 9.5 to line up with the pixel's border.
    return apiType == eAPI_Direct3D9 ? SPM::V3d(-0.5f, -0.5f, 0.0f) : SPM::V3d();
}

bool Core::CanUseShaders() const
{
    return renderer && renderer->GetHardwareCapabilities().CanUseShaders();
}

AbstractRenderTarget* Core::CreateRenderTarget()
{
    return renderer ? renderer->CreateRenderTarget() : nullptr;
}

uint32_t Core::GetDeviceError() const
{
    // No renderer also reads as no error, so this alone doesn't prove that a device exists;
    // IsDeviceCreated does.
    return renderer ? renderer->GetDeviceError() : eDeviceError_None;
}

bool Core::IsDeviceCreated() const
{
    return renderer && renderer->IsDeviceCreated();
}

bool Core::CheckDevice()
{
    return renderer && renderer->CheckDevice();
}

bool DPY_Init(SYS::Win32::Window* window)
{
    // Peeking doesn't create the core, so SetAPI or SetRenderer must have run before this.
    Core* const core = Core::PeekInstance();
    AbstractRenderer* const renderer = core ? core->GetRenderer() : nullptr;
    if (!renderer)
        return false;
    // The configuration learns its screen before the device is made on that same screen. It keeps
    // the screen even if the device then fails.
    core->GetGraphicConfiguration().SetScreen(&GetDefaultScreen());
    renderer->Initialize(window, GetDefaultScreen());
    // Success is judged by the device itself, not by Initialize's return value. The singletons
    // below are taken only once it exists.
    if (!renderer->IsDeviceCreated())
        return false;
    // Held for the process, like the device.
    DPY_ShaderConstantDictionary::GetInstance();
    DPY_ShaderGlobalConstantStorage::GetInstance();
    Immediate2dQuadRenderer::GetInstance();
    return true;
}

void DPY_DisplayErrorMsg(int32_t result)
{
    const std::string name = D3D9::GetErrorName(result);
    const std::string description = D3D9::GetErrorDescription(result);
    // Losing the device is a normal event in Direct3D 9, for instance when a full-screen program
    // loses focus, so it isn't logged as an error.
    if (result == D3D9::Result::DEVICELOST)
        SYS_LOG_INFO(logger, "DPY", "%s (%s, 0x%04x)", description.c_str(), name.c_str(), static_cast<unsigned>(result));
    else
        SYS_LOG_ERROR(logger, "DPY", "%s (%s, 0x%04x)", description.c_str(), name.c_str(), static_cast<unsigned>(result));
}

AbstractRenderer* CurrentRenderer()
{
    const Core* const core = Core::PeekInstance();
    return core ? core->GetRenderer() : nullptr;
}

void UseDriversDefaultCamera()
{
    if (AbstractRenderer* const renderer = CurrentRenderer())
        if (AbstractDriver* const driver = renderer->GetDriver())
            driver->UseDefaultCamera();
}

} // namespace DPY
