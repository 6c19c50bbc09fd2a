// Direct3D 9 render targets over the memory device (types, read-back,
// device reset), and what is built on them: render-to-texture and texture
// compositions.
#include "library/dev/src/dpy/D3D9RenderTarget.h"

#include <memory>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/D3D9Texture.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/Image.h"
#include "library/dev/src/dpy/RenderToTextureHelper.h"
#include "library/dev/src/dpy/TextureComposer.h"
#include "library/dev/src/dpy/TextureHandler.h"
#include "library/dev/src/dpy/tests/support/D3D9Fixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Adds two helpers to the shared fixture. Both go through the renderer, so a test calls
// MakeRenderer() before either of them. ClearInto() gives a target known pixels without any
// drawing, and LoseTheDevice() puts the device into a loss that lasts, so tests that use it do so
// as their last step.
class D3D9RenderTargetTest : public TST::D3D9Fixture
{
protected:
    // The target drawn into and cleared to the colour.
    void ClearInto(DPY::D3D9RenderTarget& target, uint32_t argb)
    {
        // Clear() works on whatever is bound, so the target has to be in slot 0 first. The default
        // targets are bound again afterwards so that nothing later lands in the target by
        // accident.
        renderer->GetDriver()->SetRenderTarget(0, &target);
        renderer->Clear(argb, DPY::eClear_Color);
        renderer->GetDriver()->BindDefaultRenderTargets();
    }
    void LoseTheDevice()
    {
        // Eight queued answers cover repeated level checks. With the flag alone, the next check
        // could find the device ready and recover it.
        for (int i = 0; i < 8; ++i)
            Script().cooperativeLevelResults.push_back(D3D9::Result::DEVICELOST);
        renderer->GetDeviceHandler().SetDeviceLost(true);
    }
};

TEST_F(D3D9RenderTargetTest, PixelsAreReadBackAndOutsideTheTargetIsOpaqueBlack)
{
    MakeRenderer();
    // The same expectations run with no multisampling and with four samples, so reading back must
    // hide the difference from the caller.
    for (const uint32_t multisample : {0u, 4u}) {
        SCOPED_TRACE(multisample);
        DPY::D3D9RenderTarget target(renderer);
        ASSERT_TRUE(target.Construct(DPY::eRenderTarget_ColorSurface, 16, 8, 1, multisample, false));
        EXPECT_EQ(target.IsMultisampled(), multisample != 0);
        EXPECT_EQ(target.GetFormat(), 1u);
        ClearInto(target, 0xFF123456u);
        // In a 16x8 target (15, 7) is the last pixel inside. x = 16 and y = 8 are the first ones
        // outside, one per axis, and give opaque black instead of the clear colour.
        EXPECT_EQ(target.ReadPixel(15, 7), 0xFF123456u);
        EXPECT_EQ(target.ReadPixel(16, 0), 0xFF000000u);
        EXPECT_EQ(target.ReadPixel(0, 8), 0xFF000000u);
        DPY::Image image;
        // The region starts at (4, 2) and is 8x4, so pixel (7, 3) of the image is pixel (11, 5) of
        // the target.
        ASSERT_TRUE(target.ReadPixels(image, 4, 2, 8, 4));
        EXPECT_EQ(image.GetWidth(), 8u);
        EXPECT_EQ(image.GetFormat(), 1u);
        EXPECT_EQ(image.GetPixel(7, 3), 0xFF123456u);
    }
    // A target that was never constructed has no surface to read, and answers like a position
    // outside.
    DPY::D3D9RenderTarget unbuilt(renderer);
    EXPECT_EQ(unbuilt.ReadPixel(0, 0), 0xFF000000u);

    // A system-memory target is read where it is.
    DPY::D3D9RenderTarget copy(renderer);
    ASSERT_TRUE(copy.Construct(DPY::eRenderTarget_SystemMemoryTexture, 4, 4, 1, 0, false));
    copy.GetSurface()->Fill(0xFF0A0B0Cu);
    EXPECT_EQ(copy.ReadPixel(3, 3), 0xFF0A0B0Cu);
}

