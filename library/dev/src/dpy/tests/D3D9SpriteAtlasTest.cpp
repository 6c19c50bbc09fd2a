// The Direct3D 9 sprite batch over the counting back end, and the atlas
// generator over the memory device's lockable textures.
#include "library/dev/src/dpy/D3D9AtlasGenerator.h"
#include "library/dev/src/dpy/D3D9SpriteRenderer.h"

#include <memory>

#include <gtest/gtest.h>

#include "platform/d3d9/D3D9Textures.h"
#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/NullRenderer.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/dpy/TextureHandler.h"
#include "library/dev/src/dpy/tests/support/D3D9Fixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Runs the sprite batch against a renderer that records draws instead of making them. Sprites
// gather in a locked vertex buffer until a flush, so tests look at the vertices before flushing
// and at the renderer's draw count and last draw afterwards.
class D3D9SpriteRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        core = DPY::Core::GetInstance();
        renderer = new DPY::CountingRenderer;
        core->SetRenderer(renderer);
        DPY::Screen screen;
        renderer->Initialize(nullptr, screen);
        renderer->Begin();
        // The flush test expects the built-in camera to take its 640 x 480 from this viewport.
        renderer->GetDriver()->SetViewport(SPM::Rectangle<int, int>(0, 0, 640, 480));
        sprites = std::make_unique<DPY::D3D9SpriteRenderer>(false, false);
        first.reset(renderer->CreateTexture("first", 0));
        second.reset(renderer->CreateTexture("second", 0));
    }
    void TearDown() override
    {
        // The batch and textures go first because they were created while the renderer was
        // installed in the core. Left to the member destructors, they would be destroyed only
        // after the core instance had been released.
        sprites.reset();
        first.reset();
        second.reset();
        DPY::Core::ReleaseInstance();
    }

    // Points at the start of the whole buffer, so element 0 is the first corner of the current
    // batch's first sprite and sprite n starts at 4n.
    const DPY::D3D9SpriteRenderer::Vertex* Vertices()
    {
        return static_cast<const DPY::D3D9SpriteRenderer::Vertex*>(
            sprites->GetMesh().GetVertexBuffer()->LockAll(DPY::LockFlags::kReadOnly));
    }

    DPY::Core* core = nullptr;
    DPY::CountingRenderer* renderer = nullptr;
    std::unique_ptr<DPY::D3D9SpriteRenderer> sprites;
    std::unique_ptr<DPY::AbstractTexture> first;
    std::unique_ptr<DPY::AbstractTexture> second;
};

// Varies only position, size and angle. The four texture coordinates are uneven on purpose: u runs
// from 0.25 to 0.75 and v from 0.5 to 1, so swapped or mirrored coordinates show up in a
// comparison.
DPY::Sprite MakeSprite(float x, float y, float halfWidth, float halfHeight, float angle)
{
    DPY::Sprite sprite;
    sprite.x = x;
    sprite.y = y;
    sprite.z = 0.5f;
    sprite.colour = 0xFF336699u;
    sprite.u0 = 0.25f;
    sprite.v0 = 0.5f;
    sprite.u1 = 0.75f;
    sprite.v1 = 1.0f;
    sprite.halfWidth = halfWidth;
    sprite.halfHeight = halfHeight;
    sprite.angle = angle;
    return sprite;
}

} // namespace

TEST_F(D3D9SpriteRendererTest, QuadsShareTheIndexPatternOfTheirBuffers)
{
    DPY::AbstractVertexBuffer* const vertices = sprites->GetMesh().GetVertexBuffer();
    ASSERT_NE(vertices, nullptr);
    // Room for 1024 sprites of four corners each; the 6144 indices below are six for each of the
    // same 1024.
    EXPECT_EQ(vertices->GetVertexCount(), 4096u);
    EXPECT_EQ(vertices->GetVertexFormat(), 0x142u);
    EXPECT_EQ(vertices->GetStride(), 24u);
    EXPECT_EQ(vertices->GetCaps(), 0x208u);
    DPY::AbstractIndexBuffer* const indices = sprites->GetMesh().GetIndexBuffer();
    ASSERT_NE(indices, nullptr);
    ASSERT_EQ(indices->GetIndexCount(), 6144u);
    const uint16_t* const index = indices->Lock(DPY::LockFlags::kReadOnly, 6144, 0);
    ASSERT_NE(index, nullptr);
    // The first quad, the second to show the step of four, and the last, whose highest index, 4 *
    // 1023 + 3 = 4095, is the last vertex of the buffer.
    for (const uint32_t k : {0u, 1u, 1023u}) {
        SCOPED_TRACE(k);
        // The two triangles share the edge between corners 1 and 2. The second lists it as 2, 1 so
        // that both wind the same way; otherwise back-face culling could drop half of the quad.
        const uint16_t expected[6] = {uint16_t(4 * k), uint16_t(4 * k + 1), uint16_t(4 * k + 2),
                                      uint16_t(4 * k + 2), uint16_t(4 * k + 1), uint16_t(4 * k + 3)};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(index[6 * k + i], expected[i]);
    }
    indices->Unlock();
}

