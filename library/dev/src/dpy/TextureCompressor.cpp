/*
 * Reads a 32-bit texture back, compresses its pixels with squish and loads the result into the
 * same texture object, so pointers to it stay valid. Separately, it keeps a map of textures by
 * address and deletes them, with the ones they replaced, in its destructor.
 */
#include "library/dev/src/dpy/TextureCompressor.h"

#include <squish.h>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/DpyLog.h"
#include "library/dev/src/dpy/Image.h"
#include "library/dev/src/sys/Log.h"

namespace DPY {

void TextureCompressor::CompressIfPossible(AbstractTexture* texture) const
{
    if (!texture)
        return;
    if (!Is32BitColourFormat(texture->GetFormat())) {
        SYS_LOG_INFO(logger, "TextureCompressor",
                     "Texture %s uses a format that can't be compressed (or is already compressed)",
                     texture->GetName().c_str());
        return;
    }
    const uint32_t width = texture->GetWidth();
    const uint32_t height = texture->GetHeight();
    // DXT works on blocks of 4 x 4 pixels, so the test is for multiples of 4: 12 x 20 passes, 10 x
    // 16 does not.
    if (width % 4 != 0 || height % 4 != 0) {
        SYS_LOG_INFO(logger, "TextureCompressor", "Texture %s uses non pow 2 size it can't be compressed",
                     texture->GetName().c_str());
        return;
    }
    Image source;
    source.Construct(width, height, texture->GetFormat());
    if (!texture->ReadRegion(source, 0, 0, width, height))
        return;
    // squish reads bytes R, G, B, A; our pixels are B, G, R, A in memory.
    source.SwapRedBlue();
    // In DXT1 mode squish encodes pixels with alpha below 128 as transparent, so alpha is filled
    // first.
    source.SetOpaque();
    Image compressed;
    // DXT1 takes half a byte per pixel: for 256 x 256, 128 * 256 = 32768 bytes, the same as 64 *
    // 64 blocks of 8.
    compressed.Construct(width / 2, width, height, TextureFormat::DXT1);
    squish::CompressImage(source.GetPixels().data(), static_cast<int>(width), static_cast<int>(height),
                          compressed.GetPixels().data(), squish::kDxt1 | squish::kColourRangeFit);
    texture->LoadFromImage(compressed);
    source.Release();
    compressed.Release();
}

AbstractTexture* TextureCompressor::FindTexture(const std::string& address) const
{
    const auto found = textures.find(address);
    return found == textures.end() ? nullptr : found->second;
}

void TextureCompressor::StoreTexture(const std::string& address, AbstractTexture* texture)
{
    AbstractTexture*& slot = textures[address];
    // Storing the same pointer at its address again must not queue it, or the destructor would
    // delete it twice.
    if (slot && slot != texture)
        replaced.push_back(slot);
    slot = texture;
}

TextureCompressor::~TextureCompressor()
{
    for (auto& entry : textures)
        delete entry.second;
    for (AbstractTexture* texture : replaced)
        delete texture;
}

} // namespace DPY
