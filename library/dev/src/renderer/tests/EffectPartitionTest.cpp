// Effect elements filed in a real sectored partition, as a level loads them.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/vfx/tests/support/VfaTestFiles.h"
#include "library/dev/src/cln/Segment.h"
#include "library/dev/src/cln/Sphere.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/renderer/EffectManager.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/sys/FrameRateTracker.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/vfx/EffectDefinitionHandler.h"
#include "library/dev/src/wld/PVSSystem.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"
#include "library/dev/src/xml/Parser.h"

namespace {

// An outside tree, a "hall" sector at x, z in [0, 10] and a "pitch" sector
// at x in [10, 50].
const char* const Stadium = "<PVS>"
                            "<subpartition><kdtree cells=\"2 1 2\"><center>0 0 0</center>"
                            "<size>1000 100 1000</size></kdtree></subpartition>"
                            "<sector id=\"hall\"><subpartition><kdtree cells=\"2 1 2\"><min>0 0 0</min>"
                            "<max>10 10 10</max></kdtree></subpartition>"
                            "<polygon2d><point>0 0</point><point>10 0</point><point>10 10</point>"
                            "<point>0 10</point></polygon2d><portal idref=\"pitch\"/></sector>"
                            "<sector id=\"pitch\"><subpartition><bruteforce/></subpartition>"
                            "<polygon2d><point>10 0</point><point>50 0</point><point>50 40</point>"
                            "<point>10 40</point></polygon2d></sector>"
                            "</PVS>";

// Discards queued effects, as these tests look at where elements are filed and not at drawing.
class RenderingManager : public Renderer::EffectManager
{
public:
    void AddEffectToRender(VFX::EffectElt*) override {}
};

// A pickable sphere, to show that a segment does reach the effect's place.
class Ball : public WLD::AbstractTreeElement
{
public:
    explicit Ball(const SPM::V3d& center) : sphere(center, 1.0f) {}
    const CLN::Volume_ABC& GetVolume() const override { return sphere; }
    // Never joins a render layer; it is there for picking and volume tests.
    bool AddToRenderLayer(int32_t, int32_t) override { return false; }

private:
    CLN::Sphere sphere;
};

// Builds the partition from the XML above and hands it to a manager, so effects are filed by the
// real code. pvs is declared before manager and therefore outlives it, which lets the elements
// leave a partition that still exists.
class EffectPartitionTest : public ::testing::Test
{
protected:
    // The XML parser is started once for the whole suite, because SetUp() parses the partition
    // again for each test.
    static void SetUpTestSuite() { ASSERT_TRUE(XML::Initialize()); }
    static void TearDownTestSuite() { XML::Terminate(); }

    void SetUp() override
    {
        SYS::SetFrameNumber(5000);
        DPY::Core::GetInstance()->SetRenderer(new DPY::CountingRenderer);
        VFX::EffectDefinitionHandler::GetInstance();
        files.dir.WriteFile("Effects/Src/Smoke.vfa", "[Effect]\nnumFlows = 1\n[Flow0]\nlifeSpan = 0\n");
        const std::unique_ptr<XML::Document> document(XML::LoadXmlBuffer(Stadium, std::strlen(Stadium)));
        // A failed assertion here skips the test body, but TearDown() still runs; resetting a
        // manager that was never made does nothing.
        ASSERT_TRUE(document);
        ASSERT_TRUE(pvs.ConstructFromXML(*document->GetRoot()));
        manager = std::make_unique<RenderingManager>();
        manager->AddEffectSearchPath(files.dir.Join("Effects"));
        manager->SetPartition(&pvs);
    }
    void TearDown() override
    {
        // Goes first, so the elements unfile themselves before the definitions and the renderer
        // are released.
        manager.reset();
        while (VFX::EffectDefinitionHandler::PeekInstance())
            VFX::EffectDefinitionHandler::ReleaseInstance();
        DPY::Core::ReleaseInstance();
    }

