/*
 * Implements the three states a level game moves through: playing, loading and paused. The loading
 * state adjusts texture and model loading while it runs, then hands over to the game state; the
 * pause state waits for its command and closes itself. The game state updates the player, the
 * level, the cameras and a separate debug cameraman, which only moves while the driver's debug
 * camera is on. ReadCommands and ReleaseCommands bracket the life of the command pointers, which
 * must not be used after the category they came from is deleted.
 */
#include "library/dev/src/lsd/GameStates.h"

#include "library/dev/src/camera/CameraDirector.h"
#include "library/dev/src/camera/CameraMvt.h"
#include "library/dev/src/camera/Cameraman.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/TextureLoadingThread.h"
#include "library/dev/src/ipt/Command.h"
#include "library/dev/src/ipt/CommandCategory.h"
#include "library/dev/src/ipt/CommandParser.h"
#include "library/dev/src/lsd/GameEngine.h"
#include "library/dev/src/lsd/GameRender.h"
#include "library/dev/src/lsd/Level.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lsd/LoaderInformationInterface.h"
#include "library/dev/src/lsd/Parameters.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/GarbageCollector.h"

namespace LSD {

namespace {

GameEngine* CurrentLevelGameEngine()
{
    // Null when there is no current engine or when it is of another class; callers test for both
    // at once.
    return dynamic_cast<GameEngine*>(GAF::GameEngine::GetCurrent());
}

// One text serves as the cameraman's name, its Lua name and the Lua global, so lookup and removal
// agree.
const char* const kDebugCameramanName = "cameradebug";

} // namespace

// The position matters: commands[i] is bound to the name at index i. Inserting or reordering a
// name shifts the commands, and the count 9 is repeated in the loop of ReadCommands.
const char* const GameEngineGameState::kCommandNames[9] = {
    "DisplayListFirst", "DisplayListLast", "DisplayListNext", "DisplayListPrior", "Pause",
    "SetAttribute",     "ShadowsCamera",   "SwitchAnimEngine", "DebugCamera"};

GameEngineGameState::GameEngineGameState(LevelEngine& levelEngine, GameRenderInterface& render,
                                         Parameters& parameters)
    : levelEngine(&levelEngine), parameters(parameters), render(render)
{
}

GameEngineGameState::~GameEngineGameState()
{
    // Needs the render interface still alive, and the Lua state too if the cameraman was created
    // with one.
    RemoveDebugCameraman();
    delete category;
}

void GameEngineGameState::Start()
{
    GAF::GameState::Start();
    // The loading's garbage: the loading collects it before its end, and a
    // heap collected since then has nothing for another full collection to
    // find. Otherwise (back from a pause) it runs in steps over the first
    // frames, with incremental collection, instead of holding this one.
    if (!SYS::GarbageCollector::IsFreshlyCollected())
        SYS::GarbageCollector::StartFullCollection();
    if (GameEngine* const engine = CurrentLevelGameEngine()) {
        // Calls SetMusic directly: SetGameMusic returns early on an unchanged name and would not
        // start the music again after another state.
        engine->SetMusic(engine->GetGameMusic(), true);
        engine->AdvanceTime();
    }
}

void GameEngineGameState::Stop()
{
    GAF::GameState::Stop();
    if (GameEngine* const engine = CurrentLevelGameEngine())
        static_cast<Renderer::PickingEngine&>(engine->GetRenderEngine()).ClearPickedSet();
    // Nothing is pointed at outside the game; scripts turn it back on.
    parameters[Parameters::EnablePicking] = Parameters::Value::Of(false);
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    if (DPY::AbstractDriver* const driver = renderer ? renderer->GetDriver() : nullptr)
        driver->ReleaseLastFrameTexture();
}

void GameEngineGameState::ComputeLevel()
{
    if (levelEngine)
        levelEngine->GetPlayer().Update();
    // The level is looked up on each call, as there may be none loaded.
    if (Level* const level = levelEngine ? levelEngine->GetCurrentLevel() : nullptr)
        level->UpdateCommandSets();
    if (category)
        category->Update();
}

void GameEngineGameState::ComputeCameras()
{
    GameEngine* const engine = CurrentLevelGameEngine();
    // Without a level engine of this class the period is 0: the cameras are still computed, but no
    // time passes for them.
    const float period = engine ? static_cast<float>(engine->GetDeltaTime()) : 0.0f;
    Camera::CameraDirector* const director = render.GetCameraDirector();
    // The current cameraman moves first, then the level is computed, and the director is updated
    // last. The director takes whole units: a period of 16.7 reaches the cameraman as it is and
    // the director as 16.
    if (director)
        if (Camera::Cameraman* const current = director->GetCurrentCameraman())
            current->Compute(period);
    levelEngine->Compute();
    if (director)
        director->Update(static_cast<uint32_t>(period));
    // A frozen culling camera lets the debug cameraman fly.
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    DPY::AbstractDriver* const driver = renderer ? renderer->GetDriver() : nullptr;
    // The lookup by name is made only while the debug camera is on; otherwise the debug cameraman
    // stays where it is.
    Camera::CameraMvt* const debugCameraman = driver && driver->IsDebugCameraOn() ? GetDebugCameraman() : nullptr;
    if (debugCameraman) {
        debugCameraman->UpdateCommandCategories();
        debugCameraman->Compute(period);
    }
}

void GameEngineGameState::DrawScreenOverlay(int32_t, int32_t)
{
    levelEngine->DrawOverlay();
}

void GameEngineGameState::ReadCommands(IPT::CommandParser& parser)
{
    // Reading again replaces the category. The old command pointers are overwritten in the loop
    // below, with null if no category could be created.
    delete category;
    category = parser.CreateCategory("GAMESTATE");
    levelEngine->GetPlayer().BindCommands(parser);
    for (size_t i = 0; i < 9; ++i)
        commands[i] = category ? &category->GetBinaryCommand(kCommandNames[i]) : nullptr;
    if (Camera::CameraMvt* const debugCameraman = GetDebugCameraman()) {
        // Cleared before adding, so that repeated reads do not pile up the same category.
        debugCameraman->ClearCommandCategories();
        debugCameraman->AddCommandCategory("CAMERA666");
        debugCameraman->BindCommandCategories(&parser);
    }
}

void GameEngineGameState::ReleaseCommands()
{
    levelEngine->GetPlayer().ReleaseCommands();
    delete category;
    category = nullptr;
    // The pointers came from the category just deleted, so they must go with it.
    for (IPT::BinaryCommand*& command : commands)
        command = nullptr;
    if (Camera::CameraMvt* const debugCameraman = GetDebugCameraman())
        debugCameraman->BindCommandCategories(nullptr);
}

// Searched by Lua name each time instead of keeping a pointer, so a cameraman the director has
// removed is simply not found. Null also when the one found is not a CameraMvt.
Camera::CameraMvt* GameEngineGameState::GetDebugCameraman() const
{
    Camera::CameraDirector* const director = render.GetCameraDirector();
    Camera::Cameraman* const found = director ? director->FindCameramanByLuaName(kDebugCameramanName) : nullptr;
    return dynamic_cast<Camera::CameraMvt*>(found);
}

void GameEngineGameState::RemoveDebugCameraman()
{
    // The global is cleared only if it still holds a table; a script may have put something else
    // under that name.
    if (debugCameramanState && debugCameramanState->GetGlobals()[kDebugCameramanName].IsTable())
        debugCameramanState->GetGlobals().SetNil(kDebugCameramanName);
    debugCameramanState = nullptr;
    if (GetDebugCameraman())
        render.GetCameraDirector()->RemoveCameraman(kDebugCameramanName);
}

// Replaces any earlier debug cameraman, so the name stays unique. The new one belongs to this
// function until the director accepts it; if refused, its Lua side is destroyed before the object
// is deleted.
void GameEngineGameState::CreateDebugCameraman(LuaPlus::LuaState* state,
                                               Camera::GameCameraMovementInterface& movement)
{
    RemoveDebugCameraman();
    Camera::CameraDirector* const director = render.GetCameraDirector();
    if (!director)
        return;
    auto* const debugCameraman = new Camera::CameraMvt(movement);
    debugCameraman->SetName(kDebugCameramanName);
    debugCameraman->SetLuaName(kDebugCameramanName);
    debugCameraman->SetGroup("Debug");
    debugCameraman->SetPermanent(true);
    const std::pair<int32_t, int32_t> size = render.GetScreenSize();
    SPM::CameraNode& camera = debugCameraman->GetCamera();
    // Width over height, 1920 by 1080 giving about 1.78; a zero height would divide by zero, so
    // the aspect is then left alone.
    if (size.second > 0)
        camera.SetAspect(static_cast<float>(size.first) / static_cast<float>(size.second));
    camera.SetViewportSize(static_cast<float>(size.first), static_cast<float>(size.second));
    if (state && !debugCameraman->IsLuaSideCreated())
        debugCameraman->CreateLuaSide(state);
    if (!director->AddCameraman(debugCameraman)) {
        if (state)
            debugCameraman->DestroyLuaSide(state);
        delete debugCameraman;
        return;
    }
    // The state is remembered and the global published only after acceptance, so scripts never see
    // a cameraman that was refused.
    debugCameramanState = state;
    if (state)
        state->GetGlobals().SetObject(kDebugCameramanName, debugCameraman->GetLuaObject(state));
}

LoadingState::LoadingState(LoaderInformationInterface& information) : information(information) {}

LoadingState::~LoadingState() = default;

void LoadingState::Start()
{
    // Created before the thread's settings are touched and released in Stop, after the base state
    // has stopped.
    saver.reset(new GAF::DeferredLoadingStateSaver);
    DPY::TextureLoadingThread* const thread = DPY::TextureLoadingThread::GetInstance();
    // With deferred level loading on, background loading is left as it was; load on first access
    // is turned off in both cases.
    if (!information.GetParameters().IsTrue(Parameters::DeferedLevelLoading))
        thread->SetBackgroundLoading(false);
    thread->SetLoadOnFirstAccess(false);
    DPY::TextureLoadingThread::ReleaseInstance();
    GAF::LoadingState::Start();
    // True only between Start and Stop of this state.
    information.GetParameters()[Parameters::LoadModelsOnCreate] = Parameters::Value::Of(true);
}

void LoadingState::Stop()
{
    GAF::LoadingState::Stop();
    saver.reset();
    information.GetParameters()[Parameters::LoadModelsOnCreate] = Parameters::Value::Of(false);
}

void LoadingState::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    GAF::LoadingState::RegisterLuaMethods(table);
    LoadingState* const self = nullptr;
    table.RegisterObjectDirect("Freeze", self, &LoadingState::Freeze);
    table.RegisterObjectDirect("Unfreeze", self, &LoadingState::Unfreeze);
}

void LoadingState::OnLoadingEnd()
{
    GAF::LoadingState::OnLoadingEnd();
    // Without an engine or a game state to go to, the loading state stays current. The first frame
    // is prepared before the switch is requested.
    if (engine && engine->GetGameState()) {
        engine->PrepareFirstFrame();
        engine->SetNextState(*engine->GetGameState());
    }
}

PauseState::~PauseState()
{
    delete category;
}

void PauseState::Compute()
{
    if (!category)
        return;
    // The commands are updated before the test, so a press is seen in the same step.
    category->Update();
    if (!pause || !pause->IsActivated())
        return;
    if (GAF::GameEngine* const engine = GAF::GameEngine::GetCurrent())
        engine->GetCurrentState().CloseModal();
}

void PauseState::ReadCommands(IPT::CommandParser& parser)
{
    delete category;
    category = parser.CreateCategory("PAUSESTATE");
    // Null without a category, which Compute checks before reading it.
    pause = category ? &category->GetBinaryCommand("Pause") : nullptr;
}

void PauseState::ReleaseCommands()
{
    delete category;
    category = nullptr;
    // Pointed into the deleted category.
    pause = nullptr;
}

} // namespace LSD
