/*
 * Owns the buffers of a mesh and draws them through the current renderer. Stream 0 carries the
 * main vertices, stream 1 an optional second set and stream 2 the light map. Construct and
 * CopyLayoutFrom start from a full Release, while the Recreate methods swap single parts and rely
 * on BindStreamsAfterRead to connect them afterwards. Render picks the effect, applies the streams
 * and passes on to Draw. Without a renderer no buffer is created and nothing is drawn.
 */
#include "library/dev/src/dpy/Mesh.h"

#include "platform/d3d9/D3D9Constants.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/DpyLog.h"
#include "library/dev/src/dpy/RenderStateStackChange.h"
#include "library/dev/src/dpy/ShadingEffect.h"
#include "library/dev/src/dpy/ShadingEffectHandler.h"
#include "library/dev/src/sys/Log.h"

namespace DPY {

namespace {

// Takes the pointer by reference so that the member itself becomes null. Deleting null does
// nothing, which lets Release run repeatedly or on a half-built mesh.
template <typename T>
void Delete(T*& object)
{
    delete object;
    object = nullptr;
}

} // namespace

Mesh::Mesh() = default;

Mesh::~Mesh()
{
    Release();
}

void Mesh::Release()
{
    Delete(lightMap);
    Delete(secondStream);
    Delete(indexBuffer);
    Delete(vertexBuffer);
    Delete(streams);
}

void Mesh::OnGraphicConfigurationChanged(GraphicConfiguration& configuration)
{
    // Only the binding of stream 2 changes here. The light map buffer stays owned by the mesh, so
    // a later configuration can switch it on again.
    if (!lightMap || !streams || !configuration.IsChanged())
        return;
    if (configuration.UsesLightMaps())
        streams->SetStreamSource(2, lightMap);
    else
        streams->RemoveStreamSource(2);
}

bool Mesh::Construct(PrimitiveType::Names type, uint32_t vertexCount, uint32_t caps, uint32_t format)
{
    Release();
    primitiveType = type;
    AbstractRenderer* const renderer = CurrentRenderer();
    if (!renderer)
        return false;
    vertexBuffer = renderer->CreateVertexBuffer();
    // A count of 0 leaves a buffer object that exists but has not been given a size or format.
    if (vertexBuffer && vertexCount != 0)
        vertexBuffer->Construct(vertexCount, format, caps);
    streams = renderer->CreateStreamSourceHandler();
    if (streams)
        streams->SetStreamSource(0, vertexBuffer);
    return true;
}

// The source must be a different mesh, because Release runs before anything is read from it. The
// second stream and the light map are not taken over, so only stream 0 is bound.
void Mesh::CopyLayoutFrom(const Mesh& source)
{
    Release();
    primitiveType = source.primitiveType;
    AbstractRenderer* const renderer = CurrentRenderer();
    if (!renderer)
        return;
    vertexBuffer = renderer->CreateVertexBuffer();
    if (vertexBuffer && source.vertexBuffer)
        vertexBuffer->ConstructLike(*source.vertexBuffer);
    if (source.indexBuffer) {
        indexBuffer = renderer->CreateIndexBuffer();
        if (indexBuffer)
            indexBuffer->CopyFrom(*source.indexBuffer);
    }
    streams = renderer->CreateStreamSourceHandler();
    if (streams)
        streams->SetStreamSource(0, vertexBuffer);
}

// The mesh keeps ownership of the returned buffer. The old one is deleted first, so a null result
// also means that the mesh has no index buffer any more.
AbstractIndexBuffer* Mesh::CreateIndexBuffer(uint32_t indexCount)
{
    Delete(indexBuffer);
    AbstractRenderer* const renderer = CurrentRenderer();
    if (!renderer)
        return nullptr;
    indexBuffer = renderer->CreateIndexBuffer();
    if (indexBuffer && indexCount > 0)
        indexBuffer->Construct(indexCount);
    return indexBuffer;
}

// The new buffers are empty objects and no stream refers to them yet; BindStreamsAfterRead makes
// that connection.
void Mesh::RecreateBuffers()
{
    Delete(vertexBuffer);
    Delete(indexBuffer);
    if (AbstractRenderer* const renderer = CurrentRenderer()) {
        vertexBuffer = renderer->CreateVertexBuffer();
        indexBuffer = renderer->CreateIndexBuffer();
    }
}

void Mesh::RecreateStreamSourceHandler()
{
    Delete(streams);
    if (AbstractRenderer* const renderer = CurrentRenderer())
        streams = renderer->CreateStreamSourceHandler();
}

// Call this after the buffers have been recreated, since it hands over the pointers held at that
// moment. The fresh handler guarantees that no binding to a deleted buffer survives.
void Mesh::BindStreamsAfterRead()
{
    RecreateStreamSourceHandler();
    if (!streams)
        return;
    streams->SetStreamSource(0, vertexBuffer);
    if (secondStream)
        streams->SetStreamSource(1, secondStream);
    if (lightMap)
        streams->SetStreamSource(2, lightMap);
}

void Mesh::RecreateSecondStreamBuffer()
{
    Delete(secondStream);
    if (AbstractRenderer* const renderer = CurrentRenderer())
        secondStream = renderer->CreateVertexBuffer();
}

void Mesh::RecreateLightMapBuffer()
{
    Delete(lightMap);
    if (AbstractRenderer* const renderer = CurrentRenderer())
        lightMap = renderer->CreateVertexBuffer();
}

// On success the mesh owns the buffer and deletes it later; on false it still belongs to the
// caller and the old light map remains. Null is accepted and removes the light map.
bool Mesh::SetAdditionalUVSet(AbstractVertexBuffer* buffer)
{
    if (buffer && (!vertexBuffer || buffer->GetVertexCount() != vertexBuffer->GetVertexCount())) {
        SYS_LOG_ERROR(logger, "Mesh", "SetAdditionalUVSet, vertex count does not match !");
        return false;
    }
    // Passing the current light map again must not delete it, or the next line would store a
    // dangling pointer.
    if (buffer != lightMap)
        delete lightMap;
    lightMap = buffer;
    return true;
}

// Types 9 to 14 count like 1 to 6. For example, 36 elements of type 4 make 12 primitives, 10 of
// type 5 make 8, and 1 of type 5 makes 0.
uint32_t Mesh::GetPrimitiveCount(PrimitiveType::Names type, uint32_t n)
{
    // Strips and lists of too few elements make nothing rather than wrapping.
    const auto minus = [n](uint32_t k) { return n > k ? n - k : 0u; };
    switch (static_cast<uint32_t>(type)) {
    case 1: case 9: return n;
    case 2: case 10: return n / 2;
    case 3: case 11: return minus(1);
    case 4: case 12: return n / 3;
    case 5: case 6: case 13: case 14: return minus(2);
    default: return 0;
    }
}

uint32_t Mesh::GetPrimitiveCount() const
{
    // With an index buffer the indices decide the count, because vertices may be shared between
    // primitives.
    if (indexBuffer)
        return GetPrimitiveCount(primitiveType, indexBuffer->GetIndexCount());
    if (vertexBuffer)
        return GetPrimitiveCount(primitiveType, vertexBuffer->GetVertexCount());
    return 0;
}

uint32_t Mesh::GetVertexFormat() const
{
    return vertexBuffer ? vertexBuffer->GetVertexFormat() : 0;
}

// A mesh without a vertex buffer has format 0 and therefore also answers true.
bool Mesh::IsWithoutVertexColour() const
{
    return (GetVertexFormat() & D3D9::Fvf::DIFFUSE) == 0;
}

void Mesh::Draw(Mesh& mesh, uint32_t primitiveCount, uint32_t firstVertex, uint32_t firstIndex)
{
    if (!mesh.vertexBuffer)
        return;
    // The indices must be set before the indexed draw. Without an index buffer, firstIndex has no
    // effect.
    if (mesh.indexBuffer) {
        mesh.indexBuffer->SetIndices();
        mesh.vertexBuffer->RenderIndexed(mesh.primitiveType, primitiveCount, firstVertex, firstIndex);
    } else {
        mesh.vertexBuffer->Render(mesh.primitiveType, primitiveCount, firstVertex);
    }
}

void Mesh::Render(Mesh& mesh, AbstractShadingEffect* effect, ShaderConstants* constants, uint32_t primitiveCount,
                  uint32_t firstVertex, uint32_t firstIndex, AbstractVertexBuffer* passedSecondStream)
{
    AbstractRenderer* const renderer = CurrentRenderer();
    if (!renderer || !renderer->CheckDevice() || !renderer->IsSceneOpen())
        return;
    if (ShadingEffectHandler* const handler = renderer->GetShadingEffectHandler()) {
        // The handler gets a copy of the pointer, so the caller's constants are replaced only when
        // an override effect is actually returned.
        ShaderConstants* overrideConstants = constants;
        if (AbstractShadingEffect* const forced = handler->GetOverrideEffect(overrideConstants)) {
            effect = forced;
            constants = overrideConstants;
        }
    }
    AbstractStreamSourceHandler* const streams = mesh.streams;
    // A passed second stream takes the place of stream 1 for this draw alone.
    if (streams && passedSecondStream) {
        if (mesh.secondStream)
            streams->ReplaceSecondStream(passedSecondStream);
        else
            streams->SetStreamSource(1, passedSecondStream);
    }
    if (streams)
        streams->Apply();
    // Undone directly after Apply, so the handler holds the mesh's own streams again whichever way
    // the function returns.
    if (streams && passedSecondStream) {
        if (mesh.secondStream)
            streams->ReplaceSecondStream(mesh.secondStream);
        else
            streams->RemoveStreamSource(1);
    }
    if (!effect) {
        Draw(mesh, primitiveCount, firstVertex, firstIndex);
        return;
    }
    effect->SetCurrentConstants(constants);
    // This object lives until the function returns, so it covers the draw and the effect's End.
    Helper::CullingStackChange culling(effect->GetCullMode());
    effect->Begin(0);
    Draw(mesh, primitiveCount, firstVertex, firstIndex);
    effect->End();
}

} // namespace DPY
