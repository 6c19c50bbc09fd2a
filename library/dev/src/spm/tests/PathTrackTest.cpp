/*
 * Exercises a path track through its public calls: keys of position and tangent go in, then
 * interpolated points, derived tangents, tags and view matrices come out. The evaluation tests
 * call ComputeInvDeltaTimes after the last AddKey and before Evaluate. The archive tests share a
 * fixture that redirects the process-wide default file system to the disk while they run. They
 * cover a full save and load in two encodings, two stored files in older layouts, and a damaged
 * file that has to be refused with a logged error.
 */
#include "library/dev/src/spm/PathTrack.h"

#include <fstream>
#include <sstream>
#include <string>

#include <boost/archive/xml_oarchive.hpp>
#include <gtest/gtest.h>

#include "library/dev/src/spm/Mtx4x3Serialization.h"
#include "library/dev/src/spm/PathTrackSerialization.h"
#include "library/dev/src/sys/ArchiveSerialization.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

using SPM::Key;
using SPM::PointWithTangent;
using SPM::TrackTag;
using SPM::V3d;

namespace {

using Point = PointWithTangent<V3d>;

void ExpectNear(const V3d& expected, const V3d& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// The default file system is global state, so the fixture remembers the one it finds and puts it
// back in TearDown; otherwise later tests in the same process would inherit the disk file system.
class PathTrackFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to be read before the next line replaces it, or TearDown would restore the wrong
        // one.
        previous = SYS::MultiFileSystem::Instance().GetDefaultFileSystem();
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
    }
    void TearDown() override { SYS::MultiFileSystem::Instance().SetDefaultFileSystem(previous); }

    static std::string Fixture(const char* name) { return std::string(LUMEN_TEST_DATA_DIR) + "/" + name; }

    SYS_FileSystem* previous = nullptr;
};

} // namespace

TEST(PathTrackTest, EvaluatePositionsAndTangents)
{
    SPM::TrackLinearWithTangent<V3d> track;
    track.AddKey(Key<Point>(Point(V3d(0, 0, 0), V3d(1, 0, 0)), 0));
    track.AddKey(Key<Point>(Point(V3d(10, 0, 0), V3d(0, 1, 0)), 10));
    track.ComputeInvDeltaTimes();
    Point out;
    // Time 5 is halfway between the keys at 0 and 10, so position and tangent are both averaged.
    // The tangent (0.5, 0.5, 0) has a length of about 0.707, so callers that need a unit vector
    // must normalize it themselves.
    EXPECT_EQ(0, track.Evaluate(out, 5, 0));
    ExpectNear(V3d(5, 0, 0), out.position);
    ExpectNear(V3d(0.5f, 0.5f, 0), out.tangent); // not renormalized
    // Past the last key the result is that key's exact value, and the returned index is still 0,
    // the single segment of a two-key track.
    EXPECT_EQ(0, track.Evaluate(out, 12, 0));
    EXPECT_EQ(V3d(10, 0, 0), out.position);
    EXPECT_EQ(V3d(0, 1, 0), out.tangent);
    Point untouched(V3d(7, 7, 7), V3d());
    // A time before the first key gives -1 and leaves the output alone, so a caller has to check
    // the result before using the point.
    EXPECT_EQ(-1, track.Evaluate(untouched, -1, 0));
    EXPECT_EQ(V3d(7, 7, 7), untouched.position);
}

