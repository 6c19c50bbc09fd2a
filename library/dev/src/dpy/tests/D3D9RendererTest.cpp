// The Direct3D 9 renderer's frame calls over the memory device: scene
// bracketing, presenting, clearing, the screen-aligned quad, device loss
// across frames and the back buffer saved as a PNG.
#include "library/dev/src/dpy/D3D9Renderer.h"

#include <cstdio>
#include <cstring>

#include <gd.h>
#include <png.h>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/NullRenderer.h"
#include "library/dev/src/dpy/ShadingEffect.h"
#include "library/dev/src/dpy/tests/support/D3D9Fixture.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using D3D9RendererTest = TST::D3D9Fixture;

// Keeps what the device was asked to draw.
struct RecordingBackEnd : D3D9::MemoryRenderBackEnd
{
    // One recorded draw call. The vertices are copied because the pointer passed to the device is
    // only good during the call.
    struct Draw
    {
        uint32_t type, count, stride, fvf;
        std::vector<float> data;
    };
    // Static because the device gets its back end from a factory and the test never holds the
    // object. The list therefore outlives a test, and tests clear it or compare sizes before and
    // after.
    static std::vector<Draw>& Draws()
    {
        static std::vector<Draw> draws;
        return draws;
    }
    void DrawPrimitiveUP(D3D9::DeviceRecords& records, uint32_t type, uint32_t count, const void* data,
                         uint32_t stride) override
    {
        // Copies a fixed 20 floats, which is four vertices of five floats, the data of one
        // screen-aligned quad. It fits only draws that pass at least that much. The vertex format
        // comes from the device records, since the call itself does not carry it.
        const float* floats = static_cast<const float*>(data);
        Draws().push_back(Draw{type, count, stride, records.fvf, std::vector<float>(floats, floats + 20)});
    }
    // The presents that reached the window.
    static int& Presents()
    {
        // Shared across tests like the draw list, so a test sets it to zero or works with
        // differences.
        static int presents = 0;
        return presents;
    }
    // Only counts. A present that the renderer holds back never gets here, which is how the tests
    // tell a skipped present from a delivered one.
    void Present(D3D9::DeviceRecords&, D3D9::Surface*) override { ++Presents(); }
};

// One pixel is enough where a surface was just filled or cleared as a whole, since all its pixels
// are then equal.
uint32_t Pixel(D3D9::Surface* surface)
{
    return surface->GetPixels()[0];
}

// The first pixel of a PNG as 0xAARRGGBB, and its size; false when unreadable.
bool ReadPng(const std::string& path, uint32_t& argb, uint32_t& width, uint32_t& height)
{
    png_image image;
    // libpng's simplified reader requires a zeroed structure with the version set before the first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // Bytes in the order blue, green, red, alpha read as 0xAARRGGBB when copied into a
    // little-endian integer.
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // libpng releases its read state itself on success and on failure, so neither return needs a
    // cleanup call.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return false;
    width = image.width;
    height = image.height;
    // Takes the last four bytes, the bottom-right pixel. For a 64x48 picture the buffer holds
    // 12288 bytes and the copy starts at 12284.
    std::memcpy(&argb, pixels.data() + (pixels.size() - 4), 4);
    return true;
}

// The last pixel and the size of any image gd reads (its format by the file's
// extension); false when unreadable.
bool ReadWithGd(const std::string& path, uint32_t& argb, uint32_t& width, uint32_t& height)
{
    const gdImagePtr image = gdImageCreateFromFile(path.c_str());
    if (!image)
        return false;
    width = uint32_t(gdImageSX(image));
    height = uint32_t(gdImageSY(image));
    // This call also resolves palette images to a true colour, so the result does not depend on
    // how the file stores its pixels.
    const int pixel = gdImageGetTrueColorPixel(image, int(width) - 1, int(height) - 1);
    // gd keeps alpha in seven bits with 0 as opaque, so alpha is set to 0xFF here instead of being
    // converted.
    argb = 0xFF000000u | uint32_t(gdTrueColorGetRed(pixel)) << 16 | uint32_t(gdTrueColorGetGreen(pixel)) << 8 |
           uint32_t(gdTrueColorGetBlue(pixel));
    gdImageDestroy(image);
    return true;
}

