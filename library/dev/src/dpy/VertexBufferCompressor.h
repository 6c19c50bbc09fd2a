#pragma once

#include <cstdint>

#include "library/dev/src/dpy/VertexBufferBlender.h"

namespace DPY {

class AbstractVertexBuffer;

// The half-precision form of a vertex buffer kept in model archives:
// positions, weights, normals and texture coordinates as halves, bone
// indices as they are, colours as ARGB 4444.
class VertexBufferCompressor
{
public:
    explicit VertexBufferCompressor(AbstractVertexBuffer* buffer);
    ~VertexBufferCompressor();
    VertexBufferCompressor(const VertexBufferCompressor&) = delete;
    VertexBufferCompressor& operator=(const VertexBufferCompressor&) = delete;

    // Packs the buffer's vertices into the packed data.
    bool Compress();
    // Reads packed data from the start of the buffer's memory and unpacks it
    // into a block of count x stride bytes (GetPackedData), for the caller to
    // copy back. Null when the buffer is too small for its packed form.
    const void* Decompress();

    // Bytes an archive stores: 2 a vertex more than written with blend values.
    int64_t GetPackedSize() const { return packedSize; }
    const void* GetPackedData() const { return data; }

private:
    void FreeData();
    bool HasUsableLayout() const;

    AbstractVertexBuffer* buffer;
    VertexLayoutAnalysis layout;
    int64_t packedSize = -1;
    void* data = nullptr;
};

} // namespace DPY
