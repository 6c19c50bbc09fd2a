/*
 * Gives the null buffers zero-filled memory from the collected heap and equips the renderer with
 * its do-nothing helpers.
 */
#include "library/dev/src/dpy/NullRenderer.h"

#include <cstring>

#include "library/dev/src/sys/GarbageCollector.h"

namespace DPY {

NullVertexBuffer::~NullVertexBuffer()
{
    ReleaseBuffer();
}

bool NullVertexBuffer::ConstructBuffer()
{
    // Frees the previous block first, so a buffer can be constructed again with another size.
    ReleaseBuffer();
    const std::size_t size = std::size_t(GetVertexCount()) * GetStride();
    block = SYS::GarbageCollector::AllocatePointerFree(size);
    if (block)
        std::memset(block, 0, size);
    return block != nullptr;
}

void NullVertexBuffer::ReleaseBuffer()
{
    SYS::GarbageCollector::Free(block);
    // Cleared so that the destructor does not free the same block again after an explicit release.
    block = nullptr;
}

NullIndexBuffer::~NullIndexBuffer()
{
    ReleaseBuffer();
}

void NullIndexBuffer::ReleaseBuffer()
{
    SYS::GarbageCollector::Free(block);
    block = nullptr;
}

bool NullIndexBuffer::ConstructBuffer()
{
    ReleaseBuffer();
    // Each index takes 2 bytes, so 6 indices need 12.
    const std::size_t size = std::size_t(GetIndexCount()) * 2;
    block = static_cast<uint16_t*>(SYS::GarbageCollector::AllocatePointerFree(size));
    if (block)
        std::memset(block, 0, size);
    return block != nullptr;
}

bool NullRenderer::Initialize(SYS::Win32::Window*, Screen&)
{
    // Each helper is created only when absent, so a repeated call keeps those already set.
    if (!GetDriver())
        SetDriver(new NullDriver);
    if (!GetShadingEffectHandler())
        SetShadingEffectHandler(new NullShadingEffectHandler);
    if (!GetSpriteRenderer())
        SetSpriteRenderer(new NullSpriteRenderer);
    return true;
}

} // namespace DPY
