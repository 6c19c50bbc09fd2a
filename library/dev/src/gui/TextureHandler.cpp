#include "gui/TextureHandler.h"

#include <algorithm>

#include "dpy/Core.h"

namespace GUI {

TexturePacker::TexturePacker()
{
    SetMaxPageSize(kDefaultPageSize);
}

void TexturePacker::SetMaxPageSize(uint32_t size)
{
    const DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    if (!renderer) {
        maxPageWidth = maxPageHeight = size;
        return;
    }
    const DPY::HardwareCapabilities& capabilities = renderer->GetHardwareCapabilities();
    maxPageWidth = std::min(size, capabilities.GetMaxTextureWidth());
    maxPageHeight = std::min(size, capabilities.GetMaxTextureHeight());
}

} // namespace GUI
