/*
 * Builds PVSSystem objects from inline XML or the stadium data file, files elements in them and
 * checks which sectors are chosen, collected, picked and drawn. A system holds sectors with a
 * subpartition each, portals from one sector to another, and optionally an outside partition. An
 * element is filed by its name or position, while a collection starts from the sectors holding the
 * camera and goes through their portals. Visibility memory depends on the global frame number, so
 * the fixture sets it before each test and its collection helper advances it.
 */
#include "library/dev/src/wld/PVSSystem.h"

#include <algorithm>
#include <cfloat>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/cln/Segment.h"
#include "library/dev/src/dpy/BatchRenderer.h"
#include "library/dev/src/wld/tests/support/TestElement.h"
#include "library/dev/src/sys/FrameRateTracker.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/wld/SpatialBinaryTree.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"

namespace {

using SPM::V3d;
using WLD::PVSSystem;
using WLD::Sector;
using WLDTest::ElementPtr;
using WLDTest::MakeCamera;
using WLDTest::TestElement;

// Parses the text and builds a system from its root node. The document dies on return, so the
// system can't keep pointers into it. If the text doesn't parse, the failure is recorded and an
// empty system comes back, so the result is never null.
std::unique_ptr<PVSSystem> Read(const std::string& text)
{
    const std::unique_ptr<XML::Document> document(XML::LoadXmlBuffer(text.data(), text.size()));
    EXPECT_TRUE(document) << text;
    std::unique_ptr<PVSSystem> system(new PVSSystem);
    if (document) {
        EXPECT_TRUE(system->ConstructFromXML(*document->GetRoot()));
    }
    return system;
}

// Goes through the general file factory, so the file's content must select the PVSSystem type. The
// result is null when the partition is of another type; callers assert it before use.
std::unique_ptr<PVSSystem> ReadStadium()
{
    std::unique_ptr<WLD::AbstractSpatialPartitioning> partition(
        WLD::AbstractSpatialPartitioning::CreateFromFile(std::string(LUMEN_TEST_DATA_DIR) + "/stadium.wld"));
    EXPECT_TRUE(dynamic_cast<PVSSystem*>(partition.get()));
    return std::unique_ptr<PVSSystem>(dynamic_cast<PVSSystem*>(partition.release()));
}

// Keeps the order of the sector list and finds each id by searching the id map for the same
// pointer. A sector absent from the map would be left out of the result.
std::vector<std::string> SectorIds(const PVSSystem& system)
{
    std::vector<std::string> ids;
    for (const Sector* sector : system.GetSectors())
        for (const auto& entry : system.GetSectorsById())
            if (entry.second == sector)
                ids.push_back(entry.first);
    return ids;
}

// Returns the portal targets in portal order and checks on the way that each portal names this
// sector as its owner.
std::vector<const Sector*> Targets(const Sector& sector)
{
    std::vector<const Sector*> targets;
    for (const WLD::Portal& portal : sector.GetPortals()) {
        EXPECT_EQ(portal.GetOwner(), &sector);
        targets.push_back(portal.Target());
    }
    return targets;
}

// How many times each element came in a collection.
std::map<const WLD::AbstractTreeElement*, int> Counts(const WLD::ElementList& list)
{
    // Counts are kept instead of a set so that a sector collected twice shows up as a 2.
    std::map<const WLD::AbstractTreeElement*, int> counts;
    for (const WLD::AbstractTreeElement* element : list)
        ++counts[element];
    return counts;
}

// The fixture owns the elements. A test's system is a local variable and is destroyed before them,
// so elements are still alive when their partition goes.
class PVSSystemTest : public ::testing::Test
{
protected:
    // Near frame 0 an element never seen counts as just seen and would be collected without a
    // visibility test.
    void SetUp() override { SYS::SetFrameNumber(100000); }

    // In front of a camera looking along +z from near the origin.
    TestElement& Add(WLD::AbstractSpatialPartitioning& partition, const std::string& name, const V3d& center)
    {
        // The vector holds pointers, so the reference returned stays valid when later additions
        // make the vector grow.
        elements.emplace_back(new TestElement(center, 0.5f, name));
        partition.AddLeaf(*elements.back());
        return *elements.back();
    }

    // Each call moves on by one frame, then collects for slot 0 into a fresh list. As hold times
    // are at least 10 frames, an element seen by one call is still held in the next few, provided
    // its partition is visited.
    WLD::ElementList Collect(WLD::AbstractSpatialPartitioning& partition, const V3d& cameraPosition)
    {
        SYS::AdvanceFrameNumber();
        SPM::CameraNode camera = MakeCamera(cameraPosition, 1.0f, 1000.0f);
        WLD::ElementList list;
        partition.CollectVisible(camera, 0, list);
        return list;
    }