TEST(PathTrackTest, ComputeTangents)
{
    SPM::TrackLinearWithTangent<V3d> track;
    track.AddKey(Key<Point>(Point(V3d(0, 0, 0), V3d()), 0));
    track.AddKey(Key<Point>(Point(V3d(0, 0, 2), V3d()), 2));
    track.AddKey(Key<Point>(Point(V3d(2, 0, 2), V3d()), 4));
    track.AddKey(Key<Point>(Point(V3d(2.005f, 0, 2), V3d()), 5));
    // Each tangent is the unit direction to the next key: (0, 0, 2) from key 0 becomes (0, 0, 1).
    // Keys 2 and 3 lie 0.005 apart, too close to give a direction.
    track.ComputeTangents();
    const auto& keys = track.GetKeys();
    ExpectNear(V3d(0, 0, 1), keys[0].value.tangent);
    ExpectNear(V3d(1, 0, 0), keys[1].value.tangent);
    // Keys closer than 0.01 get a zero tangent, which the last key repeats.
    EXPECT_TRUE(keys[2].value.tangent.IsZero());
    EXPECT_TRUE(keys[3].value.tangent.IsZero());

    SPM::TrackLinearWithTangent<V3d> three;
    three.AddKey(Key<Point>(Point(V3d(0, 0, 0), V3d()), 0));
    three.AddKey(Key<Point>(Point(V3d(0, 0, 2), V3d()), 2));
    three.AddKey(Key<Point>(Point(V3d(2, 0, 2), V3d()), 4));
    three.ComputeTangents();
    // The last key has no follower and takes its predecessor's tangent, here the direction (2, 0,
    // 0) from key 1 scaled to (1, 0, 0).
    ExpectNear(V3d(1, 0, 0), three.GetKeys()[2].value.tangent);
}

TEST(PathTrackTest, TagsAreCaseSensitive)
{
    SPM::Track track;
    track.AddTag(TrackTag("start", 3));
    // Filled with recognizable values so that the failed lookup can be seen to leave the caller's
    // tag unchanged.
    TrackTag tag("unchanged", -1);
    EXPECT_FALSE(track.GetTag("Start", tag));
    EXPECT_EQ("unchanged", tag.name);
    ASSERT_TRUE(track.GetTag("start", tag));
    EXPECT_EQ("start", tag.name);
    EXPECT_EQ(3.0f, tag.distance);
}

TEST(PathTrackTest, ViewMatrixTrack)
{
    SPM::TrackLinearWithViewMtx<SPM::Mtx4x3> track;
    track.AddKey(Key<SPM::Mtx4x3>(SPM::Mtx4x3(SPM::Mtx3::RotY(0), V3d(0, 0, 0)), 0));
    track.AddKey(Key<SPM::Mtx4x3>(SPM::Mtx4x3(SPM::Mtx3::RotY(90), V3d(4, 0, 0)), 2));
    track.ComputeInvDeltaTimes();
    track.SetLoop(true);
    EXPECT_TRUE(track.GetLoop());
    SPM::Mtx4x3 out;
    // Time 1 is halfway between 0 and 2, so the rotation should be 45 degrees. Averaging the two
    // sets of axes without normalizing would give a right vector of length 0.707 and fail the
    // comparison below.
    EXPECT_EQ(0, track.Evaluate(out, 1, 0));
    ExpectNear(V3d(2, 0, 0), out.pos);
    const SPM::Mtx3 expected = SPM::Mtx3::RotY(45);
    ExpectNear(expected.right, out.right, 1e-4f);
    ExpectNear(expected.at, out.at, 1e-4f);
}

