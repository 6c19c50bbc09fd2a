// A test program fails, naming the thread, when a thread still runs at its
// end; threads whose owner stops them at exit do not count.
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "sys/Thread.h"
#include "testsupport/ToolRun.h"

namespace {

const char* const kHelperVariable = "LUMEN_THREADS_AT_EXIT_HELPER";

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

TEST(ThreadsAtExitTest, Helper)
{
    const char* const mode = std::getenv(kHelperVariable);
    if (!mode)
        GTEST_SKIP() << "run by AThreadLeftRunningFailsTheProgramByItsName";
    const std::string how = mode;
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

std::string OwnProgram()
{
    char path[4096] = {};
    const ssize_t size = readlink("/proc/self/exe", path, sizeof path - 1);
    return size > 0 ? std::string(path, static_cast<std::size_t>(size)) : std::string();
}

TEST(ThreadsAtExitTest, AThreadLeftRunningFailsTheProgramByItsName)
{
    const std::string program = OwnProgram();
    ASSERT_FALSE(program.empty());
    const struct
    {
        const char* mode;
        int status;
        const char* line;
    } rows[] = {
        {"none", 0, nullptr},
        {"left", 1, "Thread still running at exit: Left running\n"},
        {"owned", 0, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        const TST::CommandRun run = TST::RunCommand(std::string(kHelperVariable) + "=" + row.mode + " '" + program +
                                                    "' --gtest_filter=ThreadsAtExitTest.Helper 2>&1 >/dev/null");
        EXPECT_EQ(run.status, row.status) << run.output;
        if (row.line)
            EXPECT_NE(run.output.find(row.line), std::string::npos) << run.output;
        else
            EXPECT_EQ(run.output.find("Thread still running at exit"), std::string::npos) << run.output;
    }
}

} // namespace
