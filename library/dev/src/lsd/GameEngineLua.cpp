/*
 * Exposes the level game engine to Lua and implements the engine methods behind the larger
 * commands. Small free functions take the engine and converted script arguments, then forward to
 * the engine, its render engine, its camera director or the current renderer;
 * RegisterLevelGameFunctions binds them by name into a table. Many visual setters write twice,
 * once to the live effect and once to the current environment, while the matching getters read the
 * live effect. The second half holds recording, post-process timing, game music, the exit menu and
 * the listing of visible elements.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "library/dev/src/camera/CameraDirector.h"
#include "library/dev/src/camera/Cameraman.h"
#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/BatchRenderer.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/TextureHandler.h"
#include "library/dev/src/gaf/Menus.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/lsd/AttributeKeys.h"
#include "library/dev/src/lsd/DynamicContent.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/GameEngine.h"
#include "library/dev/src/lsd/Level.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lsd/LsdLog.h"
#include "library/dev/src/lua/GlobalState.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/Color.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/Time.h"
#include "library/dev/src/wld/AbstractSpatialPartitioning.h"

namespace LSD {

namespace {

// Lets a script omit an argument or pass nil: whatever is not a string becomes an empty text
// instead of an error.
std::string TextOrEmpty(const LuaPlus::LuaObject& value)
{
    return value.IsString() ? std::string(value.GetString()) : std::string();
}

void SetGameStateLua(GameEngine& engine)
{
    // Without a game state the call changes nothing.
    if (GameEngineGameState* const state = engine.GetGameState())
        engine.SetNextState(*state);
}

// The name is optional. With no string or an empty one the loading name set earlier stays, and the
// switch to the loading state is still requested. The name is set before the switch, so it is in
// place when the state starts.
void SetLoadStateLua(GameEngine& engine, LuaPlus::LuaObject name)
{
    const std::string text = TextOrEmpty(name);
    if (!text.empty())
        engine.SetLoadingName(text);
    if (LoadingState* const loading = engine.GetLoadingState())
        engine.SetNextState(*loading);
}

// Unlike SetLoadState, an omitted name is not skipped here: SetMenuState receives the empty text.
void SetMenuStateLua(GameEngine& engine, LuaPlus::LuaObject name)
{
    engine.SetMenuState(TextOrEmpty(name));
}

void OpenMainMenuLua(GameEngine& engine)
{
    engine.OpenMainMenu();
}

void OpenExitMenuLua(GameEngine& engine)
{
    engine.OpenExitMenu();
}

void SetGameMusicLua(GameEngine& engine, std::string name)
{
    engine.SetGameMusic(name);
}

// A radius an int holds; NaN and the rest are refused by the dispatch.
void SetOutlineRadiusLua(GameEngine& engine, int32_t radius)
{
    engine.GetRenderEngine().SetOutlineRadius(radius);
}

// The engine's result is dropped, so a script is not told of a refused rate; the refusal shows
// only in the log.
void StartRecordingLua(GameEngine& engine, std::string directory, std::string name, std::string extension,
                       float rate, bool sound)
{
    engine.StartRecording(directory, name, extension, rate, sound);
}

void StopRecordingLua(GameEngine& engine)
{
    engine.StopRecording();
}

bool ShouldUsePostProcessLua(GameEngine& engine)
{
    return engine.ShouldUsePostProcess();
}

// The last argument decides the headers. A string becomes the single JSESSIONID header; a table
// gives one header per pair whose key and value are both strings, so { a = "1", b = 2 } sends only
// a; anything else leaves the headers empty.
void UploadTextureLua(GameEngine&, std::string texture, std::string target, LuaPlus::LuaObject extra)
{
    std::map<std::string, std::string> headers;
    if (extra.IsString()) {
        headers["JSESSIONID"] = extra.GetString();
    } else if (extra.IsTable()) {
        for (LuaPlus::LuaTableIterator it(extra); it; it.Next())
            if (it.GetKey().IsString() && it.GetValue().IsString())
                headers[it.GetKey().GetString()] = it.GetValue().GetString();
    }
    // GetInstance is paired with ReleaseInstance below; a return added between the two would leave
    // the instance unreleased.
    AsyncTextureUploader* const uploader = AsyncTextureUploader::GetInstance();
    uploader->UploadTexture(texture, target, headers);
    AsyncTextureUploader::ReleaseInstance();
}

void AddKeywordsLua(GameEngine& engine, std::string file)
{
    engine.GetKeywords().AddKeywordFile(file);
}

// Bound to several names, so that scripts calling them find a function and go on without any
// effect.
void DoNothingLua(GameEngine&) {}

// Colours arrive as text and go through GetColorByString, then FromArgb. The duration is in
// milliseconds and is turned into a whole unsigned count before the fader sees it. The callback is
// handed to the fader as it came, with no check that it is a function.
void StartFullScreenFadeLua(GameEngine& engine, std::string from, std::string to, float duration,
                            LuaPlus::LuaObject callback)
{
    const uint32_t ms = LuaPlus::SaturatingCount<uint32_t>(duration);
    engine.GetFader().Start(FullScreenFader::FromArgb(GetColorByString(from)),
                                   FullScreenFader::FromArgb(GetColorByString(to)), ms, callback);
}

void ClearCameramenLua(GameEngine& engine)
{
    if (Camera::CameraDirector* const director = engine.GetCameraMovement().GetDirector())
        director->ClearCameramen(true);
}

void CreateCameramanLua(GameEngine& engine, std::string name, std::string type)
{
    // Mind the order: scripts pass the name first and the type second, the director takes the type
    // first. Both are strings, so swapping them would still compile.
    if (Camera::CameraDirector* const director = engine.GetCameraMovement().GetDirector())
        director->CreateCameraman(type, name, "Legacy");
}

void RemoveCameramanLua(GameEngine& engine, std::string name)
{
    if (Camera::CameraDirector* const director = engine.GetCameraMovement().GetDirector())
        director->RemoveCameraman(name);
}

// The live bloom accepts only powers above 0 and up to 4, while the environment stores whatever
// was given. With 2 both change; with 5 the bloom keeps its old power and the environment holds 5.
// NaN fails both comparisons and so never reaches the bloom.
void SetBloomPowerLua(GameEngine& engine, float power)
{
    Renderer::RenderEngine& render = engine.GetRenderEngine();
    if (power > 0.0f && power <= 4.0f)
        render.GetBloom().SetPower(power);
    render.GetCurrentEnvironment().SetBloomPower(power);
}

// Reads the live bloom, so after a power the bloom did not accept this still gives the previous
// one.
float GetBloomPowerLua(GameEngine& engine)
{
    return engine.GetRenderEngine().GetBloom().GetPower();
}

// Same split as the bloom power: counts from 0 to 9 reach the live bloom, while the environment
// takes any count. A script passing 12 changes only the environment.
void SetBloomBlurPassCountLua(GameEngine& engine, float count)
{
    Renderer::RenderEngine& render = engine.GetRenderEngine();
    // Converted once, so that the bloom and the environment get the same whole number from the
    // script's float.
    const uint32_t passes = LuaPlus::SaturatingCount<uint32_t>(count);
    if (passes < 10)
        render.GetBloom().SetBlurPassCount(passes);
    render.GetCurrentEnvironment().SetBloomBlurPassCount(passes);
}

float GetBloomBlurPassCountLua(GameEngine& engine)
{
    return static_cast<float>(engine.GetRenderEngine().GetBloom().GetBlurPassCount());
}

void ShowTextureForDebugLua(GameEngine& engine, std::string name)
{
    engine.GetDebug().ShowTextureForDebug(name);
}

void ClearTextureShownForDebugLua(GameEngine& engine)
{
    engine.GetDebug().ClearTexturesShownForDebug();
}

void DumpTexturesNamesLua(GameEngine&)
{
    GameEngineDebug::DumpTexturesNames();
}

// The overlays' switches: nothing else sets them.
void SetDebugDrawFlagLua(GameEngine&, float index, bool on)
{
    // The index comes as a float and is brought into -1 to 1024 before the cast to int. Any
    // negative becomes -1, so -0.5 does not get truncated to flag 0; 24 stays 24 and 5000 becomes
    // 1024. SetDebugFlag is left to deal with the two end values.
    if (DPY::BatchRenderer* const batch = DPY::BatchRenderer::PeekInstance())
        batch->SetDebugFlag(
            index < 0.0f ? -1 : static_cast<int>(std::min<uint32_t>(LuaPlus::SaturatingCount<uint32_t>(index), 1024u)),
            on);
    else
        SYS_LOG_WARN(Logger(), "SetDebugDrawFlag", "No debug drawing to switch");
}

// Measuring a level: the rendered frames since the last reset.
std::string GetFrameTimesLua(GameEngine& engine)
{
    return engine.GetDebug().GetFrameTimes().Describe();
}

void ResetFrameTimesLua(GameEngine& engine)
{
    engine.GetDebug().GetFrameTimes().Reset();
}

// Names above characters and 3D texts.
void SetNameMinDistanceLua(GameEngine& engine, float value)
{
    engine.GetRenderEngine().SetNameMinDistance(value);
}

void SetNameMidDistanceLua(GameEngine& engine, float value)
{
    engine.GetRenderEngine().SetNameMidDistance(value);
}

void SetNameMaxDistanceLua(GameEngine& engine, float value)
{
    engine.GetRenderEngine().SetNameMaxDistance(value);
}

float GetNameMaxDistanceLua(GameEngine& engine)
{
    return engine.GetRenderEngine().GetNameMaxDistance();
}

void SetFovFor3DTextScaleComputationLua(GameEngine& engine, float value)
{
    engine.GetRenderEngine().SetFovFor3DTextScaleComputation(value);
}

// Turns a colour text into four separate channels by way of the packed ARGB value; UnpackArgbColor
// fills the members through its reference arguments, in red, green, blue, alpha order.
DPY::Colour4 ColourFromText(const std::string& text)
{
    DPY::Colour4 colour;
    LUA::UnpackArgbColor(GetColorByString(text), colour.red, colour.green, colour.blue, colour.alpha);
    return colour;
}

// Textures.
DPY::TextureHandler* RendererTextures()
{
    // Fetched anew on each call, since there may be no renderer. Callers must test the result
    // before using it.
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    return renderer ? &renderer->GetTextureHandler() : nullptr;
}

// First half of a composition: each call adds one layer, and ComposeTexture then finishes them
// under a name. The layer's name is relative to Interface/Textures; without a renderer the layer
// is dropped.
void AddTextureToComposerLua(GameEngine&, std::string name, std::string colour)
{
    if (DPY::TextureHandler* const textures = RendererTextures())
        textures->AddCompositionLayer(SYS::JoinPath("Interface/Textures", name), GetColorByString(colour));
}

// Ends the composition begun by AddTextureToComposer. The name is passed as given, without the
// Interface/Textures prefix that the layers get.
void ComposeTextureLua(GameEngine&, std::string name, float value)
{
    if (DPY::TextureHandler* const textures = RendererTextures())
        textures->FinishComposition(name, LuaPlus::SaturatingCount<uint32_t>(value));
}

// A texture still loading is only asked for: the display layer has no
// compression once loaded.
void CompressTextureLua(GameEngine&, std::string name)
{
    DPY::TextureHandler* const textures = RendererTextures();
    // A texture can only come from a handler, so the single null test below also covers a missing
    // renderer and makes the later use of textures valid.
    DPY::AbstractTexture* const texture = textures ? textures->GetTexture(name) : nullptr;
    if (!texture)
        return;
    if (texture->IsLoaded()) {
        textures->GetTextureCompressor().CompressIfPossible(texture);
        // Returning here keeps a loaded texture from being requested again and from logging the
        // warning.
        return;
    }
    texture->RequestLoad();
    SYS_LOG_WARN(Logger(), "CompressTexture", "Texture %s is not loaded yet, it stays uncompressed", name.c_str());
}

bool IsTextureLoadedLua(GameEngine&, std::string name)
{
    const DPY::TextureHandler* const textures = RendererTextures();
    // Without a renderer the answer is false, the same as for a texture not loaded yet.
    return textures && textures->IsTextureLoaded(name);
}

void SetBackgroundTextureLua(GameEngine& engine, std::string name)
{
    engine.SetBackgroundTexture(name);
}

LuaPlus::LuaObject GetVisibleElementsLua(GameEngine& engine)
{
    return engine.GetVisibleElements(LUA::GetGlobalState());
}

// Environment blends.
void BlendToEnvironmentLua(GameEngine& engine, std::string name, float duration)
{
    engine.GetRenderEngine().BlendToEnvironment(name, LuaPlus::SaturatingCount<uint32_t>(duration));
}

void RestoreCurrentEnvironmentLua(GameEngine& engine, float duration)
{
    engine.GetRenderEngine().RestoreCurrentEnvironment(LuaPlus::SaturatingCount<uint32_t>(duration));
}

// Shadows and post-processing: the live value and the environment's.
void SetShadowsColorLua(GameEngine& engine, std::string text)
{
    Renderer::RenderEngine& render = engine.GetRenderEngine();
    const DPY::Colour4 colour = ColourFromText(text);
    // The text is converted once and the same colour goes to both places, so the environment and
    // the live shadows agree.
    render.GetCurrentEnvironment().SetShadowColor(colour);
    render.SetShadowColor(colour.red, colour.green, colour.blue, colour.alpha);
}

void SetBloomColorFilterLua(GameEngine& engine, std::string text)
{
    Renderer::RenderEngine& render = engine.GetRenderEngine();
    const DPY::Colour4 colour = ColourFromText(text);
    render.GetBloom().SetFilterColor(colour);
    render.GetCurrentEnvironment().SetBloomFilterColor(colour);
}

LuaPlus::LuaObject GetBloomColorFilterLua(GameEngine& engine)
{
    // Taken from the live bloom, not the environment. The script receives a table built from the
    // four channels, so changing its fields does not touch the bloom.
    const DPY::Colour4& colour = engine.GetRenderEngine().GetBloom().GetFilterColor();
    return LUA::CreateColorTable(LUA::GetGlobalState(), colour.red, colour.green, colour.blue, colour.alpha);
}

// Motion blur is written only to the live effect here; unlike bloom and weather, nothing is
// recorded in the current environment.
void SetMotionBlurVelocityLua(GameEngine& engine, float value)
{
    engine.GetRenderEngine().GetMotionBlur().SetVelocity(value);
}

float GetMotionBlurVelocityLua(GameEngine& engine)
{
    return engine.GetRenderEngine().GetMotionBlur().GetVelocity();
}

void SetMotionBlurCenterLua(GameEngine& engine, SPM::V2d center)
{
    engine.GetRenderEngine().GetMotionBlur().SetCenter(center.x, center.y);
}

// Shorthand for the live effect. Each weather setter below writes here and to WeatherEnvironment,
// and each getter reads only here. A new setting needs both writes, or the environment would keep
// a value different from the one on screen.
Renderer::WeatherEffect& Weather(GameEngine& engine)
{
    return engine.GetRenderEngine().GetWeatherEffect();
}

Renderer::Environment& WeatherEnvironment(GameEngine& engine)
{
    return engine.GetRenderEngine().GetCurrentEnvironment();
}

void SetWeatherDensityLua(GameEngine& engine, float value)
{
    Weather(engine).SetDensity(value);
    WeatherEnvironment(engine).SetWeatherDensity(value);
}

float GetWeatherDensityLua(GameEngine& engine)
{
    return Weather(engine).GetDensity();
}

void SetWeatherSpeedLua(GameEngine& engine, float value)
{
    Weather(engine).SetSpeed(value);
    WeatherEnvironment(engine).SetWeatherSpeed(value);
}

float GetWeatherSpeedLua(GameEngine& engine)
{
    return Weather(engine).GetSpeed();
}

void SetWeatherAlphaLua(GameEngine& engine, float value)
{
    Weather(engine).SetAlpha(value);
    WeatherEnvironment(engine).SetWeatherAlpha(value);
}

float GetWeatherAlphaLua(GameEngine& engine)
{
    return Weather(engine).GetAlpha();
}

void SetWeatherWindLua(GameEngine& engine, float value)
{
    Weather(engine).SetWind(value);
    WeatherEnvironment(engine).SetWeatherWind(value);
}

float GetWeatherWindLua(GameEngine& engine)
{
    return Weather(engine).GetWind();
}

// A size is one vector for scripts but two settings underneath: x is the width and y the height,
// in both the effect and the environment.
void SetWeatherSizeLua(GameEngine& engine, SPM::V2d size)
{
    Weather(engine).SetWidth(size.x);
    Weather(engine).SetHeight(size.y);
    WeatherEnvironment(engine).SetWeatherWidth(size.x);
    WeatherEnvironment(engine).SetWeatherHeight(size.y);
}

SPM::V2d GetWeatherSizeLua(GameEngine& engine)
{
    return SPM::V2d(Weather(engine).GetWidth(), Weather(engine).GetHeight());
}

// An empty name leaves the live effect's texture as it is but is still stored in the environment.
// After such a call GetWeatherTextureName therefore goes on giving the previous name.
void SetWeatherTextureByNameLua(GameEngine& engine, std::string name)
{
    if (!name.empty())
        Weather(engine).SetTextureName(name);
    WeatherEnvironment(engine).SetWeatherTexture(name);
}

std::string GetWeatherTextureNameLua(GameEngine& engine)
{
    return Weather(engine).GetTextureName();
}

// One string, ignored.
void MessageLua(std::string) {}

} // namespace

// Binds each function above to the name scripts use. The null self is passed only for its type, so
// no engine has to exist at this point; the engine a function works on is the object the script
// calls it with. Renaming a string here breaks the scripts that use it, and the compiler cannot
// notice.
void GameEngine::RegisterLevelGameFunctions(LuaPlus::LuaObject& table)
{
    // Checked as this class: the table can be handed any engine's object.
    GameEngine* const self = nullptr;
    table.RegisterObjectDirect("SetGameState", self, &SetGameStateLua);
    table.RegisterObjectDirect("SetLoadState", self, &SetLoadStateLua);
    table.RegisterObjectDirect("SetMenuState", self, &SetMenuStateLua);
    table.RegisterObjectDirect("OpenMainMenu", self, &OpenMainMenuLua);
    table.RegisterObjectDirect("OpenExitMenu", self, &OpenExitMenuLua);
    table.RegisterObjectDirect("SetGameMusic", self, &SetGameMusicLua);
    table.RegisterObjectDirect("SetOutlineRadius", self, &SetOutlineRadiusLua);
    table.RegisterObjectDirect("StartRecording", self, &StartRecordingLua);
    table.RegisterObjectDirect("StopRecording", self, &StopRecordingLua);
    table.RegisterObjectDirect("ShouldUsePostProcess", self, &ShouldUsePostProcessLua);
    table.RegisterObjectDirect("UploadTexture", self, &UploadTextureLua);
    table.RegisterObjectDirect("AddKeywords", self, &AddKeywordsLua);
    // Three names share the empty function: scripts may ask for these reloads, and nothing is
    // reloaded.
    table.RegisterObjectDirect("ReloadShaders", self, &DoNothingLua);
    table.RegisterObjectDirect("ReloadTextures", self, &DoNothingLua);
    table.RegisterObjectDirect("ReloadMotionPaths", self, &DoNothingLua);
    table.RegisterObjectDirect("StartFullScreenFade", self, &StartFullScreenFadeLua);
    table.RegisterObjectDirect("ClearCameramen", self, &ClearCameramenLua);
    table.RegisterObjectDirect("CreateCameraman", self, &CreateCameramanLua);
    table.RegisterObjectDirect("RemoveCameraman", self, &RemoveCameramanLua);
    table.RegisterObjectDirect("SetBloomPower", self, &SetBloomPowerLua);
    table.RegisterObjectDirect("GetBloomPower", self, &GetBloomPowerLua);
    table.RegisterObjectDirect("SetBloomBlurPassCount", self, &SetBloomBlurPassCountLua);
    table.RegisterObjectDirect("GetBloomBlurPassCount", self, &GetBloomBlurPassCountLua);
    table.RegisterObjectDirect("ShowTextureForDebug", self, &ShowTextureForDebugLua);
    table.RegisterObjectDirect("ClearTextureShownForDebug", self, &ClearTextureShownForDebugLua);
    table.RegisterObjectDirect("DumpTexturesNames", self, &DumpTexturesNamesLua);
    table.RegisterObjectDirect("SetDebugDrawFlag", self, &SetDebugDrawFlagLua);
    table.RegisterObjectDirect("GetFrameTimes", self, &GetFrameTimesLua);
    table.RegisterObjectDirect("ResetFrameTimes", self, &ResetFrameTimesLua);
    table.RegisterObjectDirect("SetNameMinDistance", self, &SetNameMinDistanceLua);
    table.RegisterObjectDirect("SetNameMidDistance", self, &SetNameMidDistanceLua);
    table.RegisterObjectDirect("SetNameMaxDistance", self, &SetNameMaxDistanceLua);
    table.RegisterObjectDirect("GetNameMaxDistance", self, &GetNameMaxDistanceLua);
    table.RegisterObjectDirect("SetFovFor3DTextScaleComputation", self, &SetFovFor3DTextScaleComputationLua);
    table.RegisterObjectDirect("AddTextureToComposer", self, &AddTextureToComposerLua);
    table.RegisterObjectDirect("ComposeTexture", self, &ComposeTextureLua);
    table.RegisterObjectDirect("CompressTexture", self, &CompressTextureLua);
    table.RegisterObjectDirect("IsTextureLoaded", self, &IsTextureLoadedLua);
    table.RegisterObjectDirect("SetBackgroundTexture", self, &SetBackgroundTextureLua);
    table.RegisterObjectDirect("GetVisibleElements", self, &GetVisibleElementsLua);
    table.RegisterObjectDirect("BlendToEnvironment", self, &BlendToEnvironmentLua);
    table.RegisterObjectDirect("RestoreCurrentEnvironment", self, &RestoreCurrentEnvironmentLua);
    table.RegisterObjectDirect("SetShadowsColor", self, &SetShadowsColorLua);
    table.RegisterObjectDirect("SetBloomColorFilter", self, &SetBloomColorFilterLua);
    table.RegisterObjectDirect("GetBloomColorFilter", self, &GetBloomColorFilterLua);
    table.RegisterObjectDirect("SetMotionBlurVelocity", self, &SetMotionBlurVelocityLua);
    table.RegisterObjectDirect("GetMotionBlurVelocity", self, &GetMotionBlurVelocityLua);
    table.RegisterObjectDirect("SetMotionBlurCenter", self, &SetMotionBlurCenterLua);
    table.RegisterObjectDirect("SetWeatherDensity", self, &SetWeatherDensityLua);
    table.RegisterObjectDirect("GetWeatherDensity", self, &GetWeatherDensityLua);
    table.RegisterObjectDirect("SetWeatherSpeed", self, &SetWeatherSpeedLua);
    table.RegisterObjectDirect("GetWeatherSpeed", self, &GetWeatherSpeedLua);
    table.RegisterObjectDirect("SetWeatherAlpha", self, &SetWeatherAlphaLua);
    table.RegisterObjectDirect("GetWeatherAlpha", self, &GetWeatherAlphaLua);
    table.RegisterObjectDirect("SetWeatherWind", self, &SetWeatherWindLua);
    table.RegisterObjectDirect("GetWeatherWind", self, &GetWeatherWindLua);
    table.RegisterObjectDirect("SetWeatherSize", self, &SetWeatherSizeLua);
    table.RegisterObjectDirect("GetWeatherSize", self, &GetWeatherSizeLua);
    table.RegisterObjectDirect("SetWeatherTextureByName", self, &SetWeatherTextureByNameLua);
    table.RegisterObjectDirect("GetWeatherTextureName", self, &GetWeatherTextureNameLua);
    // The custom commands add themselves to this same table, after the fixed names.
    customCommands.RegisterLua(table);
}

void GameEngine::RegisterLuaGlobals(LuaPlus::LuaObject& globals)
{
    // A plain global function, not a method: it is registered without an object and takes only the
    // string.
    globals.RegisterDirect("message", &MessageLua);
    // Filled by the menus.
    LUA::GetOrCreateTable(globals, "Menus");
}

// Starts a new recording and ends any running one first, even when the new one is then refused. On
// success the current state runs on a fixed time step until StopRecording. The recorders get a
// reference to the frame source, which must therefore outlive them.
bool GameEngine::StartRecording(const std::string& directory, const std::string& name, const std::string& extension,
                                double framesPerSecond, bool recordSound)
{
    StopRecording();
    // Written as a negated comparison so that NaN is refused too: NaN > 0 is false. Infinity
    // passes that test and needs the second one.
    if (!(framesPerSecond > 0.0) || !std::isfinite(framesPerSecond)) {
        SYS_LOG_ERROR(Logger(), "StartRecording", "Recording refused: the frame rate must be a positive number");
        return false;
    }
    const uint32_t rate = LuaPlus::SaturatingCount<uint32_t>(framesPerSecond);
    // A positive rate can still convert to the whole number 0, which would be a division by zero
    // in the time step below.
    if (rate == 0) {
        SYS_LOG_ERROR(Logger(), "StartRecording", "Recording refused: the frame rate must be a positive number");
        return false;
    }
    // The step is in milliseconds and follows the whole rate: 25 frames per second gives 40 ms.
    // Game time then advances by that much for each step, however long the frame takes to produce.
    currentState->SetFixedDeltaTime(1000.0f / static_cast<float>(rate));
    const std::pair<int32_t, int32_t> size = GetDisplayScreenSize();
    // A negative size is raised to 0 before the cast; otherwise -1 would turn into 4294967295
    // pixels.
    const uint32_t width = static_cast<uint32_t>(std::max(size.first, 0));
    const uint32_t height = static_cast<uint32_t>(std::max(size.second, 0));
    // The extension alone picks the recorder. A list of images has no use for the rate or the
    // sound, so only the video recorder receives them.
    if (AbstractRecorder::IsImageListExtension(extension))
        recorder.reset(new ImageListRecorder(width, height, *frameSource));
    else
        recorder.reset(new VideoRecorder(width, height, rate, recordSound, *frameSource));
    frameSource->KeepLastFrame();
    recorder->BeginRecording(directory, name, extension);
    return true;
}

// Does nothing when no recording runs, which is why StartRecording can call it unconditionally.
// Otherwise it gives the current state its unset time step back, lets the recorder finish, and
// only then destroys it.
void GameEngine::StopRecording()
{
    if (!recorder)
        return;
    currentState->SetFixedDeltaTime(GAF::State::kUnsetDeltaTime);
    recorder->EndRecording();
    recorder.reset();
}

// The limit is strict: 25 ms over 5 frames averages 5 and passes, 30 ms averages 6 and does not.
// With no frames the average is taken as 0, which avoids the division and answers true.
bool GameEngine::IsPostProcessAverageFast(double totalMs, int frames)
{
    const double average = frames > 0 ? totalMs / frames : 0.0;
    SYS_LOG_INFO(Logger(), "ShouldUsePostProcess", "PostProcesses average timing = %.3f Ms", average);
    return average < 6.0;
}

// Measures instead of guessing: renders the post-processes five times in a row, right inside the
// call, and answers whether their average is below the limit. The caller waits for all five, so
// this does not belong in per-frame code.
bool GameEngine::ShouldUsePostProcess()
{
    const int frames = 5;
    SYS_LOG_INFO(Logger(), "ShouldUsePostProcess", "Checking PostProcesses timing on %d frames", frames);
    double total = 0.0;
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    SPM::CameraNode* const camera = gameRender.GetCurrentCamera();
    for (int i = 0; i < frames; ++i) {
        // A frame that cannot begin counts as -1 ms and skips EndRender, which must only follow a
        // successful BeginRender. With no renderer at all the sum is -5, the average -1, and the
        // answer true.
        if (!renderer || !renderer->BeginRender()) {
            total += -1.0;
            continue;
        }
        // Started after BeginRender and read before EndRender, so the cost of opening and closing
        // the frame stays out of the measure. Without a camera nothing is drawn and the time is
        // close to zero.
        SYS::RealTimeTimer timer;
        timer.StartInfinite();
        if (camera)
            renderEngine.RenderPostProcesses(*camera);
        total += timer.GetElapsed();
        renderer->EndRender();
    }
    return IsPostProcessAverageFast(total, frames);
}

// Asking again for the current name returns early, so a script may repeat the call without
// SetMusic being called again.
void GameEngine::SetGameMusic(const std::string& name)
{
    if (name == gameMusic)
        return;
    gameMusic = name;
    SetMusic(name, true);
}

// Scripts can block the exit menu through the ToggleExit global. Only a boolean false does so: a
// missing global, nil, a number or a missing Lua state all let the menu open.
void GameEngine::OpenExitMenu()
{
    LuaPlus::LuaState* const state = LUA::GetGlobalState();
    if (state) {
        const LuaPlus::LuaObject toggle = state->GetGlobals()["ToggleExit"];
        if (toggle.IsBoolean() && !toggle.GetBoolean())
            return;
    }
    GetMenus().PushMenu("ConfirmExit");
}

void GameEngine::SetBackgroundTexture(const std::string& name)
{
    // An empty name removes the background instead of looking up a texture with no name.
    backgroundTexture = name.empty() ? nullptr : GUI::GetTexture(name);
}

// The result tells the cases apart: an unassigned object without a Lua state, nil without a
// current level, an empty table without a cameraman or a spatial partition, and otherwise a table
// filled from what the current cameraman sees.
LuaPlus::LuaObject GameEngine::GetVisibleElements(LuaPlus::LuaState* state)
{
    LuaPlus::LuaObject result;
    if (!state)
        return result;
    result.AssignNil(state);
    if (!levelEngine || !levelEngine->GetCurrentLevel())
        return result;
    result.AssignNewTable(state);
    Camera::CameraDirector* const director = cameraMovement.GetDirector();
    Camera::Cameraman* const cameraman = director ? director->GetCurrentCameraman() : nullptr;
    // The qualified name calls SceneGraph's own GetPartition, with no virtual dispatch.
    WLD::AbstractSpatialPartitioning* const partition = renderEngine.Renderer::SceneGraph::GetPartition();
    if (!cameraman || !partition)
        return result;
    // Collects first, since GetSeen is read right after: the loop must see this call's elements
    // and not an earlier collection.
    cameraman->CollectVisibleElements(partition);
    for (WLD::AbstractTreeElement* seen : cameraman->GetSeen()) {
        // Effects of the FX layer are no elements.
        Element* const element = dynamic_cast<Element*>(seen);
        // The cast gives null for whatever is not an Element. Elements carrying the IsInvisible
        // attribute are left out whatever its value, as only its presence is tested.
        if (element && !element->HasAttribute(Key::IsInvisible))
            element->CreateLuaObject(result);
    }
    return result;
}

} // namespace LSD
