// DDS files come with the game data and from downloads: the parser must
// refuse every header that promises more than the file holds, and the
// decoder reads only what the parser vouched for.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/d3d9/D3DXTextureFile.h"
#include "platform/d3d9/DdsFile.h"

namespace {
volatile unsigned levelByteSum;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    D3D9::DdsImage image;
    std::string error;
    if (D3D9::ParseDds(data, size, 4096, image, error)) {
        // Every byte of every level is inside the input.
        unsigned sum = 0;
        for (const D3D9::DdsLevel& level : image.data)
            for (std::size_t i = 0; i < level.size; ++i)
                sum += data[level.offset + i];
        levelByteSum = sum;
    }
    D3D9::DecodedImage decoded;
    D3D9::DecodeImageFile(data, size, 1024, decoded);
    D3D9::ImageInfo info;
    D3D9::D3DXGetImageInfoFromFileInMemory(data, static_cast<uint32_t>(size), &info);
    return 0;
}