TEST_F(D3D9RenderTargetTest, EachTypeMakesItsSurfaceAndAnUnknownTypeNothing)
{
    MakeRenderer();
    struct Row
    {
        // The format is the library's own number, not Direct3D's: the depth failure below asks for
        // 10 and the log reports 77.
        uint32_t type, format;
        bool texture;
        uint32_t pool;
    };
    const Row rows[] = {{1, 1, true, D3D9::Pool::DEFAULT},  {2, 1, false, D3D9::Pool::DEFAULT},
                        {3, 10, false, D3D9::Pool::DEFAULT}, {4, 2, false, D3D9::Pool::DEFAULT},
                        {5, 10, false, D3D9::Pool::DEFAULT}, {6, 1, true, D3D9::Pool::SYSTEMMEM}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        DPY::D3D9RenderTarget target(renderer);
        ASSERT_TRUE(target.Construct(row.type, 32, 16, row.format, 0, false));
        ASSERT_NE(target.GetSurface(), nullptr);
        EXPECT_EQ(target.GetTexture() != nullptr, row.texture);
        EXPECT_EQ(target.GetDescription().Pool, row.pool);
        EXPECT_TRUE(target.HasDeviceResetHandler());
        // Type 4 is held only to its surface, texture, pool and reset handler; its width and
        // format are not pinned here.
        if (row.type != 4) {
            EXPECT_EQ(target.GetWidth(), 32u);
            EXPECT_EQ(target.GetFormat(), row.format);
        }
    }

    TST::LogCapture log;
    DPY::D3D9RenderTarget invalid(renderer);
    EXPECT_FALSE(invalid.Construct(7, 32, 16, 1, 0, false));
    EXPECT_EQ(log.Count("Invalid RenderTarget type", "ERROR"), 1);
    // A refused type must leave nothing behind, neither a surface nor a handler that a later reset
    // would call.
    EXPECT_FALSE(invalid.HasDeviceResetHandler());
    EXPECT_EQ(invalid.GetSurface(), nullptr);

    D3D9::FailCall("CreateDepthStencilSurface", D3D9::Result::OUTOFVIDEOMEMORY);
    DPY::D3D9RenderTarget depth(renderer);
    EXPECT_FALSE(depth.Construct(3, 32, 16, 10, 0, false));
    EXPECT_EQ(log.Count("Unable to create depth surface 32x16 format 77", "ERROR"), 1);
    // The refusal goes by the target's type, so it comes even though this target's surface could
    // not be created.
    depth.GenerateMipMaps();
    EXPECT_EQ(log.Count("No MipMap supported on depth stencil surface !", "ERROR"), 1);
}

TEST_F(D3D9RenderTargetTest, AColourTextureTargetIsLinkedAndRebuiltAfterAReset)
{
    MakeRenderer();
    DPY::D3D9RenderTarget target(renderer);
    ASSERT_TRUE(target.Construct(DPY::eRenderTarget_ColorTexture, 64, 32, 1, 0, true));
    EXPECT_EQ(target.GetTexture()->GetUsage(), D3D9::Usage::RENDERTARGET | D3D9::Usage::AUTOGENMIPMAP);
    EXPECT_EQ(target.GetTexture()->GetGeneratedMipCount(), 1u);
    DPY::D3D9Texture linked("linked");
    // Linking shares the target's device texture instead of copying it: the pointer is the same
    // and the size comes from the target.
    EXPECT_TRUE(linked.LinkToRenderTarget(&target));
    EXPECT_EQ(linked.GetOwnDeviceTexture(), target.GetTexture());
    EXPECT_EQ(linked.GetWidth(), 64u);
    // Direct3D 9 refuses a reset while a default-pool resource is still referenced, so the link is
    // dropped before the reset below.
    linked.ReleaseDeviceTexture();

    TST::LogCapture log;
    DPY::D3D9RenderTarget empty(renderer);
    EXPECT_FALSE(linked.LinkToRenderTarget(&empty));
    EXPECT_EQ(log.Count("Trying to link texture on uninitialized RenderTarget", "WARN"), 1);

    // The default-pool target lets the reset through and comes back the same.
    ASSERT_TRUE(renderer->GetDeviceHandler().ResetDevice());
    // The texture is asked for again because a pointer taken before the reset is no longer valid.
    // Size and usage must match what Construct() was given.
    ASSERT_NE(target.GetTexture(), nullptr);
    EXPECT_EQ(target.GetWidth(), 64u);
    EXPECT_EQ(target.GetTexture()->GetUsage(), D3D9::Usage::RENDERTARGET | D3D9::Usage::AUTOGENMIPMAP);
}

