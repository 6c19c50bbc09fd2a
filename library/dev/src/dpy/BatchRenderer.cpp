/*
 * Breaks debug shapes down into coloured line segments and draws them in batches. The shape
 * methods end in AddLine, which queues two vertices in the current colour; Flush copies the queue
 * into a dynamic vertex buffer and draws it with one call. Texts bypass the queue and go to the
 * font at once. Both paths first call EnsureDeviceObjects, which ties the mesh, effect and font to
 * the current renderer and makes them anew when another takes its place. Without a renderer the
 * requests are still recorded, but nothing is drawn.
 */
#include "library/dev/src/dpy/BatchRenderer.h"

#include <algorithm>
#include <cmath>

#include "library/dev/src/cln/AABox.h"
#include "library/dev/src/cln/OBox.h"
#include "library/dev/src/cln/Sphere.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/HardwareFont.h"
#include "library/dev/src/dpy/Mesh.h"
#include "library/dev/src/dpy/RenderStateStackChange.h"
#include "library/dev/src/dpy/ShadingEffect.h"
#include "library/dev/src/dpy/VertexBuffer.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/spm/MathUtils.h"
#include "library/dev/src/spm/Quat.h"

namespace DPY {

namespace {

// Position and diffuse colour: the line mesh's vertex format.
const uint32_t kLineVertexFormat = 0x42;
const uint32_t kLineVertexCount = 65535;
const uint32_t kLineCaps = 0x208; // dynamic, write-only
const float kLineDepthBias = 0.2f;

struct LineVertex
{
    float x, y, z;
    uint32_t colour;
};
// DrawQueue writes the locked buffer as an array of this struct: 12 bytes of position and 4 of
// colour. Any padding or added field would put the vertices out of step with the mesh's vertex
// format.
static_assert(sizeof(LineVertex) == 16, "line vertices are 16 bytes");

// Null when there is no core or the core has no renderer yet, so callers must test it.
AbstractRenderer* BatchRendererTarget()
{
    const Core* const core = Core::PeekInstance();
    return core ? core->GetRenderer() : nullptr;
}

} // namespace

BatchRenderer::BatchRenderer()
{
    // May do nothing when no renderer exists yet; the first flush or text after one is set tries
    // again.
    EnsureDeviceObjects();
}

BatchRenderer::~BatchRenderer()
{
    ReleaseDeviceObjects(deviceOwner);
}

// The renderer's address tells whether the objects are still the right ones. The owner is recorded
// before they are made and creation is not tried again for the same renderer, so true does not
// promise that each pointer is set: DrawText tests the font and DrawQueue the mesh.
bool BatchRenderer::EnsureDeviceObjects()
{
    AbstractRenderer* const renderer = BatchRendererTarget();
    if (!renderer)
        return false;
    if (deviceOwner == renderer)
        return true;
    ReleaseDeviceObjects(deviceOwner);
    deviceOwner = renderer;
    mesh = new Mesh;
    mesh->Construct(PrimitiveType::eLineList, kLineVertexCount, kLineCaps, kLineVertexFormat);
    effect = renderer->CreateShadingEffect(AbstractShadingEffect::eKind_Fixed);
    font = renderer->CreateHardwareFont("Arial");
    return true;
}

void BatchRenderer::ReleaseDeviceObjects(const AbstractRenderer* renderer)
{
    // A renderer that does not own the objects leaves them alone. Clearing the owner at the end
    // makes a second call harmless and lets EnsureDeviceObjects build a new set.
    if (!renderer || renderer != deviceOwner)
        return;
    delete effect;
    effect = nullptr;
    delete font;
    font = nullptr;
    delete mesh;
    mesh = nullptr;
    deviceOwner = nullptr;
}

void BatchRenderer::AddLine(const SPM::V3d& a, const SPM::V3d& b)
{
    // The colour is copied into each vertex, so a later SetColour does not alter segments already
    // queued.
    vertices.push_back(Vertex{a, colour});
    vertices.push_back(Vertex{b, colour});
    // Vertices come in pairs, so the queue reaches the threshold exactly, at 32766 segments. The
    // flush may fall in the middle of a shape, which does no harm because each segment stands
    // alone.
    if (vertices.size() >= kFlushThreshold)
        Flush();
}

void BatchRenderer::AddTriangle(const SPM::V3d& a, const SPM::V3d& b, const SPM::V3d& c)
{
    AddLine(a, b);
    AddLine(b, c);
    AddLine(c, a);
}

void BatchRenderer::AddVector(const SPM::V3d& start, const SPM::V3d& direction)
{
    AddLine(start, start + direction * 4.0f);
}

void BatchRenderer::AddCircle(const SPM::V3d& centre, const SPM::V3d& axis, float radius)
{
    const unsigned n = circleSegments;
    // Zero segments would divide by zero below and index points[n - 1] out of range.
    if (n == 0)
        return;
    SPM::Quat rotation;
    // The circle is laid out in the XY plane, whose normal is Z; this rotation turns Z onto the
    // wanted axis.
    rotation.SetFromTwoVectors(SPM::V3d(0.0f, 0.0f, 1.0f), axis.GetNormalized());
    std::vector<SPM::V3d> points;
    points.reserve(n);
    // The default of 10 segments gives steps of 36 degrees, with points from 0 to 324; the line
    // after the loop closes the ring.
    const float step = 360.0f / float(n);
    float angle = 0.0f;
    for (unsigned i = 0; i < n; ++i) {
        const float radians = SPM::DegreesToRadians(angle);
        points.push_back(rotation.Rotate(SPM::V3d(radius * std::cos(radians), radius * std::sin(radians), 0.0f)) +
                         centre);
        angle += step;
    }
    for (unsigned i = 0; i + 1 < n; ++i)
        AddLine(points[i], points[i + 1]);
    AddLine(points[n - 1], points[0]);
}

void BatchRenderer::AddSphere(const SPM::V3d& centre, float radius)
{
    // Three circles around the centre, one across each axis: 30 segments at the default setting.
    AddCircle(centre, SPM::V3d(1.0f, 0.0f, 0.0f), radius);
    AddCircle(centre, SPM::V3d(0.0f, 1.0f, 0.0f), radius);
    AddCircle(centre, SPM::V3d(0.0f, 0.0f, 1.0f), radius);
}

void BatchRenderer::AddCylinder(const SPM::Mtx4x3& frame, float halfLength, float radius)
{
    // The rim point at angle 0, where the sine is 0 and the cosine 1. Each step below joins the
    // previous rim points to the next, 45 degrees on, and draws the side line between top and
    // bottom.
    SPM::V3d top = SPM::V3d(0.0f, radius, halfLength) * frame;
    SPM::V3d bottom = SPM::V3d(0.0f, radius, -halfLength) * frame;
    // The ninth step comes back to the first rim points.
    for (int step = 1; step <= 9; ++step) {
        const float radians = SPM::DegreesToRadians(45.0f * float(step));
        const float s = radius * std::sin(radians);
        const float c = radius * std::cos(radians);
        const SPM::V3d newTop = SPM::V3d(s, c, halfLength) * frame;
        const SPM::V3d newBottom = SPM::V3d(s, c, -halfLength) * frame;
        AddLine(bottom, newBottom);
        AddLine(top, newTop);
        AddLine(top, bottom);
        top = newTop;
        bottom = newBottom;
    }
}

void BatchRenderer::AddBox(const SPM::V3d& halfExtents, const SPM::Mtx4x3& frame)
{
    SPM::V3d corners[8];
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of the index choose the sign of x, y and z: corner 5, binary 101, is
        // (+x, -y, +z).
        const SPM::V3d corner((i & 1) ? halfExtents.x : -halfExtents.x, (i & 2) ? halfExtents.y : -halfExtents.y,
                              (i & 4) ? halfExtents.z : -halfExtents.z);
        corners[i] = corner * frame;
    }
    // Each edge joins two corners that differ in one bit.
    for (int i = 0; i < 8; ++i)
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(i & bit))
                AddLine(corners[i], corners[i | bit]);
}

