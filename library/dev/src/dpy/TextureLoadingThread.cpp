#include "dpy/TextureLoadingThread.h"

#include "dpy/AbstractTexture.h"
#include "dpy/DpyLog.h"
#include "sys/Log.h"

namespace DPY {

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
    nextHarvestTime = now + std::chrono::seconds(harvestPeriod);
    return true;
}

void TextureLoadingThread::UnloadTextureIfPossible(AsynchronouslyLoadableTexture* texture)
{
    const int32_t count = texture->GetUnusedCount() + 1;
    texture->SetUnusedCount(count);
    if (count >= static_cast<int32_t>(deathAge) && texture->Unload()) {
        SYS_LOG_DEBUG(logger, "TextureLoadingThread", "Unloaded old texture \"%s\"", texture->GetFilePath().c_str());
        texture->MarkUnloaded();
    }
}

} // namespace DPY