TEST_F(D3D9SpriteRendererTest, The1025thSpriteOfOneTextureFlushesTheFirst1024)
{
    // This fills the buffer exactly, all 4096 vertices, and still draws nothing: the flush waits
    // until a sprite no longer fits.
    for (int i = 0; i < 1024; ++i)
        sprites->AddSprite(first.get(), MakeSprite(float(i), 0, 1, 1, 0));
    EXPECT_EQ(renderer->GetDrawCount(), 0u);
    EXPECT_EQ(sprites->GetSpriteCount(), 1024u);
    sprites->AddSprite(first.get(), MakeSprite(5000, 0, 1, 1, 0));
    ASSERT_EQ(renderer->GetDrawCount(), 1u);
    // Two triangles for each of the 1024 sprites. The sprite that caused the flush is not among
    // them.
    EXPECT_EQ(renderer->GetLastDraw().primitiveCount, 2048u);
    EXPECT_TRUE(renderer->GetLastDraw().indexed);
    EXPECT_EQ(renderer->GetLastDraw().type, DPY::PrimitiveType::eTriangleList);
    // The sprite that did not fit is queued after the draw, which opens a new batch and leaves the
    // buffer locked.
    EXPECT_EQ(sprites->GetSpriteCount(), 1u);
    EXPECT_TRUE(sprites->IsLocked());
    // Corner 0 lies at x minus the half width, hence 4999.
    EXPECT_EQ(Vertices()[0].x, 5000.0f - 1.0f); // the new batch starts the buffer again

    // Another texture draws the one queued alone, with its own texture.
    sprites->AddSprite(second.get(), MakeSprite(0, 0, 1, 1, 0));
    EXPECT_EQ(renderer->GetDrawCount(), 2u);
    EXPECT_EQ(renderer->GetLastDraw().primitiveCount, 2u);
    auto& driver = static_cast<DPY::CountingDriver&>(*renderer->GetDriver());
    // The second texture is so far only queued. Stage 0 still holds the first because a batch
    // binds its texture when it is drawn, not when a sprite is added.
    EXPECT_EQ(driver.GetStageTexture(0), first.get());
    sprites->Flush();
    EXPECT_EQ(driver.GetStageTexture(0), second.get());
    EXPECT_FALSE(sprites->IsLocked());
    sprites->Flush(); // not locked: nothing to draw
    // One draw for the full buffer, one for the change of texture and one for the explicit flush;
    // the flush of an empty batch adds none.
    EXPECT_EQ(renderer->GetDrawCount(), 3u);
}

TEST_F(D3D9SpriteRendererTest, CornersTurnCounterClockwiseWithTheirTextureCoordinates)
{
    const float x = 100, y = 50, w = 10, h = 4;
    struct Row
    {
        float angle;
        float corners[4][2];
    } rows[] = {
        {0.0f, {{x - w, y - h}, {x - w, y + h}, {x + w, y - h}, {x + w, y + h}}},
        // (-w, -h) lands on (x - h, y + w).
        {90.0f, {{x - h, y + w}, {x + h, y + w}, {x - h, y - w}, {x + h, y - w}}},
    };
    // The same for both angles, as the coordinates belong to the corner and do not turn with it.
    // Corners at y - h take v1 and those at y + h take v0, so v runs against y.
    const float uv[4][2] = {{0.25f, 1.0f}, {0.25f, 0.5f}, {0.75f, 1.0f}, {0.75f, 0.5f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.angle);
        sprites->AddSprite(first.get(), MakeSprite(x, y, w, h, row.angle));
        const DPY::D3D9SpriteRenderer::Vertex* const v = Vertices();
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            // The position passes through sine and cosine and may be off by rounding, while depth,
            // colour and texture coordinates are handed through and must match exactly.
            EXPECT_NEAR(v[i].x, row.corners[i][0], 1e-4f);
            EXPECT_NEAR(v[i].y, row.corners[i][1], 1e-4f);
            EXPECT_EQ(v[i].z, 0.5f);
            EXPECT_EQ(v[i].colour, 0xFF336699u);
            EXPECT_EQ(v[i].u, uv[i][0]);
            EXPECT_EQ(v[i].v, uv[i][1]);
        }
        // Ends the batch so that the next row's sprite starts again at vertex 0, where the loop
        // looks for it.
        sprites->Flush();
    }
}

