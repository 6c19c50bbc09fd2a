#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/dev/src/gaf/State.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/sys/IdleFramePacer.h"

namespace GUI { class Root; }
namespace SND { class Emitter; }
namespace IPT {
class BinaryCommand;
class CommandCategory;
class CommandManager;
class CommandParser;
} // namespace IPT

namespace GAF {

class GameEngineComponent;
class GameInitializer;
class LoadingScreen;

// The "COMMON" input commands every engine offers; derived engines poll them.
class CommonCommands
{
public:
    virtual ~CommonCommands();

    IPT::CommandCategory* GetCommonCategory() const { return commonCategory; }
    IPT::BinaryCommand& GetCheckMemoryCommand() const { return *checkMemory; }
    IPT::BinaryCommand& GetDisplayVersionCommand() const { return *displayVersion; }
    IPT::BinaryCommand& GetReloadCommandsCommand() const { return *reloadCommands; }
    IPT::BinaryCommand& GetReloadAllTexturesCommand() const { return *reloadAllTextures; }

protected:
    CommonCommands();
    void LookUpCommonCommands();

    IPT::CommandCategory* commonCategory = nullptr;
    IPT::BinaryCommand* checkMemory;
    IPT::BinaryCommand* displayVersion;
    IPT::BinaryCommand* reloadCommands;
    IPT::BinaryCommand* reloadAllTextures;
};

// Base of every game module's engine; one exists at a time.
class GameEngine : public CommonCommands, public virtual LuaPlus::Bound
{
public:
    explicit GameEngine(GameInitializer& initializer);
    ~GameEngine() override;
    GameEngine(const GameEngine&) = delete;
    GameEngine& operator=(const GameEngine&) = delete;

    // The global current engine that states and Lua glue reach.
    static GameEngine* GetCurrent();
    static void SetCurrent(GameEngine* engine);

    virtual void Reset() {}
    virtual State& GetMenuState() = 0;
    virtual void GoToMenuState() { SetMenuState(std::string()); }
    virtual void Update();
    virtual void CreateComponents();
    virtual void Initialize();
    virtual void Start() { OnStart(); }
    virtual void OnStart();
    virtual void ApplyBackgroundColor();
    virtual uint32_t GetDeltaTime() { return currentState->GetDeltaTime(); }
    virtual uint64_t GetCurrentTime() const { return currentTime; }
    virtual void AdvanceTime() { currentTime += GetDeltaTime(); }
    // The music keeps playing across the reload when its sound still exists.
    virtual void ReloadSounds();
    virtual void Compute() { currentState->Compute(); }
    virtual void ComputeFrame();
    virtual void Render();
    virtual void RenderFrame();
    virtual void RenderInterface();
    virtual void RenderMainRoot();
    virtual void RenderDebug() {}
    virtual void RenderStateInterface();
    virtual void Present();
    virtual void CreateCommonCommands(IPT::CommandParser& parser);
    virtual void DeleteCommonCommands();
    virtual void PrepareCommandParser(IPT::CommandParser& parser);
    virtual void RegisterLuaMethods(LuaPlus::LuaObject&) {}
    virtual void RegisterLuaGlobals(LuaPlus::LuaObject&) {}
    virtual void ReloadCommands();
    virtual State* GetPauseState() { return nullptr; }
    virtual State* GetAlternatePauseState() { return nullptr; }

    // Appended; initialized at once when the engine already is.
    void AddComponent(GameEngineComponent* component);
    // Every occurrence; then its Release. Not deleted.
    void RemoveComponent(GameEngineComponent* component);
    // Over a copy, so components may add or remove components meanwhile.
    void ForEachComponent(const std::function<void(GameEngineComponent&)>& operation);
    const std::vector<GameEngineComponent*>& GetComponents() const { return components; }
    template <class T>
    T* FindComponent() const
    {
        for (GameEngineComponent* component : components)
            if (T* const found = dynamic_cast<T*>(component))
                return found;
        return nullptr;
    }

    void SetNextState(State& state) { nextState = &state; }
    State& GetCurrentState() const { return *currentState; }
    State& GetNextState() const { return *nextState; }
    void PushModalState(State& inner);
    void SetMenuState(const std::string& firstMenu);
    State& GetNullState() { return nullState; }
    Menus& GetMenus() const { return *menus; }
    // Derived engines put their own menus in place of the null ones.
    void SetMenus(Menus* value);
    State& GetQALState() { return qalState; }

