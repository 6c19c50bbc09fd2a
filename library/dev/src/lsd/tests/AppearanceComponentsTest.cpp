// Twinkling colours, fading near the camera and textures from an address.
#include "library/dev/src/lsd/AppearanceComponents.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "library/dev/src/cln/Sphere.h"
#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/NullRenderer.h"
#include "library/dev/src/dpy/TextureLoadingThread.h"
#include "library/dev/src/gaf/DownloadMemoryCache.h"
#include "library/dev/src/gaf/DownloadResult.h"
#include "library/dev/src/gaf/tests/support/DownloadTestSupport.h"
#include "library/dev/src/gaf/tests/support/LoopbackHttpServer.h"
#include "library/dev/src/lsd/AttributeKeys.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/lsd/tests/support/ElementFixtures.h"
#include "library/dev/src/testsupport/ManualClock.h"

namespace {

using LSDTest::ElementWorld;
using LSDTest::FakeModel;
using LSDTest::TestElement;

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;

class AppearanceComponentsTest : public ::testing::Test
{
protected:
    ElementWorld world;
};

// Adds a twinkle running on the test's clock to an animated element.
LSD::TwinkleColorComponent& Twinkle(TestElement& element, TST::ManualClock& clock, float period, uint32_t first,
                                    uint32_t second)
{
    if (!element.GetComponent("ComputeAnim"))
        element.AddComponent(new LSD::ComputeAnimComponent);
    element.RemoveComponent("TwinkleColor");
    auto* const twinkle = new LSD::TwinkleColorComponent(&clock);
    element.AddComponent(twinkle);
    twinkle->Start(period, first, second);
    return *twinkle;
}

TEST_F(AppearanceComponentsTest, TwinkleGoesFromTheSecondColourToTheFirstAndBack)
{
    std::unique_ptr<TestElement> element(world.Make());
    TST::ManualClock clock(10000);
    LSD::TwinkleColorComponent& twinkle = Twinkle(*element, clock, 1000, kRed, kBlue);
    twinkle.Compute();
    EXPECT_EQ(element->GetRenderColor(), kBlue);
    clock.Advance(500);
    twinkle.Compute();
    EXPECT_EQ(element->GetRenderColor(), 0xFF800080u);
    clock.Advance(500);
    twinkle.Compute();
    EXPECT_EQ(element->GetRenderColor(), kRed);
    clock.Advance(250);
    twinkle.Compute();
    EXPECT_EQ(element->GetRenderColor(), 0xFFBF0040u);
}

TEST_F(AppearanceComponentsTest, TwinkleWaitsForAnimationAndVisibility)
{
    std::unique_ptr<TestElement> element(world.Make());
    element->SetRenderColor(0xFF123456u);
    TST::ManualClock clock;
    auto* const still = new LSD::TwinkleColorComponent(&clock);
    element->AddComponent(still);
    still->Start(1000, kRed, kBlue);
    still->Compute();
    EXPECT_EQ(element->GetRenderColor(), 0xFF123456u);
    element->AddComponent(new LSD::ComputeAnimComponent);
    element->SetAttribute(LSD::Key::IsInvisible, 1);
    still->Compute();
    EXPECT_EQ(element->GetRenderColor(), 0xFF123456u);
    element->SetAttribute(LSD::Key::IsInvisible, 0);
    still->Compute();
    EXPECT_EQ(element->GetRenderColor(), kBlue);
}

TEST_F(AppearanceComponentsTest, TwinklePeriodBelowOneMillisecondCountsAsOne)
{
    std::unique_ptr<TestElement> element(world.Make());
    TST::ManualClock clock(50);
    for (const float period : {0.0f, -40.0f}) {
        SCOPED_TRACE(period);
        LSD::TwinkleColorComponent& twinkle = Twinkle(*element, clock, period, kRed, kBlue);
        EXPECT_EQ(twinkle.GetPeriod(), 1u);
        twinkle.Compute();
        EXPECT_EQ(element->GetRenderColor(), kBlue);
        clock.Advance(1);
        twinkle.Compute();
        EXPECT_EQ(element->GetRenderColor(), kRed);
    }
}

TEST_F(AppearanceComponentsTest, RestartedTwinkleReplacesTheFirstAndStopRestoresTheColour)
{
    std::unique_ptr<TestElement> element(world.Make());
    element->AddComponent(new LSD::ComputeAnimComponent);
    element->SetRenderColor(0x80102030u);
    element->StartTwinkle(1000, kRed, kBlue);
    element->GetComponent("TwinkleColor")->Compute();
    EXPECT_EQ(element->GetRenderColor(), kBlue);
    element->StartTwinkle(400, kBlue, kRed);
    int twinkles = 0;
    for (const LSD::ElementComponent* component : element->GetComponents())
        twinkles += component->GetName() == "TwinkleColor";
    EXPECT_EQ(twinkles, 1);
    auto* const second = dynamic_cast<LSD::TwinkleColorComponent*>(element->GetComponent("TwinkleColor"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetPeriod(), 400u);
    second->Compute();
    EXPECT_EQ(element->GetRenderColor(), kRed);
    element->StopTwinkle();
    EXPECT_EQ(element->GetComponent("TwinkleColor"), nullptr);
    EXPECT_EQ(element->GetRenderColor(), 0x80102030u);
}

TEST_F(AppearanceComponentsTest, AlwaysVisibleListsItsElementEachFrameUntilItGoes)
{
    std::unique_ptr<TestElement> element(world.Make());
    element->SetAttribute(LSD::Key::IsAlwaysVisible, 1);
    element->CreateComponentsFromAttributes();
    LSD::ElementComponent* const always = element->GetComponent("AlwaysVisible");
    ASSERT_NE(always, nullptr);
    always->Compute();
    always->Compute();
    EXPECT_EQ(world.scene.GetAlwaysVisibleElements().size(), 2u);
    element->RemoveComponent("AlwaysVisible");
    EXPECT_EQ(world.scene.GetAlwaysVisibleElements().size(), 1u);
}

class FadeTest : public AppearanceComponentsTest
{
protected:
    FadeTest() : element(world.Make("dome")), sphere(SPM::V3d(0, 0, 0), 100)
    {
        model = new FakeModel;
        model->volume = &sphere;
        element->SetModel(model);
        element->SetAttribute(LSD::Key::FadeOnCameraProximity, 1);
        element->CreateComponentsFromAttributes();
        fade = dynamic_cast<LSD::FadeOnCameraProximityComponent*>(element->GetComponent("FadeOnCameraProximity"));
    }
    ~FadeTest() override { LSD::GetElementEngineServices().humanDisplayDistance = 0; }

    float FadeWithCameraAt(const SPM::V3d& eye)
    {
        world.render.camera.SetLocalMatrix(SPM::Mtx4x3(eye));
        fade->Compute();
        return float(element->GetRenderColor() >> 24) / 255.0f;
    }

    std::unique_ptr<TestElement> element;
    CLN::Sphere sphere;
    FakeModel* model = nullptr;
    LSD::FadeOnCameraProximityComponent* fade = nullptr;
};

TEST_F(FadeTest, DeepInsideTheSphereFadesByHorizontalDistance)
{
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->GetCamera(), &world.render.camera);
    EXPECT_NEAR(FadeWithCameraAt(SPM::V3d(10, 0, 0)), 0.85f * 10.0f / 55.0f, 1.0f / 255.0f);
    EXPECT_TRUE(fade->IsFading());
    EXPECT_TRUE(element->HasAttribute(LSD::Key::IsGhosted));
    // Straight above the centre: fully faded.
    EXPECT_NEAR(FadeWithCameraAt(SPM::V3d(0, 30, 0)), 0.0f, 1e-6f);
}

TEST_F(FadeTest, NearTheCullingDistanceFadesOut)
{
    sphere.Set(SPM::V3d(0, 0, 0), 10);
    LSD::GetElementEngineServices().humanDisplayDistance = 1000;
    EXPECT_NEAR(FadeWithCameraAt(SPM::V3d(900, 0, 0)), 0.5f, 1.0f / 255.0f);
    EXPECT_TRUE(fade->IsFading());
    for (const float away : {800.0f, 500.0f, 1000.0f, 1500.0f}) {
        SCOPED_TRACE(away);
        EXPECT_FLOAT_EQ(FadeWithCameraAt(SPM::V3d(0, 0, away)), 1.0f);
        EXPECT_FALSE(fade->IsFading());
        EXPECT_FALSE(element->HasAttribute(LSD::Key::IsGhosted));
    }
    LSD::GetElementEngineServices().humanDisplayDistance = 0;
    EXPECT_FLOAT_EQ(FadeWithCameraAt(SPM::V3d(900, 0, 0)), 1.0f);
}

TEST_F(FadeTest, ScriptGhostIsLeftAloneUntilTheComponentFades)
{
    element->SetRenderAsGhost(true);
    EXPECT_NEAR(FadeWithCameraAt(SPM::V3d(0, 0, 5000)), 0.5f, 1.0f / 255.0f);
    EXPECT_TRUE(element->HasAttribute(LSD::Key::IsGhosted));
    element->SetAttribute(LSD::Key::FadeOnCameraProximity, 0);
    fade->Compute();
    EXPECT_TRUE(element->HasAttribute(LSD::Key::IsGhosted));
    element->SetAttribute(LSD::Key::FadeOnCameraProximity, 1);
    element->SetRenderAsGhost(false);
    FadeWithCameraAt(SPM::V3d(10, 0, 0));
    ASSERT_TRUE(fade->IsFading());
    // Its own ghosting is not taken for someone else's.
    EXPECT_FLOAT_EQ(FadeWithCameraAt(SPM::V3d(0, 0, 5000)), 1.0f);
    EXPECT_FALSE(element->HasAttribute(LSD::Key::IsGhosted));
}

class TextureDownloadTest : public AppearanceComponentsTest
{
protected:
    TextureDownloadTest() : element(world.Make("poster"))
    {
        DPY::Core::GetInstance()->SetRenderer(new DPY::NullRenderer);
        model = new FakeModel;
        element->SetModel(model);
        download = dynamic_cast<LSD::TextureDownloadComponent*>(element->GetComponent("TextureDownload"));
    }
    ~TextureDownloadTest() override
    {
        element.reset();
        GAFTest::ReleaseDownloader();
        while (GAF::DownloadMemoryCache::PeekInstance())
            GAF::DownloadMemoryCache::ReleaseInstance();
        DPY::TextureLoadingThread::ReleaseInstance();
        DPY::Core::ReleaseInstance();
    }

