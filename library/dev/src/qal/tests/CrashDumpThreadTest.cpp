#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "qal/ApplicationParameters.h"
#include "qal/MinidumpWriter.h"
#include "testsupport/TempDir.h"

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

} // namespace