    std::vector<ElementPtr> elements;
};

TEST_F(PVSSystemTest, StadiumFileSectorsPortalsAndOutside)
{
    // Capturing must begin before the file is read, since the warnings are logged during loading.
    TST::LogCapture capture;
    const std::unique_ptr<PVSSystem> system = ReadStadium();
    ASSERT_TRUE(system);
    EXPECT_EQ(SectorIds(*system), (std::vector<std::string>{"hall", "pitch", "stands"}));
    EXPECT_TRUE(capture.Contains("multiple defined sector hall", "WARN", "Quarrow.WLD"));
    EXPECT_TRUE(capture.Contains("Sector broken has no spatial partition: ignored with its portals", "WARN",
                                 "Quarrow.WLD"));
    // The sector without a partition is dropped entirely: it is neither in the list nor found by
    // id.
    EXPECT_EQ(system->FindSector("broken"), nullptr);

    Sector* const hall = system->FindSector("hall");
    Sector* const pitch = system->FindSector("pitch");
    Sector* const stands = system->FindSector("stands");
    ASSERT_TRUE(hall && pitch && stands);
    // The repeated "hall" gives its portals to the first one.
    EXPECT_EQ(Targets(*hall), (std::vector<const Sector*>{pitch, stands}));
    EXPECT_EQ(Targets(*pitch), std::vector<const Sector*>{stands});
    EXPECT_TRUE(Targets(*stands).empty());

    // hall has a four-point footprint and stands has none; this decides how each one tests whether
    // it contains a point.
    EXPECT_EQ(hall->GetFootprint().size(), 4u);
    EXPECT_TRUE(stands->GetFootprint().empty());
    // Parents form a chain: subpartition to sector, sector to system. The outside partition hangs
    // directly under the system.
    EXPECT_EQ(hall->GetParent(), system.get());
    EXPECT_EQ(hall->GetSubpartition()->GetParent(), hall);
    ASSERT_TRUE(system->GetOutsidePartition());
    EXPECT_EQ(system->GetOutsidePartition()->GetParent(), system.get());
    EXPECT_EQ(system->GetMin(), V3d(-500, -50, -500));
    EXPECT_EQ(system->GetMax(), V3d(500, 50, 500));
    EXPECT_EQ(hall->GetMin(), V3d(0, 0, 0));
    EXPECT_EQ(hall->GetMax(), V3d(10, 10, 10));
}

// The footprint is tested in x and z only, so hall accepts heights of 100 and -1000 alike. The box
// used for stands does limit the height: y = 10 is in, y = 30 is out.
TEST_F(PVSSystemTest, SectorContainsByFootprintWhateverTheHeight)
{
    const std::unique_ptr<PVSSystem> system = ReadStadium();
    ASSERT_TRUE(system);
    const Sector& hall = *system->FindSector("hall");
    EXPECT_TRUE(hall.Contains(V3d(5, 100, 5)));
    EXPECT_TRUE(hall.Contains(V3d(5, -1000, 5)));
    EXPECT_FALSE(hall.Contains(V3d(15, 0, 5)));
    // Without a footprint, the subpartition's box.
    const Sector& stands = *system->FindSector("stands");
    EXPECT_TRUE(stands.Contains(V3d(-20, 10, -20)));
    EXPECT_FALSE(stands.Contains(V3d(-20, 30, -20)));
}

TEST_F(PVSSystemTest, WithoutOutsidePartitionTheBoundsAreTheFloatRange)
{
    const std::unique_ptr<PVSSystem> system =
        Read("<PVS><sector id=\"a\"><subpartition><bruteforce/></subpartition></sector></PVS>");
    EXPECT_EQ(system->GetMin(), V3d(-FLT_MAX, -FLT_MAX, -FLT_MAX));
    EXPECT_EQ(system->GetMax(), V3d(FLT_MAX, FLT_MAX, FLT_MAX));
    // 1e38 is still below FLT_MAX, about 3.4e38, so the point is inside on every axis.
    EXPECT_TRUE(system->Contains(V3d(1e38f, 0, -1e38f)));
}

// The system itself still reads successfully, as the helper checks; only the sector is left out.
TEST_F(PVSSystemTest, SectorWithoutPartitionNodeWarns)
{
    TST::LogCapture capture;
    const std::unique_ptr<PVSSystem> system = Read("<PVS><sector id=\"a\"/></PVS>");
    EXPECT_TRUE(system->GetSectors().empty());
    EXPECT_TRUE(capture.Contains("No spatial partition node found", "WARN", "Quarrow.WLD"));
}

// An empty name means search by position, with the outside partition as the fallback. A sector's
// name wins over position: "pitch" is chosen for a point lying in hall. "Global" and unknown names
// go outside, even when a sector contains the point.
TEST_F(PVSSystemTest, PartitionFoundByNameOrPosition)
{
    const std::unique_ptr<PVSSystem> system = ReadStadium();
    ASSERT_TRUE(system);
    WLD::AbstractSpatialPartitioning* const outside = system->GetOutsidePartition();
    struct Row
    {
        const char* name;
        V3d center;
        WLD::AbstractSpatialPartitioning* expected;
    };
    const Row rows[] = {
        {"", V3d(5, 0, 5), system->FindSector("hall")},
        {"", V3d(20, 0, 20), system->FindSector("pitch")},
        {"", V3d(-20, 5, -20), system->FindSector("stands")},
        {"", V3d(200, 0, 200), outside},
        {"Global", V3d(5, 0, 5), outside},
        {"pitch", V3d(5, 0, 5), system->FindSector("pitch")},
        {"nowhere", V3d(5, 0, 5), outside},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " " + row.center.ToString());
        // The element is never added; the lookup only needs its name and volume.
        const TestElement element(row.center, 0.5f, row.name);
        EXPECT_EQ(system->FindPartitionFor(element), row.expected);
    }
}

