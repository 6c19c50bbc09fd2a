#pragma once

#include <memory>
#include <string>
#include <vector>

#include "library/dev/src/gaf/LoadingState.h"
#include "library/dev/src/gaf/State.h"

namespace Camera {
class CameraMvt;
class GameCameraMovementInterface;
} // namespace Camera
namespace IPT {
class BinaryCommand;
class CommandCategory;
class CommandParser;
} // namespace IPT
namespace LuaPlus { class LuaState; }

namespace LSD {

class GameEngine;
class GameRenderInterface;
class LevelEngine;
class LoaderInformationInterface;
class Parameters;

// The state a level is played in; modules derive their own and act on its
// commands.
class GameEngineGameState : public GAF::GameState
{
public:
    static const char* const kCommandNames[9];

    GameEngineGameState(LevelEngine& levelEngine, GameRenderInterface& render, Parameters& parameters);
    ~GameEngineGameState() override;

    void Start() override;
    void Stop() override;
    void Compute() override { ComputeLevel(); }
    virtual void ComputeLevel();
    virtual void ComputeCameras();
    virtual void DrawScreenOverlay(int32_t width, int32_t height);
    virtual void OnGlobalDataLoaded() {}
    virtual void ReadCommands(IPT::CommandParser& parser);
    virtual void ReleaseCommands();
    virtual void SetLoadingScreen(GAF::LoadingScreen* screen) { loadingScreen = screen; }

    // Replaces the debug cameraman: "cameradebug", owned by the camera
    // director, kept by camera resets and removed by clearing them all.
    // Nothing without a director.
    void CreateDebugCameraman(LuaPlus::LuaState* state, Camera::GameCameraMovementInterface& movement);
    // Null once the director removed it.
    Camera::CameraMvt* GetDebugCameraman() const;

    void SetLevelEngine(LevelEngine& value) { levelEngine = &value; }
    LevelEngine& GetLevelEngine() const { return *levelEngine; }
    GAF::LoadingScreen* GetLoadingScreen() const { return loadingScreen; }
    IPT::CommandCategory* GetCategory() const { return category; }
    IPT::BinaryCommand* GetCommand(size_t index) const { return commands[index]; }

protected:
    IPT::CommandCategory* category = nullptr;
    IPT::BinaryCommand* commands[9] = {};
    void RemoveDebugCameraman();

    LuaPlus::LuaState* debugCameramanState = nullptr;
    LevelEngine* levelEngine;
    Parameters& parameters;
    GameRenderInterface& render;
    GAF::LoadingScreen* loadingScreen = nullptr;
};

// Whatever it loaded, a loading ends in the engine's game state. Textures
// load at once unless level loading is deferred; models load on creation.
class LoadingState : public GAF::LoadingState
{
public:
    explicit LoadingState(LoaderInformationInterface& information);
    ~LoadingState() override;

    void Start() override;
    void Stop() override;
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
    void OnLoadingEnd() override;

    void Freeze() { frozen = true; }
    void Unfreeze() { frozen = false; }
    bool IsFrozen() const { return frozen; }
    void SetEngine(GameEngine* value) { engine = value; }

private:
    GameEngine* engine = nullptr;
    LoaderInformationInterface& information;
    bool frozen = false;
    std::unique_ptr<GAF::DeferredLoadingStateSaver> saver;
};

// Shown over the game; its "Pause" command ends it.
class PauseState : public GAF::PauseState
{
public:
    PauseState() = default;
    ~PauseState() override;
    PauseState(const PauseState&) = delete;
    PauseState& operator=(const PauseState&) = delete;

    void Compute() override;
    void ReadCommands(IPT::CommandParser& parser);
    void ReleaseCommands();
    IPT::CommandCategory* GetCategory() const { return category; }

private:
    IPT::CommandCategory* category = nullptr;
    IPT::BinaryCommand* pause = nullptr;
};

} // namespace LSD