TEST_F(D3D9SpriteRendererTest, AFlushDrawsThroughTheFittedCameraAndPutsTheCallersBack)
{
    SPM::CameraNode callers;
    // A camera set by the caller beforehand makes it visible whether the flush restores it or
    // leaves its own in the driver.
    renderer->GetDriver()->SetCamera(&callers);
    DPY::NullShadingEffect effect(1);
    sprites->SetShadingEffect(&effect);
    sprites->AddSprite(first.get(), MakeSprite(0, 0, 1, 1, 0));
    sprites->Flush();
    EXPECT_TRUE(sprites->IsCameraFitted());
    EXPECT_EQ(sprites->GetBuiltInCamera().GetViewportWidth(), 640.0f);
    EXPECT_EQ(sprites->GetBuiltInCamera().GetViewportHeight(), 480.0f);
    EXPECT_EQ(renderer->GetDriver()->GetCamera(), &callers);
    // Without constants of its own the effect samples the batch's texture.
    ASSERT_NE(effect.GetCurrentConstants(), nullptr);
    EXPECT_EQ(effect.GetCurrentConstants()->GetSampler(0), first.get());

    // A camera of its own is used as it is.
    SPM::CameraNode own;
    // A size unlike the 640 x 480 viewport, so that fitting this camera to the viewport would be
    // noticed.
    own.SetViewportSize(10, 10);
    sprites->SetCamera(&own);
    sprites->AddSprite(first.get(), MakeSprite(0, 0, 1, 1, 0));
    sprites->Flush();
    EXPECT_EQ(own.GetViewportWidth(), 10.0f);
    EXPECT_EQ(renderer->GetDriver()->GetCamera(), &callers);
    // The cameras and the effect are locals, but the batch and the driver live on until TearDown.
    // Clearing the pointers keeps them from outliving what they point to.
    sprites->SetCamera(nullptr);
    sprites->SetShadingEffect(nullptr);
    renderer->GetDriver()->SetCamera(nullptr);
}

namespace {

// A texture whose device object is a lockable memory texture.
class LockableTexture : public DPY::NullTexture
{
public:
    // Takes the device from the global handler, so a test must call MakeRenderer before it
    // constructs one of these.
    LockableTexture(const std::string& name, uint32_t width, uint32_t height) : DPY::NullTexture(name)
    {
        // Starts as null so that, if creation leaves it untouched, the cast below also gives null
        // and the destructor has nothing to release.
        D3D9::BaseTexture* made = nullptr;
        DPY::D3D9DeviceHandler::GetDevice()->CreateTexture(width, height, 1, 0, D3D9::Format::A8R8G8B8,
                                                           D3D9::Pool::MANAGED, &made, nullptr);
        texture = dynamic_cast<D3D9::Texture*>(made);
    }
    ~LockableTexture() override
    {
        if (texture)
            texture->Release();
    }
    // The conversion to void* is made from BaseTexture*, so whoever receives it must cast back to
    // BaseTexture* before going on to a derived type.
    void* GetDeviceTexture() const override { return static_cast<D3D9::BaseTexture*>(texture); }

