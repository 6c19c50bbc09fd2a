#include "dpy/TextureLoadingThread.h"

namespace DPY {

void TextureLoadingThread::EnableHarvesting()
{
    harvesting = true;
    nextHarvestTime = Clock::now() + std::chrono::seconds(harvestPeriod);
}

} // namespace DPY
