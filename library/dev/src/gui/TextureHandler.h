#pragma once

#include <functional>
#include <memory>
#include <string>

#include <boost/signals2/signal.hpp>

namespace GUI {

// A texture of the GUI: its size, and a signal when it is loaded again.
class Texture
{
public:
    Texture(unsigned width, unsigned height) : width(width), height(height) {}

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
    boost::signals2::signal<void()> reloaded;
};

// Loads image files as GUI textures. The display layer gives the loader;
// without one nothing loads.
class TextureHandler
{
public:
    using Loader = std::function<std::shared_ptr<Texture>(const std::string& path)>;

    static void SetLoader(const Loader& loader) { GetLoader() = loader; }
    // Null when the file cannot be loaded.
    static std::shared_ptr<Texture> LoadTexture(const std::string& path)
    {
        return GetLoader() ? GetLoader()(path) : nullptr;
    }

private:
    static Loader& GetLoader()
    {
        static Loader loader;
        return loader;
    }
};

} // namespace GUI
