// World files come with level data: whatever a file holds, reading it gives a
// partition or none, and the partition files, finds, re-files and drops
// elements without crashing.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <log4cxx/logger.h>

#include "library/dev/src/cln/Segment.h"
#include "library/dev/src/cln/Sphere.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/sys/FrameRateTracker.h"
#include "library/dev/src/wld/AbstractSpatialPartitioning.h"
#include "library/dev/src/wld/AbstractTreeElement.h"
#include "library/dev/src/wld/PVSSystem.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"
#include "library/dev/src/xml/Parser.h"

namespace {

// MoveTo changes only the sphere; the partition still has the element under its old place until
// UpdateLeaf or UpdateInPartition runs.
class FuzzElement : public WLD::AbstractTreeElement
{
public:
    FuzzElement(const SPM::V3d& center, float radius, const std::string& name) : sphere(center, radius)
    {
        SetName(name);
    }
    const CLN::Volume_ABC& GetVolume() const override { return sphere; }
    bool AddToRenderLayer(int32_t, int32_t) override { return true; }
    void MoveTo(const SPM::V3d& center) { sphere.SetCenter(center); }

private:
    CLN::Sphere sphere;
};

// Names that reach sectors by id, by position and the outside partition.
std::vector<std::string> NamesFor(const WLD::AbstractSpatialPartitioning& partition)
{
    std::vector<std::string> names = {"", "Global", "unknown"};
    if (const auto* const system = dynamic_cast<const WLD::PVSSystem*>(&partition))
        for (const auto& entry : system->GetSectorsById())
            names.push_back(entry.first);
    return names;
}

// Takes a partition through adding, both camera queries, picking, moving, removing and drawing. No
// results are checked; a crash or a sanitizer report is what counts as failure.
void Exercise(WLD::AbstractSpatialPartitioning& partition)
{
    const std::vector<std::string> names = NamesFor(partition);
    std::vector<std::unique_ptr<FuzzElement>> elements;
    for (std::size_t i = 0; i < 12; ++i) {
        const float f = float(i);
        // Radii run from 0.05 to 11.05. In a SpatialBinaryTree the first is too small to widen the
        // box (3 * 0.05² = 0.0075, under 0.1), so the case of an element outside the root can come
        // up too.
        elements.emplace_back(
            new FuzzElement(SPM::V3d(f * 7.0f - 40.0f, f - 5.0f, 30.0f - f * 5.0f), 0.05f + f, names[i % names.size()]));
        partition.AddLeaf(*elements.back());
    }
    SPM::CameraNode camera;
    camera.SetLocalMatrix(SPM::Mtx4x3(SPM::V3d(0.0f, 0.0f, -20.0f)));
    for (int frame = 0; frame < 3; ++frame) {
        SYS::AdvanceFrameNumber();
        WLD::ElementList list;
        // The slot goes 0, 1, 0 over the three frames, so both visibility memories are used.
        partition.CollectVisible(camera, frame & 1, list);
        partition.CollectVisibleAlongDirection(camera, SPM::V3d(0.0f, -1.0f, 0.0f), 0, list);
        WLD::PickResult picked;
        partition.Pick(picked, CLN::Segment(SPM::V3d(-50.0f, 0.0f, 0.0f), SPM::V3d(1.0f, 0.0f, 0.0f), 100.0f));
        for (std::size_t i = 0; i < elements.size(); i += 2) {
            // The even elements jump to x = -300, 0 and 300 in turn, far enough to force growth or
            // a climb in a small box.
            elements[i]->MoveTo(SPM::V3d(float(frame) * 300.0f - 300.0f, 0.0f, float(i) * 9.0f));
            partition.UpdateLeaf(*elements[i]);
            elements[i]->UpdateInPartition();
        }
        // Drops elements 1, 2 and 3. Element 2 is even, so frame 2 updates it again after its
        // removal in frame 1, and UpdateLeaf also meets an element that is not filed.
        partition.RemoveLeaf(*elements[1 + frame]);
    }
    partition.DebugDraw();
    partition.Contains(SPM::V3d());
    elements.resize(elements.size() / 2); // half leave by deletion, half with the partition
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Logging is off because hostile sizes and counts would otherwise write warnings for input
    // after input.
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    // Without a working parser no input would reach the code under test, so the run stops at once.
    if (!XML::Initialize())
        __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::unique_ptr<XML::Document> document(XML::LoadXmlBuffer(data, size));
    if (!document || !document->GetRoot() || !document->GetRoot()->IsNamed("world"))
        return 0;
    std::unique_ptr<WLD::AbstractSpatialPartitioning> partition;
    // Only the creation is guarded. An exception that escapes from Exercise is not caught and ends
    // the run as a failure.
    try {
        partition.reset(WLD::AbstractSpatialPartitioning::CreateFromXMLNode(document->GetRoot()->GetFirstChild()));
    } catch (const std::exception&) {
        return 0; // a bad number: the world file is refused
    }
    if (partition)
        Exercise(*partition);
    return 0;
}