    std::unique_ptr<TestElement> element;
    FakeModel* model = nullptr;
    LSD::TextureDownloadComponent* download = nullptr;
};

TEST_F(TextureDownloadTest, OnlyTheLastAddressAskedForIsApplied)
{
    GAFTest::FreshDownloader();
    GAFTest::LoopbackHttpServer server;
    server.Route("/first.png", GAFTest::LoopbackHttpServer::Body("first", "image/png"));
    server.Route("/second.png", GAFTest::LoopbackHttpServer::Body("second", "image/png"));
    ASSERT_NE(download, nullptr);
    download->ChangeAllMaterialsWithTextureFromUrl(server.Url("/first.png"));
    download->ChangeAllMaterialsWithTextureFromUrl(server.Url("/second.png"));
    // Delivered by the element's own frame, as in the client.
    ASSERT_TRUE(GAFTest::WaitUntil([this] {
        element->Compute();
        return !model->givenTextures.empty();
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    element->Compute();
    ASSERT_EQ(model->givenTextures.size(), 1u);
    EXPECT_EQ(model->givenTextures[0]->GetName(), server.Url("/second.png"));
}

TEST_F(TextureDownloadTest, CachedResultsReuseTheTextureMadeForTheirAddress)
{
    const std::string url = "http://127.0.0.1:1/poster.png";
    GAF::DownloadResult fresh;
    fresh.SetUrl(url);
    fresh.SetContent(std::string("png"));
    fresh.SetDeleteAfterUse(false);
    download->OnDownloaded(&fresh, nullptr);
    ASSERT_EQ(model->givenTextures.size(), 1u);
    DPY::AbstractTexture* const made = model->givenTextures[0];
    EXPECT_EQ(made->GetName(), url);

    GAF::DownloadResult cached;
    cached.SetUrl(url);
    cached.SetContent(std::string("png"));
    cached.SetFromCache(true);
    cached.SetDeleteAfterUse(false);
    download->OnDownloaded(&cached, nullptr);
    ASSERT_EQ(model->givenTextures.size(), 2u);
    EXPECT_EQ(model->givenTextures[1], made);

    // An empty answer fills nothing and changes nothing.
    GAF::DownloadResult empty;
    empty.SetUrl("http://127.0.0.1:1/empty.png");
    empty.SetDeleteAfterUse(false);
    download->OnDownloaded(&empty, nullptr);
    EXPECT_EQ(model->givenTextures.size(), 2u);
}

TEST_F(TextureDownloadTest, ScriptsAskThroughTheComponentTable)
{
    GAFTest::FreshDownloader();
    GAFTest::LoopbackHttpServer server;
    server.Route("/lua.png", GAFTest::LoopbackHttpServer::Body("lua", "image/png"));
    LuaPlus::LuaState* const state = LuaPlus::LuaState::Create(true);
    {
        LSDTest::FakeComputations computations;
        computations.state = state;
        world.definition.CreateLuaTable(state);
        ASSERT_EQ(state->DoString("All = {}"), 0);
        LuaPlus::LuaObject all = state->GetGlobal("All");
        std::unique_ptr<TestElement> poster(new TestElement(&world.parameters, &computations, &world.render));
        poster->SetElementName("poster");
        poster->Initialize(world.definition);
        auto* const posterModel = new FakeModel;
        poster->SetModel(posterModel);
        poster->InitLuaObject(all);
        const std::string url = server.Url("/lua.png");
        EXPECT_EQ(state->DoString(("local ok, err = pcall(function()\n"
                                   "  All.poster.components.TextureDownload:ChangeAllMaterialsWithTextureFromUrl()\n"
                                   "end)\n"
                                   "assert(not ok and err:find('bad argument'))\n"
                                   "All.poster.components.TextureDownload:ChangeAllMaterialsWithTextureFromUrl('" +
                                   url + "')")
                                      .c_str()),
                  0);
        LSD::ElementComponent* const component = poster->GetComponent("TextureDownload");
        ASSERT_TRUE(GAFTest::WaitUntil([&] {
            component->Compute();
            return !posterModel->givenTextures.empty();
        }));
        EXPECT_EQ(posterModel->givenTextures[0]->GetName(), url);
        all.Reset();
        poster.reset();
    }
    LuaPlus::LuaState::Destroy(state);
    LUA::ResetMetatableCaches();
}

} // namespace