    // Level 0 at (x, y); the level is locked and unlocked around the read.
    uint32_t Texel(int x, int y)
    {
        D3D9::LockedRect locked;
        // A failed lock gives a marker value that no test writes to a texture, so the comparison
        // fails visibly instead of reading through an invalid pointer.
        if (D3D9::Failed(texture->LockRect(0, &locked, nullptr, D3D9::Lock::READONLY)))
            return 0xDEADBEEFu;
        // Pitch is in bytes and may exceed the width of a row. Dividing it by 4, the size of an
        // A8R8G8B8 texel, gives the step between rows in texels.
        const uint32_t value = static_cast<const uint32_t*>(locked.pBits)[y * (locked.Pitch / 4) + x];
        texture->UnlockRect(0);
        return value;
    }
    void Fill(uint32_t first)
    {
        D3D9::LockedRect locked;
        texture->LockRect(0, &locked, nullptr, 0);
        uint32_t* const texels = static_cast<uint32_t*>(locked.pBits);
        for (uint32_t i = 0; i < texture->GetWidth() * texture->GetHeight(); ++i)
            texels[i] = first + i;
        texture->UnlockRect(0);
    }

    // Public so that tests can ask the device object itself whether level 0 is locked.
    D3D9::Texture* texture = nullptr;
};

using D3D9AtlasGeneratorTest = TST::D3D9Fixture;

} // namespace

TEST_F(D3D9AtlasGeneratorTest, TheRendererLendsItsGeneratorToTheTextureHandler)
{
    MakeRenderer();
    EXPECT_NE(dynamic_cast<DPY::D3D9AtlasGenerator*>(renderer->GetTextureHandler().GetAtlasGenerator()), nullptr);
    auto* const sprites = dynamic_cast<DPY::D3D9SpriteRenderer*>(renderer->GetSpriteRenderer());
    ASSERT_NE(sprites, nullptr);

    // Its flush sets the world and texture-stage transforms on the device.
    ASSERT_TRUE(renderer->Begin());
    // A sprite without a texture is accepted as well, and its flush still has to set the device
    // states checked below.
    sprites->AddSprite(nullptr, MakeSprite(10, 10, 5, 5, 0));
    sprites->Flush();
    renderer->End();
    const D3D9::DeviceRecords records = Device()->GetRecords();
    // Asserted first because at() throws when the key is missing, which would hide the reason for
    // the failure.
    ASSERT_EQ(records.transforms.count(D3D9::Transform::TEXTURE0), 1u);
    // Single elements of the matrices are enough here: an untouched, zeroed matrix would have 0 in
    // both places.
    EXPECT_EQ(records.transforms.at(D3D9::Transform::TEXTURE0).m[3][3], 1.0f);
    EXPECT_EQ(records.transforms.at(D3D9::Transform::WORLD).m[0][0], 1.0f);
    EXPECT_EQ(records.renderStates.at(D3D9::RenderState::LIGHTING), 0u);
    EXPECT_FALSE(sprites->IsLocked());
}

TEST_F(D3D9AtlasGeneratorTest, PacksClearsBuffersAndTextureRectangles)
{
    MakeRenderer();
    LockableTexture atlas("atlas", 8, 8);
    LockableTexture source("source", 4, 4);
    source.Fill(100); // texel (x, y) is 100 + 4y + x
    DPY::D3D9AtlasGenerator generator;
    // The atlas stays locked from here until FinishPacking, so its texels are read back only after
    // that call.
    ASSERT_TRUE(generator.StartPackingToTexture(&atlas));
    generator.Clear(0xFF0000FFu);
    const uint32_t pixels[2][3] = {{1, 2, 3}, {4, 5, 6}};
    // The second argument is the length of a source row in bytes, 12 here. The rectangle ends
    // exactly at the atlas's edges, 5 + 3 = 8 and 6 + 2 = 8, which must still be accepted.
    EXPECT_TRUE(generator.AddBuffer(&pixels[0][0], sizeof pixels[0], DPY::AtlasGenerator::Rect(5, 6, 3, 2)));
    const DPY::AtlasGenerator::Rect sourceRect(1, 2, 2, 2);
    EXPECT_TRUE(generator.AddTexture(&source, DPY::AtlasGenerator::Rect(0, 0, 2, 2), &sourceRect));
    // A null source rectangle means the whole texture, here 4 x 4 texels placed at (2, 2) to (5,
    // 5).
    EXPECT_TRUE(generator.AddTexture(&source, DPY::AtlasGenerator::Rect(2, 2, 4, 4), nullptr));
    // A source is locked only for the duration of its own copy, unlike the atlas.
    EXPECT_FALSE(source.texture->IsLocked(0));
    EXPECT_TRUE(atlas.texture->IsLocked(0));
    generator.FinishPacking();
    EXPECT_FALSE(atlas.texture->IsLocked(0));
    EXPECT_EQ(generator.GetAtlas(), nullptr);

    // Worked out from the copies above: (0, 0) holds source texel (1, 2), 100 + 8 + 1 = 109, and
    // (1, 1) holds (2, 3), 100 + 12 + 2 = 114. Texel (5, 5) is the source's last, 115. (7, 0) and
    // (6, 5) lie outside every rectangle and keep the clear colour.
    const struct
    {
        int x, y;
        uint32_t value;
    } texels[] = {
        {7, 0, 0xFF0000FFu}, {5, 6, 1}, {7, 7, 6}, {0, 0, 109}, {1, 1, 114}, {2, 2, 100}, {5, 5, 115}, {6, 5, 0xFF0000FFu},
    };
    for (const auto& texel : texels) {
        SCOPED_TRACE(::testing::Message() << texel.x << "," << texel.y);
        EXPECT_EQ(atlas.Texel(texel.x, texel.y), texel.value);
    }
}

