// wld-query FILE.wld: reads a world file as a level load does and prints its
// partition: the kind and box of every partition, the cells of the k-d trees,
// the sectors with their footprints and portals; then the trees' statistics.
// Exit status 0, 1 when the file gives no partition, 2 on a usage error.
#include <cstdio>
#include <memory>
#include <string>

#include "library/dev/src/sys/CommandLine.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/Time.h"
#include "library/dev/src/wld/AbstractSpatialPartitioning.h"
#include "library/dev/src/wld/PVSSystem.h"
#include "library/dev/src/wld/SpatialBinaryTree.h"
#include "library/dev/src/xml/Parser.h"

namespace {

std::string Text(const SPM::V3d& v)
{
    // %g prints at most six significant digits and drops trailing zeros, so ten appears as 10;
    // three such numbers fit easily in the buffer.
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "(%g %g %g)", v.x, v.y, v.z);
    return buffer;
}

// Reads the depth from the last cell, which relies on the cells being stored so that no earlier
// one is deeper. A tree without cells gives 0, as the unsigned count minus one would wrap round to
// a huge index.
int GetDepth(const WLD::SpatialBinaryTree& tree)
{
    return tree.GetNumCells() ? tree.GetCell(tree.GetNumCells() - 1).depth : 0;
}

// Picks the output by the partition's dynamic type and calls itself for the outside partition and
// for each sector's subpartition, indenting those by four more spaces.
void Describe(const WLD::AbstractSpatialPartitioning& partition, const std::string& indent)
{
    const std::string box = "min " + Text(partition.GetMin()) + " max " + Text(partition.GetMax());
    if (const auto* const tree = dynamic_cast<const WLD::SpatialBinaryTree*>(&partition)) {
        // Leaves are derived, not counted: when every inner cell has two children, n cells hold (n
        // + 1) / 2 leaves, so 63 cells give 32 and a single cell gives 1.
        std::printf("%skdtree %s cells %u x %u x %u: %zu cells, %zu leaves, depth %d, %d elements\n", indent.c_str(),
                    box.c_str(), tree->GetNumCellsX(), tree->GetNumCellsY(), tree->GetNumCellsZ(), tree->GetNumCells(),
                    (tree->GetNumCells() + 1) / 2, GetDepth(*tree), tree->GetNumElements());
        return;
    }
    if (const auto* const system = dynamic_cast<const WLD::PVSSystem*>(&partition)) {
        std::printf("%sPVS %s: %zu sectors\n", indent.c_str(), box.c_str(), system->GetSectors().size());
        if (const WLD::AbstractSpatialPartitioning* const outside = system->GetOutsidePartition()) {
            std::printf("%s  outside:\n", indent.c_str());
            Describe(*outside, indent + "    ");
        }
        for (const auto& entry : system->GetSectorsById()) {
            const WLD::Sector& sector = *entry.second;
            std::string portals;
            // A portal gives its target as a pointer, so the name is found by searching the whole
            // id map for that sector; a target absent from the map adds nothing. Each name brings
            // its own leading space, as " pitch stands" does, which is why the format has none
            // after "portals:" and " none" starts with one.
            for (const WLD::Portal& portal : sector.GetPortals())
                for (const auto& target : system->GetSectorsById())
                    if (target.second == portal.Target())
                        portals += " " + target.first;
            std::printf("%s  sector %s: footprint of %zu points, portals:%s\n", indent.c_str(), entry.first.c_str(),
                        sector.GetFootprint().size(), portals.empty() ? " none" : portals.c_str());
            if (sector.GetSubpartition())
                Describe(*sector.GetSubpartition(), indent + "    ");
        }
        return;
    }
    // Any other kind of partition still gets a line with its box.
    std::printf("%spartition %s\n", indent.c_str(), box.c_str());
}

// Visits the partitions as Describe does, the outside one before the sectors, but only trees
// produce statistics; other kinds are passed over silently.
void DumpStatistics(const WLD::AbstractSpatialPartitioning& partition)
{
    if (const auto* const tree = dynamic_cast<const WLD::SpatialBinaryTree*>(&partition)) {
        tree->DumpStatistics();
        return;
    }
    if (const auto* const system = dynamic_cast<const WLD::PVSSystem*>(&partition)) {
        if (system->GetOutsidePartition())
            DumpStatistics(*system->GetOutsidePartition());
        for (const WLD::Sector* const sector : system->GetSectors())
            if (sector->GetSubpartition())
                DumpStatistics(*sector->GetSubpartition());
    }
}

} // namespace

const char* const kUsage = "usage: wld-query FILE.wld\n";

int main(int argc, char** argv)
{
    // Help is answered before any subsystem starts, so this early return has nothing to shut down.
    if (SYS::AnswerHelp(argc, argv, kUsage))
        return 0;
    if (argc != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    SYS::GarbageCollector::Initialize();
    SYS::InitPreciseTime();
    // The parser must be running before CreateFromFile reads the file. A failed start shares exit
    // status 1 with a file that gives no partition.
    if (!XML::Initialize()) {
        std::fprintf(stderr, "wld-query: cannot start the XML parser\n");
        return 1;
    }
    int status = 0;
    {
        // The enclosing block destroys the partition before XML::Terminate runs.
        const std::unique_ptr<WLD::AbstractSpatialPartitioning> partition(
            WLD::AbstractSpatialPartitioning::CreateFromFile(argv[1]));
        if (partition) {
            std::printf("world file %s\n", argv[1]);
            Describe(*partition, "");
            // Pushes the description out of the stdio buffer first, so it stays ahead of
            // statistics that may be written by another route.
            std::fflush(stdout);
            DumpStatistics(*partition);
        } else {
            std::fprintf(stderr, "wld-query: %s gives no spatial partition\n", argv[1]);
            // Only the status is set here, so the parser is still terminated on the way out.
            status = 1;
        }
    }
    XML::Terminate();
    return status;
}
