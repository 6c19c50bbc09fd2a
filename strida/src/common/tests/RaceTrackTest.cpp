// The race track: its construction, distances, lanes and tags.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "strida/src/common/RaceTrack.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Registers one track's methods in the Lua global Track, so a test can drive the same object from
// script and from C++.
class StridaRaceTrackTest : public testing::Test
{
protected:
    StridaRaceTrackTest()
    {
        LuaPlus::LuaObject table;
        table.AssignNewTable(lua);
        lua->GetGlobals().SetObject("Track", table);
        track.RegisterLuaMethods(table);
    }
    ~StridaRaceTrackTest() override { LuaPlus::LuaState::Destroy(lua); }

    // Assigns the expression to the Lua global "result" and reads it back. A script error is
    // reported but does not end the test, and the global may then still hold the number of an
    // earlier call.
    double Number(const std::string& expression)
    {
        EXPECT_EQ(lua->DoString(("result = " + expression).c_str()), 0) << expression;
        return lua->GetGlobal("result").GetNumber();
    }

    void Run(const std::string& code) { EXPECT_EQ(lua->DoString(code.c_str()), 0) << code; }

    // Created by the member initialiser, so the state exists before the constructor body puts a
    // table into it.
    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
    Strida::RaceTrack track;
    TST::LogCapture log;
};

TEST_F(StridaRaceTrackTest, AStraightOfTenThousandSpansItsLanes)
{
    Run("Track:ConstructLinear(10000)");
    ASSERT_EQ(track.GetPath().GetKeys().size(), 2u);
    // The line runs along x and is centred on the origin: 10000 / 2 = 5000 to either side.
    EXPECT_EQ(track.GetPath().GetKeys()[0].value.position, SPM::V3d(-5000, 0, 0));
    EXPECT_EQ(track.GetPath().GetKeys()[1].value.position, SPM::V3d(5000, 0, 0));
    EXPECT_EQ(Number("Track:GetLength()"), 10000);
    EXPECT_EQ(Number("Track:GetSizeX()"), 10000);
    // Both keys lie at z 0, so the size across comes from the lane width alone.
    EXPECT_EQ(Number("Track:GetSizeZ()"), 976);
    EXPECT_EQ(Number("Track:GetWidth()"), 976);
    EXPECT_EQ(Number("Track:GetCenter()[1]"), 0);
    EXPECT_EQ(Number("Track:GetCenter()[2]"), 0);
    // The lanes lie on one side of the path, from z 0 to 976, which puts the centre at 976 / 2 =
    // 488.
    EXPECT_EQ(Number("Track:GetCenter()[3]"), 488);
    Run("Track:Clear()");
    // One sum covers three values: sizes and lengths do not go below 0, so a total of 0 means that
    // each was cleared.
    EXPECT_EQ(Number("Track:GetLength() + Track:GetSizeX() + Track:GetSizeZ()"), 0);
}

TEST_F(StridaRaceTrackTest, DistancesFoldIntoTheLapAndLanesClampToTheWidth)
{
    track.ConstructLinear(400);
    const struct
    {
        float distance;
        float folded;
    } cases[] = {{400, 400}, {800, 400}, {0, 0}, {450, 50}};
    // 450 is 50 into the second lap. 400 and 800 are whole laps and stay at the finish, while 0
    // remains the start.
    for (const auto& c : cases)
        EXPECT_EQ(track.WrapDistance(c.distance), c.folded) << c.distance;
    // 450 folds to 50, and the line starts at x = -200, so the point is at -200 + 50 = -150.
    EXPECT_EQ(track.GetMatrixAtDistance(450).pos, SPM::V3d(-150, 0, 0));

    const SPM::Mtx4x3 zero = track.GetMatrixAtRelativeTrackPosition(0, 100);
    const SPM::Mtx4x3 negative = track.GetMatrixAtRelativeTrackPosition(-5, 100);
    // An offset of -5 is clamped to 0, so position and direction must equal those of the inner
    // edge exactly.
    EXPECT_EQ(negative.pos, zero.pos);
    EXPECT_EQ(negative.at, zero.at);
    EXPECT_EQ(log.Count("[RaceTrack] GetMatrixAtRelativeTrackPosition trying to set a negative lane offset: -5.000000",
                        "WARN", "Quarrow.Strida"),
              1);
    EXPECT_EQ(track.GetMatrixAtRelativeTrackPosition(1000, 100).pos,
              track.GetMatrixAtRelativeTrackPosition(976, 100).pos);
    // Distance 100 gives x = -200 + 100 = -100, and the whole lane offset goes into z. The width
    // itself is still a valid offset.
    EXPECT_EQ(track.GetMatrixAtRelativeTrackPosition(976, 100).pos, SPM::V3d(-100, 0, 976));
    EXPECT_EQ(log.Count("[RaceTrack] GetMatrixAtRelativeTrackPosition trying to set bigger lane offset than width: "
                        "1000.000000/976.000000",
                        "WARN"),
              1);
}

