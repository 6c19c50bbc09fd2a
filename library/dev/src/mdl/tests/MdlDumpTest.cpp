/*
 * Runs the dump tool and the sample-model tool through TST::RunCommand and checks their exit
 * codes, their printed text and the model files they leave behind. RunTool serves the dump tool,
 * while the sample tests start the other tool directly and let it fill a temporary directory.
 * ReadAll then turns the kept and the fresh file into byte strings, so one differing byte fails
 * the comparison. With LUMEN_WRITE_FIXTURES set to 1 the first test overwrites the kept crate and
 * the fuzz seeds before it compares.
 */
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/mdl/tests/support/ModelFixture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/testsupport/ToolRun.h"

namespace {

// A file that can't be opened gives an empty string and no error, so the tests first assert that
// the writer or tool succeeded.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Output and exit code of the tool.
int RunTool(const std::string& arguments, std::string& output)
{
    // The redirection merges the error stream into the captured text, so a message is found
    // whichever stream the tool printed it on.
    const TST::CommandRun run = TST::RunCommand(std::string(MDL_DUMP_PATH) + " " + arguments + " 2>&1");
    output += run.output;
    return run.status;
}

// kFixture is built from kFixtureRoot during static initialisation, which follows declaration
// order within a file, so these two lines must keep their order.
const std::string kFixtureRoot = LUMEN_TEST_DATA_DIR;
const std::string kFixture = kFixtureRoot + "/bin/crate.mdx";

} // namespace

// The committed fixture is what the writer produces; LUMEN_WRITE_FIXTURES=1
// rewrites it.
TEST(MdlDumpTest, CommittedFixtureIsTheWritersOutput)
{
    const TST::NullDisplay display;
    const TST::TempDir dir;
    const std::string written = dir.Join("crate.mdx");
    ASSERT_TRUE(TST::WriteCrate(written, true, false));
    if (const char* const rewrite = std::getenv("LUMEN_WRITE_FIXTURES"); rewrite && std::string(rewrite) == "1") {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file. The comparison at the end of the test therefore reads the new bytes and, in
        // this mode, checks the rewrite itself.
        std::ofstream(kFixture, std::ios::binary) << ReadAll(written);
        // The fuzz seeds: the same model in each kind the writer has.
        const std::string corpus = kFixtureRoot + "/../../fuzz/corpus/ModelArchiveFuzz/";
        std::ofstream(corpus + "crate-xml.mdx", std::ios::binary) << ReadAll(written);
        ASSERT_TRUE(TST::WriteCrate(corpus + "crate-binz.mdx", false, true));
        ASSERT_TRUE(TST::WriteCrate(corpus + "crate-plain.mdx", false, false));
    }
    EXPECT_EQ(ReadAll(kFixture), ReadAll(written));
}

TEST(MdlDumpTest, ListsTheItemsOfAModel)
{
    std::string output;
    ASSERT_EQ(RunTool(kFixtureRoot + " crate", output), 0) << output;
    EXPECT_NE(output.find("model 'crate'"), std::string::npos) << output;
    // The newline in each expected line ends the name, so "model crate" is not satisfied by a
    // longer name such as "model crateLid".
    for (const char* line : {"model crate\n", "geometry crateGeometry\n", "shadinggroup crateLid\n",
                             "shadinggroup crateBox\n", "buffer crateBuffers\n", "skin crateSkin\n",
                             "skeleton crateSkeleton\n", "material crateShading\n", "hotpoints crateHotPoints\n"})
        EXPECT_NE(output.find(line), std::string::npos) << line << output;
}

TEST(MdlDumpTest, MissingModelExitsOneAfterTheErrorLine)
{
    std::string output;
    EXPECT_EQ(RunTool(kFixtureRoot + " nothing", output), 1);
    EXPECT_NE(output.find("No valid path found for ModelDef nothing"), std::string::npos) << output;
    std::string usage;
    // A call without arguments exits with 2, which keeps wrong usage apart from the 1 of a model
    // that isn't found.
    EXPECT_EQ(RunTool("", usage), 2);
}