    // Returns the newest element, which the manager appends at the back of its list. The manager
    // keeps ownership, so the reference must not be used after ClearEffects().
    Renderer::EffectElement& PlayAt(const SPM::V3d& position, const std::string& zone)
    {
        manager->PlayEffectAt("Smoke", SPM::Mtx4x3(SPM::Mtx3::Identity(), position), zone);
        EXPECT_FALSE(manager->GetEffects().empty());
        return *manager->GetEffects().back();
    }

    // Reads the name of the tree element base, which is the zone the effect was filed under.
    static const std::string& ZoneOf(const Renderer::EffectElement& element)
    {
        return static_cast<const WLD::AbstractTreeElement&>(element).GetName();
    }

    // A sector that was not found gives false, so a wrong name fails the expectation and is not
    // dereferenced.
    static bool IsIn(const Renderer::EffectElement& element, WLD::Sector* sector)
    {
        return sector && element.IsInPartition(*sector->GetSubpartition());
    }

    VFXTest::VfaFiles files;
    TST::LogCapture log;
    WLD::PVSSystem pvs;
    std::unique_ptr<RenderingManager> manager;
};

TEST_F(EffectPartitionTest, ZoneChoosesTheSectorAndTheElementStaysThereWhileItRuns)
{
    struct Row
    {
        const char* zone;
        SPM::V3d position;
        const char* name;
        const char* sector; // null: the outside partition
    };
    // The zone decides, not the position: a "hall" effect standing on the
    // pitch still belongs to the hall.
    const Row rows[] = {
        {"", SPM::V3d(5, 0, 5), "Global", nullptr},
        {"", SPM::V3d(20, 0, 20), "Global", nullptr},
        {"hall", SPM::V3d(5, 0, 5), "hall", "hall"},
        {"hall", SPM::V3d(20, 0, 20), "hall", "hall"},
        {"pitch", SPM::V3d(5, 0, 5), "pitch", "pitch"},
        {"Global", SPM::V3d(5, 0, 5), "Global", nullptr},
        {"nowhere", SPM::V3d(5, 0, 5), "nowhere", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.zone) + " at " + row.position.ToString());
        Renderer::EffectElement& element = PlayAt(row.position, row.zone);
        EXPECT_EQ(ZoneOf(element), row.name);
        ASSERT_TRUE(element.GetCell());
        // The check comes before Update(), so it sees the element as first filed and then after
        // one and two updates. An update that refiled by position would move the "hall" effect at
        // (20, 0, 20) out of its sector.
        for (int frame = 0; frame < 3; ++frame) {
            if (row.sector) {
                EXPECT_TRUE(IsIn(element, pvs.FindSector(row.sector)));
            } else {
                EXPECT_TRUE(element.IsInPartition(*pvs.GetOutsidePartition()));
            }
            manager->Update(16.0f);
        }
    }
    // A partition was set in SetUp(), so even the unknown zone must not count as a missing one.
    EXPECT_EQ(log.Count("Calling PlayEffectAt 'Smoke' without SpatialTree", "ERROR", "Quarrow.Renderer"), 0);

    // Clearing forgets the partition and unfiles everything.
    manager->ClearEffects();
    WLD::ElementList all;
    SPM::CameraNode camera;
    camera.SetLocalMatrix(SPM::Mtx4x3(SPM::Mtx3::Identity(), SPM::V3d(5, 1, -30)));
    pvs.CollectVisible(camera, 0, all);
    // The seven effects played above would still be in the partition if clearing had left any of
    // them filed.
    EXPECT_TRUE(all.empty());
}

