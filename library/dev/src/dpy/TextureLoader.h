#pragma once

#include "library/dev/src/sys/Uri.h"

namespace DPY {

class AbstractTexture;

// Asked by the texture code for a texture whose file is not on disk; the
// application fetches it (for instance by downloading it).
class TextureLoader
{
public:
    virtual ~TextureLoader() = default;
    // The texture was asked for by this path.
    virtual void LoadFromUri(AbstractTexture* texture, const SYS::Uri& uri) = 0;
    virtual void LoadByName(AbstractTexture* texture) = 0;
};

} // namespace DPY
