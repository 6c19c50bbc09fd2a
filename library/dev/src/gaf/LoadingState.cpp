#include "library/dev/src/gaf/LoadingState.h"

#include <boost/signals2/signal.hpp>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/TextureLoadingThread.h"
#include "library/dev/src/gaf/BaseInitializer.h"
#include "library/dev/src/gaf/DpyInitializer.h"
#include "library/dev/src/gaf/GafLog.h"
#include "library/dev/src/gaf/LoadingScreen.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "platform/luaplus/LuaFunction.h"
#include "library/dev/src/sys/Coroutine.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/LoopHandler.h"
#include "library/dev/src/sys/SystemInit.h"
#include "library/dev/src/sys/Thread.h"
#include "library/dev/src/sys/Time.h"
#include "library/dev/src/sys/Window.h"

namespace GAF {

namespace {

const char* const kDefaultLoadingName = "default";
// THREAD_PRIORITY_TIME_CRITICAL
const int kTimeCriticalPriority = 15;

} // namespace

struct LoadingState::Functions
{
    boost::signals2::signal<void()> signal;

    // Raises every function in the order of addition, then forgets them all.
    void RaiseOnce()
    {
        signal();
        signal.disconnect_all_slots();
    }
};

LoadingState::LoadingState()
    : loadingFunctions(new Functions), endOfLoadingFunctions(new Functions), loadingName(kDefaultLoadingName)
{
}

LoadingState::~LoadingState()
{
    // An unfinished load runs to its end here, while the functions it
    // raises still exist.
    coroutine.reset();
    // A state dropped without its Stop (an engine torn down mid-load) must not
    // leave the process's loop running flat out.
    if (loopUnlimited)
        SYS::LoopHandler::Instance().SetUnlimited(false);
}

void LoadingState::Start()
{
    if (SYS::Window* const window = SYS::Window::GetGameWindow()) {
        savedRunInBackground = window->GetRunInBackground();
        // Loading goes on while the window is not focused.
        window->SetRunInBackground(true);
    }
    SYS::LoopHandler::Instance().SetUnlimited(true);
    loopUnlimited = true;
    State::Start();

    coroutine.reset();
    coroutine.reset(new SYS::Coroutine([this] { LoadBody(); }, "LoadingState LoadCoroutine"));
    allowedToEnd = true;
    startTime = SYS::GetPreciseTime();

    if (loadingScreen) {
        loadingScreen->Start(loadingName);
        loadingScreen->SetMax(100);
    }

    if (DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer())
        renderer->Clear(renderer->GetClearColor(), DPY::eClear_Color | DPY::eClear_Depth);
    // The last scene's camera may have gone with its level or its engine (a
    // module switch), and the splash's quads restore the camera they found.
    DPY::UseDriversDefaultCamera();
}

void LoadingState::RenderScene(int width, int height)
{
    NullGameState::RenderScene(width, height);
    // Every loading frame draws the splash: the start-up's re-presenting ends.
    DpyInitializer::SplashLeftTheScreen();
    DpyInitializer::DrawSplash();
}

void LoadingState::LoadBody()
{
    SYS::Thread::SetCurrentThreadPriority(kTimeCriticalPriority);
    loadingFunctions->RaiseOnce();
}

void LoadingState::PostCompute()
{
    if (coroutine && !coroutine->IsFinished())
        coroutine->Resume();
    ComputeLoadingEnd();
}

void LoadingState::ComputeLoadingEnd()
{
    if (!coroutine || !coroutine->IsFinished() || !allowedToEnd)
        return;
    coroutine.reset();
    // The loading's garbage goes while its screen still shows: collecting
    // a heap of thousands of elements stops every thread for tens of
    // milliseconds, which no frame of the game then loses (the game state
    // finds the heap freshly collected).
    SYS::GarbageCollector::FullCollect();
    BaseInitializer::EndCollectorStatisticsPeriod("[loading]");
    OnLoadingEnd();
    endOfLoadingFunctions->RaiseOnce();
    const double duration = SYS::GetPreciseTime() - startTime;
    SYS_LOG_INFO(logger, "LoadingState", "Loaded %s in %dms", loadingName.c_str(), static_cast<int>(duration));
    loadingName = kDefaultLoadingName;
}

void LoadingState::Stop()
{
    // Left before its end (an initializer switch from a start script): the
    // load finishes while the engine it works on is still whole.
    if (coroutine && !coroutine->IsFinished())
        coroutine.reset();
    if (SYS::Window* const window = SYS::Window::GetGameWindow())
        window->SetRunInBackground(savedRunInBackground);
    SYS::LoopHandler::Instance().SetUnlimited(false);
    loopUnlimited = false;
    State::Stop();
    if (loadingScreen) {
        SYS::ClearLoadingTracker();
        loadingScreen->SetStep(loadingScreen->GetStepCount());
        loadingScreen->Stop();
    }
}

void LoadingState::OnLoadingEnd()
{
    CallLuaHandler("OnLoadingEnd");
}

void LoadingState::SetAllowedToEnd(bool allowed)
{
    const bool wasAllowed = allowedToEnd;
    allowedToEnd = allowed;
    if (!wasAllowed && allowed)
        ComputeLoadingEnd();
}

namespace {

// A value that is no function is ignored; a Lua error is reported and the
// next function runs.
std::function<void()> LuaSlot(const LuaPlus::LuaObject& function, State& state)
{
    return [function, &state] {
        if (!function.IsFunction())
            return;
        try {
            const LuaPlus::LuaFunction<void> call(function);
            call(state.GetLuaObject());
        } catch (const LuaPlus::LuaException& e) {
            LUA::ReportException(e);
        }
    };
}

} // namespace

void LoadingState::AddLoadingFunction(LuaPlus::LuaObject function)
{
    loadingFunctions->signal.connect(LuaSlot(function, *this));
}

void LoadingState::AddEndOfLoadingFunction(LuaPlus::LuaObject function)
{
    endOfLoadingFunctions->signal.connect(LuaSlot(function, *this));
}

void LoadingState::AddNativeLoadingFunction(std::function<void()> function)
{
    loadingFunctions->signal.connect(std::move(function));
}

void LoadingState::AddNativeEndOfLoadingFunction(std::function<void()> function)
{
    endOfLoadingFunctions->signal.connect(std::move(function));
}

void LoadingState::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    State::RegisterLuaMethods(table);
    LoadingState* const self = nullptr;
    table.RegisterObjectDirect("SetLoadingName", self, &LoadingState::SetLoadingName);
    table.RegisterObjectDirect("SetAllowedToEnd", self, &LoadingState::SetAllowedToEnd);
    table.RegisterObjectDirect("AddLoadingFunction", self, &LoadingState::AddLoadingFunction);
    table.RegisterObjectDirect("AddEndOfLoadingFunction", self, &LoadingState::AddEndOfLoadingFunction);
}

DeferredLoadingStateSaver::DeferredLoadingStateSaver()
    : thread(DPY::TextureLoadingThread::GetInstance()), backgroundLoading(thread->IsBackgroundLoading()),
      harvesting(thread->IsHarvesting()), loadOnFirstAccess(thread->IsLoadingOnFirstAccess())
{
}

DeferredLoadingStateSaver::~DeferredLoadingStateSaver()
{
    thread->SetBackgroundLoading(backgroundLoading);
    thread->SetLoadOnFirstAccess(loadOnFirstAccess);
    if (harvesting)
        thread->EnableHarvesting();
    else
        thread->DisableHarvesting();
    DPY::TextureLoadingThread::ReleaseInstance();
}

void DeferredLoadingStateSaver::EnableDeferredLoading()
{
    thread->SetBackgroundLoading(true);
    thread->SetLoadOnFirstAccess(true);
}

void DeferredLoadingStateSaver::EnableTextureUnloading()
{
    thread->EnableHarvesting();
}

} // namespace GAF
