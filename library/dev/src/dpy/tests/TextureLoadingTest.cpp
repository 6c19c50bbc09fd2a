// The background loading thread, deferred loads and the harvest of
// textures nobody draws.
#include "library/dev/src/dpy/TextureLoadingThread.h"

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/TextureLoadingMutex.h"
#include "library/dev/src/dpy/tests/support/ImageBackEnd.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using DPYTest::ImageTexture;

class TextureLoadingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The core comes first because it holds the renderer, which is in place before any test
        // asks the thread to load something.
        core = DPY::Core::GetInstance();
        core->SetRenderer(new DPYTest::ImageRenderer);
        thread = DPY::TextureLoadingThread::GetInstance();
    }
    void TearDown() override
    {
        // The loading thread is stopped while the core and its renderer still exist, so no load
        // can run into their destruction.
        DPY::TextureLoadingThread::ReleaseInstance();
        DPY::Core::ReleaseInstance();
    }

    // A file texture that may load in the background.
    std::unique_ptr<ImageTexture> MakeTexture(const std::string& name, bool asynchronous = true)
    {
        // The caller owns the texture, which is not registered with the handler. Its file is real
        // but holds only the name as text, which is enough for the image back end to count a load.
        std::unique_ptr<ImageTexture> texture(new ImageTexture(name));
        texture->SetFilePath(dir.WriteFile(name + ".png", name));
        texture->SetAsynchronous(asynchronous);
        return texture;
    }

    // A generous ceiling: the loading thread may wait for a loaded machine.
    static bool WaitFor(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The condition is tested before the first sleep, so one that already holds returns
        // without delay; otherwise it is polled every 10 ms.
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    DPY::TextureLoadingMutex& Mutex() { return *DPY::TextureLoadingMutex::PeekInstance(); }

    TST::TempDir dir;
    DPY::Core* core = nullptr;
    // Borrowed from the singleton; a test that releases the instance must fetch the pointer again.
    DPY::TextureLoadingThread* thread = nullptr;
};

} // namespace

TEST_F(TextureLoadingTest, WithoutBackgroundLoadingTexturesLoadAtOnceAndTheThreadNeverStarts)
{
    thread->SetBackgroundLoading(false);
    auto texture = MakeTexture("rock");
    // With background loading off, the load runs inside this call, so its count can be checked
    // right away without waiting.
    EXPECT_TRUE(thread->AddTextureToLoad(texture.get()));
    EXPECT_EQ(texture->loads, 1);
    EXPECT_FALSE(thread->IsStarted());

    // A texture that is not asynchronous loads at once as well, and a
    // missing file gives the load's result.
    thread->SetBackgroundLoading(true);
    auto missing = MakeTexture("gone", false);
    // MakeTexture did write gone.png, so the path is turned to a file that does not exist.
    missing->SetFilePath(dir.Join("nowhere.png"));
    TST::LogCapture log;
    // False is the result of the load itself. For a texture that is only queued, the call returns
    // true before anything has been read.
    EXPECT_FALSE(thread->AddTextureToLoad(missing.get()));
    EXPECT_EQ(log.Count("Unable to load texture from path " + dir.Join("nowhere.png") + ", it doesn't exist", "ERROR"),
              1);
    EXPECT_FALSE(thread->IsStarted());
}

TEST_F(TextureLoadingTest, ATextureQueuedTwiceLoadsOnceAndOneDeletedWhileQueuedNeverLoads)
{
    auto twice = MakeTexture("twice");
    auto later = MakeTexture("later");
    std::unique_ptr<ImageTexture> doomed = MakeTexture("doomed");
    {
        // As in a frame: the thread cannot load before the lock is given back.
        DPY::TextureLoadingLock frame;
        EXPECT_TRUE(thread->AddTextureToLoad(doomed.get()));
        // The first queued texture is what starts the thread.
        EXPECT_TRUE(thread->IsStarted());
        EXPECT_TRUE(thread->AddTextureToLoad(twice.get()));
        // A repeated texture gets a second entry, so the queue holds doomed, twice and twice: 3.
        EXPECT_TRUE(thread->AddTextureToLoad(twice.get()));
        EXPECT_EQ(thread->GetQueueSize(), 3u);
        // Deleting a texture takes it out of the queue, which leaves 2 entries and no dangling
        // pointer for the thread.
        doomed.reset();
        EXPECT_EQ(thread->GetQueueSize(), 2u);
    }
    ASSERT_TRUE(WaitFor([&] { return twice->IsLoaded(); }));
    // This goes in behind the second entry of twice. Once later is loaded that entry has been
    // handled too, so the load count of 1 is final and not merely early.
    EXPECT_TRUE(thread->AddTextureToLoad(later.get()));
    ASSERT_TRUE(WaitFor([&] { return later->IsLoaded(); }));
    EXPECT_EQ(twice->loads, 1);
    EXPECT_EQ(later->loads, 1);
    EXPECT_EQ(thread->GetQueueSize(), 0u);
}

TEST_F(TextureLoadingTest, RequestLoadDefersAsynchronousTexturesUntilTheirFirstUse)
{
    auto texture = MakeTexture("deferred");
    // True here means accepted: the texture is only marked as unloaded, and neither a load nor the
    // thread is started.
    EXPECT_TRUE(texture->RequestLoad());
    EXPECT_TRUE(texture->IsUnloaded());
    EXPECT_FALSE(thread->IsStarted());

    // Switched off so that the load caused by the first use happens inside MarkUsed and can be
    // checked at once.
    thread->SetBackgroundLoading(false);
    texture->MarkUsed();
    EXPECT_EQ(texture->loads, 1);
    EXPECT_FALSE(texture->IsUnloaded());
    EXPECT_EQ(texture->GetUnusedCount(), 0);

    // Made in memory and still without pixels: nothing to load.
    ImageTexture dynamic("dynamic");
    // Without a file path the request succeeds and loads nothing.
    EXPECT_TRUE(dynamic.RequestLoad());
    EXPECT_EQ(dynamic.loads, 0);
}

