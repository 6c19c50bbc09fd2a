#include "dpy/Immediate2dQuad.h"

#include "dpy/Core.h"
#include "dpy/DpyLog.h"
#include "sys/Log.h"

namespace DPY {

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

void Immediate2dQuad::SetCorner(unsigned index, const SPM::V2d& position)
{
    if (index > 3)
        return;
    vertices[index].position.x = position.x + offset.x;
    vertices[index].position.y = position.y + offset.y;
}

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

void Immediate2dQuad::SetColour(uint32_t argb)
{
    for (QuadVertex& vertex : vertices)
        vertex.colour = argb;
}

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

void Immediate2dQuadRenderer::AddQuad(AbstractTexture* texture, const QuadVertex (&quad)[4])
{
    CheckFlushRender(texture);
    queued.insert(queued.end(), quad, quad + 4);
}

void Immediate2dQuadRenderer::CheckFlushRender(AbstractTexture* texture)
{
    if (texture != currentTexture) {
        FlushRender();
        currentTexture = texture;
        return;
    }
    if (GetQueuedQuadCount() < kMaxQuadCount - 1)
        return;
    SYS_LOG_DEBUG(logger, "Immediate2dQuadRenderer", "FlushRender due to quad count overflow (max quad count = %d) ",
                  static_cast<int>(kMaxQuadCount));
    FlushRender();
}

void Immediate2dQuadRenderer::FlushRender()
{
    if (queued.empty())
        return;
    lastBatch.texture = currentTexture;
    lastBatch.vertices.swap(queued);
    queued.clear();
    ++flushCount;
}

} // namespace DPY
