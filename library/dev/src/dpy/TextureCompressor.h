#pragma once

#include <map>
#include <string>
#include <vector>

namespace DPY {

class AbstractTexture;

// Turns 32-bit colour textures into DXT1.
class TextureCompressor
{
public:
    TextureCompressor() = default;
    // Deletes the textures it caches.
    ~TextureCompressor();
    TextureCompressor(const TextureCompressor&) = delete;
    TextureCompressor& operator=(const TextureCompressor&) = delete;

    // Formats other than 1 and 2, and sizes not a multiple of 4, are left
    // as they are (logged).
    void CompressIfPossible(AbstractTexture* texture) const;

    // Textures made from downloads, by address, owned from their storing on.
    AbstractTexture* FindTexture(const std::string& address) const;
    void StoreTexture(const std::string& address, AbstractTexture* texture);

private:
    std::map<std::string, AbstractTexture*> textures;
    // Replaced ones: materials may still show them.
    std::vector<AbstractTexture*> replaced;
};

} // namespace DPY