// With no outside partition, "Global" is looked up as an ordinary sector id. If that fails too,
// there is no partition and adding the element leaves it unfiled.
TEST_F(PVSSystemTest, GlobalWithoutOutsidePartitionGoesToASectorNamedGlobal)
{
    const std::unique_ptr<PVSSystem> named = Read("<PVS><sector id=\"Global\"><subpartition><bruteforce/>"
                                                  "</subpartition></sector></PVS>");
    const std::unique_ptr<PVSSystem> none =
        Read("<PVS><sector id=\"a\"><subpartition><bruteforce/></subpartition></sector></PVS>");
    TestElement& element = Add(*named, "Global", V3d(0, 0, 10));
    EXPECT_EQ(named->FindPartitionFor(element), named->FindSector("Global"));
    // The lookup returns the sector, but the cell belongs to the tree inside it.
    EXPECT_TRUE(element.IsInPartition(*named->FindSector("Global")->GetSubpartition()));

    TestElement& unfiled = Add(*none, "Global", V3d(0, 0, 10));
    EXPECT_EQ(none->FindPartitionFor(unfiled), nullptr);
    EXPECT_EQ(unfiled.GetCell(), nullptr);
}

// Four sectors, each spanning 0 to 10 in z: a covers x 0 to 10, b 5 to 15, c 100 to 110 and d 200
// to 210, so a and b overlap for x from 5 to 10. Portals lead from a to b and c, from b to c and
// a, and from c to d. Tests that pick camera positions depend on these numbers.
const char* const Overlapping = "<PVS>"
                                "<subpartition><bruteforce/></subpartition>"
                                "<sector id=\"a\"><subpartition><bruteforce/></subpartition>"
                                "<polygon2d><point>0 0</point><point>10 0</point><point>10 10</point>"
                                "<point>0 10</point></polygon2d>"
                                "<portal idref=\"b\"/><portal idref=\"c\"/></sector>"
                                "<sector id=\"b\"><subpartition><bruteforce/></subpartition>"
                                "<polygon2d><point>5 0</point><point>15 0</point><point>15 10</point>"
                                "<point>5 10</point></polygon2d>"
                                "<portal idref=\"c\"/><portal idref=\"a\"/></sector>"
                                "<sector id=\"c\"><subpartition><bruteforce/></subpartition>"
                                "<polygon2d><point>100 0</point><point>110 0</point><point>110 10</point>"
                                "<point>100 10</point></polygon2d>"
                                "<portal idref=\"d\"/></sector>"
                                "<sector id=\"d\"><subpartition><bruteforce/></subpartition>"
                                "<polygon2d><point>200 0</point><point>210 0</point><point>210 10</point>"
                                "<point>200 10</point></polygon2d></sector>"
                                "</PVS>";

