#pragma once

#include <map>
#include <string>

namespace DPY {

class AbstractTexture;

// Turns 32-bit colour textures into DXT1.
class TextureCompressor
{
public:
    // Formats other than 1 and 2, and sizes not a multiple of 4, are left
    // as they are (logged).
    void CompressIfPossible(AbstractTexture* texture) const;

    // Textures made from downloads, by address; they stay for the process.
    AbstractTexture* FindTexture(const std::string& address) const;
    void StoreTexture(const std::string& address, AbstractTexture* texture);

private:
    std::map<std::string, AbstractTexture*> textures;
};

} // namespace DPY
