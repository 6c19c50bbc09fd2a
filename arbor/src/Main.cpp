// The client's entry. For now it brings up the process services, the game
// window and a rate-limited loop that runs until the window is closed or the
// "[Quit]" command arrives.
#include <new>
#include <stdexcept>

#include "QuillonDdeName.h"
#include "sys/GarbageCollector.h"
#include "sys/Log.h"
#include "sys/LoopHandler.h"
#include "sys/MessageBox.h"
#include "sys/Option.h"
#include "sys/SystemInit.h"
#include "sys/Window.h"

namespace {

// The loop rate while the window has the focus, as the display settings default it.
constexpr uint32_t kMaxLoopRate = 100;

const SYS::LoggerPtr& Logger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.GAF");
    return logger;
}

bool Init()
{
    SYS_LOG_INFO(Logger(), "Starter", "%s", SYS::GetBuildString().c_str());
    SYS::Initialize();
    // The client's configuration in the data directory (the current one).
    SYS_Option config;
    if (config.Load("brisk.cfg"))
        SYS_LOG_INFO(Logger(), "Starter", "Configuration read from %s", "brisk.cfg");
    else
        SYS_LOG_WARN(Logger(), "Starter", "No configuration %s in the data directory", "brisk.cfg");
    SYS::Window* window = new SYS::Window(LUMEN_PRODUCT_NAME, 1024, 768);
    SYS::Window::SetGameWindow(window);
    window->RegisterDdeNames();
    window->Show();
    SYS::LoopHandler::Instance().SetMaxLoopRate(kMaxLoopRate);
    return true;
}

void Loop()
{
}

[[noreturn]] void Exit()
{
    SYS_LOG_INFO(Logger(), "Starter", "Exiting with code %d", 0);
    SYS::FastExit(0);
}

} // namespace

int main()
{
    try {
        SYS::GarbageCollector::Initialize();
        // Loggers made during static initialisation may have configured it already.
        if (!SYS::Log::IsInitialized())
            SYS::Log::InitializeLogger();
        SYS::Win32::Window::SetDdeApplicationName(Arbor::kQuillonDdeApplicationName);
        SYS::LoopHandler& loop = SYS::LoopHandler::Instance();
        loop.initCallback = &Init;
        loop.loopCallback = &Loop;
        loop.exitCallback = &Exit;
        loop.Run();
        return 0;
    } catch (const std::bad_alloc&) {
        SYS::MessageBox("Memory Error",
                        "A memory error occurred.\nYou may have insufficient memory.\n\nThe application will now close.");
    } catch (const std::runtime_error& e) {
        SYS::MessageBox("Error", e.what());
    } catch (...) {
        SYS::MessageBox("Error", "An unhandled exception occurred.\n\nThe application will now close.");
    }
    return 74;
}
