#pragma once

#include <chrono>
#include <cstdint>

#include "sys/Singleton.h"

namespace DPY {

class AsynchronouslyLoadableTexture;

// Loads textures in the background and decides when unused ones are
// unloaded (a harvest). So far only its settings: the loading itself comes
// with the display layer.
class TextureLoadingThread : public SYS::Singleton<TextureLoadingThread>
{
public:
    using Clock = std::chrono::system_clock;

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
    // An unloading pass is due: the next one is then a period later.
    bool IsTimeToUnload();
    // Counts the pass; unloads the texture once unused for the death age.
    void UnloadTextureIfPossible(AsynchronouslyLoadableTexture* texture);
    void SetNextHarvestTime(Clock::time_point time) { nextHarvestTime = time; }

private:
    friend class SYS::Singleton<TextureLoadingThread>;
    TextureLoadingThread() = default;

    bool backgroundLoading = true;
    bool harvesting = true;
    bool loadOnFirstAccess = true;
    uint32_t delayBetweenLoads = 0;
    // Zero: a harvest is due at once.
    Clock::time_point nextHarvestTime{};
    uint32_t harvestPeriod = 60;
    uint32_t deathAge = 45;
};

} // namespace DPY
