#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "library/dev/src/sys/Singleton.h"
#include "library/dev/src/sys/Thread.h"

namespace DPY {

class AsynchronouslyLoadableTexture;
class TextureLoadingMutex;

// Loads textures on a thread of its own, between frames (each load holds
// the texture-loading mutex), and decides when textures nobody draws any
// more are unloaded (a harvest).
class TextureLoadingThread : public SYS::Thread, public SYS::Singleton<TextureLoadingThread>
{
public:
    using Clock = std::chrono::system_clock;

    // Stops and joins the thread; an idle thread is woken for it.
    ~TextureLoadingThread() override;
    // The same stop, the object kept (at exit); nothing loads afterwards.
    void StopThread();

    // Loaded at once on this thread when background loading is off or the
    // texture is not asynchronous; otherwise queued (the first one starts
    // the thread). A texture may be queued more than once.
    bool AddTextureToLoad(AsynchronouslyLoadableTexture* texture);
    // Leaves the queue (every entry), then loads under the texture-loading mutex.
    bool LoadTexture(AsynchronouslyLoadableTexture* texture);
    // Every entry of the texture leaves the queue.
    void RemoveTexture(AsynchronouslyLoadableTexture* texture);
    std::size_t GetQueueSize() const;
    bool IsStarted() const { return started; }

    // Off: every load runs at once on the caller's thread.
    bool IsBackgroundLoading() const { return backgroundLoading; }
    void SetBackgroundLoading(bool value) { backgroundLoading = value; }

    bool IsHarvesting() const { return harvesting; }
    // Also restarts the period: the next harvest is one period from now.
    void EnableHarvesting();
    void DisableHarvesting() { harvesting = false; }

    // A requested texture is only marked; it loads when first drawn.
    bool IsLoadingOnFirstAccess() const { return loadOnFirstAccess; }
    void SetLoadOnFirstAccess(bool value) { loadOnFirstAccess = value; }

    uint32_t GetDelayBetweenLoads() const { return delayBetweenLoads; }
    void SetDelayBetweenLoads(uint32_t ms) { delayBetweenLoads = ms; }
    uint32_t GetHarvestPeriod() const { return harvestPeriod; }
    void SetHarvestPeriod(uint32_t seconds) { harvestPeriod = seconds; }
    uint32_t GetDeathAge() const { return deathAge; }
    void SetDeathAge(uint32_t harvests) { deathAge = harvests; }
    Clock::time_point GetNextHarvestTime() const { return nextHarvestTime; }
    void SetNextHarvestTime(Clock::time_point time) { nextHarvestTime = time; }
    // An unloading pass is due: the next one is then a period later.
    bool IsTimeToUnload();
    // Counts the pass; unloads the texture once unused for the death age.
    void UnloadTextureIfPossible(AsynchronouslyLoadableTexture* texture);

protected:
    void MainLoop() override;

private:
    friend class SYS::Singleton<TextureLoadingThread>;
    TextureLoadingThread();

    // Under the texture-loading mutex, so that a texture cannot be deleted
    // between being picked and being loaded.
    AsynchronouslyLoadableTexture* PickFront();

    TextureLoadingMutex* loadingMutex;
    std::atomic<bool> backgroundLoading{true};
    std::atomic<bool> harvesting{true};
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> started{false};
    std::atomic<bool> loadOnFirstAccess{true};
    std::atomic<uint32_t> delayBetweenLoads{0};
    std::deque<AsynchronouslyLoadableTexture*> queue;
    mutable std::mutex queueMutex;
    std::condition_variable queueCondition;
    // Zero: a harvest is due at once.
    Clock::time_point nextHarvestTime{};
    uint32_t harvestPeriod = 60;
    uint32_t deathAge = 45;
    std::unique_ptr<SYS::ThreadOwnerRegistration> exitStop;
};

} // namespace DPY
