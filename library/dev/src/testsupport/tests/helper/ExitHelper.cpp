// The program the test main's own tests run as a subprocess: each case ends
// in one way (an exit, a signal, a thread left running) under the test main,
// which must then still clean up or report. Not a test: nothing registers it.
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/sys/Thread.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

std::string Mode(const char* variable)
{
    const char* const mode = std::getenv(variable);
    return mode ? mode : "";
}

// Left open on purpose: no destructor of the test gets to remove them.
TST::TempDir* KeptFolder()
{
    static TST::TempDir* const kept = new TST::TempDir;
    kept->WriteFile("sub/file.txt", "left behind");
    return kept;
}

// LUMEN_TEST_FOLDER_HELPER: pass, exit, signal, abort or death.
TEST(ExitHelper, TestFolder)
{
    const std::string how = Mode("LUMEN_TEST_FOLDER_HELPER");
    ASSERT_FALSE(how.empty()) << "LUMEN_TEST_FOLDER_HELPER not set";
    TST::TempDir passing;
    passing.WriteFile("a.txt", "x");
    if (how == "exit") {
        KeptFolder();
        std::exit(3);
    } else if (how == "signal") {
        KeptFolder();
        raise(SIGTERM);
    } else if (how == "abort") {
        KeptFolder();
        std::abort();
    } else if (how == "death") {
        EXPECT_DEATH(
            {
                KeptFolder();
                std::abort();
            },
            "");
    }
}

// Waits until told to stop; never destroyed, as a leaked service would be.
class WaitingThread : public SYS::Thread
{
public:
    explicit WaitingThread(const std::string& name) : SYS::Thread(name) {}

    void Stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopped = true;
        }
        changed.notify_all();
        Join();
    }

protected:
    void MainLoop() override
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return stopped; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool stopped = false;
};

// LUMEN_THREADS_AT_EXIT_HELPER: none, left or owned.
TEST(ExitHelper, ThreadsAtExit)
{
    const std::string how = Mode("LUMEN_THREADS_AT_EXIT_HELPER");
    ASSERT_FALSE(how.empty()) << "LUMEN_THREADS_AT_EXIT_HELPER not set";
    // Held by statics, so that the leak checker sees them reachable, as a
    // service's singleton is.
    static WaitingThread* thread = nullptr;
    static SYS::ThreadOwnerRegistration* registration = nullptr;
    if (how == "left") {
        thread = new WaitingThread("Left running");
        thread->Start();
    } else if (how == "owned") {
        thread = new WaitingThread("Stopped by its owner");
        thread->Start();
        WaitingThread* const owned = thread;
        registration =
            new SYS::ThreadOwnerRegistration(SYS::ThreadOwnerRank::kFileDownloader, [owned] { owned->Stop(); });
    }
}

} // namespace
