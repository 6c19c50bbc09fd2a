/*
 * Checks how motion path names become curve files and how the loaded tracks are shared, reloaded
 * and drawn. The fixture writes two-key curves into a temporary directory and gives its Levels
 * folder to the manager as a root; the tests then ask for tracks by name. Captured log lines tell
 * a real load from a cache hit, and user counts tell when a track leaves the cache. Debug drawing
 * goes through a shared renderer instance, so that test clears it before and after use.
 */
#include "library/dev/src/lsd/MotionPathManager.h"

#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/BatchRenderer.h"
#include "library/dev/src/spm/PathTrackSerialization.h"
#include "library/dev/src/lsd/tests/support/TestLoaderInformation.h"
#include "library/dev/src/sys/ArchiveSerialization.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using SPM::V3d;

class MotionPathManagerTest : public ::testing::Test
{
protected:
    // The manager is already constructed when this runs, so the root takes effect because paths
    // are worked out later, on request.
    void SetUp() override { information.roots["Levels"] = dir.Join("Levels"); }

    // A two-key curve from the origin to `end`.
    void WriteCurve(const std::string& relative, const V3d& end, bool xml = true, float duration = 10)
    {
        // The duration is the time of the second key, the first being at 0. It is independent of
        // the distance to `end`, which lets a test make a long curve with a very short time.
        SPM::Track track;
        track.SetName(relative);
        track.AddKey(SPM::Key<SPM::PointWithTangent<V3d>>(SPM::PointWithTangent<V3d>(V3d(0, 0, 0), V3d(1, 0, 0)), 0));
        track.AddKey(SPM::Key<SPM::PointWithTangent<V3d>>(SPM::PointWithTangent<V3d>(end, V3d(1, 0, 0)), duration));
        dir.MakeDir("Levels/city");
        SYS::ArchiveWriter writer(dir.Join("Levels/" + relative));
        writer.SetXml(xml);
        // The flag picks between plain XML and a compressed binary archive. Callers of
        // GetMotionPath never say which, so the format has to be recognised from the file.
        writer.SetCompressed(!xml);
        // A failed assertion leaves this helper alone; the calling test goes on without its curve.
        ASSERT_TRUE(writer.Save(track, "Track"));
    }

    static V3d End(const SPM::Track& track) { return track.GetKeys().back().value.position; }

    TST::TempDir dir;
    TST::LogCapture log;
    LSDTest::TestLoaderInformation information;
    // Declared after `information`, which it is built from, and therefore destroyed before it.
    LSD::MotionPathManager manager{information};
};