void BatchRenderer::AddBox(const SPM::V3d& min, const SPM::V3d& max)
{
    // The two methods take their corners in opposite order, hence the swap.
    AddAABox(max, min);
}

void BatchRenderer::AddAABox(const SPM::V3d& max, const SPM::V3d& min)
{
    // Corners (4, 6, 8) and (2, 2, 2) give half extents (1, 2, 3) around the centre (3, 4, 5).
    AddBox((max - min) * 0.5f, SPM::Mtx4x3((max + min) * 0.5f));
}

void BatchRenderer::AddCapsule(const SPM::Mtx4x3& world, float radius, float length)
{
    // The length covers the straight part only. With length 4 and radius 1 the end circles are
    // centred at z 2 and -2 and reach about 1 further.
    const float halfLength = length * 0.5f;
    AddCylinder(world, halfLength, radius);
    for (const float z : {halfLength, -halfLength}) {
        const SPM::V3d end = SPM::V3d(0.0f, 0.0f, z) * world;
        AddCircle(end, world.right, radius);
        AddCircle(end, world.up, radius);
    }
}

void BatchRenderer::AddVolume(const CLN::Volume_ABC& volume)
{
    // Recorded before the kind is known, so a volume that draws nothing is listed too. Only the
    // address is kept, and Flush does not drop it: the volume must outlive its use through
    // GetVolumes or be forgotten with ClearRecorded.
    volumes.push_back(&volume);
    if (const auto* const box = dynamic_cast<const CLN::AABox*>(&volume))
        AddBox(box->GetHalfSize(), SPM::Mtx4x3(box->GetCenter()));
    else if (const auto* const oriented = dynamic_cast<const CLN::OBox*>(&volume))
        AddBox(oriented->GetHalfSize(), SPM::Mtx4x3(oriented->GetOrientation(), oriented->GetCenter()));
    else if (const auto* const sphere = dynamic_cast<const CLN::Sphere*>(&volume))
        AddSphere(sphere->GetCenter(), sphere->GetRadius());
}

