#pragma once

#include <cstddef>
#include <cstdint>

#include "library/dev/src/sys/GarbageCollector.h"

namespace DPY {

// Live Direct3D resources of each kind, by their count and size keys.
struct D3D9ResourceStatistics
{
    static void Add(const char* countKey, const char* sizeKey, int64_t count, int64_t bytes);
    static int64_t GetCount(const char* countKey);
    static int64_t GetSize(const char* sizeKey);
};

// One Direct3D interface pointer and its size in bytes, released when the
// collector finalises the holder (or when it is deleted).
template <typename T, const char* CountKey, const char* SizeKey>
class D3D9CleanableResource : public SYS::GcObject
{
public:
    D3D9CleanableResource() = default;
    ~D3D9CleanableResource() override { Release(); }
    D3D9CleanableResource(const D3D9CleanableResource&) = delete;
    D3D9CleanableResource& operator=(const D3D9CleanableResource&) = delete;

    T* Get() const { return pointer; }
    // Takes the caller's reference; the previous pointer is released.
    void Set(T* value)
    {
        if (pointer == value)
            return;
        Release();
        pointer = value;
        if (pointer)
            D3D9ResourceStatistics::Add(CountKey, SizeKey, 1, 0);
    }
    void SetSize(std::size_t bytes)
    {
        if (!pointer)
            return;
        D3D9ResourceStatistics::Add(CountKey, SizeKey, 0, int64_t(bytes) - int64_t(size));
        size = bytes;
    }
    std::size_t GetSize() const { return size; }
    void Release()
    {
        if (!pointer)
            return;
        D3D9ResourceStatistics::Add(CountKey, SizeKey, -1, -int64_t(size));
        pointer->Release();
        pointer = nullptr;
        size = 0;
    }

private:
    T* pointer = nullptr;
    std::size_t size = 0;
};

} // namespace DPY

namespace D3D9 { class BaseTexture; }

namespace DPY {

extern const char kD3D9VertexBufferCountKey[];
extern const char kD3D9VertexBufferSizeKey[];
extern const char kD3D9TextureCountKey[];
extern const char kD3D9TextureSizeKey[];
extern const char kD3D9CubeTextureCountKey[];
extern const char kD3D9CubeTextureSizeKey[];
extern const char kD3D93DTextureCountKey[];
extern const char kD3D93DTextureSizeKey[];

using D3D9TextureResource = D3D9CleanableResource<D3D9::BaseTexture, kD3D9TextureCountKey, kD3D9TextureSizeKey>;

} // namespace DPY