// Compares the four channels one by one, alpha included, and the tolerance itself still passes.
// 0xFF3366CC and 0xFF3068CA differ by 0, 3, 2 and 2, so they are near at 6 but not at 2.
bool NearColour(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8) {
        // The casts to int keep the difference signed; an unsigned subtraction would wrap when b
        // is the larger one.
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance)
            return false;
    }
    return true;
}

} // namespace

TEST_F(D3D9RendererTest, SetApiZeroMakesTheDirect3DRendererWithTheGdiFlag)
{
    core->SetAPI(DPY::Core::eAPI_Direct3D9, true);
    EXPECT_EQ(core->GetAPIType(), DPY::Core::eAPI_Direct3D9);
    auto* made = dynamic_cast<DPY::D3D9Renderer*>(core->GetRenderer());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsGdiCompatible());
    // Choosing the API only makes the renderer object. The device, and with it the driver and the
    // handlers checked below, waits for the initialization, which here works without a window
    // handle.
    EXPECT_FALSE(made->IsDeviceCreated());
    EXPECT_TRUE(made->InitializeWithHandle(nullptr, screen));
    EXPECT_NE(made->GetDriver(), nullptr);
    EXPECT_NE(made->GetShadingEffectHandler(), nullptr);
    EXPECT_NE(made->GetSpriteRenderer(), nullptr);
}

TEST_F(D3D9RendererTest, FactoriesHandOutObjectsOfEveryKindButAnUnknownEffect)
{
    MakeRenderer();
    // 0 and 3 lie just outside the two known kinds and give null instead of a default effect.
    EXPECT_EQ(renderer->CreateShadingEffect(0), nullptr);
    EXPECT_EQ(renderer->CreateShadingEffect(3), nullptr);
    for (uint32_t kind : {1u, 2u}) {
        // The factories return raw pointers that the caller owns, hence the unique_ptr around
        // each.
        std::unique_ptr<DPY::AbstractShadingEffect> effect(renderer->CreateShadingEffect(kind));
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->GetKind(), kind);
    }
    std::unique_ptr<DPY::AbstractTexture> texture(renderer->CreateTexture("plain", 5));
    EXPECT_EQ(texture->GetKind(), DPY::eTextureType_2D);
}

TEST_F(D3D9RendererTest, SceneBracketsAndTheirMisuse)
{
    MakeRenderer();
    TST::LogCapture log;
    EXPECT_TRUE(renderer->Begin());
    EXPECT_TRUE(renderer->IsSceneOpen());
    // The second Begin() is refused before it reaches the device: BeginScene stays at one call,
    // and the scene already open is left as it was.
    EXPECT_FALSE(renderer->Begin());
    EXPECT_EQ(log.Count("D3D BeginScene already called, check your code path !", "ERROR"), 1);
    EXPECT_TRUE(renderer->IsSceneOpen());
    EXPECT_EQ(D3D9::CountCalls("BeginScene"), 1);

    EXPECT_FALSE(renderer->PresentImpl());
    EXPECT_EQ(log.Count("D3D Present called before EndScene, check your code path !", "ERROR"), 1);
    EXPECT_EQ(D3D9::CountCalls("Present"), 0);

    // A failed EndScene keeps the scene open, so the next present refuses.
    D3D9::FailCall("EndScene", D3D9::Result::DRIVERINTERNALERROR);
    // FailCall() arms a single failure, so this End() fails and the one after it closes the scene.
    renderer->End();
    EXPECT_TRUE(log.Contains("D3D EndScene failed.", "INFO"));
    EXPECT_TRUE(renderer->IsSceneOpen());
    renderer->End();
    EXPECT_FALSE(renderer->IsSceneOpen());
    // The result is false here too, although the present went out. The call count tells this case
    // from the refused one above.
    EXPECT_FALSE(renderer->PresentImpl());
    EXPECT_EQ(D3D9::CountCalls("Present"), 1);

    D3D9::FailCall("BeginScene", D3D9::Result::DRIVERINTERNALERROR);
    // A failed BeginScene must leave the scene closed, otherwise the next Begin() would be refused
    // as a repeat.
    EXPECT_FALSE(renderer->Begin());
    EXPECT_TRUE(log.Contains("D3D BeginScene failed.", "INFO"));
    EXPECT_FALSE(renderer->IsSceneOpen());
}

