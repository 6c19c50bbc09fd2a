#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/D3D9Textures.h"

// The DDS container, read and written by the helper library: a checked
// parser that trusts no size in the header, and a writer of 2D images.
namespace D3D9 {

struct DdsLevel
{
    std::size_t offset = 0; // from the start of the file
    std::size_t size = 0;
    uint32_t width = 0, height = 0, depth = 0;
};

struct DdsImage
{
    uint32_t format = 0; // D3D9::Format
    uint32_t width = 0, height = 0, depth = 1;
    uint32_t levels = 1;
    bool cube = false;
    bool volume = false;
    // Face after face (one face unless cube), each with its levels.
    std::vector<DdsLevel> data;
};

// True when the data begins with the "DDS " magic.
bool IsDdsData(const void* data, std::size_t size);
// False with a reason for a short, lying or unsupported file; dimensions
// above maxDimension are refused.
bool ParseDds(const void* data, std::size_t size, uint32_t maxDimension, DdsImage& image, std::string& error);
// A 2D file of the format with the given levels (tightly packed rows).
bool WriteDds(uint32_t format, uint32_t width, uint32_t height, const std::vector<const uint8_t*>& levels,
              ByteVector& out);

} // namespace D3D9
