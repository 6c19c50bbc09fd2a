#include "dpy/TextureComposer.h"

#include "dpy/DpyLog.h"
#include "sys/Log.h"

namespace DPY {

void TextureComposer::AddLayer(AbstractTexture* texture, uint32_t argb)
{
    textures.push_back(texture);
    colours.push_back(argb);
}

bool TextureComposer::Compose()
{
    SYS_LOG_INFO(logger, "TextureComposer", "Composing texture '%s' from %d textures", name.c_str(),
                 static_cast<int>(textures.size()));
    if (!textures.empty()) {
        // No render-to-texture in this back end yet: the device cannot draw
        // the layers, so they wait as for a lost device.
        waiting = true;
        SYS_LOG_INFO(logger, "TextureComposer", "TextureComposer is waiting Device");
        return false;
    }
    waiting = false;
    textures.clear();
    colours.clear();
    return true;
}

bool TextureComposer::Compose(const std::string& resultName, uint32_t reference)
{
    name = resultName;
    alphaReference = reference;
    return Compose();
}

} // namespace DPY
