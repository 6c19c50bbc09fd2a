/*
 * Turns a world file into nested partitions and gives partitions their default box test.
 * CreateFromFile loads the document and passes the first child of its "world" root to
 * CreateFromXMLNode, which picks the concrete class by node name and lets it read its own content.
 * Reading a PVS node leads back into CreateFromXMLNode for the partitions inside it, so a depth
 * counter bounds the recursion.
 */
#include "library/dev/src/wld/AbstractSpatialPartitioning.h"

#include <exception>
#include <memory>

#include "library/dev/src/sys/Log.h"
#include "library/dev/src/wld/PVSSystem.h"
#include "library/dev/src/wld/SpatialBinaryTree.h"
#include "library/dev/src/wld/WldLog.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"

namespace WLD {

namespace {

// Sectors hold partitions that may hold sectors: a file nesting them deeper
// than any world needs is refused before the reader runs out of stack.
const int MaxNestingDepth = 64;
// One count per thread, so that files loaded on two threads at once do not add to each other's
// depth.
thread_local int nestingDepth = 0;

// Holds one level while a call of CreateFromXMLNode runs; early returns and exceptions give it
// back too.
struct NestingGuard
{
    NestingGuard() { ++nestingDepth; }
    ~NestingGuard() { --nestingDepth; }
};

} // namespace

bool AbstractSpatialPartitioning::Contains(const SPM::V3d& point) const
{
    // Compared directly: the box of the widest partitions has no finite size.
    const SPM::V3d min = GetMin();
    const SPM::V3d max = GetMax();
    return min.x <= point.x && point.x <= max.x && min.y <= point.y && point.y <= max.y && min.z <= point.z &&
           point.z <= max.z;
}

AbstractSpatialPartitioning* AbstractSpatialPartitioning::CreateFromFile(const std::string& path)
{
    try {
        // Released once the partition is built: nothing keeps its elements.
        const std::unique_ptr<XML::Document> document(XML::LoadXmlOrBinaryFile(path));
        if (document) {
            const XML::Element* const root = document->GetRoot();
            if (root && root->IsNamed("world"))
                return CreateFromXMLNode(root->GetFirstChild());
            SYS_LOG_WARN(logger, "AbstractSpatialPartitioning", "Not world xml file");
        }
    } catch (const std::exception&) {
        SYS_LOG_ERROR(logger, "AbstractSpatialPartitioning", "XML exception when loading world file %s", path.c_str());
    } catch (...) {
        SYS_LOG_ERROR(logger, "AbstractSpatialPartitioning", "XML exception when loading world file %s", path.c_str());
    }
    // Reached when there is no document, when the root is not "world" or after an exception.
    SYS_LOG_ERROR(logger, "AbstractSpatialPartitioning", "Error when loading world file %s", path.c_str());
    return nullptr;
}

AbstractSpatialPartitioning* AbstractSpatialPartitioning::CreateFromXMLNode(const XML::Element* node)
{
    if (!node) {
        SYS_LOG_WARN(logger, "AbstractSpatialPartitioning", "No spatial partition node found");
        return nullptr;
    }
    const NestingGuard guard;
    // The guard has already counted this call: the 64th nested call passes, the 65th gets null.
    if (nestingDepth > MaxNestingDepth) {
        SYS_LOG_WARN(logger, "AbstractSpatialPartitioning", "Spatial partitions nested deeper than %d levels",
                     MaxNestingDepth);
        return nullptr;
    }
    if (node->IsNamed("PVS")) {
        // Held by a unique_ptr while it reads, so that a failed or throwing read deletes the
        // half-built partition.
        std::unique_ptr<PVSSystem> system(new PVSSystem);
        if (system->ConstructFromXML(*node))
            return system.release();
    } else if (node->IsNamed("kdtree")) {
        std::unique_ptr<SpatialBinaryTree> tree(new SpatialBinaryTree);
        if (tree->ReadFromXML(*node))
            return tree.release();
    } else if (node->IsNamed("bruteforce")) {
        return SpatialBinaryTree::CreateBruteForce();
    }
    return nullptr;
}

} // namespace WLD