TEST_F(D3D9RendererTest, ClearTouchesOnlyTheTargetsOfTheMode)
{
    MakeRenderer();
    D3D9::Surface* colour = nullptr;
    D3D9::Surface* depth = nullptr;
    // Both getters add a reference, which the Release() calls at the end give back.
    ASSERT_EQ(Device()->GetRenderTarget(0, &colour), 0);
    ASSERT_EQ(Device()->GetDepthStencilSurface(&depth), 0);
    uint32_t oneBits = 0;
    const float one = 1.0f;
    std::memcpy(&oneBits, &one, 4);
    // 1.0f has the bits 0x3F800000, and shifted right by 8 they give 0x003F8000. Depth sits in the
    // low 24 bits and stencil in the top byte, so clearing depth alone turns 0xDEADBEEF into
    // 0xDE3F8000.
    const uint32_t clearedDepth = oneBits >> 8; // stencil 0 in the top byte
    struct Row
    {
        uint32_t mode;
        uint32_t colour;
        uint32_t depth;
    };
    // The mode is a bit set: 1 colour, 2 depth, 4 stencil. 6 clears depth and stencil together, 7
    // all three. Depth and stencil share a pixel, so each of them must leave the other's bits
    // alone.
    const Row rows[] = {
        {1, 0xFF102030u, 0xDEADBEEFu},
        {2, 0x11111111u, 0xDE000000u | clearedDepth},
        {4, 0x11111111u, 0x00ADBEEFu},
        {6, 0x11111111u, clearedDepth},
        {7, 0xFF102030u, clearedDepth},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        // Refilled for every row with values no clear produces, so a part that was not touched
        // shows.
        colour->Fill(0x11111111u);
        depth->Fill(0xDEADBEEFu);
        renderer->Clear(0xFF102030u, row.mode);
        EXPECT_EQ(Pixel(colour), row.colour);
        EXPECT_EQ(Pixel(depth), row.depth);
    }
    // A lost device clears nothing.
    colour->Fill(0x11111111u);
    renderer->GetDeviceHandler().SetDeviceLost(true);
    // Emptied after the loss is set, so that the count below covers this one Clear() alone.
    D3D9::ClearCallLog();
    renderer->Clear(0xFF102030u, 7);
    EXPECT_EQ(Pixel(colour), 0x11111111u);
    EXPECT_EQ(D3D9::CountCalls("Clear"), 0);
    colour->Release();
    depth->Release();
}

TEST_F(D3D9RendererTest, ClearGoesOnWithoutADepthSurfaceAndStopsOnAFailedSet)
{
    MakeRenderer();
    D3D9::Surface* colour = nullptr;
    Device()->GetRenderTarget(0, &colour);
    Device()->SetDepthStencilSurface(nullptr);
    TST::LogCapture log;
    // Mode 7 asks for depth as well. The missing surface is reported, and the colour part is still
    // done.
    renderer->Clear(0xFF00FF00u, 7);
    EXPECT_TRUE(log.Contains("No depth stencil surface to clear", "INFO"));
    EXPECT_EQ(Pixel(colour), 0xFF00FF00u);

    // Clear() sets its render target before clearing. When that fails it must stop, so the surface
    // keeps the green of the previous clear.
    D3D9::FailCall("SetRenderTarget", D3D9::Result::INVALIDCALL);
    renderer->Clear(0xFF0000FFu, 1);
    EXPECT_EQ(Pixel(colour), 0xFF00FF00u);
    colour->Release();
}