    // Stops the current state before the next one starts; repeated while a
    // state's start asks for yet another.
    void SwitchState();
    // Frees the modal states pushed so far that neither the current nor the
    // next state reaches (through the states they show over).
    void ReleaseClosedModalStates();
    // Renders at most once per loop period; a late frame catches up by one
    // period only. Frames are counted by the loop, not here. A due frame whose
    // picture has stopped changing waits for the idle pacer (false then too).
    // The clock reading is taken by the caller for tests.
    bool TimedRenderAt(int64_t now, uint32_t period);
    void TimedRender();
    int64_t GetLastRenderTime() const { return lastRenderTime; }
    void SetLastRenderTime(int64_t t) { lastRenderTime = t; }

    bool BeginRender();
    void EndRender();

    GameInitializer& GetInitializer() const { return initializer; }
    LuaPlus::LuaObject& GetLuaObject() { return luaTable; }
    GUI::Root* GetMainRoot() const { return mainRoot; }
    IPT::CommandCategory* GetDebugCategory() const { return debugCategory.get(); }
    IPT::BinaryCommand* GetScreenshotCommand() const { return screenshotCommand; }
    bool IsInitialized() const { return initialized; }
    const std::string& GetExitTarget() const { return exitTarget; }
    void SetExitTarget(const std::string& target) { exitTarget = target; }

    // An empty name restarts the current music (play) or stops it; a name
    // already playing without a fade changes nothing; an unknown one stops
    // the music and plays nothing.
    void SetMusic(const std::string& name, bool play);
    SND::Emitter* GetMusicEmitter() const { return musicEmitter; }
    void StopMusic();
    // The sound definitions of the initializer's "Sounds" and "Music"
    // folders, after those of its external root.
    void LoadSoundConfiguration();
    const std::string& GetMusicSourceName() const { return musicSourceName; }
    const std::string& GetSoundSourceName() const { return soundSourceName; }

    LoadingScreen* GetLoadingScreen() const { return loadingScreen; }
    void SetLoadingScreen(LoadingScreen* screen) { loadingScreen = screen; }

    std::string GetScreenshotDirectory();
    std::string TakeScreenshot(const std::string& directory);
    std::string TakeScreenshot(const std::string& directory, const std::string& name);
    std::string OnScreenshotCommand();
    // Prefix, then yymmdd_hhmm_ss of the local time.
    static std::string FormatScreenshotName(const std::string& prefix, const std::tm& local);

protected:
    void PreUpdate();
    void GuiStep();
    void RegisterLuaTable();
    // The functions of the "GameEngine" table.
    void RegisterEngineLuaFunctions(LuaPlus::LuaObject& table);

    GameInitializer& initializer;
    GUI::Root* mainRoot = nullptr;
    int64_t lastRenderTime = 0;
    // Due frames whose picture would repeat the last one wait (see the pacer).
    SYS::IdleFramePacer idleFrames;
    // The last frame was a probe that found the picture changed.
    bool drawAfterProbe = false;
    uint64_t currentTime = 0;
    LuaPlus::LuaObject luaTable;
    LoadingScreen* loadingScreen = nullptr;
    std::unique_ptr<IPT::CommandCategory> debugCategory;
    std::unique_ptr<IPT::CommandManager> commandManager;
    IPT::BinaryCommand* screenshotCommand = nullptr;
    std::string musicSourceName = "BackMusicSource";
    std::string soundSourceName = "Generic2DSource";
    SND::Emitter* musicEmitter = nullptr;
    NullGameState nullState;
    QALGameState qalState;
    State* currentState;
    State* nextState;
    std::unique_ptr<Menus> menus;
    // Modal states are the engine's: one is freed once no state switch can
    // reach it any more, never during the switch that closes it.
    std::vector<std::unique_ptr<ModalGameState>> modalStates;
    std::vector<GameEngineComponent*> components;
    bool initialized = false;
    std::string exitTarget = "Exit";
    bool renderInProgress = false;
    bool luaRegistered = false;
};

} // namespace GAF