TEST_F(StridaRaceTrackTest, MissingTagsAnswerTheLength)
{
    track.ConstructLinear(400);
    EXPECT_EQ(Number("Track:GetTagDistance('Finish')"), 400);
    EXPECT_EQ(log.Count("[RaceTrack] Tag Finish not found in track.", "WARN", "Quarrow.Strida"), 1);
    // The finish is looked up as an ordinary tag, so without it the answer is again the length,
    // with a warning of its own.
    EXPECT_EQ(Number("Track:GetFinishDistance()"), 400);
    EXPECT_EQ(log.Count("[RaceTrack] Tag Race_End_Location_A not found in track.", "WARN"), 1);
    // Tags are placed by fraction of the length: 0.25 * 400 = 100.
    Run("Track:AddTrackPoint('Race_End_Location_A', 0.25)");
    EXPECT_EQ(Number("Track:GetFinishDistance()"), 100);
}

TEST_F(StridaRaceTrackTest, ArcsStepByFiveDegreesAndCirclesMeasureTheirAngle)
{
    track.AddSegmentArc(SPM::V3d(), SPM::V3d(-100, 0, 0), 92);
    // 92 / 5 = 18.4 gives 18 steps, and the start adds one key. The arc therefore ends at 90
    // degrees, which is why x is near 0 below.
    ASSERT_EQ(track.GetPath().GetKeys().size(), 19u);
    const SPM::V3d last = track.GetPath().GetKeys().back().value.position;
    // The absolute value leaves open to which side the arc turns.
    EXPECT_NEAR(std::fabs(last.z), 100, 1e-3);
    EXPECT_NEAR(last.x, 0, 1e-3);
    // A quarter circle of radius 100 is about 157.08 long. The 18 straight chords would add up to
    // only about 157.03, outside the tolerance, so the length has to follow the curve.
    EXPECT_NEAR(track.GetLength(), 100 * M_PI / 2, 1e-2);

    const float circumference = 40000;
    Run("Track:ConstructCircle(40000)");
    // 360 / 5 = 72 steps plus the start. The 19 keys of the earlier arc are gone, so constructing
    // replaces the path instead of extending it.
    EXPECT_EQ(track.GetPath().GetKeys().size(), 73u);
    // The divisor is two pi rounded to single precision, so the expected length is a hair below
    // 40000.
    EXPECT_NEAR(track.GetLength(), 2 * M_PI * circumference / 6.2831854820251465, 0.05);
    EXPECT_NEAR(track.GetPath().GetKeys().front().value.position.x, track.GetPath().GetKeys().back().value.position.x, 0.05);
}

TEST_F(StridaRaceTrackTest, ScriptArgumentsAreChecked)
{
    EXPECT_NE(lua->DoString("Track:ConstructLinear('x')"), 0);
    // Lua often converts between numbers and strings by itself, but here a number is not accepted
    // as a tag name.
    EXPECT_NE(lua->DoString("Track:GetTagDistance(3)"), 0);
}

TEST_F(StridaRaceTrackTest, AFileThatCannotBeOpenedFails)
{
    EXPECT_FALSE(track.ConstructFromFile(""));
    EXPECT_FALSE(track.ConstructFromFile("/nonexistent/track.curve"));
    // The line is logged even though the load fails, so the log names the path that was tried.
    EXPECT_EQ(log.Count("Loading track file /nonexistent/track.curve", "INFO"), 1);
}

} // namespace

namespace {

TEST_F(StridaRaceTrackTest, TheThreeArchiveKindsLoadEqualTracks)
{
    // This is process-wide state and the test does not put it back, so it outlives the fixture.
    SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
    const std::string folder = STRIDA_SAMPLE_TRACKS;
    Strida::RaceTrack xml;
    ASSERT_TRUE(xml.ConstructFromFile(folder + "/Straight.curve"));
    EXPECT_EQ(xml.GetLength(), 10000);
    EXPECT_EQ(xml.GetSizeZ(), 976);
    EXPECT_EQ(xml.GetCenter(), SPM::V3d(0, 0, 488));
    EXPECT_EQ(xml.GetFinishDistance(), 10000);
    // The XML track is the reference. Lengths, positions and times are compared exactly, so the
    // binary kinds may not lose any precision.
    for (const char* name : {"/StraightZ.curve", "/StraightU.curve"}) {
        Strida::RaceTrack other;
        ASSERT_TRUE(other.ConstructFromFile(folder + name)) << name;
        EXPECT_EQ(other.GetLength(), xml.GetLength()) << name;
        // This has to be an ASSERT, because the loop below indexes both key lists by the size of
        // one.
        ASSERT_EQ(other.GetPath().GetKeys().size(), xml.GetPath().GetKeys().size()) << name;
        for (std::size_t i = 0; i < xml.GetPath().GetKeys().size(); ++i) {
            EXPECT_EQ(other.GetPath().GetKeys()[i].value.position, xml.GetPath().GetKeys()[i].value.position);
            EXPECT_EQ(other.GetPath().GetKeys()[i].time, xml.GetPath().GetKeys()[i].time);
        }
        EXPECT_EQ(other.GetMatrixAtRelativeTrackPosition(100, 2500).pos,
                  xml.GetMatrixAtRelativeTrackPosition(100, 2500).pos);
        EXPECT_EQ(other.GetPath().GetTags().size(), 2u) << name;
    }
    // Not an archive of any kind: the loader refuses it.
    Strida::RaceTrack broken;
    EXPECT_FALSE(broken.ConstructFromFile(std::string(STRIDA_SAMPLE_TRACKS) + "/../Athletics.lua"));
    // A refused file leaves the track without length.
    EXPECT_EQ(broken.GetLength(), 0);
}

} // namespace
