// The core's back-end choice, the frame calls and the texture-loading
// mutex, error reports, and texture lookup by path.
#include "library/dev/src/dpy/Core.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/d3d9/ErrorText.h"
#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/NullRenderer.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/dpy/ShaderConstants.h"
#include "library/dev/src/dpy/TextureLoadingMutex.h"
#include "library/dev/src/dpy/TextureLoadingThread.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Gives a test a fresh core with a CountingRenderer in place, so frame calls can be judged by
// their counters, by the recursion count of the texture-loading mutex and by the captured log.
// SetUp installs the renderer before the body runs, and TearDown releases the core so that the
// next test starts from a new one. Cases that choose the back end themselves use plain TEST and
// release their singletons on their own.
class FrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        core = DPY::Core::GetInstance();
        renderer = new DPY::CountingRenderer;
        core->SetRenderer(renderer);
    }
    // The renderer was handed to the core in SetUp and is not deleted here; a test must not delete
    // it either.
    void TearDown() override { DPY::Core::ReleaseInstance(); }

    // Dereferences the peeked instance without a check, so it may be called only while the mutex
    // exists, as it does for the tests between SetUp and TearDown.
    DPY::TextureLoadingMutex& Mutex() { return *DPY::TextureLoadingMutex::PeekInstance(); }

    DPY::Core* core = nullptr;
    DPY::CountingRenderer* renderer = nullptr;
};

} // namespace

