/*
 * Runs the dump tool as a separate process and compares its exit status and standard output with
 * fixed expectations. One test pins the whole text printed for the Car definition, the other the
 * status for input that cannot be used: 1 when no definition can be read, 2 when the directory is
 * left out.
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

// The tool's standard output and exit status.
ToolRun RunTool(const std::string& arguments)
{
    // The arguments go into the command line unquoted, so names and paths must hold no spaces.
    const TST::CommandRun run = TST::RunCommand(std::string(PHY_DUMP_PATH) + " " + arguments + " 2>/dev/null");
    return ToolRun{run.status, run.output};
}

} // namespace

TEST(PhyDumpTest, PrintsActorsAndGeoms)
{
    // The second directory has no Car.phy; the path in the first expected line shows that the file
    // came from the first.
    TST::TempDir empty;
    const ToolRun run = RunTool("Car " + std::string(LUMEN_TEST_DATA_DIR) + " " + empty.Path());
    EXPECT_EQ(run.status, 0);
    // Geoms are listed in byte order of their names, so the capital T of 'Transformprobe' puts it
    // before 'bar'.
    const std::string expected = "element 'Car' from '" + std::string(LUMEN_TEST_DATA_DIR) +
                                 "/Car.phy'\n"
                                 "actor 'body' active mass 900 at (0, 1, 0) root\n"
                                 "  geom 'Transformprobe' transform at (0, 0, 0) material own\n"
                                 "    geom 'probe' ray origin (0, 1, 0) direction (0, -1, 0) length 3 at (0, 0, 0) "
                                 "material own\n"
                                 "  geom 'bar' capsule radius 0.1 length 1.5 at (0, 0, 0) material own\n"
                                 "  geom 'chassis' box size (2, 1, 4) at (0, 0.5, 0) material 'rubber'\n"
                                 "  geom 'wheel' sphere radius 0.4 at (0, 0, 0) material own\n"
                                 "actor 'ground' passive at (0, 0, 0)\n"
                                 "  geom 'floor' plane normal (0, 1, 0) distance -2 at (0, 0, 0) material 'rubber'\n"
                                 "  geom 'ramp' trimesh 3 vertices 1 triangles at (0, 0, 0) material own\n"
                                 "joint 'suspension' between 'body' and 'ground'\n";
    EXPECT_EQ(run.output, expected);
}

TEST(PhyDumpTest, FailsOnMissingOrBadFilesAndBadArguments)
{
    TST::TempDir dir;
    dir.WriteFile("broken.phy", "no archive");
    EXPECT_EQ(RunTool("Car " + dir.Path()).status, 1);
    // A file that exists but is no archive gives the same status as a missing one.
    EXPECT_EQ(RunTool("broken " + dir.Path()).status, 1);
    EXPECT_EQ(RunTool("Car").status, 2);
}
