#include "library/dev/src/gaf/Starter.h"

#include <atomic>
#include <new>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/gaf/DataDirectoryFinder.h"
#include "library/dev/src/gaf/GafLog.h"
#include "library/dev/src/gaf/GameEngine.h"
#include "library/dev/src/gaf/GameEngineComponent.h"
#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/gaf/InitializerFactory.h"
#include "library/dev/src/ipt/DeviceManager.h"
#include "library/dev/src/ipt/MouseCursorManager.h"
#include "library/dev/src/ipt/MouseDevice.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaException.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/LoopHandler.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/ProcessServices.h"
#include "library/dev/src/sys/Profiler.h"
#include "library/dev/src/sys/SystemInit.h"
#include "library/dev/src/sys/Thread.h"
#include "library/dev/src/sys/Time.h"

namespace GAF {

static const SYS::LoggerPtr loadingTimeLogger = SYS::Log::GetLogger("Quarrow.SYS.LoadingTime");

namespace {

constexpr int kLoopThreadPriority = 6;

// Switching to "Exit" ends the program as the normal exit does.
class ExitInitializerFactory : public InitializerFactory
{
public:
    GameInitializer* Create() override { Exit(); }
};

} // namespace

Starter::Starter() = default;
Starter::~Starter() = default;

void Starter::RegisterInitializerFactory(const std::string& name, InitializerFactory* factory)
{
    factories[name] = factory;
    if (nextInitializer.empty() && !currentInitializer)
        SetNextInitializer(name);
}

void Starter::SetNextInitializer(const std::string& name)
{
    const auto found = factories.find(name);
    if (found == factories.end() || !found->second) {
        SYS_LOG_ERROR(logger, "Starter", "Requesting unknown game initializer (%s), ignoring", name.c_str());
        return;
    }
    nextInitializer = name;
}

bool Starter::HasInitializerFactory(const std::string& name) const
{
    const auto found = factories.find(name);
    return found != factories.end() && found->second;
}

void Starter::SwitchInitializerIfNeeded()
{
    if (nextInitializer.empty())
        return;
    const std::string name = nextInitializer;
    SYS::LoadingTimeProfiler scope("Switching initializer " + name);
    SYS_LOG_INFO(logger, "Starter", "Switching initializer (%s)", name.c_str());
    nextInitializer.clear();

    const auto found = factories.find(name);
    if (found == factories.end() || !found->second) {
        SYS_LOG_ERROR(logger, "Starter", "Requesting unknown game initializer (%s)", name.c_str());
        return;
    }
    std::string dataDirectory = ".";
    if (hasOptions && options.SetSection(name)) {
        dataDirectory = options.GetString("DataDir", std::string("."));
        // The start goes on from the initial directory, which rarely holds the
        // module's data: say which folder is missing.
        const std::string seen = SYS::MakePath(dataDirectory);
        const std::string folder = !seen.empty() && seen[0] == '/' ? seen : SYS::JoinPath(SYS::GetInitialPath(), seen);
        if (!SYS::GetStaticDiskFileSystem().IsDirectory(folder))
            SYS_LOG_ERROR(logger, "Starter", "DataDir '%s' of [%s] in starter.cfg names no folder (%s)",
                          dataDirectory.c_str(), name.c_str(), folder.c_str());
    }

    std::unique_ptr<GameInitializer> old = std::move(currentInitializer);
    currentInitializer.reset(found->second->Create());
    ReplaceOtherInitializer(*currentInitializer, std::move(old), dataDirectory);
}

void Starter::SelectStartGame()
{
    DataDirFinder finder("starter.cfg");
    finder.PushDirToTryFirst(".");
    finder.Find();
    if (finder.IsFound())
        hasOptions = options.Load("starter.cfg");
    SYS::GetInitialPath();

    std::string name = nextInitializer;
    if (hasOptions)
        options.SetSection("General");
    name = SYS::GetEnvironmentVariable("Brisk_START_GAME", name);
    SetNextInitializer(name);
}

void Starter::PrepareFirstInitializer()
{
    SYS::Initialize();
    static ExitInitializerFactory exitFactory;
    factories["Exit"] = &exitFactory;
    SelectStartGame();
    SwitchInitializerIfNeeded();
}

void Starter::Start()
{
    SYS_LOG_DEBUG(loadingTimeLogger, "Starter", "Starting application");
    SYS::LoopHandler& loop = SYS::LoopHandler::Instance();
    loop.initCallback = &Init;
    loop.loopCallback = &Loop;
    loop.exitCallback = &Exit;
    // Interrupt and termination end the loop the way a closed window does; a
    // second one, from a user who will not wait for the stop, ends the
    // program at once.
    SYS::SetConsoleControlHandler([](int) {
        static std::atomic<bool> stopAsked{false};
        if (stopAsked.exchange(true)) {
            SYS_LOG_WARN(logger, "Starter", "Second stop request: exiting at once");
            FastExit(0);
        }
        SYS_LOG_INFO(logger, "Starter", "Stop requested: a second request exits at once");
        SYS::LoopHandler::Instance().Stop();
    });
    loop.Run();
}

bool ReplaceOtherInitializer(GameInitializer& newInitializer, std::unique_ptr<GameInitializer> old,
                             const std::string& dataDirectory)
{
    if (old) {
        DPY::Core* const core = DPY::Core::GetInstance();
        if (DPY::AbstractRenderer* const renderer = core->GetRenderer()) {
            renderer->SetClearColor(0xFF000000u);
            renderer->Clear(renderer->GetClearColor(), DPY::eClear_Color | DPY::eClear_Depth);
            renderer->Present(true);
        }
        DPY::Core::ReleaseInstance();
        IPT::MouseDevice& mouse = IPT::DeviceManager::GetInstance()->GetMouse();
        mouse.GetCursorManager()->SetCurrentCursor("Wait");
        mouse.ExitRelativeMode();
        mouse.ShowMouse();

        old->ReleaseComponents();
        try {
            old.reset();
        } catch (...) {
        }
        SYS::GarbageCollector::FullCollect();
        SYS_LOG_INFO(logger, "GameInitializer", "Game cleaned. Number of disappearing links: %u",
                     SYS::GarbageCollector::GetNumDisappearingLinks());
    }
    SYS_DiskFileSystem::ChangeCurrentDirectory(SYS::GetInitialPath());
    SYS_DiskFileSystem::ChangeCurrentDirectory(dataDirectory);
    const bool result = newInitializer.Start();
    if (result && !newInitializer.GetComponents().empty()) {
        IPT::DeviceManager::GetInstance()->GetMouse().GetCursorManager()->SetCurrentCursor("Default");
    }
    return result;
}

void ShutDownGameEngine(bool callOnExit)
{
    GameEngine* const engine = GameEngine::GetCurrent();
    if (!engine)
        return;
    if (callOnExit)
        engine->ForEachComponent([](GameEngineComponent& component) { component.OnExit(); });
    engine->GetCurrentState().Stop();
    GameEngine::SetCurrent(nullptr);
    delete engine;
    // The engine's cameras went with it: the next initializer's splash must
    // not find one of them on the display driver.
    DPY::UseDriversDefaultCamera();
}

bool Init()
{
    if (logger->isInfoEnabled())
        SYS_LOG_INFO(logger, "Starter", "%s", SYS::GetBuildString().c_str());
    LUA::UseCollectorAllocator();
    // Refused without the privilege; the loop runs at the normal priority then.
    SYS::Thread::SetCurrentThreadPriority(kLoopThreadPriority);
    Starter::Instance().PrepareFirstInitializer();
    if (!GameEngine::GetCurrent())
        FastExit(1);
    return true;
}

namespace {

// The used marks and edges of a frame never reach the next one, also when the
// update leaves by an exception. The manager may have changed in the frame
// (an initializer switch).
struct EndOfInputFrame
{
    ~EndOfInputFrame()
    {
        if (IPT::DeviceManager* const input = IPT::DeviceManager::PeekInstance()) {
            input->EndFrameUpdate();
            input->EndFrameReset();
        }
    }
};

} // namespace

void Loop()
{
    // The frame's time for what blinks and trails (the caret, effects).
    SYS::SetCurrentTimeMs(static_cast<uint32_t>(static_cast<uint64_t>(SYS::GetPreciseTime())));
    IPT::DeviceManager::GetInstance()->BeginFrame();
    const EndOfInputFrame endOfFrame;
    try {
        if (GameEngine* const engine = GameEngine::GetCurrent())
            engine->Update();
        Starter::Instance().SwitchInitializerIfNeeded();
    } catch (const LuaPlus::LuaException& e) {
        LUA::ReportException(e);
    }
    // A later switch whose start failed leaves no engine: end as at start
    // instead of running frames without one.
    if (!GameEngine::GetCurrent())
        FastExit(1);
}

void Exit()
{
    ShutDownGameEngine(true);
    FastExit(0);
}

void FastExit(int code)
{
    SYS_LOG_INFO(logger, "Starter", "Exiting with code %d", code);
    SYS::FastExit(code);
}

} // namespace GAF
