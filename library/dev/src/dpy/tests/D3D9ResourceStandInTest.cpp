// The memory device's resource rules that the display layer's choices rest
// on: which pools and usages combine, what can be locked, and how pixels
// move between targets and system memory.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/d3d9/D3D9Adapter.h"
#include "platform/d3d9/D3D9Buffers.h"
#include "platform/d3d9/D3D9Textures.h"
#include "library/dev/src/dpy/tests/support/D3D9Fixture.h"

namespace {

// Checks what the memory device accepts, refuses and counts: pool and usage pairs, locks, copies
// between surfaces, formats and caps taken away, and the signature of each presented frame. A
// renderer is made before each test body, and changes made through Script() must come before the
// create calls they are meant to affect. Tests hold resources as raw pointers and give them back
// with Release. The signature tests run whole frames from BeginScene to Present, read the
// signature after Present, and compare it with that of an earlier frame, so the order of the
// frames matters.
class D3D9ResourceStandInTest : public TST::D3D9Fixture
{
protected:
    void SetUp() override
    {
        TST::D3D9Fixture::SetUp();
        MakeRenderer();
    }
};

TEST_F(D3D9ResourceStandInTest, PoolsAndUsagesCombineAsTheDeviceAllows)
{
    struct Row
    {
        const char* what;
        uint32_t width, usage, pool;
        bool created, lockable;
    };
    // DEFAULT needs DYNAMIC to be lockable, while DYNAMIC with MANAGED and RENDERTARGET with
    // SYSTEMMEM are not created at all. The last row differs from the first only in width, so its
    // size alone is refused.
    const Row rows[] = {
        {"managed", 16, 0, D3D9::Pool::MANAGED, true, true},
        {"default", 16, 0, D3D9::Pool::DEFAULT, true, false},
        {"default dynamic", 16, D3D9::Usage::DYNAMIC, D3D9::Pool::DEFAULT, true, true},
        {"system memory", 16, 0, D3D9::Pool::SYSTEMMEM, true, true},
        {"render target", 16, D3D9::Usage::RENDERTARGET, D3D9::Pool::DEFAULT, true, false},
        {"system-memory render target", 16, D3D9::Usage::RENDERTARGET, D3D9::Pool::SYSTEMMEM, false, false},
        {"managed dynamic", 16, D3D9::Usage::DYNAMIC, D3D9::Pool::MANAGED, false, false},
        {"beyond the caps", 8192, 0, D3D9::Pool::MANAGED, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        D3D9::Texture* texture = nullptr;
        const int32_t result =
            Device()->CreateTexture(row.width, 8, 0, row.usage, D3D9::Format::A8R8G8B8, row.pool, &texture, nullptr);
        EXPECT_EQ(!D3D9::Failed(result), row.created);
        // A refused create leaves the pointer null, so there is nothing to lock or release.
        if (!texture)
            continue;
        // Zero levels asks for the full chain: 16x8, 8x4, 4x2, 2x1 and 1x1 make five.
        EXPECT_EQ(texture->GetLevelCount(), 5u);
        D3D9::LockedRect locked;
        EXPECT_EQ(!D3D9::Failed(texture->LockRect(0, &locked, nullptr, 0)), row.lockable);
        if (row.lockable) {
            // Sixteen texels of four bytes each give a row of 64 bytes.
            EXPECT_EQ(locked.Pitch, 64);
            // The first lock is still held here, and a level cannot be locked twice. The unlock
            // below ends that first lock.
            EXPECT_TRUE(D3D9::Failed(texture->LockRect(0, &locked, nullptr, 0)));
            texture->UnlockRect(0);
        }
        texture->Release();
    }
    // With POW2 in the caps a width of 3 is refused. The height of 4 is a power of two, so the
    // width decides.
    Script().caps.TextureCaps |= D3D9::TextureCaps::POW2;
    D3D9::Texture* odd = nullptr;
    EXPECT_TRUE(D3D9::Failed(
        Device()->CreateTexture(3, 4, 1, 0, D3D9::Format::A8R8G8B8, D3D9::Pool::MANAGED, &odd, nullptr)));

    // Discarding a buffer is only for dynamic ones.
    D3D9::VertexBuffer* buffer = nullptr;
    // Sixty bytes hold five XYZ vertices of 12 bytes each.
    ASSERT_EQ(Device()->CreateVertexBuffer(60, 0, D3D9::Fvf::XYZ, D3D9::Pool::MANAGED, &buffer, nullptr), 0);
    void* data = nullptr;
    EXPECT_TRUE(D3D9::Failed(buffer->Lock(0, 0, &data, D3D9::Lock::DISCARD)));
    // Bytes 48 to 72 run past the 60 of the buffer. The next lock, 48 to 60, ends exactly at the
    // end and is allowed.
    EXPECT_TRUE(D3D9::Failed(buffer->Lock(48, 24, &data, 0)));
    EXPECT_EQ(buffer->Lock(48, 12, &data, 0), 0);
    buffer->Release();
}

TEST_F(D3D9ResourceStandInTest, PixelsGoFromTargetsToSystemMemoryOnlyThroughTheCopies)
{
    D3D9::Surface* target = nullptr;
    D3D9::Surface* sampled = nullptr;
    D3D9::Surface* copy = nullptr;
    D3D9::Surface* half = nullptr;
    ASSERT_EQ(Device()->CreateRenderTarget(8, 8, D3D9::Format::A8R8G8B8, 0, 0, false, &target, nullptr), 0);
    // Four samples per pixel, and asked for as lockable: the samples alone must make both the lock
    // and the read-back below fail.
    ASSERT_EQ(Device()->CreateRenderTarget(8, 8, D3D9::Format::A8R8G8B8, 4, 0, true, &sampled, nullptr), 0);
    ASSERT_EQ(Device()->CreateOffscreenPlainSurface(8, 8, D3D9::Format::A8R8G8B8, D3D9::Pool::SYSTEMMEM, &copy,
                                                    nullptr),
              0);
    ASSERT_EQ(Device()->CreateRenderTarget(4, 4, D3D9::Format::A8R8G8B8, 0, 0, false, &half, nullptr), 0);
    D3D9::LockedRect locked;
    EXPECT_TRUE(D3D9::Failed(target->LockRect(&locked, nullptr, 0)));
    EXPECT_TRUE(D3D9::Failed(sampled->LockRect(&locked, nullptr, 0)));
    target->Fill(0xFF102030u);
    // Marks only the last pixel, row 7 and column 7, so that a copy with rows out of place or cut
    // short would show.
    target->GetPixels()[7 * 8 + 7] = 0xFFFFFFFFu;
    sampled->Fill(0xFF405060u);

    // Three refusals before the copy that works: a source with several samples, a source of 4x4
    // against a destination of 8x8, and a stretch into system memory.
    EXPECT_TRUE(D3D9::Failed(Device()->GetRenderTargetData(sampled, copy)));
    EXPECT_TRUE(D3D9::Failed(Device()->GetRenderTargetData(half, copy)));
    EXPECT_TRUE(D3D9::Failed(Device()->StretchRect(target, nullptr, copy, nullptr, D3D9::Filter::LINEAR)));
    ASSERT_EQ(Device()->GetRenderTargetData(target, copy), 0);
    EXPECT_EQ(copy->GetPixels()[63], 0xFFFFFFFFu);
    // Right and bottom are exclusive, so this is a 4x4 block, the size of the destination, and the
    // linear filter has nothing to blend. Pixel (7, 7) lands on (3, 3), index 15, and (4, 4),
    // still the fill colour, lands on index 0.
    const D3D9::Rect corner{4, 4, 8, 8};
    ASSERT_EQ(Device()->StretchRect(target, &corner, half, nullptr, D3D9::Filter::LINEAR), 0);
    EXPECT_EQ(half->GetPixels()[15], 0xFFFFFFFFu);
    EXPECT_EQ(half->GetPixels()[0], 0xFF102030u);
    // The right edge of 9 is one past the width of 8.
    const D3D9::Rect outside{4, 4, 9, 8};
    EXPECT_TRUE(D3D9::Failed(Device()->StretchRect(target, &outside, half, nullptr, D3D9::Filter::LINEAR)));
    for (D3D9::Surface* surface : {target, sampled, copy, half})
        surface->Release();
}

} // namespace

// An adapter without float textures or volumes (an OpenGL context that lacks
// them) refuses them as a device without them does; the buffers count their
// unlocks for a drawing back end's copies.
TEST_F(D3D9ResourceStandInTest, FormatsAndVolumesTheAdapterLacksAreNotAvailable)
{
    // Textures, cube textures and the format query must all give the same answer for this format.
    Script().unavailableTextureFormats = {D3D9::Format::R32F};
    D3D9::Texture* texture = nullptr;
    EXPECT_EQ(Device()->CreateTexture(4, 4, 1, 0, D3D9::Format::R32F, D3D9::Pool::MANAGED, &texture, nullptr),
              D3D9::Result::NOTAVAILABLE);
    EXPECT_EQ(texture, nullptr);
    D3D9::CubeTexture* cube = nullptr;
    EXPECT_EQ(Device()->CreateCubeTexture(4, 1, 0, D3D9::Format::R32F, D3D9::Pool::MANAGED, &cube, nullptr),
              D3D9::Result::NOTAVAILABLE);
    D3D9::Direct3D* const d3d = D3D9::Direct3DCreate9(32);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, 1, D3D9::Format::X8R8G8B8, 0, 3, D3D9::Format::R32F),
              D3D9::Result::NOTAVAILABLE);
    // Only the listed format is refused; another float format still passes, in the query and in
    // the create below.
    EXPECT_EQ(d3d->CheckDeviceFormat(0, 1, D3D9::Format::X8R8G8B8, 0, 3, D3D9::Format::A16B16G16R16F),
              D3D9::Result::OK);
    d3d->Release();
    ASSERT_EQ(Device()->CreateTexture(4, 4, 1, 0, D3D9::Format::A16B16G16R16F, D3D9::Pool::MANAGED, &texture,
                                      nullptr),
              D3D9::Result::OK);
    texture->Release();

    D3D9::VolumeTexture* volume = nullptr;
    ASSERT_EQ(Device()->CreateVolumeTexture(2, 2, 2, 1, 0, D3D9::Format::A8R8G8B8, D3D9::Pool::MANAGED, &volume,
                                            nullptr),
              D3D9::Result::OK);
    // The version is compared before and after a lock and unlock with nothing written, so the
    // count follows the unlock and not the bytes.
    const uint32_t version = volume->GetVersion();
    D3D9::LockedBox box;
    ASSERT_EQ(volume->LockBox(0, &box, nullptr, 0), D3D9::Result::OK);
    volume->UnlockBox(0);
    EXPECT_GT(volume->GetVersion(), version);
    volume->Release();
    Script().caps.TextureCaps &= ~D3D9::TextureCaps::VOLUMEMAP;
    // The released volume's address is still in the pointer. It is cleared so that the null check
    // below tells whether the refused create stored anything.
    volume = nullptr;
    EXPECT_EQ(Device()->CreateVolumeTexture(2, 2, 2, 1, 0, D3D9::Format::A8R8G8B8, D3D9::Pool::MANAGED, &volume,
                                            nullptr),
              D3D9::Result::NOTAVAILABLE);
    EXPECT_EQ(volume, nullptr);

    D3D9::VertexBuffer* buffer = nullptr;
    ASSERT_EQ(Device()->CreateVertexBuffer(60, 0, D3D9::Fvf::XYZ, D3D9::Pool::MANAGED, &buffer, nullptr), 0);
    const uint32_t before = buffer->GetVersion();
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), 0);
    // The lock alone must not count, because the bytes are still to be written; a copy taken now
    // would be out of date.
    EXPECT_EQ(buffer->GetVersion(), before);
    buffer->Unlock();
    EXPECT_EQ(buffer->GetVersion(), before + 1);
    // Read while the buffer is still held, since it may not be touched after its Release.
    const uint64_t serial = buffer->GetSerial();
    // The result is dropped on purpose: serials from earlier releases, such as the textures above,
    // are of no interest to the check that follows.
    D3D9::TakeDeletedSerials();
    buffer->Release();
    const std::vector<uint64_t> deleted = D3D9::TakeDeletedSerials();
    EXPECT_NE(std::find(deleted.begin(), deleted.end(), serial), deleted.end());
}

