/*
 * Loads shading effects by name when they are first asked for, keeps them, and recompiles them in
 * place when the graphic configuration changes. GetShadingEffect, ReleaseAll and ReloadAll take
 * one recursive lock around the effect map. Beside the effects stand a table of textures by stage,
 * which BindStageTextures hands to the driver, and an override effect with its own constants. The
 * shader files cached on disk are tied to a version and a graphics device by a marker file;
 * CheckCacheVersion compares these and has the files deleted when they differ.
 */
#include "library/dev/src/dpy/ShadingEffectHandler.h"

#include <boost/filesystem/operations.hpp>
#include <boost/system/error_code.hpp>

#include <unistd.h>

#include <climits>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/DpyLog.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/Image.h"
#include "library/dev/src/dpy/ShadingEffect.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/Option.h"

namespace DPY {

namespace {

// The name serves twice: in the shader directory the file holds the reference version, in the
// cache directory the version and device the cache belongs to.
const char* const kMarkerName = "CurrentVersion.sfx";
const char* const kDebugNoTextureName = "(dpy::checker::ForDebugNoTexture)";
// The shadow map's stage: the debug texture leaves it alone.
const uint32_t kShadowStage = 5;
// Samplers 0 .. 16: a description cannot name more texture sections.
const uint32_t kMaxTextureSections = ShaderConstants::kMaxSampler + 1;

std::string CurrentDirectory()
{
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    // The size test comes first, as the unsigned subtraction would wrap around for a text shorter
    // than the tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Decides what ClearShaderDiskCache may delete: "a_VS.fxo" goes, a plain "a.fxo" stays. A new kind
// of cache file has to be listed here to be cleared.
bool IsCacheFile(const std::string& name)
{
    // ".fxo.tmp": a cache file being written when a run stopped.
    return name == kMarkerName || EndsWith(name, "_PS.fxo") || EndsWith(name, "_VS.fxo") || EndsWith(name, ".fxo.tmp");
}

// Reads from the section selected at the moment, so callers select "Shader" first. A count of 40
// becomes 17.
uint32_t TextureSectionCount(SYS_Option& file)
{
    const uint32_t count = file.Get("nNbrTextures", uint32_t(0));
    return count < kMaxTextureSections ? count : kMaxTextureSections;
}

} // namespace

ShadingEffectHandler::ShadingEffectHandler()
{
    const AbstractRenderer* const renderer = CurrentRenderer();
    // Without a renderer, eight stages are assumed. The stage methods below take their bounds from
    // the size of this table.
    const uint32_t stages = renderer ? renderer->GetHardwareCapabilities().GetMaxTextureBlendStages() : 8;
    stageTextures.assign(stages, nullptr);
}

ShadingEffectHandler::~ShadingEffectHandler() = default;

void ShadingEffectHandler::OnGraphicConfigurationChanged(GraphicConfiguration& configuration)
{
    if (!configuration.IsChanged())
        return;
    if (configuration.UsesDepthShadows())
        macros["DEPTH_SHADOW_ENABLED"] = "1";
    else
        macros.erase("DEPTH_SHADOW_ENABLED");
    UpdateMacros();
    if (configuration.UsesLightMaps())
        macros["LIGHTMAP_ENABLED"] = "1";
    else
        macros.erase("LIGHTMAP_ENABLED");
    UpdateMacros();
    // Comes after both macros are settled, because the loaded effects are compiled again here.
    ReloadAll();
}

AbstractShadingEffect* ShadingEffectHandler::GetShadingEffect(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    const auto found = effects.find(name);
    if (found != effects.end())
        return found->second.get();
    // Loaded under the lock, so two threads cannot load the same name twice. A null result is
    // stored too: a failed load is not tried again, and later calls return null at once. The map
    // owns the effect and callers only borrow it.
    AbstractShadingEffect* const effect = Load(name);
    effects[name].reset(effect);
    return effect;
}

// Null means no usable description, no renderer or no effect object. A failed compile still
// returns the effect, without its textures, so a non-null result does not prove that it was built.
AbstractShadingEffect* ShadingEffectHandler::Load(const std::string& name)
{
    const std::string description = shaderDirectory + name + ".sha";
    SYS_LOG_DEBUG(logger, "ShadingEffectHandler", "Requesting shader '%s' ", (name + ".sha").c_str());
    SYS_Option file;
    if (!SYS::MultiFileSystem::Instance().Exists(description) || !file.Load(description)
        || !file.SetSection("Shader")) {
        SYS_LOG_ERROR(logger, "ShadingEffectHandler", "No valid .sha found when reading shader %s, with current path %s",
                      description.c_str(), CurrentDirectory().c_str());
        return nullptr;
    }
    const std::string fx = file.GetString("effect", std::string());
    AbstractRenderer* const renderer = CurrentRenderer();
    if (!renderer)
        return nullptr;
    const bool programmable = renderer->GetHardwareCapabilities().CanUseShaders() && !fx.empty();
    AbstractShadingEffect* const effect = renderer->CreateShadingEffect(
        programmable ? AbstractShadingEffect::eKind_Programmable : AbstractShadingEffect::eKind_Fixed);
    if (!effect)
        return nullptr;
    effect->ReadShaderParameters(file);
    const std::string source = shaderDirectory + fx + ".fx";
    SYS_LOG_DEBUG(logger, "ShadingEffectHandler", "Openning effect '%s' ", source.c_str());
    // Textures are read only after a successful compile, because they are bound to constants
    // looked up in the shaders.
    if (CompileEffect(effect, source, fx)) {
        file.SetSection("Shader");
        effect->ReadTexturesParameters(file, TextureSectionCount(file));
    } else {
        SYS_LOG_ERROR(logger, "ShadingEffectHandler", "Unable to compile shader %s", name.c_str());
    }
    return effect;
}

bool ShadingEffectHandler::ReadTextureParameters(AbstractShadingEffect& effect, const std::string& descriptionPath)
{
    SYS_Option file;
    if (!file.Load(descriptionPath) || !file.SetSection("Shader"))
        return false;
    effect.ReadTexturesParameters(file, TextureSectionCount(file));
    return true;
}

// The effects stay in the map, so pointers held by callers remain valid. Clearing the override set
// also unregisters it from its textures.
void ShadingEffectHandler::ReleaseAll()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    for (auto& entry : effects)
        if (entry.second)
            entry.second->ReleaseDeviceObjects();
    overrideEffect = nullptr;
    overrideConstants.Clear();
}

void ShadingEffectHandler::ReloadAll()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    // The order matters: clearing deletes the marker too, so CheckCacheVersion has to come
    // afterwards to write a new one.
    ClearShaderDiskCache();
    CheckCacheVersion();
    for (auto& entry : effects) {
        AbstractShadingEffect* const effect = entry.second.get();
        if (!effect)
            continue;
        const std::string& fx = effect->GetEffect();
        // Compiled again in the same object, so pointers handed out earlier stay good.
        CompileEffect(effect, shaderDirectory + fx + ".fx", fx);
        ReadTextureParameters(*effect, shaderDirectory + entry.first + ".sha");
    }
}