TEST_F(MotionPathManagerTest, NamesDropTheirLastExtension)
{
    const std::string levels = dir.Join("Levels");
    // What goes is the part after the last dot of the file name: "a.b.c" becomes "a.b.curve",
    // while the dot in the folder "city.v2" stays.
    const struct
    {
        const char* name;
        std::string path;
    } rows[] = {
        {"tour", levels + "/tour.curve"},
        {"tour.path", levels + "/tour.curve"},
        {"city/tour.path", levels + "/city/tour.curve"},
        {"city.v2/tour", levels + "/city.v2/tour.curve"},
        {"a.b.c", levels + "/a.b.curve"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(manager.GetCurvePath(row.name), row.path);
    }
    // Without a Levels root the file name comes back with no folder in front.
    LSDTest::TestLoaderInformation bare;
    EXPECT_EQ(LSD::MotionPathManager(bare).GetCurvePath("tour.path"), "tour.curve");
}

TEST_F(MotionPathManagerTest, TracksAreSharedUntilTheirLastRelease)
{
    WriteCurve("city/tour.curve", V3d(5, 0, 0));
    const std::string path = dir.Join("Levels/city/tour.curve");
    SPM::Track* const first = manager.GetMotionPath("city/tour");
    ASSERT_TRUE(first);
    EXPECT_EQ(log.Count("Loading curve file '" + path + "'", "INFO", "Quarrow.LSD"), 1);
    EXPECT_EQ(End(*first), V3d(5, 0, 0));
    // The spelling with an extension leads to the same file, so it yields the same track and a
    // second user, with no second load.
    EXPECT_EQ(manager.GetMotionPath("city/tour.path"), first);
    EXPECT_EQ(manager.GetUserCount(first), 2u);
    EXPECT_EQ(log.Count("Loading curve file '" + path + "'"), 1);

    // Two requests need two releases: the first leaves one user and the entry stays, the second
    // empties the cache.
    manager.ReleaseMotionPath(first);
    EXPECT_EQ(manager.GetCachedCount(), 1u);
    manager.ReleaseMotionPath(first);
    EXPECT_EQ(manager.GetCachedCount(), 0u);
    // A track nobody caches is ignored.
    SPM::Track stranger;
    manager.ReleaseMotionPath(&stranger);

    ASSERT_TRUE(manager.GetMotionPath("city/tour"));
    // The second load message shows that the entry was really dropped and the file read again.
    EXPECT_EQ(log.Count("Loading curve file '" + path + "'"), 2);
}

TEST_F(MotionPathManagerTest, ReloadReadsEveryCachedTrackInPlace)
{
    // With an empty cache a reload has nothing to do and logs nothing.
    manager.ReloadAll();
    EXPECT_TRUE(log.Entries().empty());

    WriteCurve("tour.curve", V3d(5, 0, 0));
    WriteCurve("lap.curve", V3d(1, 0, 0), false);
    SPM::Track* const tour = manager.GetMotionPath("tour");
    SPM::Track* const lap = manager.GetMotionPath("lap");
    ASSERT_TRUE(tour && lap);
    // The file changes from XML to binary under a cached track, so the reload must detect the
    // format again.
    WriteCurve("tour.curve", V3d(9, 0, 0), false);
    dir.WriteFile("Levels/lap.curve", "<?xml version=\"1.0\"?><broken");
    manager.ReloadAll();
    // Read through the pointer obtained before the reload: the track object is refilled, not
    // replaced, so holders need not ask again.
    EXPECT_EQ(End(*tour), V3d(9, 0, 0));
    EXPECT_EQ(log.Count("Unable to reLoad curve file '" + dir.Join("Levels/lap.curve") + "'", "ERROR",
                        "Quarrow.LSD"),
              1);
    // A failed reload costs neither the entry nor its user, so the later release by the holder
    // still matches.
    EXPECT_EQ(manager.GetCachedCount(), 2u);
    EXPECT_EQ(manager.GetUserCount(lap), 1u);
}

TEST_F(MotionPathManagerTest, MissingAndBrokenFilesAreNotCached)
{
    const std::string missing = dir.Join("Levels/none.curve");
    EXPECT_EQ(manager.GetMotionPath("none"), nullptr);
    EXPECT_EQ(log.Count("Curve file '" + missing + "' does not exist", "ERROR", "Quarrow.LSD"), 1);

    // Files that exist but hold no complete archive: nothing at all, plain text, XML that breaks
    // off, and two binary prefixes with too little behind them. They get another message than a
    // missing file.
    const struct
    {
        const char* name;
        std::string content;
    } rows[] = {
        {"empty", ""},
        {"text", "not an archive"},
        {"xml", "<?xml version=\"1.0\"?><boost_serialization>"},
        {"binz", "BINZ\x01\x02\x03"},
        {"binu", "BINU"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = dir.WriteFile(std::string("Levels/") + row.name + ".curve", row.content);
        EXPECT_EQ(manager.GetMotionPath(row.name), nullptr);
        EXPECT_EQ(log.Count("Unable to load curve file '" + path + "'", "ERROR", "Quarrow.LSD"), 1);
    }
    EXPECT_EQ(manager.GetCachedCount(), 0u);
}

TEST_F(MotionPathManagerTest, DebugDrawingStepsAlongTheCurveAndTicksEveryKey)
{
    DPY::BatchRenderer* const batch = DPY::BatchRenderer::GetInstance();
    // The renderer instance may carry flags and vertices from earlier use, and the counts below
    // are exact.
    batch->ResetDebugFlags();
    batch->ClearRecorded();
    WriteCurve("tour.curve", V3d(10, 0, 0));
    // One unit for two keys: a step of 0, the ticks only.
    WriteCurve("short.curve", V3d(10, 0, 0), true, 1);
    const SPM::Track* const tour = manager.GetMotionPath("tour");
    ASSERT_NE(tour, nullptr);
    // A cached track alone draws nothing; flag 22 has to be set first.
    manager.DebugDraw();
    EXPECT_TRUE(batch->GetQueuedVertices().empty());

    batch->SetDebugFlag(22, true);
    manager.DebugDraw();
    // Two steps of 5 and two ticks, one text a key.
    ASSERT_EQ(batch->GetQueuedVertices().size(), 8u);
    // Lines take two vertices each, so 0 to 3 are the steps along the curve and 4 to 7 the key
    // ticks. The time of 10 shared by 2 keys gives the step of 5, hence x = 5 at the end of the
    // first line.
    EXPECT_EQ(batch->GetQueuedVertices()[0].colour, 0xFF0000FFu);
    EXPECT_FLOAT_EQ(batch->GetQueuedVertices()[1].position.x, 5.0f);
    EXPECT_EQ(batch->GetQueuedVertices()[4].colour, 0xFFFF5FFFu);
    EXPECT_FLOAT_EQ(batch->GetQueuedVertices()[4].position.y, -5.0f);
    ASSERT_EQ(batch->GetTexts().size(), 2u);
    EXPECT_FLOAT_EQ(batch->GetTexts()[1].position.y, 15.0f);

    batch->ClearRecorded();
    // This was the only user, so the tour leaves the cache and the next drawing shows the short
    // curve alone.
    manager.ReleaseMotionPath(tour);
    ASSERT_NE(manager.GetMotionPath("short"), nullptr);
    manager.DebugDraw();
    // Two ticks of two vertices and no steps; the texts do not depend on the step.
    EXPECT_EQ(batch->GetQueuedVertices().size(), 4u);
    EXPECT_EQ(batch->GetTexts().size(), 2u);
    batch->ResetDebugFlags();
    batch->ClearRecorded();
    DPY::BatchRenderer::ReleaseInstance();
}

} // namespace