namespace {

// What one frame of the signature test draws.
struct FrameInput
{
    uint32_t lighting = 0;
    float vertexX = 1.0f;
    float quadX = 2.0f;
    // Locks and unlocks the texture without writing to it; the unlock alone must count as changed
    // pixels.
    bool relockTexture = false;
};

TEST_F(D3D9ResourceStandInTest, TheFrameSignatureTellsARepeatedPictureFromAChangedOne)
{
    D3D9::VertexBuffer* buffer = nullptr;
    ASSERT_EQ(Device()->CreateVertexBuffer(3 * 12, D3D9::Usage::DYNAMIC | D3D9::Usage::WRITEONLY, D3D9::Fvf::XYZ,
                                           D3D9::Pool::DEFAULT, &buffer, nullptr),
              0);
    D3D9::Texture* texture = nullptr;
    ASSERT_EQ(Device()->CreateTexture(4, 4, 1, 0, D3D9::Format::A8R8G8B8, D3D9::Pool::MANAGED, &texture, nullptr), 0);
    // Draws and presents one frame, and returns its signature. With equal input it makes the same
    // calls with the same bytes, so a difference can only come from the input or from state left
    // by earlier calls.
    const auto frame = [&](const FrameInput& input) {
        if (input.relockTexture) {
            D3D9::LockedRect rect;
            EXPECT_EQ(texture->LockRect(0, &rect, nullptr, 0), 0);
            texture->UnlockRect(0);
        }
        EXPECT_EQ(Device()->BeginScene(), 0);
        Device()->Clear(0, nullptr, D3D9::Clear::TARGET, 0xFF000000u, 1.0f, 0);
        // A second target unset, as a pass that drew into two leaves it.
        EXPECT_EQ(Device()->SetRenderTarget(1, nullptr), 0);
        Device()->SetRenderState(D3D9::RenderState::LIGHTING, input.lighting);
        Device()->SetTexture(0, texture);
        // Written again every frame, as a dynamic buffer is.
        void* bytes = nullptr;
        EXPECT_EQ(buffer->Lock(0, 0, &bytes, D3D9::Lock::DISCARD), 0);
        const float triangle[9] = {input.vertexX, 0, 0, 0, 1, 0, 1, 1, 0};
        // Nine floats are 36 bytes, which fill the buffer of 3 * 12 exactly.
        std::memcpy(bytes, triangle, sizeof triangle);
        buffer->Unlock();
        Device()->SetFVF(D3D9::Fvf::XYZ);
        Device()->SetStreamSource(0, buffer, 0, 12);
        EXPECT_EQ(Device()->DrawPrimitive(4 /* triangle list */, 0, 1), 0);
        const float quad[12] = {input.quadX, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0};
        EXPECT_EQ(Device()->DrawPrimitiveUP(D3D9::Primitive::TRIANGLESTRIP, 2, quad, 12), 0);
        EXPECT_EQ(Device()->EndScene(), 0);
        EXPECT_EQ(Device()->Present(nullptr, nullptr, nullptr, nullptr), 0);
        return Device()->GetPresentedFrameSignature();
    };
    // The first frame also holds what the renderer set up before it.
    frame({});
    const D3D9::Device::FrameSignature first = frame({});
    const D3D9::Device::FrameSignature repeated = frame({});
    // A repeat is still counted as a present; only the drawing part stays equal.
    EXPECT_EQ(repeated.presents, first.presents + 1);
    EXPECT_EQ(repeated.drawing, first.drawing) << "the same calls on the same bytes";

    struct Row
    {
        const char* change;
        FrameInput input;
    };
    // Each row changes one field from the defaults {0, 1.0f, 2.0f, false}, so a difference is due
    // to that field.
    const Row rows[] = {
        {"a render state", {1, 1.0f, 2.0f, false}},
        {"a vertex in the buffer", {0, 5.0f, 2.0f, false}},
        {"a vertex drawn from memory", {0, 1.0f, 7.0f, false}},
        {"the texture's pixels", {0, 1.0f, 2.0f, true}},
    };
    for (const Row& row : rows) {
        const uint64_t before = frame({}).drawing;
        EXPECT_NE(frame(row.input).drawing, before) << row.change;
        // The frame after sets the state back: a change of its own.
        frame({});
        const uint64_t settled = frame({}).drawing;
        EXPECT_EQ(frame({}).drawing, settled) << "a repeat again after " << row.change;
    }

    // A frame that runs without drawing sets its states again: the values
    // the device already holds leave the next picture a repeat, a new value
    // does not.
    const auto undrawnFrame = [&](uint32_t lighting) {
        Device()->SetRenderState(D3D9::RenderState::LIGHTING, lighting);
        Device()->SetTexture(0, texture);
        D3D9::Light light{};
        light.Diffuse.r = 1.0f;
        Device()->SetLight(0, &light);
        Device()->LightEnable(0, true);
    };
    // The first call sets a light the device did not hold, which is a change. One frame takes it
    // up, and the next gives the settled value.
    undrawnFrame(0);
    frame({});
    const uint64_t settled = frame({}).drawing;
    for (int i = 0; i < 3; ++i)
        undrawnFrame(0);
    EXPECT_EQ(frame({}).drawing, settled) << "states set again to the values held";
    // The frame that follows sets LIGHTING back to 0 before it draws, yet its signature must
    // differ: the change in between counts even though the drawn state ends up the same.
    undrawnFrame(1);
    EXPECT_NE(frame({}).drawing, settled) << "a state changed between drawn frames";

    buffer->Release();
    texture->Release();
}

TEST_F(D3D9ResourceStandInTest, AFrameDrawnWithoutItsDigestIsNeverTakenForARepeat)
{
    // The same picture every frame; a repeat, when told, leaves the window.
    const auto frame = [&](bool probe = false) {
        if (probe)
            Device()->BeginProbeFrame();
        EXPECT_EQ(Device()->BeginScene(), 0);
        Device()->Clear(0, nullptr, D3D9::Clear::TARGET, 0xFF000000u, 1.0f, 0);
        const float quad[12] = {2, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0};
        EXPECT_EQ(Device()->DrawPrimitiveUP(D3D9::Primitive::TRIANGLESTRIP, 2, quad, 12), 0);
        EXPECT_EQ(Device()->EndScene(), 0);
        // The probe must end after the scene and before Present, and the && keeps it from being
        // ended when none was begun.
        const bool repeated = probe && Device()->EndProbeFrame();
        Device()->SetSkipRepeatedPresent(true);
        EXPECT_EQ(Device()->Present(nullptr, nullptr, nullptr, nullptr), 0);
        return std::make_pair(Device()->GetPresentedFrameSignature(), repeated);
    };
    // The first frame may differ through the renderer's set-up, so the comparison starts from the
    // second.
    frame();
    D3D9::Device::FrameSignature last = frame().first;
    EXPECT_TRUE(last.digested);
    EXPECT_EQ(frame().first.shown, last.shown) << "a digested repeat stays out of the window";

    Device()->SetFrameDigest(false);
    last = frame().first;
    EXPECT_TRUE(last.digested) << "the frame under way when the digest was turned off keeps it";
    // Two rounds, because the first undigested frame follows a digested one and the second follows
    // an undigested one. Neither may be taken for a repeat.
    for (int i = 0; i < 2; ++i) {
        const D3D9::Device::FrameSignature now = frame().first;
        EXPECT_FALSE(now.digested);
        EXPECT_EQ(now.presents, last.presents + 1);
        EXPECT_EQ(now.shown, last.shown + 1) << "an undigested frame reaches the window";
        last = now;
    }
    const auto probe = frame(true);
    EXPECT_FALSE(probe.second) << "a probe cannot match an undigested frame";
    // The probed frame adds nothing to the count of shown frames, even though it matched nothing.
    EXPECT_EQ(probe.first.shown, last.shown);

    Device()->SetFrameDigest(true);
    // One frame passes before the digest is relied on, as one did when it was turned off.
    frame();
    last = frame().first;
    EXPECT_TRUE(last.digested);
    EXPECT_EQ(frame().first.shown, last.shown) << "with the digest back, a repeat is told again";
    EXPECT_TRUE(frame(true).second);
}

} // namespace