TEST_F(D3D9RendererTest, ScreenAlignedQuadCoversClipSpaceWithItsMargins)
{
    // The list is static and may still hold draws from another test.
    RecordingBackEnd::Draws().clear();
    // The factory has to be in the script before MakeRenderer(), which creates the device that
    // uses it.
    Script().backEndFactory = [] { return std::make_unique<RecordingBackEnd>(); };
    MakeRenderer();
    // Outside a scene nothing is drawn.
    renderer->RenderScreenAlignedQuad(0.0f, 0.0f);
    EXPECT_TRUE(RecordingBackEnd::Draws().empty());

    ASSERT_TRUE(renderer->Begin());
    renderer->RenderScreenAlignedQuad(0.0f, 0.0f);
    renderer->RenderScreenAlignedQuad(0.5f, 0.5f);
    renderer->End();
    ASSERT_EQ(RecordingBackEnd::Draws().size(), 2u);
    // Each vertex is x, y, z, u, v, in strip order: bottom left, top left, bottom right, top
    // right. v runs downwards, so the bottom edge at y = -1 has v = 1.
    const std::vector<float> square = {-1, -1, 0, 0, 1, -1, 1, 0, 0, 0, 1, -1, 0, 1, 1, 1, 1, 0, 1, 0};
    // A margin of 0.5 moves the corners from 1 to 1.5 on each side, while the texture coordinates
    // stay 0 and 1. The picture is stretched past the screen edge, not repeated.
    const std::vector<float> wide = {-1.5f, -1.5f, 0, 0, 1, -1.5f, 1.5f, 0, 0, 0,
                                     1.5f,  -1.5f, 0, 1, 1, 1.5f,  1.5f, 0, 1, 0};
    for (const auto& draw : RecordingBackEnd::Draws()) {
        EXPECT_EQ(draw.type, D3D9::Primitive::TRIANGLESTRIP);
        EXPECT_EQ(draw.count, 2u);
        // Five floats of four bytes make the stride of 20, and a strip of two triangles needs four
        // such vertices.
        EXPECT_EQ(draw.stride, 20u);
        EXPECT_EQ(draw.fvf, 0x102u);
    }
    EXPECT_EQ(RecordingBackEnd::Draws()[0].data, square);
    EXPECT_EQ(RecordingBackEnd::Draws()[1].data, wide);
    EXPECT_EQ(renderer->GetDriver()->GetCurrentVertexFormat(), 0x102u);
    const D3D9::DeviceRecords records = Device()->GetRecords();
    // The quad leaves both samplers clamped, so a lookup at the border does not wrap round to the
    // opposite side of the texture.
    for (uint32_t sampler : {0u, 1u}) {
        EXPECT_EQ(records.samplerStates[sampler].at(D3D9::SamplerState::ADDRESSU), D3D9::TextureAddress::CLAMP);
        EXPECT_EQ(records.samplerStates[sampler].at(D3D9::SamplerState::ADDRESSV), D3D9::TextureAddress::CLAMP);
        EXPECT_EQ(records.samplerStates[sampler].at(D3D9::SamplerState::MIPFILTER), D3D9::Filter::LINEAR);
    }

    // A failed draw is only logged. The scene stays usable and End() closes it as usual.
    D3D9::FailCall("DrawPrimitiveUP", D3D9::Result::INVALIDCALL);
    TST::LogCapture log;
    ASSERT_TRUE(renderer->Begin());
    renderer->RenderScreenAlignedQuad(0.0f, 0.0f);
    renderer->End();
    EXPECT_TRUE(log.Contains("Unable to call DrawPrimitiveUP ", "ERROR"));
}

