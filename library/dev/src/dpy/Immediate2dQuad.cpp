/*
 * Builds screen-space quads and batches those that share a texture into one draw call. A quad
 * hands its four vertices to AddQuad, which lets CheckFlushRender empty the batch if needed and
 * then copies them into a CPU array. FlushRender moves that array into a dynamic vertex buffer,
 * sets camera and stages, and draws it with prebuilt indices. Queued quads reach the screen only
 * through a flush, caused by a new texture, a nearly full batch, a camera change or a direct call.
 */
#include "library/dev/src/dpy/Immediate2dQuad.h"

#include <cmath>
#include <cstring>

#include "platform/d3d9/D3D9Constants.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/DpyLog.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/FixedFunctionStages.h"
#include "library/dev/src/dpy/RenderStateStackChange.h"
#include "library/dev/src/sys/Log.h"

namespace DPY {

// Position and normal take 12 bytes each, the colour 4 and the two texture coordinates 8.
// FlushRender copies these structs straight into the vertex buffer, so an added member would shift
// every vertex after the first.
static_assert(sizeof(QuadVertex) == 36, "the quad vertex is the 0x152 layout");

namespace {

SPM::V3d ScreenOffset()
{
    const Core* const core = Core::PeekInstance();
    return core ? core->GetScreenOffset() : SPM::V3d();
}

bool SamePosition(const QuadVertex& a, const QuadVertex& b)
{
    return a.position.x == b.position.x && a.position.y == b.position.y && a.position.z == b.position.z;
}

} // namespace

// The screen offset is read once here, so a later change in the core does not reach a quad that
// already exists.
Immediate2dQuad::Immediate2dQuad(AbstractTexture* texture) : texture(texture), offset(ScreenOffset())
{
    vertices[1].v = 1.0f;
    vertices[2].u = 1.0f;
    vertices[3].u = 1.0f;
    vertices[3].v = 1.0f;
}

void Immediate2dQuad::SetPosition(float left, float top, float right, float bottom)
{
    const float xs[4] = {left, left, right, right};
    const float ys[4] = {top, bottom, top, bottom};
    for (unsigned i = 0; i < 4; ++i) {
        vertices[i].position.x = xs[i];
        vertices[i].position.y = ys[i];
    }
    ApplyOffset();
}

void Immediate2dQuad::SetPosition(const SPM::V2d& topLeft, const SPM::V2d& bottomRight)
{
    SetPosition(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

// A positive angle turns the quad counter-clockwise on a screen whose y grows downwards. With
// centre (100, 100), half size (10, 5) and 90 degrees, vertex 0 lands on (95, 110) before the
// offset is added.
void Immediate2dQuad::SetRotatedPosition(const SPM::V2d& centre, const SPM::V2d& halfSize, float degrees)
{
    const float a = degrees * 3.14159265358979f / 180.0f;
    const float c = std::cos(a);
    const float s = std::sin(a);
    const float xs[4] = {-halfSize.x, -halfSize.x, halfSize.x, halfSize.x};
    const float ys[4] = {-halfSize.y, halfSize.y, -halfSize.y, halfSize.y};
    for (unsigned i = 0; i < 4; ++i) {
        vertices[i].position.x = centre.x + xs[i] * c + ys[i] * s;
        vertices[i].position.y = centre.y - xs[i] * s + ys[i] * c;
    }
    ApplyOffset();
}

void Immediate2dQuad::SetLinePosition(const SPM::V2d& from, const SPM::V2d& to, float width)
{
    const float dx = from.x - to.x;
    const float dy = from.y - to.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Scales the segment's vector so that (ox, oy) is perpendicular to it and half the width long.
    // From (10, 0) to (0, 0) with width 4, s is 0.2 and the offset (0, 2), so the band runs from y
    // = -2 to 2. A zero-length segment gives 0 instead of a division by zero.
    const float s = length > 0.0f ? width / length / 2.0f : 0.0f;
    const float ox = s * dy;
    const float oy = s * dx;
    const float xs[4] = {to.x - ox, to.x + ox, from.x - ox, from.x + ox};
    const float ys[4] = {to.y + oy, to.y - oy, from.y + oy, from.y - oy};
    for (unsigned i = 0; i < 4; ++i) {
        vertices[i].position.x = xs[i];
        vertices[i].position.y = ys[i];
    }
}

// An index above 3 is ignored. Only x and y are set, and the depth stays as it was.
void Immediate2dQuad::SetCorner(unsigned index, const SPM::V2d& position)
{
    if (index > 3)
        return;
    vertices[index].position.x = position.x + offset.x;
    vertices[index].position.y = position.y + offset.y;
}

// Replaces z outright, including what ApplyOffset added to it. To get exactly this depth, call it
// after SetPosition or SetRotatedPosition, since both add the offset's z.
void Immediate2dQuad::SetDepth(float z)
{
    for (QuadVertex& vertex : vertices)
        vertex.position.z = z;
}

void Immediate2dQuad::SetUV(const SPM::V2d& topLeft, const SPM::V2d& bottomRight)
{
    const float us[4] = {topLeft.x, topLeft.x, bottomRight.x, bottomRight.x};
    const float vs[4] = {topLeft.y, bottomRight.y, topLeft.y, bottomRight.y};
    for (unsigned i = 0; i < 4; ++i) {
        vertices[i].u = us[i];
        vertices[i].v = vs[i];
    }
}

void Immediate2dQuad::SetCornerUV(unsigned index, const SPM::V2d& uv)
{
    if (index > 3)
        return;
    vertices[index].u = uv.x;
    vertices[index].v = uv.y;
}

void Immediate2dQuad::SetColour(uint32_t argb)
{
    for (QuadVertex& vertex : vertices)
        vertex.colour = argb;
}

// Adds to the current values, so calling it again without setting new corners moves the quad a
// second time.
void Immediate2dQuad::ApplyOffset()
{
    for (QuadVertex& vertex : vertices) {
        vertex.position.x += offset.x;
        vertex.position.y += offset.y;
        vertex.position.z += offset.z;
    }
}

void Immediate2dQuad::Render() const
{
    const bool degenerate = (SamePosition(vertices[1], vertices[0]) && SamePosition(vertices[3], vertices[2])) ||
                            (SamePosition(vertices[3], vertices[0]) && SamePosition(vertices[2], vertices[1]));
    if (degenerate)
        return;
    // The display's start-up holds the renderer; before it nothing is drawn.
    if (Immediate2dQuadRenderer* const renderer = Immediate2dQuadRenderer::PeekInstance())
        renderer->AddQuad(texture, vertices);
}

void Immediate2dQuad::RenderWith(Immediate2dQuadRenderer& renderer) const
{
    renderer.AddQuad(texture, vertices);
}

// The array's 4096 vertices are four for each of the 1024 quads in maxQuadCount. The result of
// EnsureBuffers is ignored because there may be no renderer yet; FlushRender calls it again.
Immediate2dQuadRenderer::Immediate2dQuadRenderer() : quads(kVertexCount)
{
    screenCamera.SetProjectionType(SPM::CameraNode::FlippedOrthographic);
    screenCamera.SetNearFar(0.0f, 1.0f);
    EnsureBuffers();
}

bool Immediate2dQuadRenderer::EnsureBuffers()
{
    if (mesh.HasVertexBuffer() && mesh.GetIndexBuffer())
        return true;
    if (!CurrentRenderer())
        return false;
    // Construct releases every buffer of the mesh, so the index buffer has to be created after it.
    mesh.Construct(PrimitiveType::eTriangleList, kVertexCount,
                   AbstractVertexBuffer::kDynamicCaps | D3D9::Usage::WRITEONLY, kQuadFormat);
    AbstractIndexBuffer* const indices = mesh.CreateIndexBuffer(kIndexCount);
    uint16_t* const data = indices ? indices->Lock(0, kIndexCount, 0) : nullptr;
    if (!data)
        return false;
    // Quad n always occupies vertices 4n to 4n + 3, so the indices are written once and serve
    // every batch. Quad 1 gets 4, 5, 6, 6, 5, 7, and the last index, 4 * 1023 + 3 = 4095, fits in
    // 16 bits.
    for (uint32_t n = 0; n < kIndexCount / 6; ++n) {
        const uint16_t first = static_cast<uint16_t>(4 * n);
        const uint16_t quad[6] = {first, uint16_t(first + 1), uint16_t(first + 2),
                                  uint16_t(first + 2), uint16_t(first + 1), uint16_t(first + 3)};
        std::memcpy(data + 6 * n, quad, sizeof quad);
    }
    indices->Unlock();
    return true;
}

void Immediate2dQuadRenderer::AddQuad(AbstractTexture* texture, const QuadVertex (&quad)[4])
{
    // Must come before the copy, since a flush resets quadCount and thereby decides where the quad
    // goes.
    CheckFlushRender(texture);
    // A flush that could not lock keeps a full batch queued: the oldest
    // quads stay, the new one is dropped rather than written past the array.
    if (quadCount >= maxQuadCount)
        return;
    // The vertices are copied, so the caller may change or destroy its quad at once. The texture
    // is kept as a bare pointer and must live until the batch is drawn.
    std::memcpy(&quads[4 * quadCount], quad, sizeof quad);
    ++quadCount;
}

void Immediate2dQuadRenderer::CheckFlushRender(AbstractTexture* texture)
{
    if (texture != currentTexture) {
        // The flush draws with currentTexture, so it has to happen before the new texture is
        // stored.
        FlushRender();
        currentTexture = texture;
        return;
    }
    // With a maximum of 1024, the flush comes when a quad arrives and 1023 are queued.
    if (quadCount < maxQuadCount - 1)
        return;
    SYS_LOG_DEBUG(logger, "Immediate2dQuadRenderer", "FlushRender due to quad count overflow (max quad count = %d) ",
                  static_cast<int>(maxQuadCount));
    FlushRender();
}

void Immediate2dQuadRenderer::FlushRender()
{
    if (quadCount == 0)
        return;
    AbstractRenderer* const renderer = CurrentRenderer();
    if (!renderer)
        return;
    // Each path after this End calls Begin again, so the caller gets its scene back open.
    renderer->End();
    AbstractVertexBuffer* const buffer = EnsureBuffers() ? mesh.GetVertexBuffer() : nullptr;
    void* const target = buffer ? buffer->Lock(LockFlags::kDiscard, quadCount * 4, 0) : nullptr;
    // Without a buffer to write to, quadCount is left alone and the quads wait for the next flush.
    if (!target) {
        renderer->Begin();
        return;
    }
    std::memcpy(target, quads.data(), std::size_t(quadCount) * 4 * sizeof(QuadVertex));
    buffer->Unlock();

    AbstractDriver* const driver = renderer->GetDriver();
    SPM::CameraNode* camera = cameraOverride;
    if (!camera) {
        const SPM::Rectangle<int, int> viewport = driver ? driver->GetViewport() : SPM::Rectangle<int, int>();
        // An empty viewport would leave the camera without an aspect ratio.
        if (viewport.width > 0 && viewport.height > 0)
            screenCamera.SetViewportSize(static_cast<float>(viewport.width), static_cast<float>(viewport.height));
        camera = &screenCamera;
    }
    // Mesh::Render draws nothing unless the scene is open, so Begin has to precede it.
    renderer->Begin();
    SPM::CameraNode* const saved = driver ? driver->GetCamera() : nullptr;
    if (driver) {
        driver->SetCamera(camera);
        driver->SetLightingEnabled(false);
        // Only the camera is put back after the draw; lighting and the world transform stay as set
        // here.
        driver->SetWorldTransform(world);
    }
    {
        Helper::CullingStackChange noCulling(0);
        if (driver) {
            if (currentTexture)
                FixedFunctionStages::ApplyTextured(*driver, currentTexture, 0xFFFFFFFFu);
            else
                FixedFunctionStages::ApplyUntextured(*driver);
        }
        // Two triangles per quad: 10 quads are 40 vertices and 20 primitives. The null effect
        // leads to a plain draw with the stages set above, unless the shading effect handler
        // forces an effect.
        Mesh::Render(mesh, nullptr, nullptr, quadCount * 2, 0, 0);
        ++flushCount;
        renderer->End();
        if (driver)
            driver->SetCamera(saved);
        renderer->Begin();
    }
    quadCount = 0;
}

SPM::CameraNode* Immediate2dQuadRenderer::SetCamera(SPM::CameraNode* camera)
{
    // Quads already queued belong to the camera in force until now, so they are drawn before it
    // changes. The returned pointer is what RestoreCamera expects, and null there means the screen
    // camera.
    FlushRender();
    SPM::CameraNode* const previous = cameraOverride;
    cameraOverride = camera;
    return previous;
}

void Immediate2dQuadRenderer::RestoreCamera(SPM::CameraNode* saved)
{
    FlushRender();
    cameraOverride = saved;
}

} // namespace DPY
