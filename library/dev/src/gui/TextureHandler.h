#pragma once

#include <cstdint>
#include <string>

#include "sys/Singleton.h"

namespace GUI {

// Packs small GUI textures into atlas pages.
class TexturePacker
{
public:
    static constexpr uint32_t kDefaultPageSize = 2048;

    TexturePacker();

    // Each side the smaller of size and the device's maximum texture side.
    void SetMaxPageSize(uint32_t size);
    uint32_t GetMaxPageWidth() const { return maxPageWidth; }
    uint32_t GetMaxPageHeight() const { return maxPageHeight; }

private:
    uint32_t maxPageWidth = kDefaultPageSize;
    uint32_t maxPageHeight = kDefaultPageSize;
};

// The GUI's textures by name and where their files are found. The window
// handler holds it. So far its base directory and packer.
class TextureHandler : public SYS::Singleton<TextureHandler>
{
public:
    const std::string& GetBaseDirectory() const { return baseDirectory; }
    void SetBaseDirectory(const std::string& directory) { baseDirectory = directory; }
    TexturePacker& GetTexturePacker() { return packer; }

private:
    friend class SYS::Singleton<TextureHandler>;
    TextureHandler() = default;

    std::string baseDirectory;
    TexturePacker packer;
};

} // namespace GUI