TEST(CoreApiTest, NoRendererUntilSetApiAndEveryOtherTypeIsTheNullType)
{
    struct Row
    {
        int type;
        const char* warning;
        bool hasRenderer;
        int apiType;
    };
    const Row rows[] = {
        {1, "OPENGL API not implemented, falling back on NULL API", true, 2},
        {2, nullptr, true, 2},
        {7, nullptr, false, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        DPY::Core* const core = DPY::Core::GetInstance();
        // Holds for the second and third rows only because the end of the previous pass released
        // the core.
        EXPECT_EQ(core->GetRenderer(), nullptr);
        TST::LogCapture log;
        core->SetAPI(row.type, false);
        if (row.warning) {
            EXPECT_EQ(log.Count(row.warning, "WARN", "Quarrow.DPY"), 1);
        }
        // Counts the whole log, so a row without a warning must stay silent and the first row may
        // say nothing beyond its one warning.
        EXPECT_EQ(log.Entries().size(), row.warning ? 1u : 0u) << log.Dump();
        EXPECT_EQ(core->GetAPIType(), row.apiType);
        EXPECT_EQ(core->GetRenderer() != nullptr, row.hasRenderer);
        if (row.hasRenderer) {
            EXPECT_NE(dynamic_cast<DPY::NullRenderer*>(core->GetRenderer()), nullptr);
        }
        const SPM::V3d offset = core->GetScreenOffset();
        EXPECT_EQ(offset.x, 0.0f);
        EXPECT_EQ(offset.y, 0.0f);
        EXPECT_EQ(offset.z, 0.0f);
        // Taken whatever the type.
        ASSERT_NE(DPY::TextureLoadingThread::PeekInstance(), nullptr);
        // The core's release does not stand in for this one: both singletons go at the end of a
        // pass, the loading thread first.
        DPY::TextureLoadingThread::ReleaseInstance();
        DPY::Core::ReleaseInstance();
    }
}

TEST_F(FrameTest, AFailedBeginLeavesTheMutexFreeAndNestedFramesFreeItAtTheOuterEnd)
{
    renderer->SetCanRender(false);
    EXPECT_FALSE(renderer->BeginRender());
    // A refused frame still makes one attempt to restore, and the mutex count of 0 below shows
    // that its failure path keeps no lock.
    EXPECT_EQ(renderer->GetRestoreCount(), 1u);
    EXPECT_EQ(Mutex().GetRecursionCount(), 0u);
    // The failed frame presents nothing.
    EXPECT_FALSE(renderer->Present(true));
    EXPECT_EQ(renderer->GetPresentCount(), 0u);

    renderer->SetCanRender(true);
    ASSERT_TRUE(renderer->BeginRender());
    ASSERT_TRUE(renderer->BeginRender());
    // Two begins give a count of 2; the first end brings it to 1, so this thread still owns the
    // mutex, and the second brings it to 0.
    EXPECT_EQ(Mutex().GetRecursionCount(), 2u);
    renderer->EndRender();
    EXPECT_TRUE(Mutex().IsOwnedByCurrentThread());
    renderer->EndRender();
    EXPECT_EQ(Mutex().GetRecursionCount(), 0u);
    EXPECT_FALSE(Mutex().IsOwnedByCurrentThread());

    // Free means another thread can take it now.
    std::thread other([this] {
        Mutex().Lock();
        Mutex().Unlock();
    });
    other.join();
    // Present returns false here although the count goes from 0 to 1, so the counter, not the
    // result, tells whether a present took place.
    EXPECT_FALSE(renderer->Present(true));
    EXPECT_EQ(renderer->GetPresentCount(), 1u);
}

TEST_F(FrameTest, APresentFromAnotherThreadNeverPresentsInTheMiddleOfAFrameNorWaits)
{
    ASSERT_TRUE(renderer->BeginRender());
    // Starts as true so that the false checked below must have come from the call on the other
    // thread.
    bool fromOther = true;
    std::thread([&] { fromOther = renderer->Present(false); }).join();
    EXPECT_FALSE(fromOther);
    EXPECT_EQ(renderer->GetPresentCount(), 0u);
    renderer->EndRender();

    // While this thread is inside Present it holds the frame mutex: the
    // other thread's Present gives up at once.
    struct Context
    {
        DPY::CountingRenderer* renderer;
        // Three outcomes stay apart: -1 means the hook never ran, 0 that the inner Present
        // returned false, 1 that it returned true.
        std::atomic<int> result{-1};
    } context{renderer};
    renderer->SetPresentHook(
        [](void* data) {
            Context& c = *static_cast<Context*>(data);
            // The join happens inside the outer Present. If the inner call waited for the mutex,
            // neither thread could go on and the test would hang instead of failing.
            std::thread([&c] { c.result = c.renderer->Present(false) ? 1 : 0; }).join();
        },
        &context);
    EXPECT_FALSE(renderer->Present(false));
    EXPECT_EQ(context.result, 0);
    EXPECT_EQ(renderer->GetPresentCount(), 1u);
    // The hook points at context on this stack frame, so it is removed before context goes out of
    // scope.
    renderer->SetPresentHook(nullptr, nullptr);
}

TEST_F(FrameTest, BeginRenderWritesTheShaderTimeAndThePresentAppliesTheConfiguration)
{
    DPY::DPY_ShaderGlobalConstantStorage* const storage = DPY::DPY_ShaderGlobalConstantStorage::GetInstance();
    renderer->SetGlobalTime(2.5f);
    // Read before any BeginRender: SetGlobalTime alone must have put 2.5 in the first component
    // and left the second at 0.
    const float* const time = storage->GetData(DPY::DPY_ShaderGlobalConstantStorage::eGlobalTime);
    EXPECT_EQ(time[0], 2.5f);
    EXPECT_EQ(time[1], 0.0f);

    DPY::Screen screen;
    core->GetGraphicConfiguration().SetScreen(&screen);
    ASSERT_TRUE(renderer->BeginRender());
    renderer->EndRender();
    // Capture starts after the frame has ended, so the size-change message counted below comes
    // from Present.
    TST::LogCapture log;
    renderer->Present(false);
    // The configuration starts changed: the renderer re-applies its display settings.
    EXPECT_EQ(log.Count("Screen needs a size change !"), 1);
    EXPECT_EQ(renderer->GetApplyDisplaySettingsCount(), 1u);
    // The first present used up the change, so the second leaves the count at 1.
    renderer->Present(false);
    EXPECT_EQ(renderer->GetApplyDisplaySettingsCount(), 1u);
    // The screen is a local, so the configuration must let go of it before the test returns;
    // TearDown releases the core only later.
    core->GetGraphicConfiguration().SetScreen(nullptr);
    DPY::DPY_ShaderGlobalConstantStorage::ReleaseInstance();
}

TEST(DisplayErrorTest, ALostDeviceIsInfoAndOtherFailuresAreErrors)
{
    TST::LogCapture log;
    // The value is above the largest int32_t and needs the cast; as a signed result it is
    // negative, the usual mark of a failed HRESULT. 0x12345 fits as it is.
    DPY::DPY_DisplayErrorMsg(static_cast<int32_t>(0x88760868u));
    DPY::DPY_DisplayErrorMsg(static_cast<int32_t>(0x8876086Cu));
    DPY::DPY_DisplayErrorMsg(0x12345);
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].level, "INFO");
    EXPECT_EQ(entries[0].message,
              "The device has been lost but cannot be reset at this time. (D3DERR_DEVICELOST, 0x88760868)");
    EXPECT_EQ(entries[1].level, "ERROR");
    EXPECT_EQ(entries[1].message, "The method call is invalid. (D3DERR_INVALIDCALL, 0x8876086c)");
    EXPECT_EQ(entries[2].level, "ERROR");
    // An unknown code is written twice, padded to eight digits and then unpadded.
    EXPECT_EQ(entries[2].message, "Unknown error (0x00012345, 0x12345)");
}

