#include "dpy/Core.h"

#include <boost/filesystem/path.hpp>

#include "dpy/AbstractTexture.h"
#include "dpy/DpyLog.h"
#include "dpy/Driver.h"
#include "dpy/Immediate2dQuad.h"
#include "dpy/NullTexture.h"
#include "dpy/RenderTarget.h"
#include "dpy/Screen.h"
#include "dpy/ShadingEffectHandler.h"
#include "dpy/TextureLoader.h"
#include "dpy/TextureLoadingThread.h"
#include "sys/Log.h"
#include "sys/MultiFileSystem.h"
#include "sys/Time.h"

namespace DPY {

namespace {

const char* const kTextureExtensions[] = {".dds", ".png", ".jpg"};

std::string ReplaceExtension(const std::string& path, const char* extension)
{
    return boost::filesystem::path(path).replace_extension(extension).generic_string();
}

} // namespace

AbstractRenderer::AbstractRenderer() = default;

AbstractRenderer::~AbstractRenderer()
{
    delete shadingEffectHandler;
    delete driver;
}

void AbstractRenderer::OnGraphicConfigurationChanged(GraphicConfiguration& configuration)
{
    if (const Screen* const screen = configuration.GetScreen())
        ApplyDisplaySettings(*screen);
}

void AbstractRenderer::ReleaseTexturesAndEffects()
{
    if (shadingEffectHandler)
        shadingEffectHandler->ReleaseAll();
    textureHandler.DeleteAllTextures();
}

void AbstractRenderer::SetDriver(AbstractDriver* value)
{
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

bool NullRenderer::Initialize(SYS::Win32::Window*, Screen&)
{
    if (deviceError != eDeviceError_None)
        return false;
    if (!GetDriver())
        SetDriver(new NullDriver);
    if (!GetShadingEffectHandler())
        SetShadingEffectHandler(new ShadingEffectHandler);
    return true;
}

void NullRenderer::ApplyDisplaySettings(const Screen&)
{
    ++applyCount;
}

AbstractTexture* NullRenderer::CreateTexture(const std::string& name, uint32_t)
{
    return new NullTexture(name);
}

AbstractRenderTarget* NullRenderer::CreateRenderTarget()
{
    return new NullRenderTarget;
}

void NullRenderer::Clear(uint32_t color, uint32_t mode)
{
    ++clearCount;
    lastClearColor = color;
    lastClearMode = mode;
}

bool NullRenderer::BeginRender()
{
    ++beginCount;
    return canRender;
}

void NullRenderer::EndRender()
{
    ++endCount;
}

bool NullRenderer::Present(bool)
{
    ++presentCount;
    return true;
}

void NullRenderer::ResetCounts()
{
    clearCount = beginCount = endCount = presentCount = applyCount = 0;
}

Core::Core()
{
    SetRenderer(new NullRenderer);
}

Core::~Core()
{
    delete renderer;
    renderer = nullptr;
}

void Core::SetRenderer(AbstractRenderer* value)
{
    if (value == renderer)
        return;
    delete renderer;
    renderer = value;
    if (renderer)
        graphicConfiguration.AddListener(renderer);
}

void Core::SetAPI(int kind, bool)
{
    switch (kind) {
    case eAPI_Direct3D9:
        SYS_LOG_WARN(logger, "Core", "Renderer %d not available, using the null renderer", kind);
        apiType = eAPI_Null;
        SetRenderer(new NullRenderer);
        break;
    case eAPI_OpenGL:
        SYS_LOG_WARN(logger, "Core", "OPENGL API not implemented, falling back on NULL API");
        apiType = eAPI_Null;
        SetRenderer(new NullRenderer);
        break;
    case eAPI_Null:
        apiType = eAPI_Null;
        SetRenderer(new NullRenderer);
        break;
    default:
        break;
    }
    // Held for the process: the display's textures load through it.
    TextureLoadingThread::GetInstance();
}

SYS::Uri Core::FindTextureFile(const std::string& name, const std::vector<SYS::Uri>& directories)
{
    SYS::MultiFileSystem& files = SYS::MultiFileSystem::Instance();
    const bool hasExtension = TextureHandler::HasTextureExtension(name);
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
        if (TextureLoader* const loader = handler.GetTextureLoader()) {
            AbstractTexture* const texture = CreateEmptyTexture(name, 0);
            if (texture)
                loader->LoadFromUri(texture, SYS::Uri(path));
            return texture;
        }
        SYS_LOG_ERROR(logger, "Core", "Unable to load texture %s", path.c_str());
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
    TextureHandler& handler = renderer->GetTextureHandler();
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
    return apiType == eAPI_Direct3D9 ? SPM::V3d(-0.5f, -0.5f, 0.0f) : SPM::V3d();
}

bool Core::CanUseShaders() const
{
    return renderer && renderer->GetHardwareCapabilities().CanUseShaders();
}

bool DPY_Init(SYS::Win32::Window* window)
{
    Core* const core = Core::PeekInstance();
    AbstractRenderer* const renderer = core ? core->GetRenderer() : nullptr;
    if (!renderer)
        return false;
    core->GetGraphicConfiguration().SetScreen(&GetDefaultScreen());
    renderer->Initialize(window, GetDefaultScreen());
    if (!renderer->IsDeviceCreated())
        return false;
    // Held for the process, like the device.
    Immediate2dQuadRenderer::GetInstance();
    return true;
}

} // namespace DPY
