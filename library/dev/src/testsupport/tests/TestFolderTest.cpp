// A test program leaves nothing in the temporary folder, however it ends.
#include <csignal>
#include <string>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/testsupport/ToolRun.h"

namespace {

const char* const kFolderModeVariable = "LUMEN_TEST_FOLDER_HELPER";

TEST(TestFolderTest, ARunLeavesNothingWhateverTheCause)
{
    namespace fs = boost::filesystem;
    const std::string program = LUMEN_EXIT_HELPER;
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
            TST::RunCommand("env -u LUMEN_TEST_RUN_DIR TMPDIR='" + outer.Path() + "' " + kFolderModeVariable + "=" +
                            row.mode + " '" + program + "' --gtest_filter=ExitHelper.TestFolder >/dev/null 2>&1");
        EXPECT_EQ(run.status, row.status);
        std::string left;
        for (fs::recursive_directory_iterator it(outer.Path()), end; it != end; ++it)
            left += it->path().string() + "\n";
        EXPECT_EQ(left, "");
    }
}

} // namespace
