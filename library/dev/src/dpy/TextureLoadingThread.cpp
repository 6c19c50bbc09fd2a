/*
 * Feeds textures from a queue to a background thread, which loads them one at a time under the
 * texture-loading mutex; loads on a caller's thread take the same mutex. The queue has its own
 * mutex, which is not held during a load. Where both are needed, the loading mutex is taken first.
 * The harvest methods keep a separate timer and age count that a caller drives pass by pass.
 */
#include "library/dev/src/dpy/TextureLoadingThread.h"

#include <algorithm>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/DpyLog.h"
#include "library/dev/src/dpy/TextureLoadingMutex.h"
#include "library/dev/src/sys/Log.h"

namespace DPY {

namespace {
const int kThreadPriorityNormal = 0;
}

TextureLoadingThread::TextureLoadingThread()
    : SYS::Thread("DPY::TextureLoadingThread"), loadingMutex(TextureLoadingMutex::GetInstance())
    , exitStop(std::make_unique<SYS::ThreadOwnerRegistration>(SYS::ThreadOwnerRank::kTextureLoading,
                                                              [this] { StopThread(); }))
{
}

TextureLoadingThread::~TextureLoadingThread()
{
    exitStop.reset();
    StopThread();
    TextureLoadingMutex::ReleaseInstance();
}

void TextureLoadingThread::StopThread()
{
    {
        // Set under queueMutex so that the flag cannot change between the idle thread's test and
        // its wait, which would lose the wake-up.
        std::lock_guard<std::mutex> guard(queueMutex);
        stopRequested = true;
    }
    // The idle thread waits without a time-out.
    queueCondition.notify_all();
    if (started)
        Join();
}

bool TextureLoadingThread::AddTextureToLoad(AsynchronouslyLoadableTexture* texture)
{
    if (!texture)
        return false;
    if (!backgroundLoading || !texture->IsAsynchronous())
        return LoadTexture(texture);
    // The exchange lets one caller alone start the thread. Starting before the push loses nothing:
    // the thread finds the queue empty and waits, or finds the texture.
    if (!started.exchange(true))
        Start();
    {
        std::lock_guard<std::mutex> guard(queueMutex);
        SYS_LOG_DEBUG(logger, "TextureLoadingThread", "Adding texture \"%s\" to load in background",
                      texture->GetFilePath().c_str());
        queue.push_back(texture);
    }
    queueCondition.notify_one();
    return true;
}

bool TextureLoadingThread::LoadTexture(AsynchronouslyLoadableTexture* texture)
{
    {
        std::lock_guard<std::mutex> guard(queueMutex);
        // Erased before the load, so a texture that fails is not picked again by the loop, and
        // duplicates already queued do not load it twice.
        queue.erase(std::remove(queue.begin(), queue.end(), texture), queue.end());
    }
    TextureLoadingLock lock;
    return texture->LoadNow();
}

void TextureLoadingThread::RemoveTexture(AsynchronouslyLoadableTexture* texture)
{
    std::lock_guard<std::mutex> guard(queueMutex);
    queue.erase(std::remove(queue.begin(), queue.end(), texture), queue.end());
}

std::size_t TextureLoadingThread::GetQueueSize() const
{
    std::lock_guard<std::mutex> guard(queueMutex);
    return queue.size();
}

void TextureLoadingThread::EnableHarvesting()
{
    harvesting = true;
    nextHarvestTime = Clock::now() + std::chrono::seconds(harvestPeriod);
}

bool TextureLoadingThread::IsTimeToUnload()
{
    if (!harvesting)
        return false;
    const Clock::time_point now = Clock::now();
    if (now <= nextHarvestTime)
        return false;
    // Counted from now, not from the missed time: with a period of 60, a call 200 seconds late
    // returns true once and the next pass is due 60 seconds on.
    nextHarvestTime = now + std::chrono::seconds(harvestPeriod);
    return true;
}

void TextureLoadingThread::UnloadTextureIfPossible(AsynchronouslyLoadableTexture* texture)
{
    const int32_t count = texture->GetUnusedCount() + 1;
    texture->SetUnusedCount(count);
    // With a death age of 45, a stored count of 44 becomes 45 and qualifies. When Unload refuses,
    // the count stays, so the next pass tries again.
    if (count >= static_cast<int32_t>(deathAge) && texture->Unload()) {
        SYS_LOG_DEBUG(logger, "TextureLoadingThread", "Unloaded old texture \"%s\"", texture->GetFilePath().c_str());
        texture->MarkUnloaded();
    }
}

AsynchronouslyLoadableTexture* TextureLoadingThread::PickFront()
{
    std::lock_guard<std::mutex> guard(queueMutex);
    return queue.empty() ? nullptr : queue.front();
}

void TextureLoadingThread::MainLoop()
{
    SYS::Thread::SetCurrentThreadPriority(kThreadPriorityNormal);
    nextHarvestTime = Clock::now() + std::chrono::seconds(harvestPeriod);
    while (!stopRequested) {
        {
            std::unique_lock<std::mutex> guard(queueMutex);
            // No predicate is needed: after a spurious wake-up PickFront returns null and the loop
            // comes back here.
            if (queue.empty() && !stopRequested)
                queueCondition.wait(guard);
        }
        if (stopRequested)
            break;
        bool loaded = false;
        {
            // Taken before the front is read: a texture is deleted only under
            // this mutex, and its destructor leaves the queue first.
            loadingMutex->Lock();
            if (AsynchronouslyLoadableTexture* const texture = PickFront()) {
                SYS_LOG_DEBUG(logger, "TextureLoadingThread", "Loading \"%s\" texture in background",
                              texture->GetFilePath().c_str());
                // Locks the loading mutex a second time on this thread, which its recursion
                // allows.
                LoadTexture(texture);
                loaded = true;
            }
            loadingMutex->Unlock();
        }
        if (loaded && delayBetweenLoads != 0)
            SYS::Thread::Sleep(delayBetweenLoads);
    }
}

} // namespace DPY