TEST_F(D3D9AtlasGeneratorTest, RefusalsSayWhy)
{
    MakeRenderer();
    LockableTexture atlas("atlas", 8, 8);
    LockableTexture source("source", 4, 4);
    DPY::NullTexture unloaded("unloaded");
    const uint32_t pixels[4] = {};
    using Rect = DPY::AtlasGenerator::Rect;
    DPY::D3D9AtlasGenerator generator;
    struct Row
    {
        const char* name;
        // A plain function pointer, so the lambdas can capture nothing and receive the generator,
        // both textures and the pixels as arguments.
        bool (*act)(DPY::D3D9AtlasGenerator&, LockableTexture&, DPY::AbstractTexture&, const uint32_t*);
        const char* message; // "" for none
        const char* level;
    } rows[] = {
        {"source of width 0",
         [](DPY::D3D9AtlasGenerator& g, LockableTexture& s, DPY::AbstractTexture&, const uint32_t*) {
             // An empty source rectangle is refused without a message, the only row to expect an
             // empty log.
             const Rect r(0, 0, 0, 2);
             return g.AddTexture(&s, Rect(0, 0, 1, 1), &r);
         },
         "", ""},
        {"source outside",
         [](DPY::D3D9AtlasGenerator& g, LockableTexture& s, DPY::AbstractTexture&, const uint32_t*) {
             // Starts inside the 4 x 4 source but ends at 3 + 2 = 5.
             const Rect r(3, 0, 2, 2);
             return g.AddTexture(&s, Rect(0, 0, 2, 2), &r);
         },
         "Trying to pack texture source with invalid coordinate (outside src)", "WARN"},
        {"no device texture",
         [](DPY::D3D9AtlasGenerator& g, LockableTexture&, DPY::AbstractTexture& u, const uint32_t*) {
             return g.AddTexture(&u, Rect(0, 0, 2, 2), nullptr);
         },
         "Cannot AddTexture unloaded to atlas (d3d9ptr is NULL)", "WARN"},
        {"source lock fails",
         [](DPY::D3D9AtlasGenerator& g, LockableTexture& s, DPY::AbstractTexture&, const uint32_t*) {
             // Armed only now, with the atlas already locked before the loop, so the lock that
             // fails is the one on the source.
             D3D9::FailCall("LockRect", D3D9::Result::INVALIDCALL);
             return g.AddTexture(&s, Rect(0, 0, 2, 2), nullptr);
         },
         "Cannot AddTexture source to atlas (LockRect failed)", "ERROR"},
        {"empty destination",
         [](DPY::D3D9AtlasGenerator& g, LockableTexture&, DPY::AbstractTexture&, const uint32_t* p) {
             return g.AddBuffer(p, 8, Rect(1, 1, 0, 2));
         },
         "Trying to AddBuffer with a null size rect", "WARN"},
        {"destination past the right edge",
         [](DPY::D3D9AtlasGenerator& g, LockableTexture&, DPY::AbstractTexture&, const uint32_t* p) {
             // The right edge would be at 7 + 2 = 9 in an atlas 8 wide.
             return g.AddBuffer(p, 8, Rect(7, 0, 2, 2));
         },
         "Trying to AddBuffer outside the atlas (7, 0, 2 x 2 in 8 x 8)", "WARN"},
        {"destination above the top",
         [](DPY::D3D9AtlasGenerator& g, LockableTexture&, DPY::AbstractTexture&, const uint32_t* p) {
             return g.AddBuffer(p, 8, Rect(0, -1, 2, 2));
         },
         "Trying to AddBuffer outside the atlas (0, -1, 2 x 2 in 8 x 8)", "WARN"},
    };
    // Packing is properly under way for all rows, so each refusal comes from its own arguments and
    // not from a missing atlas.
    ASSERT_TRUE(generator.StartPackingToTexture(&atlas));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TST::LogCapture log;
        EXPECT_FALSE(row.act(generator, source, unloaded, pixels));
        if (*row.message) {
            EXPECT_EQ(log.Count(row.message, row.level, "Quarrow.DPY"), 1);
        } else {
            EXPECT_TRUE(log.Entries().empty());
        }
    }
    generator.FinishPacking();

    TST::LogCapture log;
    generator.FinishPacking();
    EXPECT_EQ(log.Count("FinishPacking failed : atlas is NULL", "WARN", "Quarrow.DPY"), 1);
    EXPECT_FALSE(generator.StartPackingToTexture(&unloaded));
    // The refused texture is nevertheless remembered as the atlas. That is why the following
    // FinishPacking complains about unlocking it and not about a null atlas.
    EXPECT_EQ(log.Count("Cannot start packing to atlas unloaded, it is not loaded (d3d9ptr is NULL)", "WARN"), 1);
    generator.FinishPacking();
    EXPECT_EQ(log.Count("Cannot UnlockRect on atlas unloaded (d3d9ptr is NULL)", "WARN"), 1);
    D3D9::FailCall("LockRect", D3D9::Result::INVALIDCALL);
    EXPECT_FALSE(generator.StartPackingToTexture(&atlas));
    // The second "atlas" in the message is the texture's name.
    EXPECT_EQ(log.Count("Cannot LockRect atlas atlas", "WARN"), 1);
    // Nothing locked: nothing copied, and the atlas is free again afterwards.
    EXPECT_FALSE(generator.AddBuffer(pixels, 8, Rect(0, 0, 1, 1)));
    generator.FinishPacking();
    EXPECT_FALSE(atlas.texture->IsLocked(0));
    // Still the single warning from the first call: after the failed lock the generator did have
    // an atlas to let go of, so the last FinishPacking did not report a null one.
    EXPECT_EQ(log.Count("FinishPacking failed : atlas is NULL"), 1);

    // Starting again finishes the packing in progress.
    ASSERT_TRUE(generator.StartPackingToTexture(&atlas));
    // The source texture serves as a second atlas here, which shows that the first one is unlocked
    // by the switch itself.
    EXPECT_TRUE(generator.StartPackingToTexture(&source));
    EXPECT_FALSE(atlas.texture->IsLocked(0));
    EXPECT_TRUE(source.texture->IsLocked(0));
    // Unlocks the source texture before the locals are destroyed.
    generator.FinishPacking();
}

TEST_F(D3D9AtlasGeneratorTest, ADestinationLargerThanTheSourceCopiesOnlyTheSource)
{
    MakeRenderer();
    LockableTexture atlas("atlas", 8, 8);
    LockableTexture source("source", 2, 2);
    source.Fill(1);
    DPY::D3D9AtlasGenerator generator;
    ASSERT_TRUE(generator.StartPackingToTexture(&atlas));
    // White does not occur among the source's values 1 to 4, so texels the copy left alone can be
    // told apart.
    generator.Clear(0xFFFFFFFFu);
    // Copying 4 x 4 from a 2 x 2 level would read past its last row.
    EXPECT_TRUE(generator.AddTexture(&source, DPY::AtlasGenerator::Rect(0, 0, 4, 4), nullptr));
    generator.FinishPacking();
    // The source's last texel, 1 + 2 + 1 = 4. The two checks after it look just past the copied
    // area, to the right and below, where the clear colour must remain.
    EXPECT_EQ(atlas.Texel(1, 1), 4u);
    EXPECT_EQ(atlas.Texel(2, 0), 0xFFFFFFFFu);
    EXPECT_EQ(atlas.Texel(0, 2), 0xFFFFFFFFu);
}
