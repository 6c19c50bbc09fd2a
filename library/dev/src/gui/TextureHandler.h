#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <boost/signals2/signal.hpp>

#include "sys/Singleton.h"
#include "sys/Unicode.h"

namespace DPY {
class AbstractTexture;
}
namespace LuaPlus {
class LuaObject;
}

namespace GUI {

// A texture of the GUI: its name, its size, and a signal when it is loaded
// again. Live textures are known, so that an address from a script can be
// checked before it is taken for one.
class Texture
{
public:
    Texture(unsigned width, unsigned height, const std::string& name = std::string());
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    const std::string& GetName() const { return name; }
    static bool IsLive(const void* address);
    unsigned GetWidth() const { return width; }
    unsigned GetHeight() const { return height; }
    // The new size is known when the signal fires.
    void Reload(unsigned newWidth, unsigned newHeight)
    {
        width = newWidth;
        height = newHeight;
        reloaded();
    }
    boost::signals2::connection ConnectReloaded(const std::function<void()>& slot) { return reloaded.connect(slot); }

private:
    unsigned width;
    unsigned height;
    std::string name;
    boost::signals2::signal<void()> reloaded;
};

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
// handler holds it. So far its base directory, packer and the loader of
// image files, which the display layer gives (without one nothing loads).
class TextureHandler : public SYS::Singleton<TextureHandler>
{
public:
    using Loader = std::function<std::shared_ptr<Texture>(const std::string& path)>;

    const std::string& GetBaseDirectory() const { return baseDirectory; }
    void SetBaseDirectory(const std::string& directory) { baseDirectory = directory; }
    TexturePacker& GetTexturePacker() { return packer; }
    // Loaded textures are not kept here yet: there is nothing to pack.
    void PackAllTextures() {}

    // "nil" gives the no-texture texture; then the textures registered here.
    Texture* Find(const std::string& name) const;
    // Known by its name from then on; not owned.
    void RegisterInternalTexture(Texture* texture);
    void UnregisterInternalTexture(const Texture* texture);
    static Texture* GetNoTexture();

    // Display textures known by name (font images among them); null when absent.
    void RegisterDpyTexture(const std::string& name, DPY::AbstractTexture* texture) { dpyTextures[name] = texture; }
    DPY::AbstractTexture* FindDpyTexture(const std::string& name) const
    {
        const auto found = dpyTextures.find(name);
        return found == dpyTextures.end() ? nullptr : found->second;
    }

    static void SetLoader(const Loader& loader) { GetLoader() = loader; }
    // Null when the file cannot be loaded.
    static std::shared_ptr<Texture> LoadTexture(const std::string& path)
    {
        return GetLoader() ? GetLoader()(path) : nullptr;
    }

private:
    friend class SYS::Singleton<TextureHandler>;
    TextureHandler() = default;

    static Loader& GetLoader()
    {
        static Loader loader;
        return loader;
    }

    std::string baseDirectory;
    TexturePacker packer;
    std::map<std::string, DPY::AbstractTexture*, SYS::CaseInsensitiveLess> dpyTextures;
    std::map<std::string, Texture*, SYS::CaseInsensitiveLess> textures;
};

// The texture of a name the GUI knows, none for "nil" or an unknown name.
Texture* GetTexture(const std::string& name);
// A script's texture argument: a name (see GetTexture; "nil" gives the
// no-texture texture), else a texture's table. Anything else is reported
// and gives none.
Texture* LuaToTexture(const LuaPlus::LuaObject& value);

} // namespace GUI
