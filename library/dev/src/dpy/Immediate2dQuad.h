#pragma once

#include <cstdint>
#include <vector>

#include "spm/V2d.h"
#include "spm/V3d.h"
#include "sys/Singleton.h"

namespace DPY {

class AbstractTexture;

struct QuadVertex
{
    SPM::V3d position;
    SPM::V3d normal{0.0f, 0.0f, 1.0f};
    uint32_t colour = 0xFFFFFFFFu;
    float u = 0.0f;
    float v = 0.0f;
};

// A textured rectangle in screen space. Vertex 0 is the top-left corner, 1
// the bottom-left, 2 the top-right and 3 the bottom-right.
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
    // Position + offset.
    void SetCorner(unsigned index, const SPM::V2d& position);
    void SetDepth(float z);
    void SetUV(const SPM::V2d& topLeft, const SPM::V2d& bottomRight);
    void SetColour(uint32_t argb);
    // Adds the core's screen offset, so that pixel centres meet texel centres.
    void ApplyOffset();
    // Queued on the quad renderer; a degenerate quad queues nothing.
    void Render() const;

    const QuadVertex& GetVertex(unsigned index) const { return vertices[index]; }

private:
    AbstractTexture* texture;
    QuadVertex vertices[4];
    SPM::V3d offset;
};

// Collects the quads of one texture and draws them in one batch, flushing
// when the texture changes or the batch is full. Without a device a flush
// only counts what it would draw.
class Immediate2dQuadRenderer : public SYS::Singleton<Immediate2dQuadRenderer>
{
public:
    static constexpr uint32_t kMaxQuadCount = 1024;

    struct Batch
    {
        AbstractTexture* texture = nullptr;
        std::vector<QuadVertex> vertices;
    };

    void AddQuad(AbstractTexture* texture, const QuadVertex (&quad)[4]);
    void CheckFlushRender(AbstractTexture* texture);
    void FlushRender();

    uint32_t GetQueuedQuadCount() const { return static_cast<uint32_t>(queued.size() / 4); }
    uint32_t GetFlushCount() const { return flushCount; }
    const Batch& GetLastBatch() const { return lastBatch; }

private:
    friend class SYS::Singleton<Immediate2dQuadRenderer>;
    Immediate2dQuadRenderer() = default;

    std::vector<QuadVertex> queued;
    AbstractTexture* currentTexture = nullptr;
    uint32_t flushCount = 0;
    Batch lastBatch;
};

} // namespace DPY