TEST_F(EffectPartitionTest, SeenByTheViewQueryButNeverPickedNorHitByAVolume)
{
    // The same place for both effects and the ball, so that they differ in how they are filed and
    // not in where they stand.
    const SPM::V3d place(5, 1, 5);
    Renderer::EffectElement& inHall = PlayAt(place, "hall");
    Renderer::EffectElement& outside = PlayAt(place, "");
    // One update before the query, so that the effects are running when it looks for them.
    manager->Update(16.0f);
    Ball ball(place);
    pvs.AddLeaf(ball);

    // The FX pass finds running effects through the view query (the camera
    // stands in the hall).
    SPM::CameraNode camera;
    camera.SetNearFar(0.1f, 1000.0f);
    camera.SetFieldOfView(90.0f);
    camera.SetAspect(1.0f);
    camera.SetLocalMatrix(SPM::Mtx4x3(SPM::Mtx3::Identity(), SPM::V3d(5, 1, 0.5f)));
    WLD::ElementList visible;
    pvs.CollectVisible(camera, 0, visible);
    // Exactly one entry each: neither the hall nor the outside partition may miss its element or
    // report it twice.
    EXPECT_EQ(std::count(visible.begin(), visible.end(), &inHall), 1);
    EXPECT_EQ(std::count(visible.begin(), visible.end(), &outside), 1);

    // A ray through the place finds the ball only.
    WLD::PickResult picked;
    // Starts at z = 0.5 and runs 100 along +z. The ball has its centre at z = 5 and radius 1, so
    // it is met at z = 4, and the effects stand on the same line.
    pvs.Pick(picked, CLN::Segment(SPM::V3d(5, 1, 0.5f), SPM::V3d(0, 0, 1), 100.0f));
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked.begin()->second, &ball);

    // The radius of 3 takes in the whole ball, so the positive result for it shows that the volume
    // does reach the effects' place.
    const CLN::Sphere around(place, 3.0f);
    EXPECT_TRUE(ball.IsHitBy(around));
    EXPECT_FALSE(inHall.IsHitBy(around));
    EXPECT_FALSE(outside.IsHitBy(around));
    // The ball is a local and the partition is a member that outlives it, so it has to leave the
    // partition before it is destroyed.
    ball.Detach();
}

TEST_F(EffectPartitionTest, NodeEffectFollowsItsNodeInsideItsPartition)
{
    Renderer::EffectPlayer player;
    SPM::TNode node;
    node.SetLocalMatrix(SPM::Mtx4x3(SPM::Mtx3::Identity(), SPM::V3d(5, 1, 5)));
    player.Play("Smoke", &node);
    ASSERT_EQ(manager->GetEffects().size(), 1u);
    Renderer::EffectElement& element = *manager->GetEffects().front();
    // The first update comes before the check, with the node still at its starting place.
    manager->Update(16.0f);
    ASSERT_TRUE(element.IsInPartition(*pvs.GetOutsidePartition()));

    // Far across the outside tree, then back: always filed once, where the
    // view query of a camera beside it finds it.
    for (const SPM::V3d& place : {SPM::V3d(300, 1, 300), SPM::V3d(-400, 1, 100), SPM::V3d(5, 1, 5)}) {
        SCOPED_TRACE(place.ToString());
        node.SetLocalMatrix(SPM::Mtx4x3(SPM::Mtx3::Identity(), place));
        node.GetWorldMatrix();
        manager->Update(16.0f);
        EXPECT_TRUE(element.IsInPartition(*pvs.GetOutsidePartition()));
        SPM::CameraNode camera;
        camera.SetNearFar(0.1f, 1000.0f);
        camera.SetFieldOfView(90.0f);
        camera.SetAspect(1.0f);
        // Stands 20 units back along z with the place straight ahead. For the last place that is
        // (5, 1, -15), outside the hall.
        camera.SetLocalMatrix(SPM::Mtx4x3(SPM::Mtx3::Identity(), place - SPM::V3d(0, 0, 20)));
        WLD::ElementList visible;
        pvs.CollectVisible(camera, 0, visible);
        // A filing left behind by the move could show up as 0, when the element is missed at its
        // new place, or as 2, when it is listed twice.
        EXPECT_EQ(std::count(visible.begin(), visible.end(), &element), 1);
    }
    // node is declared after player and so destroyed before it. Killing the effects here ends them
    // while the node they follow still exists.
    player.KillAll();
}

} // namespace
