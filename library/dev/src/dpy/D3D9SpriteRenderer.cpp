/*
 * Batches sprites that share a texture into one dynamic vertex buffer and draws them as a single
 * indexed triangle list. AddSprite locks the buffer when a batch starts, writes four vertices per
 * sprite through writePointer, and calls Flush when the texture changes or the batch is full.
 * Flush passes on to DrawBatch, which unlocks the buffer before rendering. Queued sprites reach
 * the screen only through Flush, so a run of AddSprite calls must end with one.
 */
#include "library/dev/src/dpy/D3D9SpriteRenderer.h"

#include <cmath>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/D3D9Driver.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/RenderStateStackChange.h"
#include "library/dev/src/dpy/VertexBuffer.h"
#include "library/dev/src/spm/MathUtils.h"

namespace DPY {

namespace {

static_assert(sizeof(D3D9SpriteRenderer::Vertex) == 24, "sprite vertices are 24 bytes");

const uint32_t kSpriteCaps = 0x208; // dynamic, write-only

// Null without a Core or its renderer; Flush then drops the batch instead of drawing it.
AbstractDriver* SpriteDriver()
{
    const Core* const core = Core::PeekInstance();
    AbstractRenderer* const renderer = core ? core->GetRenderer() : nullptr;
    return renderer ? renderer->GetDriver() : nullptr;
}

} // namespace

D3D9SpriteRenderer::D3D9SpriteRenderer(bool pointSprites, bool pointSize)
    : AbstractSpriteRenderer(pointSprites, pointSize)
{
    mesh.Construct(PrimitiveType::eTriangleList, 4 * kCapacity, kSpriteCaps, kVertexFormat);
    AbstractIndexBuffer* const indices = mesh.CreateIndexBuffer(6 * kCapacity);
    uint16_t* const index = indices ? indices->Lock(0, 6 * kCapacity, 0) : nullptr;
    if (!index)
        return;
    for (uint32_t k = 0; k < kCapacity; ++k) {
        // Corners are written as (-w,-h), (-w,h), (w,-h), (w,h), so triangles 0-1-2 and 2-1-3
        // share a diagonal. Sprite 2 uses vertices 8 to 11, and the last sprite ends at 4095,
        // which fits 16 bits.
        const uint16_t first = static_cast<uint16_t>(4 * k);
        uint16_t* const quad = index + 6 * k;
        quad[0] = first;
        quad[1] = static_cast<uint16_t>(first + 1);
        quad[2] = static_cast<uint16_t>(first + 2);
        quad[3] = static_cast<uint16_t>(first + 2);
        quad[4] = static_cast<uint16_t>(first + 1);
        quad[5] = static_cast<uint16_t>(first + 3);
    }
    indices->Unlock();
}

// A batch still queued is dropped, not drawn.
D3D9SpriteRenderer::~D3D9SpriteRenderer()
{
    if (locked && mesh.GetVertexBuffer())
        mesh.GetVertexBuffer()->Unlock();
}

void D3D9SpriteRenderer::AddSprite(AbstractTexture* texture, const Sprite& sprite)
{
    if (texture != GetBatchTexture()) {
        Flush();
        SetBatchTexture(texture);
    } else if (spriteCount >= kCapacity) {
        Flush();
    }
    if (!locked) {
        AbstractVertexBuffer* const buffer = mesh.GetVertexBuffer();
        // Discarding lets the GPU go on reading the previous batch. If the lock fails, this sprite
        // is lost and the next one tries to lock again.
        void* const bits = buffer ? buffer->LockAll(LockFlags::kDiscard | LockFlags::kNoSysLock) : nullptr;
        if (!bits)
            return;
        writePointer = static_cast<Vertex*>(bits);
        locked = true;
    }
    const float w = sprite.halfWidth;
    const float h = sprite.halfHeight;
    float offsets[4][2] = {{-w, -h}, {-w, h}, {w, -h}, {w, h}};
    if (sprite.angle != 0.0f) {
        const float radians = SPM::DegreesToRadians(sprite.angle);
        const float c = std::cos(radians);
        const float s = std::sin(radians);
        for (float* offset : offsets) {
            const float dx = offset[0];
            const float dy = offset[1];
            // A positive angle turns +y towards +x: at 90 degrees the offset (0, h) becomes (h,
            // 0).
            offset[0] = dx * c + dy * s;
            offset[1] = -dx * s + dy * c;
        }
    }
    const float uv[4][2] = {{sprite.u0, sprite.v1}, {sprite.u0, sprite.v0}, {sprite.u1, sprite.v1}, {sprite.u1, sprite.v0}};
    for (int i = 0; i < 4; ++i)
        *writePointer++ = Vertex{sprite.x + offsets[i][0], sprite.y + offsets[i][1], sprite.z, sprite.colour, uv[i][0],
                                 uv[i][1]};
    ++spriteCount;
}

void D3D9SpriteRenderer::Flush()
{
    if (!locked)
        return;
    AbstractDriver* const driver = SpriteDriver();
    if (driver)
        DrawBatch();
    else if (mesh.GetVertexBuffer())
        mesh.GetVertexBuffer()->Unlock();
    locked = false;
    writePointer = nullptr;
    spriteCount = 0;
}

void D3D9SpriteRenderer::DrawBatch()
{
    AbstractDriver& driver = *SpriteDriver();
    SPM::CameraNode* const previousCamera = driver.GetCamera();
    SPM::CameraNode* camera = GetCamera();
    if (!camera) {
        // Without a camera set on the renderer, the built-in one is fitted again for each batch,
        // since the viewport may have changed.
        const SPM::Rectangle<int, int> viewport = driver.GetViewport();
        GetBuiltInCamera().SetViewportSize(float(viewport.width), float(viewport.height));
        SetCameraFitted(true);
        camera = &GetBuiltInCamera();
    }
    driver.SetCamera(camera);
    driver.ApplyCamera();

    const SPM::Mtx4x3 identity = SPM::Mtx4x3::Identity();
    if (auto* const d3d9 = dynamic_cast<D3D9Driver*>(&driver)) {
        d3d9->SetWorldTransform(D3D9::Transform::WORLD, identity);
        d3d9->SetWorldTransform(D3D9::Transform::TEXTURE0, identity);
    } else {
        driver.SetWorldTransform(identity);
    }
    driver.SetLightingEnabled(false);
    {
        // A negative half size reverses a quad's winding, and culling could then drop it. The
        // block ends noCulling before the camera is put back.
        Helper::CullingStackChange noCulling(Helper::CullingStackChange::eCull_None);
        driver.SetTexture(0, GetBatchTexture());
        // Direct3D 9 cannot draw from a vertex buffer that is still locked.
        mesh.GetVertexBuffer()->Unlock();

        AbstractShadingEffect* const effect = GetShadingEffect();
        ShaderConstants* constants = GetShaderConstants();
        if (!effect) {
            ApplyFixedStages();
        } else if (!constants) {
            sharedConstants.SetSampler(0, GetBatchTexture());
            constants = &sharedConstants;
        }
        // Two triangles per sprite: 10 sprites draw 20.
        Mesh::Render(mesh, effect, constants, 2 * spriteCount, 0, 0);
    }
    driver.SetCamera(previousCamera);
    driver.ApplyCamera();
}

} // namespace DPY
