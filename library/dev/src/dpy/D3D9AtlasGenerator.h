#pragma once

#include <cstdint>

#include "library/dev/src/dpy/AtlasGenerator.h"

namespace D3D9 {
class Texture;
}

namespace DPY {

// Copies textures and pixel buffers into level 0 of one atlas texture,
// locked from StartPackingToTexture to FinishPacking.
class D3D9AtlasGenerator : public AtlasGenerator
{
public:
    ~D3D9AtlasGenerator() override;

    bool StartPackingToTexture(AbstractTexture* texture) override;
    void Clear(uint32_t colour) override;
    bool AddTexture(AbstractTexture* texture, const Rect& destination, const Rect* source) override;
    // Refuses a destination reaching outside the atlas.
    bool AddBuffer(const uint32_t* pixels, uint32_t bytesPerRow, const Rect& destination) override;
    void FinishPacking() override;

    AbstractTexture* GetAtlas() const { return atlas; }

private:
    AbstractTexture* atlas = nullptr;
    D3D9::Texture* lockedTexture = nullptr;
    uint32_t* bits = nullptr;
    uint32_t pitch = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

} // namespace DPY
