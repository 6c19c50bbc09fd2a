#pragma once

#include <cstdint>
#include <mutex>

namespace DPY {

// The display mode the device is made with. The window thread writes the
// requested size and the size-change flag while the loop thread renders:
// those go through the lock.
class Screen
{
public:
    uint32_t GetWidth() const { return width; }
    void SetWidth(uint32_t value) { width = value; }
    uint32_t GetHeight() const { return height; }
    void SetHeight(uint32_t value) { height = value; }
    uint32_t GetBitsPerPixel() const { return bitsPerPixel; }
    void SetBitsPerPixel(uint32_t value) { bitsPerPixel = value; }

    void SetRequestedWidth(uint32_t value);
    void SetRequestedHeight(uint32_t value);
    uint32_t GetRequestedWidth() const;
    uint32_t GetRequestedHeight() const;
    void SetSizeChangeAllowed(bool allowed);
    bool IsSizeChangeAllowed() const;
    // Size change allowed and the requested size differs from the current one.
    bool NeedsSizeChange() const;
    void ApplyRequestedSize();

    uint32_t GetMultisampleType() const { return multisampleType; }
    void SetMultisampleType(uint32_t value) { multisampleType = value; }
    bool IsWindowed() const { return windowed; }
    void SetWindowed(bool value) { windowed = value; }

    std::recursive_mutex& GetLock() const { return lock; }

private:
    uint32_t width = 1024;
    uint32_t height = 768;
    uint32_t bitsPerPixel = 32;
    uint32_t requestedWidth = 1024;
    uint32_t requestedHeight = 768;
    bool sizeChangeAllowed = true;
    mutable std::recursive_mutex lock;
    uint32_t multisampleType = 0;
    bool windowed = false;
};

// The process-wide record the display is set up with.
Screen& GetDefaultScreen();

} // namespace DPY