TEST_F(D3D9RendererTest, ARepeatedPictureLeavesTheWindowAloneOnlyWhenAsked)
{
    RecordingBackEnd::Presents() = 0;
    Script().backEndFactory = [] { return std::make_unique<RecordingBackEnd>(); };
    MakeRenderer();
    // One whole frame whose picture is a single clear colour. Present() returns false whether or
    // not the window was reached, so the rows go by the back end's count.
    const auto frame = [&](uint32_t colour) {
        ASSERT_TRUE(renderer->BeginRender());
        renderer->Clear(colour, 1);
        renderer->EndRender();
        EXPECT_FALSE(renderer->Present(true));
    };
    frame(0xFF000000u);
    struct Row
    {
        const char* what;
        bool skip;
        uint32_t colour;
        int reachesTheWindow;
    };
    // The rows build on each other: every row is compared with the picture the row before left in
    // the window. Black in the fifth row has been shown before, but green was shown last, so it
    // counts as new.
    const Row rows[] = {
        {"a repeat, not asked", false, 0xFF000000u, 1},
        {"a repeat, asked", true, 0xFF000000u, 0},
        {"another picture, asked", true, 0xFF00FF00u, 1},
        {"its repeat, asked", true, 0xFF00FF00u, 0},
        {"back to the first picture", true, 0xFF000000u, 1},
        {"its repeat, no longer asked", false, 0xFF000000u, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const int before = RecordingBackEnd::Presents();
        const uint64_t presents = renderer->GetPresentedFrameSignature().presents;
        const uint64_t shown = renderer->GetPresentedFrameSignature().shown;
        // Set again for every row, because the request is used up by one present.
        renderer->SetSkipRepeatedPresent(row.skip);
        frame(row.colour);
        EXPECT_EQ(RecordingBackEnd::Presents() - before, row.reachesTheWindow);
        // A skipped present still counts as presented; only the second counter, shown, follows the
        // window.
        EXPECT_EQ(renderer->GetPresentedFrameSignature().presents, presents + 1) << "counted either way";
        EXPECT_EQ(renderer->GetPresentedFrameSignature().shown - shown, uint64_t(row.reachesTheWindow));
    }
    // After a reset the window has lost its picture: the same calls reach it.
    renderer->SetSkipRepeatedPresent(true);
    frame(0xFF000000u);
    Script().cooperativeLevelResults = {D3D9::Result::DEVICENOTRESET};
    // The begin finds the device ready for a reset, does it and gives up this frame. The frame
    // after it is the first on the new device.
    EXPECT_FALSE(renderer->BeginRender());
    ASSERT_EQ(D3D9::CountCalls("Reset"), 1);
    int before = RecordingBackEnd::Presents();
    renderer->SetSkipRepeatedPresent(true);
    frame(0xFF000000u);
    EXPECT_EQ(RecordingBackEnd::Presents() - before, 1);
    // The ask holds for one present: the next repeat reaches the window.
    renderer->SetSkipRepeatedPresent(true);
    // This repeat uses up the request, so the same picture right after it has to be delivered.
    frame(0xFF000000u);
    before = RecordingBackEnd::Presents();
    frame(0xFF000000u);
    EXPECT_EQ(RecordingBackEnd::Presents() - before, 1);
}

// A probe frame only digests: none of its drawing reaches the back end, and
// its present counts only for the picture the window shows already.
TEST_F(D3D9RendererTest, AProbeFrameDrawsNothingAndCountsOnlyARepeat)
{
    RecordingBackEnd::Presents() = 0;
    RecordingBackEnd::Draws().clear();
    Script().backEndFactory = [] { return std::make_unique<RecordingBackEnd>(); };
    MakeRenderer();
    // The probe's end before its present (a present the caller makes later)
    // or after it.
    const auto frame = [&](float offset, bool probe, bool readBack = false, bool endFirst = false,
                           bool repeats = false) {
        // The probe has to be open before BeginRender(), so that everything the frame draws falls
        // inside it.
        if (probe)
            ASSERT_TRUE(renderer->BeginProbeFrame());
        ASSERT_TRUE(renderer->BeginRender());
        renderer->RenderScreenAlignedQuad(offset, offset);
        if (readBack) {
            // Asking for the back buffer stands for reading the frame back. A probe has drawn
            // nothing that could be read, so such a frame may not pass as a repeat.
            D3D9::Surface* backBuffer = nullptr;
            ASSERT_EQ(Device()->GetBackBuffer(0, 0, 0, &backBuffer), D3D9::Result::OK);
            backBuffer->Release();
        }
        renderer->EndRender();
        // EndProbeFrame() returns true only when the probed frame matches what the window shows,
        // and must say the same before and after the present.
        if (probe && endFirst)
            EXPECT_EQ(renderer->EndProbeFrame(), repeats);
        EXPECT_FALSE(renderer->Present(true));
        if (probe && !endFirst)
            EXPECT_EQ(renderer->EndProbeFrame(), repeats);
    };
    // The first frame sets the states; the second is the steady picture.
    frame(0.0f, false);
    frame(0.0f, false);
    struct Row
    {
        const char* what;
        float offset;
        bool probe, readBack;
        int draws, presents, reachesTheWindow;
    };
    // The order matters. The probe at 0.5 does not count while the window shows 0.0; once that
    // picture is really drawn, the same probe counts as one present. It never draws or reaches the
    // window. With a read-back the identical picture counts for nothing.
    const Row rows[] = {
        {"a probe of the same picture", 0.0f, true, false, 0, 1, 0},
        {"a probe of another picture", 0.5f, true, false, 0, 0, 0},
        {"that picture drawn", 0.5f, false, false, 1, 1, 1},
        {"a probe of it", 0.5f, true, false, 0, 1, 0},
        {"a probe reading back what it drew", 0.5f, true, true, 0, 0, 0},
        {"a frame drawn for real", 0.5f, false, false, 1, 1, 1},
    };
    for (const bool endFirst : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.what) + (endFirst ? ", ended before its present" : ""));
            const std::size_t draws = RecordingBackEnd::Draws().size();
            const int windowPresents = RecordingBackEnd::Presents();
            const uint64_t presents = renderer->GetPresentedFrameSignature().presents;
            const uint64_t shown = renderer->GetPresentedFrameSignature().shown;
            // The last argument is the expected answer of EndProbeFrame(): a probe counts a
            // present exactly when it is a repeat. For frames without a probe it is ignored.
            frame(row.offset, row.probe, row.readBack, endFirst, row.presents == 1);
            EXPECT_EQ(RecordingBackEnd::Draws().size() - draws, std::size_t(row.draws));
            EXPECT_EQ(renderer->GetPresentedFrameSignature().presents - presents, uint64_t(row.presents));
            EXPECT_EQ(RecordingBackEnd::Presents() - windowPresents, row.reachesTheWindow);
            EXPECT_EQ(renderer->GetPresentedFrameSignature().shown - shown, uint64_t(row.reachesTheWindow));
        }
        // Two real frames bring the first picture back as the steady one, so that the second pass
        // starts like the first.
        frame(0.0f, false);
        frame(0.0f, false);
    }
    // Once ended, a probe is over: the next frame draws.
    EXPECT_FALSE(renderer->EndProbeFrame());
    const std::size_t draws = RecordingBackEnd::Draws().size();
    frame(0.0f, false);
    EXPECT_EQ(RecordingBackEnd::Draws().size() - draws, 1u);
}

