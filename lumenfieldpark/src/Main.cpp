// The client's entry: the starter with its game modules, then the loop
// handler until the "Exit" initializer, a closed window, an interrupt or a
// termination ends the process.
#include <new>
#include <stdexcept>

#include "lumenfieldpark/src/GameModules.h"
#include "library/dev/src/cln/LuaCollision.h"
#include "library/dev/src/gaf/Starter.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/MessageBox.h"

namespace {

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
        LumenfieldPark::RegisterGameModules(GAF::Starter::Instance());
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
