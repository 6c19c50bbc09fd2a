#pragma once

namespace DPY {

class AbstractTexture;

// Turns 32-bit colour textures into DXT1.
class TextureCompressor
{
public:
    // Formats other than 1 and 2, and sizes not a multiple of 4, are left
    // as they are (logged).
    void CompressIfPossible(AbstractTexture* texture) const;
};

} // namespace DPY
