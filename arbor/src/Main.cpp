// The client's entry: the starter with its game modules, then the loop
// handler until the "Exit" initializer, a closed window, an interrupt or a
// termination ends the process.
#include <new>
#include <stdexcept>

#include <boost/signals2/connection.hpp>

#include "cln/LuaCollision.h"
#include "gaf/Starter.h"
#include "sys/GarbageCollector.h"
#include "sys/Log.h"
#include "sys/LoopHandler.h"
#include "sys/MessageBox.h"
#include "sys/Window.h"

namespace {

// The loop rate while the window has the focus, as the display settings default it.
constexpr uint32_t kMaxLoopRate = 100;

boost::signals2::scoped_connection& WindowConnection()
{
    static boost::signals2::scoped_connection* const connection = new boost::signals2::scoped_connection;
    return *connection;
}

// Until the display component opens the game window and sets the loop rate,
// the program does it before its first frame, after the first initializer
// has named the DDE application. The window keeps the engine running when it
// has no focus: a headless run never gets one.
void OpenGameWindow()
{
    WindowConnection().disconnect();
    if (SYS::Window::GetGameWindow())
        return;
    SYS::Window* const window = new SYS::Window(LUMEN_PRODUCT_NAME, 1024, 768);
    SYS::Window::SetGameWindow(window);
    window->SetRunInBackground(true);
    window->RegisterDdeNames();
    window->Show();
    SYS::LoopHandler::Instance().SetMaxLoopRate(kMaxLoopRate);
}

int GuardedStart()
{
    // No structured exceptions here: a crash signal is the crash handler's.
    GAF::Starter::Instance().Start();
    return 0;
}

} // namespace

int main()
{
    try {
        SYS::GarbageCollector::Initialize();
        // Loggers made during static initialisation may have configured it already.
        if (!SYS::Log::IsInitialized())
            SYS::Log::InitializeLogger();
        // The collision functions join the scripts' global functions (table "CLN").
        CLN::RegisterScriptFunctions();
        GAF::Starter& starter = GAF::Starter::Instance();
        starter.RegisterGameFactories();
        WindowConnection() = SYS::ConnectBeforeFrame(&OpenGameWindow);
        return GuardedStart();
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