// At x = 7 the camera is in both a and b. Sector a is reached directly and through b's portal, and
// c through two portals, yet each element must come once. Elements are filed by name, so they can
// all stand in front of the camera instead of inside their sectors.
TEST_F(PVSSystemTest, CameraInTwoSectorsCollectsEachSectorOnce)
{
    const std::unique_ptr<PVSSystem> system = Read(Overlapping);
    const TestElement& a = Add(*system, "a", V3d(7, 0, 20));
    const TestElement& b = Add(*system, "b", V3d(8, 0, 20));
    const TestElement& c = Add(*system, "c", V3d(9, 0, 20));
    Add(*system, "d", V3d(10, 0, 20)); // c's portal is not followed: the camera is not in c
    const TestElement& out = Add(*system, "Global", V3d(11, 0, 20));

    const auto counts = Counts(Collect(*system, V3d(7, 0, 5)));
    EXPECT_EQ(counts, (std::map<const WLD::AbstractTreeElement*, int>{{&a, 1}, {&b, 1}, {&c, 1}, {&out, 1}}));
    EXPECT_TRUE(system->FindSector("a")->IsCameraInside());
    EXPECT_TRUE(system->FindSector("b")->IsCameraInside());
    EXPECT_FALSE(system->FindSector("c")->IsCameraInside());
    // The visited marks that keep a sector from being collected twice must be clear again when the
    // collection ends.
    for (const Sector* sector : system->GetSectors())
        EXPECT_FALSE(sector->IsVisited());
}

// The three collections are one frame apart, so elements seen in the first are still in their hold
// time in the third. What empties the last list of a, b and c is that their sectors are not
// visited at all.
TEST_F(PVSSystemTest, PortalsAreFollowedOnlyFromSectorsHoldingTheCamera)
{
    const std::unique_ptr<PVSSystem> system = Read(Overlapping);
    const TestElement& a = Add(*system, "a", V3d(3, 0, 20));
    const TestElement& b = Add(*system, "b", V3d(4, 0, 20));
    const TestElement& c = Add(*system, "c", V3d(5, 0, 20));
    Add(*system, "d", V3d(6, 0, 20));
    const TestElement& out = Add(*system, "Global", V3d(7, 0, 20));

    // In a only: a, b and c through a's portals; b's portals are not followed,
    // c's neither.
    EXPECT_EQ(Counts(Collect(*system, V3d(2, 0, 5))),
              (std::map<const WLD::AbstractTreeElement*, int>{{&a, 1}, {&b, 1}, {&c, 1}, {&out, 1}}));
    // In b only: b, then c and a through b's portals.
    EXPECT_EQ(Counts(Collect(*system, V3d(13, 0, 5))),
              (std::map<const WLD::AbstractTreeElement*, int>{{&a, 1}, {&b, 1}, {&c, 1}, {&out, 1}}));
    // Outside every sector: the outside partition only.
    EXPECT_EQ(Counts(Collect(*system, V3d(-50, 0, 5))), (std::map<const WLD::AbstractTreeElement*, int>{{&out, 1}}));
}

// Portals are followed one step from the camera's sectors and no further. In the second collection
// d is still in its hold time, but its sector isn't reached, so it stays out.
TEST_F(PVSSystemTest, TargetPortalsNeedTheCameraInTheTarget)
{
    const std::unique_ptr<PVSSystem> system = Read(Overlapping);
    Add(*system, "c", V3d(105, 0, 20));
    const TestElement& d = Add(*system, "d", V3d(106, 0, 20));
    // In c: c's portal leads to d.
    EXPECT_EQ(Counts(Collect(*system, V3d(105, 0, 5))).count(&d), 1u);
    // In a: c is collected through a's portal, but d is not.
    EXPECT_EQ(Counts(Collect(*system, V3d(2, 0, 5))).count(&d), 0u);
}

TEST_F(PVSSystemTest, UpdateRefilesBetweenSectorsAndKeepsCountsTrue)
{
    const std::unique_ptr<PVSSystem> system = ReadStadium();
    ASSERT_TRUE(system);
    // An empty name files the element by position, which lets it change sector when it moves; a
    // sector's name would tie it to that sector.
    TestElement& element = Add(*system, "", V3d(5, 1, 5));
    const auto* const hallTree =
        dynamic_cast<const WLD::SpatialBinaryTree*>(system->FindSector("hall")->GetSubpartition());
    const auto* const pitchTree =
        dynamic_cast<const WLD::SpatialBinaryTree*>(system->FindSector("pitch")->GetSubpartition());
    ASSERT_TRUE(hallTree && pitchTree);
    EXPECT_TRUE(element.IsInPartition(*hallTree));
    // Every update of a sector's element removes it and adds it again.
    for (int i = 0; i < 10; ++i)
        system->UpdateLeaf(element);
    EXPECT_EQ(hallTree->GetNumElements(), 1);

    // The new position is in pitch, so the update must take the element out of hall's tree and add
    // it to pitch's. Both counts are checked because either half could go wrong alone.
    element.MoveTo(V3d(20, 1, 20));
    system->UpdateLeaf(element);
    EXPECT_TRUE(element.IsInPartition(*pitchTree));
    EXPECT_EQ(hallTree->GetNumElements(), 0);
    EXPECT_EQ(pitchTree->GetNumElements(), 1);

    // The outside partition's own elements are updated in place.
    TestElement& global = Add(*system, "Global", V3d(300, 0, 300));
    const WLD::SpatialBinaryTree::Cell* const cell = global.GetCell();
    system->UpdateLeaf(global);
    // The element hasn't moved, so it must still be in the very same cell.
    EXPECT_EQ(global.GetCell(), cell);

    system->RemoveLeaf(element);
    EXPECT_EQ(element.GetCell(), nullptr);
    EXPECT_EQ(pitchTree->GetNumElements(), 0);
}

