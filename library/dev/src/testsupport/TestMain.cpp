// The main of every test program: a private application-data folder, so
// the user's own logger configuration never changes what a test sees, and a
// private temporary folder, so nothing a test writes outlives the program.
//
// The first test program of a chain makes a run folder under $TMPDIR and
// points $TMPDIR and the data home into it; a program it starts (a death
// test's child) makes its own folder inside. The run folder goes at exit,
// on a fatal signal too, whatever the tests left open.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/Thread.h"
#include "library/dev/src/testsupport/WaitUntil.h"

namespace {

const char* const kRunFolderVariable = "LUMEN_TEST_RUN_DIR";

// Fixed storage: the signal handlers read them.
char runFolder[4096];
pid_t runOwner = 0;
std::atomic<bool> removing{false};

struct DirectoryEntry
{
    uint64_t inode;
    int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

// Removes a tree with plain system calls: it runs inside signal handlers.
void RemoveTree(int parent, const char* name, int depth)
{
    if (unlinkat(parent, name, 0) == 0 || (errno != EISDIR && errno != EPERM) || depth > 64)
        return;
    const int folder = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return;
    alignas(8) char buffer[2048];
    // Entries shift while they go: read again from the start until a pass
    // removes nothing.
    for (bool removed = true; removed;) {
        removed = false;
        lseek(folder, 0, SEEK_SET);
        for (;;) {
            const long size = syscall(SYS_getdents64, folder, buffer, sizeof buffer);
            if (size <= 0)
                break;
            for (long at = 0; at < size;) {
                const DirectoryEntry* const entry = reinterpret_cast<const DirectoryEntry*>(buffer + at);
                at += entry->length;
                if (std::strcmp(entry->name, ".") == 0 || std::strcmp(entry->name, "..") == 0)
                    continue;
                RemoveTree(folder, entry->name, depth + 1);
                removed = true;
            }
        }
    }
    close(folder);
    unlinkat(parent, name, AT_REMOVEDIR);
}

void RemoveRunFolder()
{
    if (getpid() != runOwner || runFolder[0] == '\0' || removing.exchange(true))
        return;
    RemoveTree(AT_FDCWD, runFolder, 0);
}

void OnFatalSignal(int signal)
{
    RemoveRunFolder();
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigaction(signal, &byDefault, nullptr);
    raise(signal);
}

void CleanUpOnFatalSignals()
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
        // A handler already there (a sanitizer's) keeps the signal.
        struct sigaction current = {};
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
            (current.sa_flags & SA_SIGINFO) != 0)
            continue;
        struct sigaction handler = {};
        handler.sa_handler = OnFatalSignal;
        sigemptyset(&handler.sa_mask);
        handler.sa_flags = SA_ONSTACK;
        sigaction(signal, &handler, nullptr);
    }
}

// The folder this process writes in: a new run folder, or one of its own
// inside the run folder of the program that started it.
boost::filesystem::path MakeOwnFolder()
{
    namespace fs = boost::filesystem;
    boost::system::error_code ec;
    const char* const inherited = std::getenv(kRunFolderVariable);
    if (inherited && fs::is_directory(inherited, ec)) {
        const fs::path own = fs::path(inherited) / ("p" + std::to_string(getpid()));
        fs::create_directories(own);
        return own;
    }
    const fs::path run = fs::temp_directory_path() / fs::unique_path("lumen-home-%%%%-%%%%");
    fs::create_directories(run);
    const std::string text = run.string();
    if (text.size() < sizeof runFolder) {
        std::memcpy(runFolder, text.c_str(), text.size() + 1);
        runOwner = getpid();
        std::atexit(RemoveRunFolder);
        CleanUpOnFatalSignals();
    }
    setenv(kRunFolderVariable, text.c_str(), 1);
    // Command channels and other per-user sockets of this program and its
    // children live here, so that test programs run side by side (or next to a
    // real client) never answer each other. Socket paths are short: a deep
    // temporary folder keeps the shared default.
    const fs::path runtime = run / "rt";
    if (runtime.string().size() <= 56 && ::mkdir(runtime.c_str(), 0700) == 0)
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    return run;
}

// The services' threads end before static destruction, where a thread still
// running would reach what the exit handlers free (loggers, function-static
// mutexes). One that runs on fails the program by its name.
int EndThreads(int result)
{
    SYS::StopThreadOwners();
    // A thread told to stop by the last test may still be on its way out.
    TST::WaitUntil([] { return SYS::Thread::GetRunningThreadNames().empty(); }, 5000);
    const std::vector<std::string> running = SYS::Thread::GetRunningThreadNames();
    for (const std::string& name : running)
        std::fprintf(stderr, "Thread still running at exit: %s\n", name.c_str());
    return running.empty() ? result : 1;
}

} // namespace

int main(int argc, char** argv)
{
    SYS::GarbageCollector::Initialize();
    const boost::filesystem::path own = MakeOwnFolder();
    const boost::filesystem::path home = own / "home";
    boost::filesystem::create_directories(home);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("TMPDIR", own.c_str(), 1);
    unsetenv("BriskLOGGERCFG");
    // OpenAL's null output unless the caller chose one: a test program run
    // by hand must not need a sound card.
    setenv("ALSOFT_DRIVERS", "null", 0);
    SYS::Log::InitializeLogger();

    // Death tests re-run the binary instead of forking a threaded process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    return EndThreads(result);
}
