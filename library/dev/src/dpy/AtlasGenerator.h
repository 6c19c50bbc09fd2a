#pragma once

#include <cstdint>

#include "library/dev/src/spm/Rectangle.h"

namespace DPY {

class AbstractTexture;

// Packs textures and pixel buffers into one atlas texture. This base packs
// nothing: the back end that can lock textures overrides it.
class AtlasGenerator
{
public:
    using Rect = SPM::Rectangle<int, int>;

    AtlasGenerator() = default;
    virtual ~AtlasGenerator() = default;
    AtlasGenerator(const AtlasGenerator&) = delete;
    AtlasGenerator& operator=(const AtlasGenerator&) = delete;

    virtual bool StartPackingToTexture(AbstractTexture*) { return false; }
    virtual void Clear(uint32_t) {}
    virtual bool AddTexture(AbstractTexture*, const Rect&, const Rect*) { return false; }
    virtual bool AddBuffer(const uint32_t*, uint32_t, const Rect&) { return false; }
    virtual void FinishPacking() {}
};

} // namespace DPY