TEST_F(FrameTest, APathTakesAnotherImageExtensionInOrder)
{
    TST::TempDir dir;
    const std::string png = dir.WriteFile("a/b.png", "png");
    {
        TST::LogCapture log;
        DPY::AbstractTexture* const texture = core->CreateTexture(dir.Join("a/b.tga"), "b");
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(log.Count("found '.png' texture instead of '" + dir.Join("a/b.tga") + "'", "WARN"), 1);
        EXPECT_EQ(texture->GetFilePath(), png);
        EXPECT_EQ(texture->GetSourceUri(), png);
        // CreateTexture passes ownership to the caller, so each texture received here is deleted
        // by the test.
        delete texture;
    }
    const std::string dds = dir.WriteFile("a/b.dds", "dds");
    DPY::AbstractTexture* const texture = core->CreateTexture(dir.Join("a/b.tga"), "b");
    // Both b.dds and b.png exist by now and the .dds wins, so .dds is tried before .png.
    EXPECT_EQ(texture->GetFilePath(), dds);
    delete texture;

    TST::LogCapture log;
    // The vector is spelled out to pick the overload that takes a list of directories; with an
    // empty name it returns null and warns.
    EXPECT_EQ(core->CreateTexture(std::vector<SYS::Uri>{dir.Path()}, "", 0), nullptr);
    EXPECT_EQ(log.Count("Trying to load unnamed texture", "WARN"), 1);
}

TEST_F(FrameTest, ANameWithoutKnownExtensionTriesEachDirectoryInTurn)
{
    TST::TempDir dir;
    const std::string dir1 = dir.MakeDir("dir1");
    const std::string dir2 = dir.MakeDir("dir2");
    const std::string jpg = dir.WriteFile("dir2/wall.jpg", "j");
    EXPECT_EQ(DPY::Core::FindTextureFile("wall", {dir1, dir2}).ToString(), jpg);
    // Compared exactly: ".TGA" is no image extension and is replaced.
    EXPECT_EQ(DPY::Core::FindTextureFile("wall.TGA", {dir1, dir2}).ToString(), jpg);
    const std::string png = dir.WriteFile("dir1/wall.png", "p");
    // The directory order decides: dir1/wall.png beats dir2/wall.jpg because dir1 is listed first.
    // With no directories the result is an empty path.
    EXPECT_EQ(DPY::Core::FindTextureFile("wall", {dir1, dir2}).ToString(), png);
    EXPECT_EQ(DPY::Core::FindTextureFile("wall", {}).ToString(), "");
}

TEST_F(FrameTest, TheDefaultTargetsFollowTheScreen)
{
    DPY::Screen screen;
    screen.SetWidth(800);
    screen.SetHeight(400);
    ASSERT_TRUE(renderer->Initialize(nullptr, screen));
    DPY::AbstractDriver* const driver = renderer->GetDriver();
    ASSERT_NE(driver, nullptr);
    // 800 / 400 gives 2.0.
    EXPECT_FLOAT_EQ(driver->GetDefaultCamera().GetAspect(), 2.0f);
    ASSERT_NE(driver->GetFrameBufferColourTarget(), nullptr);
    EXPECT_EQ(driver->GetFrameBufferColourTarget()->GetType(), 4u);
    EXPECT_EQ(driver->GetFrameBufferDepthTarget()->GetType(), 5u);
    EXPECT_EQ(driver->GetFrameBufferDepthTarget()->GetFormat(), 10u);
    // The cast relies on the fixture's CountingRenderer having made the driver.
    EXPECT_EQ(static_cast<DPY::CountingDriver*>(driver)->GetRenderTarget(), driver->GetFrameBufferColourTarget());

    EXPECT_EQ(driver->GetFrameBufferDepthTarget()->GetMultisampleType(), 0u);
    screen.SetMultisampleType(4);
    // A new multisample type on the screen reaches the targets through this call. Colour and depth
    // must change together, since Direct3D 9 wants both to have the same multisample type.
    driver->InitDefaultRenderTarget(screen);
    EXPECT_EQ(driver->GetFrameBufferColourTarget()->GetMultisampleType(), 4u);
    EXPECT_EQ(driver->GetFrameBufferDepthTarget()->GetMultisampleType(), 4u);
}
