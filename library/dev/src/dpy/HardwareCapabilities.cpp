/*
 * Answers questions about the adapter from tables the back end has filled in, falling back to 0 or
 * false where nothing was recorded.
 */
#include "library/dev/src/dpy/HardwareCapabilities.h"

#include <algorithm>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/sys/Log.h"

namespace DPY {

bool HardwareCapabilities::IsMultisampleTypeSupported(uint32_t type) const
{
    return type < multisampleTypes.size() && multisampleTypes[type];
}

uint32_t HardwareCapabilities::GetBestMultisampleType(uint32_t requested) const
{
    // With an empty table, size() - 1 below would wrap around to a huge index.
    if (multisampleTypes.empty())
        return 0;
    // Searches downwards from the request, capped at the last index: if only types 2 and 4 of 0 to
    // 4 are supported, a request for 3 gives 2 and one for 9 gives 4.
    for (uint32_t type = std::min<uint32_t>(requested, static_cast<uint32_t>(multisampleTypes.size() - 1)); type > 0; --type)
        if (multisampleTypes[type])
            return type;
    return 0;
}

bool HardwareCapabilities::CanAlphaBlendRenderTarget(uint32_t format) const
{
    const auto found = alphaBlendSupport.find(format);
    if (found != alphaBlendSupport.end())
        return found->second;
    SYS_LOG_ERROR(SYS::Log::GetLogger("Quarrow.DPY"), "HardwareCapabilities",
                  "Asking for alpha blending support on non tested texture format %d ", static_cast<int>(format));
    return false;
}

void HardwareCapabilities::SetCanAlphaBlendRenderTarget(uint32_t format, bool supported)
{
    SYS_LOG_INFO(SYS::Log::GetLogger("Quarrow.DPY"), "HardwareCapabilities",
                 "Registering alpha blending support on format %d : %d ", static_cast<int>(format),
                 supported ? 1 : 0);
    alphaBlendSupport[format] = supported;
}

uint32_t HardwareCapabilities::GetUsedTextureMemory() const
{
    const AbstractRenderer* const renderer = CurrentRenderer();
    const uint32_t available = renderer ? renderer->GetAvailableTextureMemory() : 0;
    // With 512 at the start and 200 left this gives 312; without a renderer the whole starting
    // amount counts as used.
    return textureMemoryAtStart - available;
}

} // namespace DPY