void ShadingEffectHandler::SetMacro(const std::string& name, const std::string& value)
{
    macros[name] = value;
    UpdateMacros();
}

void ShadingEffectHandler::RemoveMacro(const std::string& name)
{
    macros.erase(name);
    UpdateMacros();
}

// The argument goes in as the caller's set and comes out as the handler's own, filled with a copy
// or emptied. That set is reused, so its contents last only until the next call. Without an
// override the argument is left as it was.
AbstractShadingEffect* ShadingEffectHandler::GetOverrideEffect(ShaderConstants*& constants)
{
    if (!overrideEffect)
        return nullptr;
    if (overrideConstants.IsCopyingConstants() && constants)
        overrideConstants.CopyFrom(*constants);
    else
        overrideConstants.Clear();
    constants = &overrideConstants;
    return overrideEffect;
}

// The count spares the loop when no slot is filled. Empty slots are skipped rather than unbound,
// so the driver keeps whatever it has on those stages.
void ShadingEffectHandler::BindStageTextures()
{
    if (texturedStages == 0)
        return;
    const AbstractRenderer* const renderer = CurrentRenderer();
    AbstractDriver* const driver = renderer ? renderer->GetDriver() : nullptr;
    if (!driver)
        return;
    for (uint32_t stage = 0; stage < stageTextures.size(); ++stage)
        if (stageTextures[stage])
            driver->SetTexture(stage, stageTextures[stage]);
}

