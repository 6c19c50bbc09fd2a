#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "library/dev/src/dpy/BatchRenderer.h"
#include "library/dev/src/gaf/GameEngine.h"
#include "library/dev/src/gaf/LoadingState.h"
#include "library/dev/src/lsd/CustomCommands.h"
#include "library/dev/src/lsd/DebugMessage.h"
#include "library/dev/src/lsd/EngineGameCameraMovement.h"
#include "library/dev/src/lsd/FullScreenFader.h"
#include "library/dev/src/lsd/GameEngineDebug.h"
#include "library/dev/src/lsd/GameStates.h"
#include "library/dev/src/lsd/GameCommandCustomization.h"
#include "library/dev/src/lsd/GameComputations.h"
#include "library/dev/src/lsd/KeywordConfiguration.h"
#include "library/dev/src/lsd/LoaderInformationInterface.h"
#include "library/dev/src/lsd/MainThreadTasks.h"
#include "library/dev/src/lsd/PickingHandler.h"
#include "library/dev/src/lsd/Recorder.h"
#include "library/dev/src/renderer/RenderEngine.h"

namespace GAF { class MenuState; }
namespace WLD { class AbstractTreeElement; }

namespace GUI { class Texture; }

namespace LSD {

class Element;
class Factory;
class GameEngine;
class LevelEngine;
class MotionPathManager;
class Parameters;

// What loaders see of the engine.
class EngineLoaderInformation : public LoaderInformationInterface
{
public:
    explicit EngineLoaderInformation(GameEngine& engine) : engine(engine) {}

    Factory* GetFactory() override;
    const DataRoots& GetDataRoots() const override;
    const std::string& GetUserDirectory() const override;
    LuaPlus::LuaState* GetLuaState() override;
    Parameters& GetParameters() override;
    const Parameters& GetParameters() const override;
    GameEngine& GetEngine() const { return engine; }

private:
    GameEngine& engine;
};

// The game engine of every level-based module.
class GameEngine : public GAF::GameEngine
{
public:
    static constexpr uint32_t kMainThreadTaskBudgetMs = 5;

    GameEngine(GAF::GameInitializer& initializer, Parameters& parameters);
    ~GameEngine() override;

    GAF::State& GetMenuState() override;
    void CreateComponents() override;
    void Initialize() override;
    // The framework starts the engine once initialised: the loading follows.
    void OnStart() override;
    void ComputeFrame() override;
    void Render() override;
    void RenderInterface() override;
    void RenderDebug() override;
    void Present() override;
    void CreateCommonCommands(IPT::CommandParser& parser) override;
    void DeleteCommonCommands() override;
    virtual void DrawStateOverlay();
    void ReloadSounds() override;
    // Then the current level's command sets read their files again.
    void ReloadCommands() override;
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
    void RegisterLuaGlobals(LuaPlus::LuaObject& globals) override;
    GAF::State* GetPauseState() override { return &pauseState; }
    GAF::State* GetAlternatePauseState() override { return &pauseState; }

    virtual Factory& GetFactory() = 0;
    virtual void StartLoading();
    virtual void AfterLoading();
    virtual void LoadGlobalData();
    virtual void OpenFirstMenu() { SetMenuState(std::string()); }
    virtual void OpenMainMenu() { SetMenuState(std::string()); }
    virtual void RegisterStates(LuaPlus::LuaObject& states);
    // The "GameEngine" functions of level games.
    void RegisterLevelGameFunctions(LuaPlus::LuaObject& table);
    // [General] FirstLevel, then a non-empty option; the director's own.
    virtual void ReadConfiguration();

    // Any thread.
    bool PostMainThreadTask(MainThreadTaskQueue::Task task) { return tasks->Post(std::move(task)); }
    const MainThreadTaskQueuePtr& GetMainThreadTasks() const { return tasks; }
    void LoadCameraFile(const std::string& name);
    void ResetCameras();
    void SetLoadingName(const std::string& name);
    void SetInitialLoadingName(const std::string& name);