TEST_F(D3D9RenderTargetTest, RenderToTextureGivesANamedTextureOfThePicture)
{
    MakeRenderer();
    DPY::RenderToTextureHelper helper(16, 8, "portrait");
    // Nothing is drawn after this, so the clear colour is the whole picture and can be checked at
    // its last pixel.
    ASSERT_TRUE(helper.PrepareRender(0xFF00FF00u));
    helper.RestoreDefaultTargets();
    DPY::AbstractTexture* const texture = helper.GetResultAsTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(renderer->GetTextureHandler().FindTexture("portrait"), texture);
    EXPECT_EQ(texture->GetWidth(), 16u);
    EXPECT_FALSE(texture->HasFilePath());
    DPY::Image pixels;
    pixels.Construct(16, 8, 1);
    ASSERT_TRUE(texture->ReadRegion(pixels, 0, 0, 16, 8));
    EXPECT_EQ(pixels.GetPixel(15, 7), 0xFF00FF00u);

    TST::LogCapture log;
    DPY::RenderToTextureHelper again(16, 8, "portrait");
    ASSERT_TRUE(again.PrepareRender(0xFF0000FFu));
    // The caller owns this image. Taking the result this way does not touch the named texture, so
    // the replacement message counted below comes from the third helper alone.
    std::unique_ptr<DPY::Image> image(again.GetResultAsImage(16, 8));
    EXPECT_EQ(image->GetPixel(0, 0), 0xFF0000FFu);
    DPY::RenderToTextureHelper third(16, 8, "portrait");
    ASSERT_TRUE(third.PrepareRender(0));
    third.RestoreDefaultTargets();
    // The existing texture object is refilled, so pointers handed out for the name earlier stay
    // good.
    EXPECT_EQ(third.GetResultAsTexture(), texture);
    EXPECT_EQ(log.Count("RenderToTexture name already used, replacing old datas portrait | portrait ", "INFO"), 1);
}

TEST_F(D3D9RenderTargetTest, RenderToTextureRefusesSizesBeyondTheHardwareAndALostDevice)
{
    // Set before MakeRenderer() so that the renderer starts with a device limited to 1024x1024.
    Script().caps.MaxTextureWidth = 1024;
    Script().caps.MaxTextureHeight = 1024;
    MakeRenderer();
    TST::LogCapture log;
    DPY::RenderToTextureHelper big(2048, 2048, "big");
    EXPECT_FALSE(big.PrepareRender(0));
    EXPECT_EQ(log.Count("RenderToTexture uses size outside hardware capabilities : 2048x2048", "ERROR"), 1);
    // A zero width is refused as well, even though the height is valid.
    DPY::RenderToTextureHelper none(0, 8, "none");
    EXPECT_FALSE(none.PrepareRender(0));

    LoseTheDevice();
    DPY::RenderToTextureHelper lost(8, 8, "later");
    EXPECT_FALSE(lost.PrepareRender(0));
    EXPECT_EQ(log.Count("RenderToTextureHelper can't render texture later : device is certainly lost", "INFO"), 1);
    // Users of the name hold a texture until a later rendering fills it.
    EXPECT_NE(renderer->GetTextureHandler().FindTexture("later"), nullptr);
}

TEST_F(D3D9RenderTargetTest, ACompositionDrawsItsLayersOrWaitsForTheDevice)
{
    MakeRenderer();
    DPY::Image white;
    white.Construct(8, 4, 1);
    white.Fill(0xFFFFFFFFu);
    DPY::AbstractTexture* const layer = core->CreateEmptyTexture("layer", 0);
    ASSERT_TRUE(layer->LoadFromImage(white));
    renderer->GetTextureHandler().AddTexture("layer", layer);

    DPY::TextureComposer composer;
    // The same texture serves as both layers, each with its own colour.
    composer.AddLayer(layer, 0xFFFF0000u);
    composer.AddLayer(layer, 0x80FFFFFFu);
    TST::LogCapture log;
    EXPECT_TRUE(composer.Compose("face", 16));
    EXPECT_EQ(log.Count("Composing texture 'face' from 2 textures", "INFO"), 1);
    EXPECT_FALSE(composer.IsWaiting());
    // A finished composition drops its layers. The waiting one further down keeps its single
    // layer, which it still needs to draw later.
    EXPECT_EQ(composer.GetLayerCount(), 0u);
    DPY::AbstractTexture* const face = renderer->GetTextureHandler().FindTexture("face");
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(face->IsLoaded());
    // The result has the size of its layers, 8x4.
    EXPECT_EQ(face->GetWidth(), 8u);
    EXPECT_EQ(face->GetHeight(), 4u);
    // Every scoped state is back and the frame is closed.
    EXPECT_FALSE(renderer->IsSceneOpen());
    EXPECT_EQ(renderer->GetDriver()->GetAmbientColour(), 0xFFFFFFFFu);

    LoseTheDevice();
    DPY::TextureComposer waiting;
    waiting.AddLayer(layer, 0xFFFFFFFFu);
    EXPECT_FALSE(waiting.Compose("hair", 0));
    EXPECT_TRUE(waiting.IsWaiting());
    EXPECT_EQ(waiting.GetLayerCount(), 1u);
    EXPECT_EQ(log.Count("TextureComposer is waiting Device", "INFO"), 1);
    // The name is already registered while the composition waits, so users can hold the texture
    // before it has a picture.
    EXPECT_NE(renderer->GetTextureHandler().FindTexture("hair"), nullptr);
}

} // namespace
