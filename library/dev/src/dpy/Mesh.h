#pragma once

#include <cstdint>

#include "library/dev/src/dpy/GraphicConfiguration.h"
#include "library/dev/src/dpy/VertexBuffer.h"

namespace DPY {

class AbstractShadingEffect;
class ShaderConstants;

// The drawable unit of geometry: a vertex buffer (stream 0) with an
// optional index buffer, second stream (stream 1) and light-map coordinates
// (stream 2), bound through its stream-source handler. The light-map stream
// follows the configuration's light-map option.
class Mesh : public GraphicConfigurationListener
{
public:
    Mesh();
    ~Mesh() override;

    void OnGraphicConfigurationChanged(GraphicConfiguration& configuration) override;

    // A new vertex buffer (sized unless the count is 0) mapped on stream 0.
    bool Construct(PrimitiveType::Names type, uint32_t vertexCount, uint32_t caps, uint32_t format);
    // The source's type, an empty buffer like its vertex buffer and a copy of
    // its indices; not its second or light-map streams.
    void CopyLayoutFrom(const Mesh& source);
    AbstractIndexBuffer* CreateIndexBuffer(uint32_t indexCount);
    void RecreateBuffers();
    void RecreateStreamSourceHandler();
    void RecreateSecondStreamBuffer();
    void RecreateLightMapBuffer();
    // Owned from then on; refused (false, kept the old one) for a buffer of
    // another vertex count. The stream follows at the next configuration change.
    bool SetAdditionalUVSet(AbstractVertexBuffer* buffer);
    void Release();

    // From the index count, else the vertex count, by primitive type; never
    // below 0.
    uint32_t GetPrimitiveCount() const;
    static uint32_t GetPrimitiveCount(PrimitiveType::Names type, uint32_t elements);

    AbstractVertexBuffer* GetVertexBuffer() const { return vertexBuffer; }
    AbstractVertexBuffer* GetSecondStreamBuffer() const { return secondStream; }
    AbstractVertexBuffer* GetLightMapBuffer() const { return lightMap; }
    AbstractIndexBuffer* GetIndexBuffer() const { return indexBuffer; }
    AbstractStreamSourceHandler* GetStreamSourceHandler() const { return streams; }
    PrimitiveType::Names GetPrimitiveType() const { return primitiveType; }
    void SetPrimitiveType(PrimitiveType::Names type) { primitiveType = type; }
    bool HasVertexBuffer() const { return vertexBuffer != nullptr; }
    uint32_t GetVertexFormat() const;
    bool IsWithoutVertexColour() const;

    // Through the override effect when one is set; a passed second-stream
    // buffer is bound for this draw only. Nothing without a usable device or
    // outside a scene.
    static void Render(Mesh& mesh, AbstractShadingEffect* effect, ShaderConstants* constants,
                       uint32_t primitiveCount, uint32_t firstVertex, uint32_t firstIndex,
                       AbstractVertexBuffer* secondStream = nullptr);

    // The model archives' form; defined in "dpy/MeshSerialization.h".
    template <class Archive>
    void serialize(Archive& archive, unsigned version);

private:
    template <class Archive>
    void LoadFromArchive(Archive& archive, int32_t type, unsigned version);
    // Rebinds the streams to the buffers held after a read.
    void BindStreamsAfterRead();

    static void Draw(Mesh& mesh, uint32_t primitiveCount, uint32_t firstVertex, uint32_t firstIndex);

    PrimitiveType::Names primitiveType = PrimitiveType::eTriangleStrip;
    AbstractVertexBuffer* vertexBuffer = nullptr;
    AbstractVertexBuffer* secondStream = nullptr;
    AbstractVertexBuffer* lightMap = nullptr;
    AbstractStreamSourceHandler* streams = nullptr;
    AbstractIndexBuffer* indexBuffer = nullptr;
};

} // namespace DPY