TEST_F(PVSSystemTest, PickThroughOutsideAndSectors)
{
    const std::unique_ptr<PVSSystem> system = ReadStadium();
    ASSERT_TRUE(system);
    const TestElement& inHall = Add(*system, "hall", V3d(5, 5, 5));
    const TestElement& outside = Add(*system, "Global", V3d(5, 5, 100));
    WLD::PickResult result;
    system->Pick(result, CLN::Segment(V3d(5, 5, -10), V3d(0, 0, 1), 200.0f));
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result.begin()->second, &inHall);
    EXPECT_NEAR(result.begin()->first, 14.5f, 1e-3f);
    EXPECT_EQ(result.rbegin()->second, &outside);
}

// The direction passed points down, yet the outcome is that of a collection for the camera: it
// stands in a, so a's element is found and d's is out of reach.
TEST_F(PVSSystemTest, AlongDirectionIsTheCameraCollection)
{
    const std::unique_ptr<PVSSystem> system = Read(Overlapping);
    const TestElement& a = Add(*system, "a", V3d(3, 0, 20));
    Add(*system, "d", V3d(4, 0, 20));
    SPM::CameraNode camera = MakeCamera(V3d(2, 0, 5), 1.0f, 1000.0f);
    WLD::ElementList list;
    system->CollectVisibleAlongDirection(camera, V3d(0, -1, 0), 0, list);
    EXPECT_EQ(Counts(list), (std::map<const WLD::AbstractTreeElement*, int>{{&a, 1}}));
}

TEST_F(PVSSystemTest, DebugDrawColoursSectorsByTheCamera)
{
    DPY::BatchRenderer* const renderer = DPY::BatchRenderer::GetInstance();
    const std::unique_ptr<PVSSystem> system = ReadStadium();
    ASSERT_TRUE(system);
    // Runs of equal colours collapse into one entry, so the result shows the colours in drawing
    // order, whatever the number of vertices.
    const auto colours = [renderer] {
        std::vector<uint32_t> found;
        for (const DPY::BatchRenderer::Vertex& vertex : renderer->GetQueuedVertices())
            if (found.empty() || found.back() != vertex.colour)
                found.push_back(vertex.colour);
        return found;
    };
    // Each label is joined with its vertical position, so one comparison covers text, order and
    // line spacing.
    const auto texts = [renderer] {
        std::vector<std::string> found;
        for (const DPY::BatchRenderer::Text& text : renderer->GetTexts())
            found.push_back(text.text + "@" + std::to_string(int(text.position.y)));
        return found;
    };

    // Before any collection every sector counts as holding the camera.
    renderer->Flush();
    renderer->ClearRecorded();
    system->DebugDraw();
    EXPECT_EQ(colours(), std::vector<uint32_t>{0xFF0000FFu});
    EXPECT_EQ(texts(), (std::vector<std::string>{"hall@20", "pitch@40", "stands@60"}));
    // hall and pitch: 4 edges each; stands: a box of 12 edges.
    EXPECT_EQ(renderer->GetQueuedVertices().size(), 2u * (4 + 4 + 12));

    // With the camera in hall, only hall keeps the first colour and its label. pitch and stands
    // follow in the other colour and, being adjacent, collapse into one entry.
    Collect(*system, V3d(5, 1, 5));
    renderer->Flush();
    renderer->ClearRecorded();
    system->DebugDraw();
    EXPECT_EQ(colours(), (std::vector<uint32_t>{0xFF0000FFu, 0xFFFF8A00u}));
    EXPECT_EQ(texts(), std::vector<std::string>{"hall@20"});
    // The footprint lies at height 0.
    EXPECT_EQ(renderer->GetQueuedVertices()[0].position.y, 0.0f);
    DPY::BatchRenderer::ReleaseInstance();
}

} // namespace
