/*
 * Runs the query program through a shell and checks its exit status and pieces of what it prints.
 * Tests pass a quoted data path to RunQuery and search the captured text, so additional output
 * does not fail them.
 */
#include <string>

#include <gtest/gtest.h>
#include "library/dev/src/testsupport/ToolRun.h"

namespace {

struct QueryRun
{
    int status = -1;
    std::string output;
};

QueryRun RunQuery(const std::string& arguments)
{
    // Error output is discarded, so failures are judged by exit status alone.
    const TST::CommandRun run = TST::RunCommand("'" WLD_QUERY_PATH "' " + arguments + " 2>/dev/null");
    return QueryRun{run.status, run.output};
}

std::string Data(const std::string& name)
{
    return "'" LUMEN_TEST_DATA_DIR "/" + name + "'";
}

TEST(WldQueryTest, PrintsTheTreeOfAWorldFile)
{
    const QueryRun run = RunQuery(Data("kdtree.wld"));
    EXPECT_EQ(run.status, 0);
    // A grid of 4 x 1 x 8 gives 32 leaves; a binary tree over them has 2 * 32 - 1 = 63 cells, and
    // halving 32 down to 1 takes 5 steps.
    EXPECT_NE(run.output.find("kdtree min (0 -10 0) max (400 10 800) cells 4 x 1 x 8: 63 cells, 32 leaves, depth 5, "
                              "0 elements"),
              std::string::npos)
        << run.output;
}

TEST(WldQueryTest, PrintsSectorsWithTheirPortalsAndPartitions)
{
    const QueryRun run = RunQuery(Data("stadium.wld"));
    EXPECT_EQ(run.status, 0);
    for (const char* line : {"PVS min (-500 -50 -500) max (500 50 500): 3 sectors", "  outside:",
                             "  sector hall: footprint of 4 points, portals: pitch stands",
                             "  sector pitch: footprint of 4 points, portals: stands",
                             "  sector stands: footprint of 0 points, portals: none",
                             "    kdtree min (0 0 0) max (10 10 10) cells 2 x 1 x 2: 7 cells, 4 leaves, depth 2"}) {
        SCOPED_TRACE(line);
        EXPECT_NE(run.output.find(line), std::string::npos) << run.output;
    }
}

TEST(WldQueryTest, ExitStatusOfFailures)
{
    EXPECT_EQ(RunQuery(Data("notworld.wld")).status, 1);
    EXPECT_EQ(RunQuery(Data("badcells.wld")).status, 1);
    EXPECT_EQ(RunQuery(Data("missing.wld")).status, 1);
    // Without an argument the program stops before it tries to load anything.
    EXPECT_EQ(RunQuery("").status, 2);
}

} // namespace
