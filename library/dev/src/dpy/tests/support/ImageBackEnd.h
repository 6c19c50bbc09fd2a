#pragma once

// A counting back end whose textures keep what they are given, count their
// loads and can be unloaded, so texture life cycles can be followed.
#include <atomic>
#include <fstream>
#include <mutex>
#include <string>

#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Image.h"

namespace DPYTest {

class ImageTexture : public DPY::AbstractTexture
{
public:
    using AbstractTexture::AbstractTexture;

    bool IsLoaded() const override { return loaded; }
    bool LoadFromImage(const DPY::Image& source) override
    {
        std::lock_guard<std::mutex> guard(mutex);
        image = source;
        loaded = true;
        return true;
    }
    bool LoadFromFileInMemory(const void*, std::size_t, bool) override
    {
        ++loads;
        loaded = true;
        return true;
    }
    bool Unload() override
    {
        if (!HasFilePath() || !loaded)
            return false;
        loaded = false;
        return true;
    }
    // The stored image's pixels, when the sizes agree.
    bool ReadRegion(DPY::Image& out, uint32_t, uint32_t, uint32_t width, uint32_t height) override
    {
        std::lock_guard<std::mutex> guard(mutex);
        if (image.GetWidth() != width || image.GetHeight() != height || out.GetFormat() != image.GetFormat())
            return false;
        image.CopyTo(out.GetPixels().data(), out.GetPitch());
        return true;
    }
    DPY::Image CopyImage()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return image;
    }
    bool SaveRegionToFile(const std::string& path, uint32_t, uint32_t, uint32_t, uint32_t) override
    {
        std::ofstream out(path);
        out << GetName();
        return static_cast<bool>(out);
    }

    uint32_t Pixel(uint32_t x, uint32_t y)
    {
        std::lock_guard<std::mutex> guard(mutex);
        return image.GetPixel(x, y);
    }
    uint32_t ImageWidth()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return image.GetWidth();
    }

    std::atomic<int> loads{0};

private:
    std::atomic<bool> loaded{false};
    std::mutex mutex;
    DPY::Image image;
};

class ImageRenderer : public DPY::CountingRenderer
{
public:
    DPY::AbstractTexture* CreateTexture(const std::string& name, uint32_t) override { return new ImageTexture(name); }
};

} // namespace DPYTest