TEST_F(D3D9RendererTest, ALossInsideAFrameIsOnlyRecordedAndTheResetWaitsForPresent)
{
    MakeRenderer();
    ASSERT_TRUE(renderer->BeginRender());
    Script().cooperativeLevelResults = {D3D9::Result::DEVICELOST};
    TST::LogCapture log;
    // As a mesh or a quad would, in the middle of the frame.
    EXPECT_FALSE(renderer->CheckDevice());
    EXPECT_TRUE(log.Contains("Direct3D device lost", "INFO"));
    EXPECT_EQ(D3D9::CountCalls("Reset"), 0);
    // Asking again must not start the reset either. A reset in the middle of a frame would take
    // away resources the rest of the frame still uses.
    EXPECT_FALSE(renderer->CheckDevice());
    EXPECT_EQ(D3D9::CountCalls("Reset"), 0);
    renderer->EndRender();
    // The scene is closed by now, so this present may reset the device. It still returns false,
    // although the device has recovered.
    EXPECT_FALSE(renderer->Present(true));
    EXPECT_EQ(D3D9::CountCalls("Reset"), 1);
    EXPECT_TRUE(log.Contains("Direct3D device recovered", "INFO"));
    EXPECT_FALSE(renderer->GetDeviceHandler().IsDeviceLost());
}

TEST_F(D3D9RendererTest, ALostDeviceBeforeAFrameIsResetByTheFailedBegin)
{
    MakeRenderer();
    // Still lost once, then ready to be reset.
    Script().cooperativeLevelResults = {D3D9::Result::DEVICELOST, D3D9::Result::DEVICELOST,
                                        D3D9::Result::DEVICENOTRESET};
    EXPECT_FALSE(renderer->BeginRender());
    EXPECT_EQ(D3D9::CountCalls("Reset"), 0);
    EXPECT_TRUE(renderer->GetDeviceHandler().IsDeviceLost());
    // This begin resets the device but still returns false, so the caller skips one more frame.
    // Only the third call opens a frame.
    EXPECT_FALSE(renderer->BeginRender());
    EXPECT_EQ(D3D9::CountCalls("Reset"), 1);
    EXPECT_TRUE(renderer->BeginRender());
    renderer->EndRender();
}

