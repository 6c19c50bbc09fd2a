#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "camera/CameraDirector.h"
#include "dpy/BatchRenderer.h"
#include "dpy/Core.h"
#include "gaf/Menus.h"
#include "lsd/GameEngine.h"
#include "lsd/LsdLog.h"
#include "lsd/DynamicContent.h"
#include "lua/GlobalState.h"
#include "luaplus/LuaFunction.h"
#include "luaplus/LuaState.h"
#include "sys/Time.h"
#include "sys/Color.h"

namespace LSD {

namespace {

GameEngine& LevelGame(GAF::GameEngine& engine)
{
    return static_cast<GameEngine&>(engine);
}

std::string TextOrEmpty(const LuaPlus::LuaObject& value)
{
    return value.IsString() ? std::string(value.GetString()) : std::string();
}

void SetGameStateLua(GAF::GameEngine& engine)
{
    if (GameEngineGameState* const state = LevelGame(engine).GetGameState())
        engine.SetNextState(*state);
}

void SetLoadStateLua(GAF::GameEngine& engine, LuaPlus::LuaObject name)
{
    GameEngine& level = LevelGame(engine);
    const std::string text = TextOrEmpty(name);
    if (!text.empty())
        level.SetLoadingName(text);
    if (LoadingState* const loading = level.GetLoadingState())
        engine.SetNextState(*loading);
}

void SetMenuStateLua(GAF::GameEngine& engine, LuaPlus::LuaObject name)
{
    engine.SetMenuState(TextOrEmpty(name));
}

void OpenMainMenuLua(GAF::GameEngine& engine)
{
    LevelGame(engine).OpenMainMenu();
}

void OpenExitMenuLua(GAF::GameEngine& engine)
{
    LevelGame(engine).OpenExitMenu();
}

void SetGameMusicLua(GAF::GameEngine& engine, std::string name)
{
    LevelGame(engine).SetGameMusic(name);
}

void SetOutlineRadiusLua(GAF::GameEngine& engine, float radius)
{
    LevelGame(engine).GetRenderEngine().SetOutlineRadius(static_cast<int32_t>(radius));
}

void StartRecordingLua(GAF::GameEngine& engine, std::string directory, std::string name, std::string extension,
                       float rate, bool sound)
{
    LevelGame(engine).StartRecording(directory, name, extension, rate, sound);
}

void StopRecordingLua(GAF::GameEngine& engine)
{
    LevelGame(engine).StopRecording();
}

bool ShouldUsePostProcessLua(GAF::GameEngine& engine)
{
    return LevelGame(engine).ShouldUsePostProcess();
}

void UploadTextureLua(GAF::GameEngine&, std::string texture, std::string target, LuaPlus::LuaObject extra)
{
    std::map<std::string, std::string> headers;
    if (extra.IsString()) {
        headers["JSESSIONID"] = extra.GetString();
    } else if (extra.IsTable()) {
        for (LuaPlus::LuaTableIterator it(extra); it; it.Next())
            if (it.GetKey().IsString() && it.GetValue().IsString())
                headers[it.GetKey().GetString()] = it.GetValue().GetString();
    }
    AsyncTextureUploader* const uploader = AsyncTextureUploader::GetInstance();
    uploader->UploadTexture(texture, target, headers);
    AsyncTextureUploader::ReleaseInstance();
}

void AddKeywordsLua(GAF::GameEngine& engine, std::string file)
{
    LevelGame(engine).GetKeywords().AddKeywordFile(file);
}

void DoNothingLua(GAF::GameEngine&) {}

void StartFullScreenFadeLua(GAF::GameEngine& engine, std::string from, std::string to, float duration,
                            LuaPlus::LuaObject callback)
{
    const uint32_t ms = duration > 0.0f ? static_cast<uint32_t>(duration) : 0u;
    LevelGame(engine).GetFader().Start(FullScreenFader::FromArgb(GetColorByString(from)),
                                   FullScreenFader::FromArgb(GetColorByString(to)), ms, callback);
}

void ClearCameramenLua(GAF::GameEngine& engine)
{
    if (Camera::CameraDirector* const director = LevelGame(engine).GetCameraMovement().GetDirector())
        director->ClearCameramen(true);
}

void CreateCameramanLua(GAF::GameEngine& engine, std::string name, std::string type)
{
    if (Camera::CameraDirector* const director = LevelGame(engine).GetCameraMovement().GetDirector())
        director->CreateCameraman(type, name, "Legacy");
}

void RemoveCameramanLua(GAF::GameEngine& engine, std::string name)
{
    if (Camera::CameraDirector* const director = LevelGame(engine).GetCameraMovement().GetDirector())
        director->RemoveCameraman(name);
}

void SetBloomPowerLua(GAF::GameEngine& engine, float power)
{
    Renderer::RenderEngine& render = LevelGame(engine).GetRenderEngine();
    if (power > 0.0f && power <= 4.0f)
        render.GetBloom().SetPower(power);
    render.GetCurrentEnvironment().SetBloomPower(power);
}

float GetBloomPowerLua(GAF::GameEngine& engine)
{
    return LevelGame(engine).GetRenderEngine().GetBloom().GetPower();
}

void SetBloomBlurPassCountLua(GAF::GameEngine& engine, float count)
{
    Renderer::RenderEngine& render = LevelGame(engine).GetRenderEngine();
    const uint32_t passes = count > 0.0f ? static_cast<uint32_t>(count) : 0u;
    if (passes < 10)
        render.GetBloom().SetBlurPassCount(passes);
    render.GetCurrentEnvironment().SetBloomBlurPassCount(passes);
}

float GetBloomBlurPassCountLua(GAF::GameEngine& engine)
{
    return static_cast<float>(LevelGame(engine).GetRenderEngine().GetBloom().GetBlurPassCount());
}

void ShowTextureForDebugLua(GAF::GameEngine& engine, std::string name)
{
    LevelGame(engine).GetDebug().ShowTextureForDebug(name);
}

void ClearTextureShownForDebugLua(GAF::GameEngine& engine)
{
    LevelGame(engine).GetDebug().ClearTexturesShownForDebug();
}

void DumpTexturesNamesLua(GAF::GameEngine&)
{
    GameEngineDebug::DumpTexturesNames();
}

// The overlays' switches: nothing else sets them.
void SetDebugDrawFlagLua(GAF::GameEngine&, float index, bool on)
{
    if (DPY::BatchRenderer* const batch = DPY::BatchRenderer::PeekInstance())
        batch->SetDebugFlag(static_cast<int>(index), on);
    else
        SYS_LOG_WARN(Logger(), "SetDebugDrawFlag", "No debug drawing to switch");
}

// One string, ignored.
void MessageLua(std::string) {}

} // namespace

void GameEngine::RegisterLevelGameFunctions(LuaPlus::LuaObject& table)
{
    GAF::GameEngine* const self = nullptr;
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
    customCommands.RegisterLua(table);
}

void GameEngine::RegisterLuaGlobals(LuaPlus::LuaObject& globals)
{
    globals.RegisterDirect("message", &MessageLua);
}

bool GameEngine::StartRecording(const std::string& directory, const std::string& name, const std::string& extension,
                                double framesPerSecond, bool recordSound)
{
    StopRecording();
    if (!(framesPerSecond > 0.0) || !std::isfinite(framesPerSecond)) {
        SYS_LOG_ERROR(Logger(), "StartRecording", "Recording refused: the frame rate must be a positive number");
        return false;
    }
    const uint32_t rate = static_cast<uint32_t>(framesPerSecond);
    if (rate == 0) {
        SYS_LOG_ERROR(Logger(), "StartRecording", "Recording refused: the frame rate must be a positive number");
        return false;
    }
    currentState->SetFixedDeltaTime(1000.0f / static_cast<float>(rate));
    const std::pair<int32_t, int32_t> size = GetDisplayScreenSize();
    const uint32_t width = static_cast<uint32_t>(std::max(size.first, 0));
    const uint32_t height = static_cast<uint32_t>(std::max(size.second, 0));
    if (AbstractRecorder::IsImageListExtension(extension))
        recorder.reset(new ImageListRecorder(width, height, *frameSource));
    else
        recorder.reset(new VideoRecorder(width, height, rate, recordSound, *frameSource));
    frameSource->KeepLastFrame();
    recorder->BeginRecording(directory, name, extension);
    return true;
}

void GameEngine::StopRecording()
{
    if (!recorder)
        return;
    currentState->SetFixedDeltaTime(GAF::State::kUnsetDeltaTime);
    recorder->EndRecording();
    recorder.reset();
}

bool GameEngine::IsPostProcessAverageFast(double totalMs, int frames)
{
    const double average = frames > 0 ? totalMs / frames : 0.0;
    SYS_LOG_INFO(Logger(), "ShouldUsePostProcess", "PostProcesses average timing = %.3f Ms", average);
    return average < 6.0;
}

bool GameEngine::ShouldUsePostProcess()
{
    const int frames = 5;
    SYS_LOG_INFO(Logger(), "ShouldUsePostProcess", "Checking PostProcesses timing on %d frames", frames);
    double total = 0.0;
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    SPM::CameraNode* const camera = gameRender.GetCurrentCamera();
    for (int i = 0; i < frames; ++i) {
        if (!renderer || !renderer->BeginRender()) {
            total += -1.0;
            continue;
        }
        SYS::RealTimeTimer timer;
        timer.StartInfinite();
        if (camera)
            renderEngine.RenderPostProcesses(*camera);
        total += timer.GetElapsed();
        renderer->EndRender();
    }
    return IsPostProcessAverageFast(total, frames);
}

void GameEngine::SetGameMusic(const std::string& name)
{
    if (name == gameMusic)
        return;
    gameMusic = name;
    SetMusic(name, true);
}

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

} // namespace LSD
