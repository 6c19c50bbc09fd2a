#pragma once

#include <cstdint>
#include <string>

namespace DPY {

// Texture filter flags: minification in bits 0-1, magnification in bit 4,
// mip filter in bits 8-9.
namespace TextureFilter {
const uint32_t kPoint = 0x000;
const uint32_t kAnisotropic = 0x212;
// What configuration files get when they name no filter.
const char* const kDefaultText = "minLinear|magLinear";
} // namespace TextureFilter

// The value of a filter name; 0 for an unknown one.
uint32_t GetTextureFilterByName(const std::string& name);
// Tells an unknown name from "point", whose value is 0 too.
bool FindTextureFilterByName(const std::string& name, uint32_t& value);
// The first name with exactly that value, else "unknown filter".
std::string TextureFilterToString(uint32_t value);
// Names joined by "|", ORed; unknown names are ignored.
uint32_t ParseTextureFilter(const std::string& text);

} // namespace DPY