    // Ends a running recording first. False, with an error, for a rate that
    // is not a positive number.
    bool StartRecording(const std::string& directory, const std::string& name, const std::string& extension,
                        double framesPerSecond, bool recordSound);
    void StopRecording();
    AbstractRecorder* GetRecorder() const { return recorder.get(); }
    void SetRecorderFrameSource(RecorderFrameSource* source) { frameSource = source; }
    // True below 6 ms, with its log lines.
    static bool IsPostProcessAverageFast(double totalMs, int frames);
    bool ShouldUsePostProcess();
    void SetGameMusic(const std::string& name);
    void OpenExitMenu();
    // Empty: none. Drawn full screen behind the game scene.
    void SetBackgroundTexture(const std::string& name);
    GUI::Texture* GetBackgroundTexture() const { return backgroundTexture; }
    // Nil without a current level: the elements of the current cameraman's
    // view that are not invisible, each a fresh table under its key.
    LuaPlus::LuaObject GetVisibleElements(LuaPlus::LuaState* state);

    // The first picked element when it is an element that can be pointed.
    static Element* FindPointedElement(WLD::AbstractTreeElement* picked);

    const std::string& GetFirstLevelName() const { return firstLevelName; }
    void SetFirstLevelName(const std::string& name)
    {
        firstLevelName = name;
        firstLevelChosen = true;
    }
    const std::string& GetLoadingName() const { return loadingName; }
    bool IsLoadingNamePending() const { return loadingNamePending; }
    LevelEngine* GetLevelEngine() const { return levelEngine; }
    LoadingState* GetLoadingState() const { return loadingState; }
    GameEngineGameState* GetGameState() const { return gameState; }
    Parameters& GetParameters() const { return parameters; }
    EngineLoaderInformation& GetLoaderInformation() { return loaderInformation; }
    KeywordConfiguration& GetKeywords() { return keywords; }
    EngineGameRender& GetGameRender() { return gameRender; }
    EngineGameCameraMovement& GetCameraMovement() { return cameraMovement; }
    Renderer::RenderEngine& GetRenderEngine() { return renderEngine; }
    PickingHandler& GetPickingHandler() { return pickingHandler; }
    FullScreenFader& GetFader() { return fader; }
    GameEngineDebug& GetDebug() { return debug; }
    PauseState& GetPauseStateObject() { return pauseState; }
    MotionPathManager* GetMotionPathManager() const { return motionPaths; }
    bool IsFrameRendered() const { return frameRendered; }
    // At the end of a level's loading: the level drawn once, unseen, so that
    // its first frame in the game costs what the others do.
    void PrepareFirstFrame();
    const std::string& GetGameMusic() const { return gameMusic; }

protected:
    void RunPicking();
    // First: the batch outlives every member that draws into it.
    DPY::BatchRenderer::Lease debugBatch;
    void RunPointedElement();
    void RenderBackground(int32_t width, int32_t height);
    // The seen and visible elements of the current camera into the lists.
    void CollectFrameElements();
    void RenderLevelScene(SPM::CameraNode& camera);
    bool IsPointerInside() const;

    std::string firstLevelName = "Empty";
    // Named by the configuration or the command line, not the default.
    bool firstLevelChosen = false;
    std::string loadingName = "Init";
    bool loadingNamePending = false;
    LevelEngine* levelEngine = nullptr;
    PauseState pauseState;
    LoadingState* loadingState = nullptr;
    GAF::MenuState* menuState = nullptr;
    GameEngineGameState* gameState = nullptr;
    std::string gameMusic = "Main";
    GUI::Texture* backgroundTexture = nullptr;
    Parameters& parameters;
    GameEngineDebug debug;
    EngineLoaderInformation loaderInformation;
    GameCommandCustomization commandCustomization;
    EngineGameComputations gameComputations;
    KeywordConfiguration keywords;
    LoaderInformationInterface& keywordInformation;
    EngineGameCameraMovement cameraMovement;
    EngineGameRender gameRender;
    Renderer::RenderEngine renderEngine;
    FullScreenFader fader;
    CustomCommands customCommands;
    MotionPathManager* motionPaths = nullptr;
    PickingHandler pickingHandler;
    std::unique_ptr<AbstractRecorder> recorder;
    DisplayFrameSource displayFrameSource;
    RecorderFrameSource* frameSource = &displayFrameSource;
    MainThreadTaskQueuePtr tasks;
    bool frameRendered = false;
    // A loading that ends from a script run inside a frame's drawing leaves
    // that frame alone.
    bool drawingFrame = false;
    // Units; 0: humans are never culled.
    uint32_t humanDisplayDistance = 0;
};

} // namespace LSD