TEST_F(TextureLoadingTest, ATextureIsUnloadedAfterDeathAgeUnusedPassesAndQueuedAgainWhenDrawn)
{
    thread->SetBackgroundLoading(false);
    auto texture = MakeTexture("old", false);
    ASSERT_TRUE(texture->LoadNow());
    // Sets the unused count to 0, the starting point for the passes below.
    texture->MarkUsed();
    TST::LogCapture log;
    // Each pass adds one to the unused count: 44 passes leave it at 44, below the death age of 45,
    // and the next one reaches 45 and unloads the texture.
    for (int pass = 0; pass < 44; ++pass)
        thread->UnloadTextureIfPossible(texture.get());
    EXPECT_TRUE(texture->IsLoaded());
    EXPECT_EQ(log.Count("Unloaded old texture \"" + texture->GetFilePath() + "\""), 0);
    thread->UnloadTextureIfPossible(texture.get());
    EXPECT_FALSE(texture->IsLoaded());
    EXPECT_TRUE(texture->IsUnloaded());
    EXPECT_EQ(log.Count("Unloaded old texture \"" + texture->GetFilePath() + "\"", "DEBUG"), 1);

    // Use of an unloaded texture loads it again and sets its count back to 0, so it gets a full
    // life before the next unload.
    texture->MarkUsed();
    EXPECT_TRUE(texture->IsLoaded());
    EXPECT_EQ(texture->loads, 2);
    EXPECT_EQ(texture->GetUnusedCount(), 0);

    // Never drawn: the count starts at -1, one pass more.
    auto fresh = MakeTexture("fresh", false);
    ASSERT_TRUE(fresh->LoadNow());
    // From -1, 45 passes only reach 44, so the 46th is the one that unloads.
    for (int pass = 0; pass < 45; ++pass)
        thread->UnloadTextureIfPossible(fresh.get());
    EXPECT_TRUE(fresh->IsLoaded());
    thread->UnloadTextureIfPossible(fresh.get());
    EXPECT_FALSE(fresh->IsLoaded());
}

TEST_F(TextureLoadingTest, TheFirstHarvestIsDueAtOnceThenAPeriodLaterAndNeverWhenOff)
{
    // A default time point is the clock's epoch, which lies in the past, so a harvest is due.
    thread->SetNextHarvestTime(DPY::TextureLoadingThread::Clock::time_point());
    thread->SetHarvestPeriod(60);
    // Asking has a side effect: a true answer moves the next harvest one period ahead, which is
    // why the same question is answered with false right after.
    EXPECT_TRUE(thread->IsTimeToUnload());
    EXPECT_FALSE(thread->IsTimeToUnload());
    thread->SetNextHarvestTime(DPY::TextureLoadingThread::Clock::time_point());
    thread->DisableHarvesting();
    EXPECT_FALSE(thread->IsTimeToUnload());
    // Switching the harvest back on does not make it due at once, although the time set before was
    // the epoch.
    thread->EnableHarvesting();
    EXPECT_FALSE(thread->IsTimeToUnload());
}

TEST_F(TextureLoadingTest, ThePresentRunsTheHarvestOverTheRegisteredTextures)
{
    thread->SetBackgroundLoading(false);
    DPY::TextureHandler& handler = core->GetRenderer()->GetTextureHandler();
    handler.AddSearchPath(dir.Path());
    dir.WriteFile("grass.png", "g");
    // The empty path leaves only the name, so grass.png is found through the search path; with
    // background loading off it is loaded on return.
    DPY::AbstractTexture* const grass = handler.RequestTexture({}, "grass", true);
    ASSERT_NE(grass, nullptr);
    ASSERT_TRUE(grass->IsLoaded());
    thread->SetDeathAge(1);
    thread->SetNextHarvestTime(DPY::TextureLoadingThread::Clock::time_point());
    TST::LogCapture log;
    EXPECT_FALSE(core->GetRenderer()->Present(true));
    EXPECT_EQ(log.Count("Unloading old textures (whole list size : 1)", "DEBUG"), 1);
    // -1 + 1 pass: not yet at the age of 1.
    EXPECT_TRUE(grass->IsLoaded());
    // The first harvest moved the due time ahead, so it is set back again. This pass takes the
    // count from 0 to 1, the death age, and the texture goes.
    thread->SetNextHarvestTime(DPY::TextureLoadingThread::Clock::time_point());
    core->GetRenderer()->Present(true);
    EXPECT_FALSE(grass->IsLoaded());
    // Leaves the death age at 45, the value that the pass counts in the unloading test rest on.
    thread->SetDeathAge(45);
}

TEST_F(TextureLoadingTest, ReleasingTheSingletonStopsAnIdleStartedThread)
{
    auto texture = MakeTexture("wake");
    EXPECT_TRUE(thread->AddTextureToLoad(texture.get()));
    ASSERT_TRUE(WaitFor([&] { return texture->IsLoaded(); }));
    // The thread now waits on an empty queue: the release must wake it to join.
    DPY::TextureLoadingThread::ReleaseInstance();
    // PeekInstance does not create an instance, so null proves that the release was complete.
    EXPECT_EQ(DPY::TextureLoadingThread::PeekInstance(), nullptr);
    // The old pointer is dead. The new instance also gives TearDown something to release, and it
    // starts without a running thread.
    thread = DPY::TextureLoadingThread::GetInstance();
    EXPECT_FALSE(thread->IsStarted());
}