void BatchRenderer::AddAxes(const SPM::Mtx4x3& frame, float length)
{
    SetColour(0xFFFF0000u);
    AddVector(frame.pos, frame.right * length);
    SetColour(0xFF00FF00u);
    AddVector(frame.pos, frame.up * length);
    SetColour(0xFF0000FFu);
    AddVector(frame.pos, frame.at * length);
}

void BatchRenderer::AddClosedPolyline(const std::vector<SPM::V3d>& points)
{
    // An empty list has no back or front to join. A single point gives a segment of no length, and
    // two points give the same segment twice.
    if (points.empty())
        return;
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        AddLine(points[i], points[i + 1]);
    AddLine(points.back(), points.front());
}

void BatchRenderer::AddClosedPolylines(const std::vector<std::vector<SPM::V3d>>& lists)
{
    for (const std::vector<SPM::V3d>& points : lists)
        AddClosedPolyline(points);
}

void BatchRenderer::AddText(const SPM::V2d& screenPosition, const std::string& text, const SPM::V2d& offset)
{
    // Position and offset are recorded apart, but the font gets their sum: (100, 50) with offset
    // (4, -10) is drawn at (104, 40).
    texts.push_back(Text{SPM::V3d(screenPosition.x, screenPosition.y, 0.0f), offset, text, colour, false});
    DrawText(screenPosition.x + offset.x, screenPosition.y + offset.y, text);
}

void BatchRenderer::AddTextAtWorldPosition(const SPM::V3d& worldPosition, const std::string& text,
                                           const SPM::V2d& offset)
{
    // Recorded before the camera is consulted, so GetTexts also lists texts that could not be
    // projected or drawn.
    texts.push_back(Text{worldPosition, offset, text, colour, true});
    AbstractRenderer* const renderer = BatchRendererTarget();
    AbstractDriver* const driver = renderer ? renderer->GetDriver() : nullptr;
    SPM::CameraNode* const camera = driver ? driver->GetCamera() : nullptr;
    SPM::ProjectedPoint projected;
    if (!camera || !camera->ProjectWorldPoint(worldPosition, projected))
        return;
    DrawText(projected.x + offset.x, projected.y + offset.y, text);
}

void BatchRenderer::DrawText(float x, float y, const std::string& text)
{
    if (EnsureDeviceObjects() && font)
        font->DrawText(x, y, text);
}

bool BatchRenderer::IsDebugFlagSet(int index) const
{
    // Besides keeping to the valid flags, the test protects the shift, which is undefined for a
    // negative count or one as wide as the type.
    if (index < 0 || index >= kNumDebugFlags)
        return false;
    return (debugFlags >> index) & 1u;
}

void BatchRenderer::SetDebugFlag(int index, bool on)
{
    if (index < 0 || index >= kNumDebugFlags)
        return;
    if (on)
        debugFlags |= 1u << index;
    else
        debugFlags &= ~(1u << index);
}

void BatchRenderer::Flush()
{
    if (vertices.empty())
        return;
    // Counts each flush of a non-empty queue, whether or not it could be drawn.
    ++flushes;
    if (EnsureDeviceObjects())
        DrawQueue();
    // Emptied even when nothing could be drawn: a queue kept over a failed
    // lock would outgrow the buffer it is copied into.
    vertices.clear();
}

void BatchRenderer::DrawQueue()
{
    AbstractVertexBuffer* const buffer = mesh ? mesh->GetVertexBuffer() : nullptr;
    void* const bits = buffer ? buffer->LockAll(LockFlags::kDiscard) : nullptr;
    if (!bits)
        return;
    // Never more than the buffer holds, and rounded down to an even number because a line needs
    // both ends: a limit of 65535 becomes 65534.
    const std::size_t count = std::min<std::size_t>(vertices.size(), buffer->GetVertexCount()) & ~std::size_t(1);
    LineVertex* const out = static_cast<LineVertex*>(bits);
    for (std::size_t i = 0; i < count; ++i) {
        const Vertex& vertex = vertices[i];
        out[i] = LineVertex{vertex.position.x, vertex.position.y, vertex.position.z, vertex.colour};
    }
    // The buffer has to be unlocked before the device draws from it.
    buffer->Unlock();

    AbstractDriver* const driver = deviceOwner ? BatchRendererTarget()->GetDriver() : nullptr;
    if (!driver)
        return;
    Helper::DepthBiasStackChange bias(kLineDepthBias);
    driver->SetTexture(0, nullptr);
    // Queued positions are already in world space, so no further transform may apply.
    driver->SetWorldTransform(SPM::Mtx4x3::Identity());
    driver->SetLightingEnabled(false);
    // The primitive count is in lines, half the number of vertices.
    Mesh::Render(*mesh, effect, nullptr, static_cast<uint32_t>(count / 2), 0, 0);
    driver->SetLightingEnabled(true);
}

void BatchRenderer::ClearRecorded()
{
    // Segments still queued are dropped without being drawn. The flush count, the colour and the
    // debug flags stay as they are.
    vertices.clear();
    texts.clear();
    volumes.clear();
}

} // namespace DPY
