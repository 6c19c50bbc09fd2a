#pragma once

#include <cstdint>

#include "library/dev/src/dpy/Mesh.h"
#include "library/dev/src/dpy/ShaderConstants.h"
#include "library/dev/src/dpy/SpriteRenderer.h"
#include "library/dev/src/sys/GarbageCollector.h"

namespace DPY {

// Up to 1024 sprites of one texture, written into a locked dynamic vertex
// buffer and drawn as indexed textured quads in one call.
class D3D9SpriteRenderer : public AbstractSpriteRenderer, public SYS::GcObject
{
public:
    static const uint32_t kCapacity = 1024;
    // Position, diffuse colour, one texture-coordinate set.
    static const uint32_t kVertexFormat = 0x142;

    struct Vertex
    {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };

    D3D9SpriteRenderer(bool pointSprites, bool pointSize);
    ~D3D9SpriteRenderer() override;

    void AddSprites(AbstractTexture* texture, const Sprite& sprite) override { AddSprite(texture, sprite); }
    // A new texture, or a full batch, draws what is queued first.
    void AddSprite(AbstractTexture* texture, const Sprite& sprite) override;
    // Only while the buffer is locked.
    void Flush() override;

    uint32_t GetSpriteCount() const { return spriteCount; }
    bool IsLocked() const { return locked; }
    Mesh& GetMesh() { return mesh; }

private:
    void DrawBatch();

    Mesh mesh;
    uint32_t spriteCount = 0;
    Vertex* writePointer = nullptr;
    bool locked = false;
    ShaderConstants sharedConstants;
};

} // namespace DPY