// Switching on overwrites the recorded texture of every stage but the shadow one; switching off
// empties the slots that still hold the debug texture and does not bring the earlier ones back.
void ShadingEffectHandler::SetDebugNoTexture(bool on)
{
    const AbstractRenderer* const renderer = CurrentRenderer();
    AbstractDriver* const driver = renderer ? renderer->GetDriver() : nullptr;
    if (!on) {
        if (!debugNoTexture)
            return;
        // The stages would otherwise point at the deleted texture.
        for (uint32_t stage = 0; stage < stageTextures.size(); ++stage) {
            if (stageTextures[stage] != debugNoTexture.get())
                continue;
            PutStageTexture(stage, nullptr);
            if (driver)
                driver->SetTexture(stage, nullptr);
        }
        debugNoTexture.reset();
        return;
    }
    if (!debugNoTexture) {
        Core* const core = Core::PeekInstance();
        AbstractTexture* const texture = core ? core->CreateEmptyTexture(kDebugNoTextureName, 0) : nullptr;
        if (!texture)
            return;
        Image white;
        white.Construct(2, 2, TextureFormat::A8R8G8B8);
        white.Fill(0xFFFFFFFFu);
        texture->LoadFromImage(white);
        debugNoTexture.reset(texture);
    }
    for (uint32_t stage = 0; stage < stageTextures.size(); ++stage) {
        if (stage == kShadowStage)
            continue;
        PutStageTexture(stage, debugNoTexture.get());
        if (driver)
            driver->SetTexture(stage, debugNoTexture.get());
    }
}

AbstractTexture* ShadingEffectHandler::GetStageTexture(uint32_t stage) const
{
    return stage < stageTextures.size() ? stageTextures[stage] : nullptr;
}

// Only records the texture; the driver gets it at the next BindStageTextures. A stage out of range
// is ignored.
void ShadingEffectHandler::SetStageTexture(uint32_t stage, AbstractTexture* texture)
{
    if (stage < stageTextures.size())
        PutStageTexture(stage, texture);
}

// Callers must have checked the range. Writing slots through here keeps texturedStages equal to
// the number of filled ones: replacing one texture by another takes one off and adds one, emptying
// a slot only takes one off.
void ShadingEffectHandler::PutStageTexture(uint32_t stage, AbstractTexture* texture)
{
    AbstractTexture*& slot = stageTextures[stage];
    if (slot)
        --texturedStages;
    if (texture)
        ++texturedStages;
    slot = texture;
}

void ShadingEffectHandler::SetCacheDirectory(const std::string& directory)
{
    cacheDirectory = directory;
    CheckCacheVersion();
}

std::string ShadingEffectHandler::GetCacheMarkerPath() const
{
    return cacheDirectory + "/" + kMarkerName;
}

