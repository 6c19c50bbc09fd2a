#pragma once

#include <functional>
#include <memory>
#include <string>

#include "library/dev/src/gaf/State.h"

namespace DPY { class TextureLoadingThread; }
namespace SYS { class Coroutine; }

namespace GAF {

class LoadingScreen;

// The state shown while a level or a screen loads: the loading functions of
// the scripts run in a coroutine resumed once a frame, so the loading screen
// keeps drawing. Game time stands still meanwhile.
class LoadingState : public NullGameState
{
public:
    LoadingState();
    // An unfinished loading is run to its end first.
    ~LoadingState() override;

    void Start() override;
    void Stop() override;
    void PostCompute() override;
    // The splash under the loading screen: it stays in the window while loading runs.
    void RenderScene(int width, int height) override;
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
    bool CanShowPopup() override { return false; }
    // Lua "OnLoadingEnd".
    virtual void OnLoadingEnd();

    // Ends the loading once the coroutine has finished and the scripts allow it.
    void ComputeLoadingEnd();

    void SetLoadingScreen(LoadingScreen* screen) { loadingScreen = screen; }
    LoadingScreen* GetLoadingScreen() const { return loadingScreen; }
    void SetLoadingName(const std::string& name) { loadingName = name; }
    const std::string& GetLoadingName() const { return loadingName; }
    // From false to true it ends a finished loading at once.
    void SetAllowedToEnd(bool allowed);
    bool IsAllowedToEnd() const { return allowedToEnd; }
    // Each function runs once, with the state's table, in the next loading.
    void AddLoadingFunction(LuaPlus::LuaObject function);
    void AddEndOfLoadingFunction(LuaPlus::LuaObject function);
    // Engine code's own steps, queued with the scripts' in one order.
    void AddNativeLoadingFunction(std::function<void()> function);
    void AddNativeEndOfLoadingFunction(std::function<void()> function);
    bool IsLoading() const { return coroutine != nullptr; }

private:
    struct Functions;

    void LoadBody();

    bool savedRunInBackground = false;
    // Started and not stopped: the loop runs unlimited for this load.
    bool loopUnlimited = false;
    std::unique_ptr<SYS::Coroutine> coroutine;
    std::unique_ptr<Functions> loadingFunctions;
    std::unique_ptr<Functions> endOfLoadingFunctions;
    LoadingScreen* loadingScreen = nullptr;
    std::string loadingName;
    bool allowedToEnd = true;
    double startTime = 0.0;
};

// Keeps the texture loading thread's settings of before a loading and gives
// them back when it goes.
class DeferredLoadingStateSaver
{
public:
    DeferredLoadingStateSaver();
    virtual ~DeferredLoadingStateSaver();
    DeferredLoadingStateSaver(const DeferredLoadingStateSaver&) = delete;
    DeferredLoadingStateSaver& operator=(const DeferredLoadingStateSaver&) = delete;

    // Background loading and load-on-first-access on.
    void EnableDeferredLoading();
    // Unloading on, its period restarted.
    void EnableTextureUnloading();

private:
    DPY::TextureLoadingThread* const thread;
    const bool backgroundLoading;
    const bool harvesting;
    const bool loadOnFirstAccess;
};

} // namespace GAF
