// A test program leaves nothing in the temporary folder, however it ends.
#include <csignal>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "testsupport/TempDir.h"
#include "testsupport/ToolRun.h"

namespace {

const char* const kHelperVariable = "LUMEN_TEST_FOLDER_HELPER";

// Left open on purpose: no destructor of the test gets to remove them.
TST::TempDir* KeptFolder()
{
    static TST::TempDir* const kept = new TST::TempDir;
    kept->WriteFile("sub/file.txt", "left behind");
    return kept;
}

// Run by the test below in a program of its own; does nothing otherwise.
TEST(TestFolderTest, Helper)
{
    const char* const mode = std::getenv(kHelperVariable);
    if (!mode)
        GTEST_SKIP() << "run by ARunLeavesNothingWhateverTheCause";
    const std::string how = mode;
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

std::string OwnProgram()
{
    char path[4096] = {};
    const ssize_t size = readlink("/proc/self/exe", path, sizeof path - 1);
    return size > 0 ? std::string(path, static_cast<std::size_t>(size)) : std::string();
}

TEST(TestFolderTest, ARunLeavesNothingWhateverTheCause)
{
    namespace fs = boost::filesystem;
    const std::string program = OwnProgram();
    ASSERT_FALSE(program.empty());
    const struct
    {
        const char* mode;
        int status;
    } rows[] = {{"pass", 0}, {"exit", 3}, {"signal", 128 + SIGTERM}, {"abort", 128 + SIGABRT}, {"death", 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        TST::TempDir outer;
        // The program starts as from a shell: no run folder to join.
        const TST::CommandRun run =
            TST::RunCommand("env -u LUMEN_TEST_RUN_DIR TMPDIR='" + outer.Path() + "' " + kHelperVariable + "=" +
                            row.mode + " '" + program + "' --gtest_filter=TestFolderTest.Helper >/dev/null 2>&1");
        EXPECT_EQ(run.status, row.status);
        std::string left;
        for (fs::recursive_directory_iterator it(outer.Path()), end; it != end; ++it)
            left += it->path().string() + "\n";
        EXPECT_EQ(left, "");
    }
}

} // namespace