void ShadingEffectHandler::CheckCacheVersion()
{
    if (cacheDirectory.empty())
        return;
    // 0 means that the reference has not been read yet; once read, it is kept. If it cannot be
    // read, the cache is left as it is.
    if (referenceVersion == 0.0f) {
        SYS_Option reference;
        if (!reference.Load(shaderDirectory + kMarkerName) || !reference.SetSection("Version"))
            return;
        referenceVersion = reference.Get("current", 0.0f);
    }
    const AbstractRenderer* const renderer = CurrentRenderer();
    const std::string adapter = renderer ? renderer->GetHardwareCapabilities().GetAdapterDescription() : std::string();
    const std::array<uint8_t, 16> identifier =
        renderer ? renderer->GetHardwareCapabilities().GetDeviceIdentifier() : std::array<uint8_t, 16>{};
    const std::string markerPath = GetCacheMarkerPath();
    {
        SYS_Option marker;
        if (SYS::MultiFileSystem::Instance().Exists(markerPath) && marker.Load(markerPath)
            && marker.SetSection("Version")) {
            // One difference is enough to clear the cache, looked for in the order version, device
            // name, identifier.
            if (marker.Get("current", 0.0f) != referenceVersion) {
                SYS_LOG_INFO(logger, "ShadingEffectHandler", "Shader cache version mismatch, cleaning ShaderDiskCache");
                ClearShaderDiskCache();
            } else if (marker.GetString("deviceName", std::string()) != adapter) {
                SYS_LOG_INFO(logger, "ShadingEffectHandler", "DeviceName mismatch, cleaning ShaderDiskCache");
                ClearShaderDiskCache();
            } else if (marker.Get("deviceIdentifier", std::array<uint8_t, 16>{}) != identifier) {
                SYS_LOG_INFO(logger, "ShadingEffectHandler", "DeviceIdentifier mismatch, cleaning ShaderDiskCache");
                ClearShaderDiskCache();
            }
            return;
        }
    }
    // Without a readable marker the origin of the cached files is unknown, so they go. Clearing
    // comes before the write because it creates the directory the marker needs and would delete a
    // marker already there.
    ClearShaderDiskCache();
    SYS_Option marker;
    if (!marker.LoadWritable(markerPath) || !marker.UseSection("Version"))
        return;
    marker.Set("current", referenceVersion);
    marker.SetString("deviceName", adapter);
    marker.Set("deviceIdentifier", identifier);
}

void ShadingEffectHandler::ClearShaderDiskCache()
{
    if (cacheDirectory.empty())
        return;
    SYS_LOG_INFO(logger, "ShadingEffectHandler", "Cleaning ShaderDiskCache");
    namespace fs = boost::filesystem;
    // Only the cache's own files: a directory setting that went wrong must
    // never take other files with it.
    try {
        boost::system::error_code error;
        if (fs::is_directory(cacheDirectory, error)) {
            // One level only: files in subdirectories are not touched.
            for (fs::directory_iterator it(cacheDirectory), end; it != end; ++it) {
                // symlink_status judges a link itself rather than its target, and remove likewise
                // deletes just the link.
                const fs::file_status status = it->symlink_status();
                if ((fs::is_regular_file(status) || fs::is_symlink(status))
                    && IsCacheFile(it->path().filename().string()))
                    fs::remove(it->path());
            }
        }
    } catch (const fs::filesystem_error& failure) {
        SYS_LOG_ERROR(logger, "ShadingEffectHandler", "boost::filesystem::remove_all ClearShaderDiskCache failed %s",
                      failure.what());
    }
    // Also reached when the directory did not exist, or when a failure stopped the loop and some
    // files remain.
    CreateCacheDirectory();
}

void ShadingEffectHandler::CreateCacheDirectory()
{
    boost::system::error_code error;
    // A directory that already exists is no error here, so this can run after each clearing. A
    // failure is logged and not reported to the caller.
    boost::filesystem::create_directories(cacheDirectory, error);
    if (error || !boost::filesystem::is_directory(cacheDirectory, error))
        SYS_LOG_ERROR(logger, "ShadingEffectHandler", "%s",
                      ("Unable to create Shader cache directory : " + cacheDirectory).c_str());
}

} // namespace DPY
