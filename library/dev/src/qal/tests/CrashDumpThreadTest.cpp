#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "library/dev/src/qal/ApplicationParameters.h"
#include "library/dev/src/qal/MinidumpWriter.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Each frame keeps a page alive: the stack runs out quickly.
__attribute__((noinline)) int OverflowTheStack(int depth)
{
    volatile char page[4096];
    page[0] = static_cast<char>(depth);
    if (depth == 0x7FFFFFFF)
        return page[0];
    return OverflowTheStack(depth + 1) + page[0];
}

// The text of every dump in the folder.
std::string ReadDumps(const std::string& folder)
{
    std::string text;
    if (boost::filesystem::is_directory(folder))
        for (boost::filesystem::directory_iterator it(folder), end; it != end; ++it) {
            std::ifstream in(it->path().string());
            text += std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
    return text;
}

class CrashDumpThreadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        parameters = QAL::ApplicationParameters::GetInstance();
        writer = QAL::MinidumpWriter::GetInstance();
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The child re-runs the test: it writes where the parent will look.
        if (!std::getenv("LUMEN_THREAD_CRASH_DUMPS"))
            setenv("LUMEN_THREAD_CRASH_DUMPS", temp.Join("dumps").c_str(), 1);
        dumps = std::getenv("LUMEN_THREAD_CRASH_DUMPS");
    }
    void TearDown() override
    {
        unsetenv("LUMEN_THREAD_CRASH_DUMPS");
        QAL::MinidumpWriter::ReleaseInstance();
        QAL::ApplicationParameters::ReleaseInstance();
    }

    TST::TempDir temp;
    TST::ScopedEnv tmpdir{"TMPDIR", temp.Path().c_str()};
    QAL::ApplicationParameters* parameters = nullptr;
    QAL::MinidumpWriter* writer = nullptr;
    std::string dumps;
};

// A helper thread the project starts with std::thread, not SYS::Thread, has
// an alternate stack too: its stack overflow is handled and the dump holds
// the frames with their files and lines.
TEST_F(CrashDumpThreadTest, AStackOverflowOnAStdThreadWritesTheFramesWithFilesAndLines)
{
    EXPECT_EXIT(
        {
            writer->SetDumpDirectory(dumps);
            QAL::MinidumpWriter::ResetFirstCrash();
            std::thread helper([] {
                const std::string task = "a helper's ordinary work first";
                OverflowTheStack(static_cast<int>(task.size()));
            });
            helper.join();
        },
        testing::ExitedWithCode(128 + SIGSEGV), "");
    const std::string text = ReadDumps(dumps);
    EXPECT_NE(text.find("Signal 11 (SEGV)"), std::string::npos) << text;
    EXPECT_NE(text.find("OverflowTheStack"), std::string::npos) << text;
#if LUMEN_HAVE_LIBBACKTRACE
    EXPECT_NE(text.find("Source lines:\n"), std::string::npos) << text;
    EXPECT_NE(text.find("CrashDumpThreadTest.cpp:"), std::string::npos) << text;
#endif
}

// The first thread has one as well.
TEST_F(CrashDumpThreadTest, AStackOverflowOnTheFirstThreadIsHandled)
{
    EXPECT_EXIT(
        {
            writer->SetDumpDirectory(dumps);
            QAL::MinidumpWriter::ResetFirstCrash();
            OverflowTheStack(1);
        },
        testing::ExitedWithCode(128 + SIGSEGV), "");
    EXPECT_NE(ReadDumps(dumps).find("Signal 11 (SEGV)"), std::string::npos);
}

// A module switch releases the writer before the next one is made: a crash
// in between still leaves its dump where the last writer put them.
TEST_F(CrashDumpThreadTest, ACrashBetweenTwoWritersLeavesItsDump)
{
    EXPECT_EXIT(
        {
            writer->SetDumpDirectory(dumps);
            QAL::MinidumpWriter::ResetFirstCrash();
            QAL::MinidumpWriter::ReleaseInstance();
            ::raise(SIGSEGV);
        },
        testing::ExitedWithCode(128 + SIGSEGV), "");
    EXPECT_NE(ReadDumps(dumps).find("Signal 11 (SEGV)"), std::string::npos);
}

