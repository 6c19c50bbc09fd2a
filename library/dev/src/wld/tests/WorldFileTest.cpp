/*
 * Loads world files through the partition factory and checks the resulting partition type and box,
 * or the null result and the logged messages. Fixed inputs come from the test data directory;
 * small or generated ones are written to a temporary directory. Where messages matter, a
 * LogCapture is created before the load and read afterwards, with WorldLines reducing it to one
 * logger's entries.
 */
#include "library/dev/src/wld/AbstractSpatialPartitioning.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/wld/tests/support/TestElement.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/wld/PVSSystem.h"
#include "library/dev/src/wld/SpatialBinaryTree.h"

namespace {

using Partition = std::unique_ptr<WLD::AbstractSpatialPartitioning>;
using SPM::V3d;

std::string Data(const std::string& name)
{
    return std::string(LUMEN_TEST_DATA_DIR) + "/" + name;
}

// The messages of the world partitions, in order.
std::vector<std::string> WorldLines(const TST::LogCapture& capture)
{
    std::vector<std::string> lines;
    for (const TST::LogEntry& entry : capture.Entries())
        if (entry.logger == "Quarrow.WLD")
            lines.push_back(entry.level + " " + entry.message);
    return lines;
}

TEST(WorldFileTest, KdTreeFile)
{
    const Partition partition(WLD::AbstractSpatialPartitioning::CreateFromFile(Data("kdtree.wld")));
    // The cast also yields null when loading failed, so the assertion below covers both a missing
    // partition and one of another type, and stops before the pointer is used.
    const auto* const tree = dynamic_cast<const WLD::SpatialBinaryTree*>(partition.get());
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->GetNumCells(), 63u);
    EXPECT_EQ(partition->GetMin(), V3d(0, -10, 0));
    EXPECT_EQ(partition->GetMax(), V3d(400, 10, 800));
    EXPECT_EQ(partition->GetParent(), nullptr);
}

TEST(WorldFileTest, DocumentIsReleasedOnceThePartitionIsBuilt)
{
    const std::string path = Data("kdtree.wld");
    TST::LogCapture capture;
    const Partition partition(WLD::AbstractSpatialPartitioning::CreateFromFile(path));
    ASSERT_TRUE(partition);
    bool deleted = false;
    // The address after 0x changes from run to run, so only the start of the message is compared;
    // rfind from position 0 matches nowhere else. The partition is still alive here, which shows
    // that the document's release does not wait for the partition's destruction.
    for (const TST::LogEntry& entry : capture.Entries())
        deleted = deleted || entry.message.rfind("Deleting BIN XML " + path + " 0x", 0) == 0;
    EXPECT_TRUE(deleted) << capture.Dump();
}

TEST(WorldFileTest, BruteForceFileIsOneCellOverTheWholeRange)
{
    const Partition partition(WLD::AbstractSpatialPartitioning::CreateFromFile(Data("bruteforce.wld")));
    const auto* const tree = dynamic_cast<const WLD::SpatialBinaryTree*>(partition.get());
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->GetNumCells(), 1u);
    const float extent = 1.7014117331926443e38f;
    EXPECT_EQ(partition->GetMin(), V3d(-extent, -extent, -extent));
    EXPECT_EQ(partition->GetMax(), V3d(extent, extent, extent));
}

TEST(WorldFileTest, FailuresAndTheirMessages)
{
    struct Row
    {
        const char* file;
        std::vector<std::string> lines; // "%s" stands for the path
    };
    const Row rows[] = {
        {"notworld.wld", {"WARN Not world xml file", "ERROR Error when loading world file %s"}},
        {"badcells.wld",
         {"ERROR XML exception when loading world file %s", "ERROR Error when loading world file %s"}},
        {"broken.wld", {"ERROR Error when loading world file %s"}},
        {"missing.wld", {"ERROR Error when loading world file %s"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string path = Data(row.file);
        TST::LogCapture capture;
        EXPECT_EQ(WLD::AbstractSpatialPartitioning::CreateFromFile(path), nullptr);
        std::vector<std::string> expected;
        // Taken by value because replace edits the string in place; the row's own text stays as
        // written.
        for (std::string line : row.lines) {
            const std::size_t at = line.find("%s");
            expected.push_back(at == std::string::npos ? line : line.replace(at, 2, path));
        }
        // Comparing whole vectors makes a missing, additional or reordered message fail, not just
        // a wrong one.
        EXPECT_EQ(WorldLines(capture), expected);
    }
}

TEST(WorldFileTest, PartitionNodeMissingOrUnknown)
{
    const TST::TempDir dir;
    const std::string empty = dir.WriteFile("empty.wld", "<world/>");
    // The unknown node comes first. A null result shows that the kdtree after it is not used as a
    // fallback.
    const std::string unknown = dir.WriteFile("unknown.wld", "<world><octree/><kdtree/></world>");
    {
        // The block ends this capture before the next one starts, so each check sees the messages
        // of its own load.
        TST::LogCapture capture;
        EXPECT_EQ(WLD::AbstractSpatialPartitioning::CreateFromFile(empty), nullptr);
        EXPECT_EQ(WorldLines(capture), std::vector<std::string>{"WARN No spatial partition node found"});
    }
    {
        TST::LogCapture capture;
        EXPECT_EQ(WLD::AbstractSpatialPartitioning::CreateFromFile(unknown), nullptr);
        // Unlike the empty world, an unknown node logs nothing under this logger; WorldLines would
        // hide messages from others.
        EXPECT_TRUE(WorldLines(capture).empty());
    }
    TST::LogCapture capture;
    EXPECT_EQ(WLD::AbstractSpatialPartitioning::CreateFromXMLNode(nullptr), nullptr);
    EXPECT_EQ(WorldLines(capture), std::vector<std::string>{"WARN No spatial partition node found"});
}

// Sectors within sectors, far deeper than a world needs: refused below a
// depth, without running out of stack.
TEST(WorldFileTest, DeeplyNestedPartitionsAreCutOff)
{
    const int levels = 400;
    std::string text = "<world>";
    // Each round opens a PVS whose single sector holds the next one, so the innermost bruteforce
    // lies below 400 systems, well past the limit of 64.
    for (int i = 0; i < levels; ++i)
        text += "<PVS><sector id=\"s\"><subpartition>";
    text += "<bruteforce/>";
    for (int i = 0; i < levels; ++i)
        text += "</subpartition></sector></PVS>";
    text += "</world>";
    const TST::TempDir dir;
    const std::string path = dir.WriteFile("deep.wld", text);
    TST::LogCapture capture;
    const Partition partition(WLD::AbstractSpatialPartitioning::CreateFromFile(path));
    ASSERT_TRUE(partition);
    // A count of exactly one shows that the cut-off is reported once, not again for each of the
    // levels below it.
    EXPECT_EQ(capture.Count("Spatial partitions nested deeper than 64 levels", "WARN", "Quarrow.WLD"), 1);
    int depth = 0;
    // Follows the first sector's subpartition downwards. The increment runs after the body, so the
    // last partition is counted too, even though p is already null by then. A partition that is no
    // PVSSystem, such as the bruteforce one, would count once and end the walk.
    for (const WLD::AbstractSpatialPartitioning* p = partition.get(); p; ++depth) {
        const auto* const system = dynamic_cast<const WLD::PVSSystem*>(p);
        p = system && !system->GetSectors().empty() ? system->GetSectors()[0]->GetSubpartition() : nullptr;
    }
    // 64 levels are read; the 64th system's sector has no partition left.
    EXPECT_EQ(depth, 64);
}

} // namespace
