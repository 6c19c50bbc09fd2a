
/*
 * Runs the built dump tool through a shell command and checks its text and exit status from
 * outside, so argument handling, directory search and printing are tested together. A helper
 * builds each command line and either mixes standard error into the captured text or discards it.
 * One test compares a whole listing, the other covers the failures.
 */
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/testsupport/ToolRun.h"

namespace {

struct ToolRun
{
    int status;
    std::string output;
};

// The tool's standard output (with standard error when asked) and exit status.
ToolRun RunTool(const std::string& arguments, bool withErrors = false)
{
    // Standard error is dropped unless asked for, because the listing is compared whole and a
    // stray log line would break the match.
    const TST::CommandRun run = TST::RunCommand(std::string(VFA_DUMP_PATH) + " " + arguments +
                                                (withErrors ? " 2>&1" : " 2>/dev/null"));
    return ToolRun{run.status, run.output};
}

} // namespace

TEST(VfaDumpTest, PrintsTheComponentsInKindOrder)
{
    TST::TempDir empty;
    const ToolRun run = RunTool("Fixture " + std::string(LUMEN_TEST_DATA_DIR) + " " + empty.Path());
    EXPECT_EQ(run.status, 0);
    const std::string expected =
        "effect 'Fixture' version 0.1 components 3\n"
        "component 0 Flow delay 0 life 500 blend BLEND_ONE BLEND_ONE\n"
        "  matrix right (1, 0, 0) up (0, 1, 0) at (0, 0, 1) pos (0, 0, 0)\n"
        "  color 0: 0xFFFFFFFF Linear\n"
        "  color 1: 0x00FFFFFF Hold\n"
        "  size 0: 2 x 2 Linear\n"
        "  size 1: 4 x 4 Hold\n"
        "  texture '' (not loaded)\n"
        "  uv 0: (0, 0)-(1, 1) Hold\n"
        "component 1 Trail delay 100 life 2000 blend BLEND_SRC_ALPHA BLEND_INV_SRC_ALPHA\n"
        "  matrix right (1, 0, 0) up (0, 1, 0) at (0, 0, 1) pos (0, 1, 0)\n"
        "  color 0: 0xFFFF0000 Linear\n"
        "  color 1: 0x00FF0000 Hold\n"
        "  texture '' (not loaded)\n"
        "  uv 0: (0, 0)-(1, 1) Hold\n"
        "component 2 Billboard delay 0 life 0 blend BLEND_SRC_ALPHA BLEND_ONE\n"
        "  matrix right (1, 0, 0) up (0, 1, 0) at (0, 0, 1) pos (0, 0, 0)\n"
        "  color 0: 0xFFFFFFFF Linear\n"
        "  size 0: 100 x 100 Hold\n"
        "  texture '' (not loaded)\n"
        "  uv 0: (0, 0)-(1, 1) Hold\n";
    EXPECT_EQ(run.output, expected);
}

TEST(VfaDumpTest, AMissingEffectOrNoDirectoryFails)
{
    TST::TempDir empty;
    const ToolRun missing = RunTool("Nothing " + empty.Path(), true);
    EXPECT_NE(missing.status, 0);
    // The loader's own line, on standard error.
    const std::size_t line = missing.output.find("Could not find effect file Nothing.vfa");
    ASSERT_NE(line, std::string::npos) << missing.output;
    // Searches backwards from the message, so the level has to stand before the text and not
    // somewhere after it.
    EXPECT_NE(missing.output.rfind("ERROR", line), std::string::npos) << missing.output;
    // A name alone leaves argc at 2, below the three the tool needs, hence status 2 for usage and
    // not 1 for an effect that was not found.
    EXPECT_EQ(RunTool("Fixture").status, 2);
}