// The sample level's and the city avatar's models kept in deliverable/ are
// what mdl-sample-models writes, and the game's loader reads them back.
TEST(MdlDumpTest, TheKeptSampleModelsAreTheToolsOutput)
{
    const std::string kept = kFixtureRoot + "/../../../../../../deliverable/Models";
    const TST::TempDir dir;
    const TST::CommandRun made = TST::RunCommand(std::string(MDL_SAMPLE_MODELS_PATH) + " " + dir.Path() + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
    for (const char* name :
         {"SampleBox", "SampleFloor", "AvatarLegs", "AvatarShirtBlue", "AvatarShirtYellow", "AvatarShirtGreen",
          "AvatarHead", "AvatarHeadCap", "CityBoard"}) {
        const std::string file = std::string("/bin/") + name + ".mdx";
        EXPECT_EQ(ReadAll(kept + file), ReadAll(dir.Path() + file)) << name << ": run mdl-sample-models on " << kept;
        std::string output;
        ASSERT_EQ(RunTool(kept + " " + name, output), 0) << output;
        // The names derive from the model's own: SampleBox must list SampleBoxGeometry,
        // SampleBoxSurface and SampleBoxBuffers.
        for (const std::string& line : {"geometry " + std::string(name) + "Geometry\n",
                                       "shadinggroup " + std::string(name) + "Surface\n",
                                       "buffer " + std::string(name) + "Buffers\n"})
            EXPECT_NE(output.find(line), std::string::npos) << output;
    }
}

// The race, tennis and ball samples' models kept in deliverable/<sample>/Models
// are the tool's output for that sample.
TEST(MdlDumpTest, TheRaceSamplesModelsAreTheToolsOutput)
{
    const struct
    {
        const char* sample;
        std::vector<std::string> names;
    } samples[] = {{"Alpena", {"SkiSlope", "SkiGate", "SkiFinish", "Skier", "GhostSkier", "SkierYellow"}},
                   {"Sledra", {"IceTrack", "FinishLine", "Sled", "GhostSled", "SledYellow"}},
                   {"Strida", {"RunTrack", "FinishLine", "RunnerBlue", "RunnerYellow"}},
                   {"Racqel", {"TennisPlayerRed", "TennisPlayerBlue", "TennisBall", "TennisWhite", "TennisShadow"}},
                   {"Golara", {"SoccerPitch", "SoccerBallModel", "BallShadowModel", "AvatarLegs", "AvatarShirtBlue",
                               "AvatarShirtRed", "AvatarHead"}},
                   {"Hoopra", {"BasketCourt", "BasketBallModel", "BallShadowModel", "AvatarLegs", "AvatarShirtBlue",
                               "AvatarShirtRed", "AvatarHead"}}};
    for (const auto& sample : samples) {
        const std::string kept = kFixtureRoot + "/../../../../../../deliverable/" + sample.sample + "/Models";
        // Samples share model names, such as FinishLine in Sledra and Strida, so each gets a new
        // directory: a file left by one sample can't stand in for one the next failed to write.
        const TST::TempDir dir;
        const TST::CommandRun made =
            TST::RunCommand(std::string(MDL_SAMPLE_MODELS_PATH) + " " + dir.Path() + " " + sample.sample + " 2>&1");
        ASSERT_EQ(made.status, 0) << made.output;
        for (const std::string& name : sample.names) {
            const std::string file = "/bin/" + name + ".mdx";
            EXPECT_EQ(ReadAll(kept + file), ReadAll(dir.Path() + file))
                << name << ": run mdl-sample-models on " << kept << " " << sample.sample;
        }
    }
    // Nope is none of the sample names above, and the tool must report that through its exit code.
    const TST::CommandRun unknown = TST::RunCommand(std::string(MDL_SAMPLE_MODELS_PATH) + " /nonexistent Nope 2>&1");
    EXPECT_NE(unknown.status, 0) << unknown.output;
}