TEST_F(D3D9RendererTest, SixtyFramesSurviveALossAtFrameThirtyAndTheLastFrameIsSaved)
{
    // The configuration is filled in before MakeRenderer() so that the back buffer is made at
    // 64x48, the size the saved pictures are checked for.
    core->GetGraphicConfiguration().SetScreen(&screen);
    screen.SetWidth(64);
    screen.SetHeight(48);
    screen.SetRequestedWidth(64);
    screen.SetRequestedHeight(48);
    MakeRenderer();
    renderer->SetClearColor(0xFF3366CCu);
    TST::TempDir dir;
    TST::LogCapture log;
    int drawn = 0;
    for (int frame = 0; frame < 60; ++frame) {
        // Only the present of frame 30 fails. That same call also resets the device, so frame 31
        // begins normally and no frame goes undrawn.
        if (frame == 30)
            Script().presentResults = {D3D9::Result::DEVICELOST};
        if (renderer->BeginRender()) {
            renderer->ClearAll();
            renderer->EndRender();
            ++drawn;
        }
        // Called even when the begin failed, since a present is also where a lost device gets
        // recovered.
        renderer->Present(true);
    }
    EXPECT_EQ(drawn, 60);
    EXPECT_EQ(log.Count("Direct3D device lost", "INFO"), 1);
    EXPECT_EQ(log.Count("Trying to ResetDevice", "INFO"), 1);
    EXPECT_EQ(log.Count("Direct3D device recovered", "INFO"), 1);
    // Sixty presents less the one that met the loss.
    EXPECT_EQ(Device()->GetRecords().presents, 59u);

    const std::string path = dir.Join("last.png");
    ASSERT_TRUE(renderer->SaveScreenshot(path));
    uint32_t argb = 0, width = 0, height = 0;
    ASSERT_TRUE(ReadPng(path, argb, width, height));
    EXPECT_EQ(width, 64u);
    EXPECT_EQ(height, 48u);
    EXPECT_EQ(argb, 0xFF3366CCu);
    // The folder does not exist, so the file cannot be opened and the failure comes back as false.
    EXPECT_FALSE(renderer->SaveScreenshot(dir.Join("missing/last.png")));

    // The format follows the extension: the shipped ".jpg", and BMP, read
    // back by their own decoder; a name no encoder writes is refused.
    for (const char* name : {"last.jpg", "LAST.JPEG", "last.bmp"}) {
        SCOPED_TRACE(name);
        const std::string other = dir.Join(name);
        ASSERT_TRUE(renderer->SaveScreenshot(other));
        std::FILE* const file = std::fopen(other.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        unsigned char magic[2] = {0, 0};
        EXPECT_EQ(std::fread(magic, 1, 2, file), 2u);
        std::fclose(file);
        // Of the three names only the BMP one ends in 'p', so the last character is enough to tell
        // the formats apart.
        const bool jpeg = other.back() != 'p';
        // A JPEG file starts with the bytes FF D8 and a BMP file with the letters BM, which shows
        // that the extension really chose the encoder.
        EXPECT_EQ(magic[0], jpeg ? 0xFF : 'B');
        EXPECT_EQ(magic[1], jpeg ? 0xD8 : 'M');
        // gd picks its reader by the lower-case extension.
        const std::string lower = dir.Join(std::string("copy") + (jpeg ? ".jpg" : ".bmp"));
        std::rename(other.c_str(), lower.c_str());
        argb = width = height = 0;
        ASSERT_TRUE(ReadWithGd(lower, argb, width, height));
        EXPECT_EQ(width, 64u);
        EXPECT_EQ(height, 48u);
        // JPEG is lossy, so each channel may be off by up to 6; BMP has to give the exact colour.
        EXPECT_TRUE(NearColour(argb, 0xFF3366CCu, jpeg ? 6 : 0)) << std::hex << argb;
    }
    EXPECT_FALSE(renderer->SaveScreenshot(dir.Join("last.xyz")));
    EXPECT_FALSE(renderer->SaveScreenshot(dir.Join("last.hdr")));
    int refused = 0;
    // Exactly two refusals are expected, for .xyz and .hdr. The save into the missing folder has a
    // known extension and must not be reported with this message.
    for (const TST::LogEntry& entry : log.Entries()) {
        EXPECT_EQ(entry.message.find("only PNG"), std::string::npos) << entry.message;
        refused += entry.level == "ERROR" && entry.message.find("its extension names no format written") != std::string::npos;
    }
    EXPECT_EQ(refused, 2);
}

namespace {

// Counts its waits; fails the ones listed.
struct CountingQuery : DPY::AbstractQuery
{
    // Static because the queries are made inside CreateQuery(), out of the test's reach. The count
    // runs over all queries together, so each row starts by setting it back.
    static int& Waits()
    {
        static int waits = 0;
        return waits;
    }
    static std::vector<bool>& Results()
    {
        static std::vector<bool> results;
        return results;
    }
    bool IssueAndWait() override
    {
        // The index is taken before the count goes up, so the first wait reads entry 0. Waits
        // beyond the end of the list succeed.
        const std::size_t n = static_cast<std::size_t>(Waits()++);
        return n < Results().size() ? Results()[n] : true;
    }
};

// Replaces only the query, so the results of the waits can be scripted without a device.
struct QueryRenderer : DPY::D3D9Renderer
{
    QueryRenderer() : DPY::D3D9Renderer(false) {}
    DPY::AbstractQuery* CreateQuery() override { return new CountingQuery; }
};

} // namespace

TEST_F(D3D9RendererTest, SynchronizationHelperMeasuresOnce)
{
    core->SetRenderer(new QueryRenderer);
    struct Row
    {
        std::vector<bool> results;
        bool measured;
        int waitsAfterTwoAsks;
    };
    // A measurement takes two waits. With {true, true} the first ask does both. With {false, true}
    // the first wait fails, and the second ask does not try again. With {true, false, true} the
    // first ask fails at its second wait, and the next ask repeats only that one, making three.
    const Row rows[] = {
        {{true, true}, true, 2},
        {{false, true}, false, 1},
        {{true, false, true}, true, 3},
    };
    for (const Row& row : rows) {
        CountingQuery::Waits() = 0;
        CountingQuery::Results() = row.results;
        DPY::SynchronizationHelper helper;
        const double first = helper.GetElapsedTime();
        const double second = helper.GetElapsedTime();
        // Only the third row has three results. It is the one whose first ask fails and whose
        // second succeeds.
        if (row.results.size() == 3) {
            EXPECT_EQ(first, -1.0);
        }
        EXPECT_EQ(second >= 0.0, row.measured);
        EXPECT_EQ(CountingQuery::Waits(), row.waitsAfterTwoAsks);
        // Once measured, the value is kept without waiting again.
        EXPECT_EQ(helper.GetElapsedTime(), second);
        EXPECT_EQ(CountingQuery::Waits(), row.waitsAfterTwoAsks);
    }
}

#include <thread>

#include "library/dev/src/sys/Window.h"
#include "library/dev/src/testsupport/WindowPumpHost.h"
#include "platform/window/NativeWindow.h"

TEST_F(D3D9RendererTest, WithAWindowResetsRunOnTheWindowThread)
{
    TST::WindowPumpHost::Install();
    const WND::WindowHandle host = WND::CreateMessageWindow("Host page");
    auto* window = new SYS::Window(host);
    renderer = new DPY::D3D9Renderer(false);
    core->SetRenderer(renderer);
    ASSERT_TRUE(renderer->Initialize(window, screen));
    // Notes the thread each reset runs on. The connection is declared after the vector its slot
    // writes to, so it is cut before the vector goes away.
    std::vector<std::thread::id> resetThreads;
    boost::signals2::scoped_connection reset =
        renderer->ConnectOnDeviceReset([&] { resetThreads.push_back(std::this_thread::get_id()); });

    // Changing the multisample type makes ApplyDisplaySettings() reset the device, the first of
    // the two resets counted below.
    screen.SetMultisampleType(2);
    renderer->ApplyDisplaySettings(screen);
    // A loss found by a present is reset there too, the loop thread waiting.
    Script().presentResults = {D3D9::Result::DEVICELOST};
    EXPECT_FALSE(renderer->Present(false));
    // The vector is read without a lock, which works because both calls return only after the
    // window thread has finished the reset.
    ASSERT_EQ(resetThreads.size(), 2u);
    for (const std::thread::id id : resetThreads)
        EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_FALSE(renderer->GetDeviceHandler().IsDeviceLost());
    // The second reset, caused by the loss, must keep the settings applied by the first.
    EXPECT_EQ(Device()->GetRecords().presentParameters.MultiSampleType, 2u);

    // The renderer was initialized with this window, so it is taken off the core before the window
    // is deleted, and the native handle goes last.
    core->SetRenderer(nullptr);
    delete window;
    WND::DestroyWindow(host);
}
