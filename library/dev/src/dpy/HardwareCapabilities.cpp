#include "dpy/HardwareCapabilities.h"

#include <algorithm>

namespace DPY {

bool HardwareCapabilities::IsMultisampleTypeSupported(uint32_t type) const
{
    return type < multisampleTypes.size() && multisampleTypes[type];
}

uint32_t HardwareCapabilities::GetBestMultisampleType(uint32_t requested) const
{
    if (multisampleTypes.empty())
        return 0;
    for (uint32_t type = std::min<uint32_t>(requested, static_cast<uint32_t>(multisampleTypes.size() - 1)); type > 0; --type)
        if (multisampleTypes[type])
            return type;
    return 0;
}

} // namespace DPY
