#pragma once

#include <cstdint>

#include "library/dev/src/dpy/Mesh.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/spm/V2d.h"
#include "library/dev/src/spm/V3d.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/Singleton.h"

namespace DPY {

class AbstractTexture;

// Vertex format 0x152: position, normal, diffuse colour, one texture set.
struct QuadVertex
{
    SPM::V3d position;
    SPM::V3d normal{0.0f, 0.0f, 1.0f};
    uint32_t colour = 0xFFFFFFFFu;
    float u = 0.0f;
    float v = 0.0f;
};

class Immediate2dQuadRenderer;

// A textured rectangle in screen space. Vertex 0 is the top-left corner, 1
// the bottom-left, 2 the top-right and 3 the bottom-right; the triangles are
// (0, 1, 2) and (2, 1, 3).
class Immediate2dQuad
{
public:
    explicit Immediate2dQuad(AbstractTexture* texture = nullptr);
    virtual ~Immediate2dQuad() = default;

    void SetTexture(AbstractTexture* value) { texture = value; }
    AbstractTexture* GetTexture() const { return texture; }
    // Corners from the edges, then ApplyOffset.
    void SetPosition(float left, float top, float right, float bottom);
    void SetPosition(const SPM::V2d& topLeft, const SPM::V2d& bottomRight);
    // Corners about the centre turned by the angle (degrees), then ApplyOffset.
    void SetRotatedPosition(const SPM::V2d& centre, const SPM::V2d& halfSize, float degrees);
    // A band of the width along the segment; no offset added.
    void SetLinePosition(const SPM::V2d& from, const SPM::V2d& to, float width);
    // Position + offset.
    void SetCorner(unsigned index, const SPM::V2d& position);
    void SetDepth(float z);
    void SetUV(const SPM::V2d& topLeft, const SPM::V2d& bottomRight);
    void SetCornerUV(unsigned index, const SPM::V2d& uv);
    void SetColour(uint32_t argb);
    // Adds the core's screen offset, so that pixel centres meet texel centres.
    void ApplyOffset();
    // Queued on the quad renderer; a degenerate quad queues nothing.
    void Render() const;
    // Queued on the given renderer as it is.
    void RenderWith(Immediate2dQuadRenderer& renderer) const;

    const QuadVertex& GetVertex(unsigned index) const { return vertices[index]; }

private:
    AbstractTexture* texture;
    QuadVertex vertices[4];
    SPM::V3d offset;
};

// Collects the quads of one texture and draws them in one call through a
// mesh with a dynamic vertex buffer and a fixed index buffer, flushing when
// the texture changes or the batch is full. Callers flush before drawing
// anything that must appear above the queued quads.
class Immediate2dQuadRenderer : public SYS::Singleton<Immediate2dQuadRenderer>
{
public:
    static constexpr uint32_t kVertexCount = 4096;
    static constexpr uint32_t kIndexCount = 6144;
    static constexpr uint32_t kQuadFormat = 0x152;

    void AddQuad(AbstractTexture* texture, const QuadVertex (&quad)[4]);
    void CheckFlushRender(AbstractTexture* texture);
    void FlushRender();
    // Each flushes first; none restores the screen camera.
    SPM::CameraNode* SetCamera(SPM::CameraNode* camera);
    void RestoreCamera(SPM::CameraNode* saved);

    uint32_t GetQueuedQuadCount() const { return quadCount; }
    // Corner i of the queued quad q, before the flush.
    const QuadVertex& GetQueuedVertex(uint32_t quad, uint32_t corner) const { return quads[4 * quad + corner]; }
    uint32_t GetMaxQuadCount() const { return maxQuadCount; }
    AbstractTexture* GetCurrentTexture() const { return currentTexture; }
    // Batches drawn so far.
    uint32_t GetFlushCount() const { return flushCount; }
    Mesh& GetMesh() { return mesh; }

private:
    friend class SYS::Singleton<Immediate2dQuadRenderer>;
    Immediate2dQuadRenderer();

    // The buffers are made once there is a renderer to make them.
    bool EnsureBuffers();

    SPM::CameraNode* cameraOverride = nullptr;
    SPM::CameraNode screenCamera;
    SPM::Mtx4x3 world = SPM::Mtx4x3::Identity();
    Mesh mesh;
    SYS::PointerFreeVector<QuadVertex> quads;
    uint32_t maxQuadCount = 1024;
    uint32_t quadCount = 0;
    AbstractTexture* currentTexture = nullptr;
    uint32_t flushCount = 0;
};

} // namespace DPY
