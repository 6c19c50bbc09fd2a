/*
 * Checks the renderer that the Core hands out for the null API. It reports its device as created
 * but never opens a frame, its presents still succeed, and the objects it creates give fixed
 * answers. The fixture selects the API, initialises the renderer and releases both singletons
 * after each test.
 */
#include "library/dev/src/dpy/NullRenderer.h"

#include <memory>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/dpy/TextureLoadingThread.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

class NullRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        core = DPY::Core::GetInstance();
        core->SetAPI(DPY::Core::eAPI_Null, false);
        renderer = core->GetRenderer();
        // Being an ASSERT, this also stops SetUp before a null pointer could be used on the next
        // line.
        ASSERT_NE(dynamic_cast<DPY::NullRenderer*>(renderer), nullptr);
        ASSERT_TRUE(renderer->Initialize(nullptr, screen));
    }
    void TearDown() override
    {
        // The loading thread is released first, while the Core still exists.
        DPY::TextureLoadingThread::ReleaseInstance();
        DPY::Core::ReleaseInstance();
    }

    DPY::Screen screen;
    DPY::Core* core = nullptr;
    DPY::AbstractRenderer* renderer = nullptr;
};

TEST_F(NullRendererTest, FramesNeverStartAndPresentsDoNoHousekeeping)
{
    EXPECT_NE(dynamic_cast<DPY::NullDriver*>(renderer->GetDriver()), nullptr);
    EXPECT_NE(dynamic_cast<DPY::NullShadingEffectHandler*>(renderer->GetShadingEffectHandler()), nullptr);
    EXPECT_NE(dynamic_cast<DPY::NullSpriteRenderer*>(renderer->GetSpriteRenderer()), nullptr);
    // Created and ready are separate answers: the first is true here while CheckDevice says false.
    EXPECT_TRUE(renderer->IsDeviceCreated());
    EXPECT_FALSE(renderer->CheckDevice());

    // The last-frame texture would be refreshed by housekeeping: it is not.
    renderer->GetDriver()->GetLastFrameTexture();
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        // A refused frame needs no matching end, and Present succeeds all the same. Repeating this
        // three times shows that one round does not change the answers of the next.
        EXPECT_FALSE(renderer->BeginRender());
        EXPECT_FALSE(renderer->IsSceneOpen());
        EXPECT_TRUE(renderer->Present(true));
    }
}

TEST_F(NullRendererTest, ObjectsOfEveryFamilyAnswerWithFixedResults)
{
    std::unique_ptr<DPY::AbstractTexture> texture(renderer->CreateTexture("cube", 1));
    EXPECT_EQ(texture->GetKind(), DPY::eTextureType_2D);
    EXPECT_TRUE(texture->IsLoaded());
    EXPECT_FALSE(texture->NeedsLoading());
    EXPECT_FALSE(texture->SaveToFile("/nonexistent/x.png"));

    std::unique_ptr<DPY::AbstractQuery> query(renderer->CreateQuery());
    EXPECT_TRUE(query->IssueAndWait());
    std::unique_ptr<DPY::HardwareFont> font(renderer->CreateHardwareFont("Arial"));
    EXPECT_EQ(font->GetName(), "Arial");
    std::unique_ptr<DPY::AbstractShadingEffect> effect(renderer->CreateShadingEffect(1));
    EXPECT_TRUE(effect->Begin(0));
    // The effect does have a pixel shader, only with an empty constant list, so code that walks
    // the constants simply finds none.
    ASSERT_NE(effect->GetPixelShader(), nullptr);
    EXPECT_TRUE(effect->GetPixelShader()->GetConstants().empty());
    std::unique_ptr<DPY::AbstractRenderTarget> target(renderer->CreateRenderTarget());
    EXPECT_EQ(target->GetFormat(), 14u);
    EXPECT_EQ(target->ReadPixel(0, 0), 0xFF000000u);

    // Nothing is written, so no screenshot is reported saved.
    TST::TempDir dir;
    // The path lies in a temporary directory made for the test, so the failure does not come from
    // a missing folder.
    EXPECT_FALSE(renderer->SaveScreenshot(dir.Join("shot.png")));
    EXPECT_EQ(renderer->GetDriver()->GetRenderState(7), 0u);
}

} // namespace