#if LUMEN_USE_GC
const std::uint64_t kAlive = 0x0dd5a11ed5eedull;

struct Link : SYS::GcObject
{
    ~Link() override { magic = 0; }
    Link* next = nullptr;
    std::uint64_t magic = kAlive;
};

// Links stored into collected objects that a collection has just
// write-protected: each first store faults into the collector's handler,
// which must still see it, or the new objects are reclaimed while linked.
bool StoresReachTheCollector()
{
    const int kRoots = 64, kRounds = 16;
    Link** const roots = new Link*[kRoots];
    for (int i = 0; i < kRoots; ++i)
        roots[i] = new Link;
    for (int round = 0; round < kRounds; ++round) {
        SYS::GarbageCollector::FullCollect();
        for (int i = 0; i < kRoots; ++i) {
            Link* const fresh = new Link;
            fresh->next = roots[i]->next;
            roots[i]->next = fresh;
        }
    }
    SYS::GarbageCollector::FullCollect();
    SYS::GarbageCollector::FullCollect();
    for (int i = 0; i < kRoots; ++i) {
        int length = 0;
        for (const Link* link = roots[i]->next; link; link = link->next, ++length)
            if (link->magic != kAlive)
                return false;
        if (length != kRounds)
            return false;
    }
    return true;
}

// Where the children of a death test write and the parent looks, with no
// crash handler before the test body makes one.
class IncrementalCrashDumpTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        if (!std::getenv("LUMEN_INCREMENTAL_CRASH_DUMPS"))
            setenv("LUMEN_INCREMENTAL_CRASH_DUMPS", temp.Join("dumps").c_str(), 1);
        dumps = std::getenv("LUMEN_INCREMENTAL_CRASH_DUMPS");
    }
    void TearDown() override { unsetenv("LUMEN_INCREMENTAL_CRASH_DUMPS"); }

    TST::TempDir temp;
    TST::ScopedEnv tmpdir{"TMPDIR", temp.Path().c_str()};
    std::string dumps;
};

// As the client runs: the crash handler is installed first, incremental
// collection is enabled afterwards (the game engine's start) and brings its
// write-protection handler; or the other way round. Either way a stack
// overflow, on the first thread or on a std::thread that never allocated,
// writes its dump with files and lines, and the collector's own faults
// (the test's stores, the crash handler's log lines) still reach it.
TEST_F(IncrementalCrashDumpTest, StackOverflowsWriteTheirDumps)
{
    struct Case
    {
        const char* name;
        bool writerFirst;
        bool onAStdThread;
    };
    const Case cases[] = {
        {"first-thread", true, false},
        {"std-thread", true, true},
        {"writer-after-collector", false, false},
        {"writer-after-collector-std-thread", false, true},
    };
    for (const Case& c : cases) {
        const std::string folder = dumps + "/" + c.name;
        EXPECT_EXIT(
            {
                if (c.writerFirst)
                    QAL::MinidumpWriter::GetInstance();
                SYS::GarbageCollector::EnableIncremental();
                if (!SYS::GarbageCollector::IsIncremental())
                    std::_Exit(2);
                QAL::ApplicationParameters::GetInstance();
                QAL::MinidumpWriter* const writer = QAL::MinidumpWriter::GetInstance();
                writer->SetDumpDirectory(folder);
                if (!StoresReachTheCollector())
                    std::_Exit(3);
                if (c.onAStdThread) {
                    // Nothing on this thread allocates before it overflows.
                    std::atomic<int> depth{1};
                    std::thread helper([&depth] { OverflowTheStack(depth.load()); });
                    helper.join();
                } else {
                    OverflowTheStack(1);
                }
            },
            testing::ExitedWithCode(128 + SIGSEGV), "")
            << c.name;
        const std::string text = ReadDumps(folder);
        EXPECT_NE(text.find("Signal 11 (SEGV)"), std::string::npos) << c.name << "\n" << text;
        EXPECT_NE(text.find("OverflowTheStack"), std::string::npos) << c.name << "\n" << text;
#if LUMEN_HAVE_LIBBACKTRACE
        EXPECT_NE(text.find("CrashDumpThreadTest.cpp:"), std::string::npos) << c.name << "\n" << text;
#endif
    }
}
#endif

} // namespace
