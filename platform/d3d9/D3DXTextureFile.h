#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/d3d9/D3D9Textures.h"

// The helper library's texture files: textures made from PNG, JPEG, BMP,
// TGA, PPM or DDS data in memory, and surfaces and textures saved as PNG,
// JPG, BMP, TGA or DDS. Pixels are decoded by libpng, libjpeg and SDL_image
// (BMP, TGA, PPM) and written by libgd; DDS by the checked parser of
// DdsFile.h.
namespace D3D9 {

namespace ImageFileFormat {
const uint32_t BMP = 0;
const uint32_t JPG = 1;
const uint32_t TGA = 2;
const uint32_t DDS = 4;
const uint32_t PPM = 5;
const uint32_t DIB = 6;
const uint32_t HDR = 7;
const uint32_t PFM = 8;
} // namespace ImageFileFormat

// Sizes, level counts and formats asked of the loaders.
const uint32_t D3DX_DEFAULT = 0xFFFFFFFFu;
const uint32_t D3DX_DEFAULT_NONPOW2 = 0xFFFFFFFEu;
const uint32_t D3DX_FROM_FILE = 0xFFFFFFFDu;
const uint32_t D3DFMT_FROM_FILE = 0xFFFFFFFDu;

struct ImageInfo
{
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t Depth = 0;
    uint32_t MipLevels = 0;
    uint32_t Format = 0;
    uint32_t ResourceType = 0;
    uint32_t ImageFileFormat = 0;
};

// Pixels of a decoded file as 0xAARRGGBB values, row after row.
struct DecodedImage
{
    uint32_t width = 0;
    uint32_t height = 0;
    bool hasAlpha = false;
    uint32_t fileFormat = 0;
    PixelBlock pixels;
    const uint32_t* Pixels() const { return reinterpret_cast<const uint32_t*>(pixels.Data()); }
};

// PNG, JPEG, BMP, TGA (any of its four origins), binary PPM, or level 0 of a
// 2D DDS; false (X_INVALIDDATA's cases) for anything else, a lying header,
// damaged or cut JPEG or TGA data, or a side above maxDimension.
bool DecodeImageFile(const void* data, std::size_t size, uint32_t maxDimension, DecodedImage& image);

// Whether the data of a PNG, JPEG or TGA file can hold the pixels its
// header claims (deflate packs a byte into at most 1032, a Huffman-coded
// JPEG block takes at least a bit, a TGA holds every pixel, raw or in
// run-length packets); true for other files. DecodeImageFile checks it
// before it makes any pixel buffer, so that a lying header costs no
// full-size buffer.
bool CompressedDataCanHoldImage(const void* data, std::size_t size);

int32_t D3DXGetImageInfoFromFileInMemory(const void* data, uint32_t size, ImageInfo* info);
int32_t D3DXCreateTextureFromFileInMemoryEx(Device* device, const void* data, uint32_t size, uint32_t width,
                                            uint32_t height, uint32_t mipLevels, uint32_t usage, uint32_t format,
                                            uint32_t pool, uint32_t filter, uint32_t mipFilter, uint32_t colorKey,
                                            ImageInfo* info, void* palette, Texture** texture);
// DDS cube maps only.
int32_t D3DXCreateCubeTextureFromFileInMemoryEx(Device* device, const void* data, uint32_t size, uint32_t edge,
                                                uint32_t mipLevels, uint32_t usage, uint32_t format, uint32_t pool,
                                                uint32_t filter, uint32_t mipFilter, uint32_t colorKey,
                                                ImageInfo* info, void* palette, CubeTexture** texture);
// DDS volumes only.
int32_t D3DXCreateVolumeTextureFromFileInMemoryEx(Device* device, const void* data, uint32_t size, uint32_t width,
                                                  uint32_t height, uint32_t depth, uint32_t mipLevels, uint32_t usage,
                                                  uint32_t format, uint32_t pool, uint32_t filter, uint32_t mipFilter,
                                                  uint32_t colorKey, ImageInfo* info, void* palette,
                                                  VolumeTexture** texture);

// The file's bytes in *out. HDR, PFM and PPM are not written (NOTAVAILABLE).
int32_t D3DXSaveSurfaceToFileInMemory(PixelBlock* out, uint32_t fileFormat, Surface* surface, const void* palette,
                                      const Rect* rect);
// Through D3DXSaveSurfaceToFileInMemory, then to the file.
int32_t SaveSurfaceThroughMemory(const std::string& path, uint32_t fileFormat, Surface* surface, const void* palette,
                                 const Rect* rect);
// Level 0 of a 2D texture, or all its levels for DDS.
int32_t D3DXSaveTextureToFile(const std::string& path, uint32_t fileFormat, BaseTexture* texture,
                              const void* palette);

} // namespace D3D9