TEST_F(PathTrackFileTest, SaveAndLoad)
{
    SPM::Track track;
    track.SetName("Lap");
    track.SetDegree(3);
    track.GetKnots() = {0, 0, 1, 1};
    track.GetCVs() = {V3d(1, 2, 3)};
    track.AddKey(Key<Point>(Point(V3d(0, 0, 0), V3d(1, 0, 0)), 0));
    track.AddKey(Key<Point>(Point(V3d(8, 0, 0), V3d(1, 0, 0)), 8));
    // Added with the larger distance first, so a load that sorted the tags would show up as a
    // changed order.
    track.AddTag(TrackTag("a", 5));
    track.AddTag(TrackTag("b", 1));
    TST::TempDir dir;
    for (const bool xml : {true, false}) {
        SCOPED_TRACE(xml ? "xml" : "compressed binary");
        const std::string path = dir.Join(xml ? "lap.curve" : "lapz.curve");
        {
            // The inner scope destroys the writer before the reader opens the same path.
            SYS::ArchiveWriter writer(path);
            writer.SetXml(xml);
            writer.SetCompressed(!xml);
            ASSERT_TRUE(writer.Save(track, "Track"));
        }
        SYS::IArchive reader(path);
        EXPECT_EQ(!xml, reader.IsCompressed());
        SPM::Track loaded;
        ASSERT_TRUE(SPM::Track::LoadFromArchive(reader, loaded));
        EXPECT_EQ("Lap", loaded.GetName());
        EXPECT_EQ(3, loaded.GetDegree());
        EXPECT_EQ(4u, loaded.GetKnots().size());
        ASSERT_EQ(1u, loaded.GetCVs().size());
        EXPECT_EQ(V3d(1, 2, 3), loaded.GetCVs()[0]);
        ASSERT_EQ(2u, loaded.GetKeys().size());
        // This test does not call ComputeInvDeltaTimes, yet the loaded first key must hold 1 / (8
        // - 0) = 0.125. The evaluation at time 4 below relies on it to land halfway, at x = 4.
        EXPECT_FLOAT_EQ(0.125f, loaded.GetKeys()[0].invDeltaTime);
        // A version 2 list keeps its stored order.
        ASSERT_EQ(2u, loaded.GetTags().size());
        EXPECT_EQ("a", loaded.GetTags()[0].name);
        EXPECT_EQ("b", loaded.GetTags()[1].name);
        Point out;
        loaded.Evaluate(out, 4, 0);
        ExpectNear(V3d(4, 0, 0), out.position);
    }
}

TEST_F(PathTrackFileTest, VersionOneTagMapIsSortedByDistance)
{
    SYS::IArchive reader(Fixture("TagMap.curve"));
    SPM::Track track;
    ASSERT_TRUE(SPM::Track::LoadFromArchive(reader, track));
    ASSERT_EQ(2u, track.GetTags().size());
    // Ordering by distance puts b at 1 before a at 5, the reverse of the order by name, so the two
    // cannot be confused.
    EXPECT_EQ("b", track.GetTags()[0].name);
    EXPECT_EQ(1.0f, track.GetTags()[0].distance);
    EXPECT_EQ("a", track.GetTags()[1].name);
    EXPECT_EQ(5.0f, track.GetTags()[1].distance);
    EXPECT_EQ("Old", track.GetName());
    ASSERT_EQ(2u, track.GetKeys().size());
    EXPECT_FLOAT_EQ(0.5f, track.GetKeys()[0].invDeltaTime);
}

TEST_F(PathTrackFileTest, VersionZeroHasNoTagsAndBadFilesAreRefused)
{
    {
        SYS::IArchive reader(Fixture("NoTags.curve"));
        SPM::Track track;
        // Added before the load to show that an archive without tags leaves the present list as it
        // is instead of emptying it.
        track.AddTag(TrackTag("kept", 2));
        ASSERT_TRUE(SPM::Track::LoadFromArchive(reader, track));
        ASSERT_EQ(1u, track.GetTags().size());
        EXPECT_EQ("kept", track.GetTags()[0].name);
    }
    TST::LogCapture capture;
    TST::TempDir dir;
    // The text stops inside the signature attribute, so parsing fails in the archive header.
    // LoadFromArchive has to report that as false and not let an exception out.
    const std::string cut = dir.WriteFile("cut.curve", "<?xml version=\"1.0\"?>\n<boost_serialization signature=");
    SYS::IArchive reader(cut);
    SPM::Track track;
    EXPECT_FALSE(SPM::Track::LoadFromArchive(reader, track));
    bool logged = false;
    // The search with rfind at position 0 matches at the very start of the message only, so it
    // works as a prefix test.
    for (const TST::LogEntry& entry : capture.Entries())
        logged |= entry.level == "ERROR" && entry.message.rfind("Loading archive: ", 0) == 0;
    EXPECT_TRUE(logged);
}
