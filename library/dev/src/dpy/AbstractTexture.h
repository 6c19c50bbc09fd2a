#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "library/dev/src/dpy/GraphicallyChangeable.h"
#include "library/dev/src/sys/GarbageCollector.h"

namespace DPY {

class AbstractRenderTarget;
class Image;

// eTextureType: the kind passed to texture creation; other values make a
// two-dimensional texture.
enum eTextureType : uint32_t
{
    eTextureType_2D = 0,
    eTextureType_Cube = 1,
    eTextureType_Volume = 2,
};

// What lets a texture's pixels come later, at once or in the background;
// while they are missing, the loading colour is drawn.
class AsynchronouslyLoadableTexture
{
public:
    static const uint32_t kDefaultLoadingColour = 0xFF7F7F7Fu;
    static const uint32_t kDefaultLoadingPriority = 0xFFFFFFFFu;

    AsynchronouslyLoadableTexture() = default;
    // Leaves the loading thread's queue.
    virtual ~AsynchronouslyLoadableTexture();
    AsynchronouslyLoadableTexture(const AsynchronouslyLoadableTexture&) = delete;
    AsynchronouslyLoadableTexture& operator=(const AsynchronouslyLoadableTexture&) = delete;

    // The back end frees the pixels of a file texture; true when it did.
    virtual bool Unload() { return false; }
    // The device texture exists.
    virtual bool IsLoaded() const = 0;
    virtual bool NeedsLoading() const;
    virtual bool IsAsynchronous() const { return asynchronous; }
    virtual bool LoadNow() = 0;
    virtual const std::string& GetFilePath() const = 0;

    // Under the texture-loading mutex: nothing when no load is needed; with
    // loading on first access an asynchronous texture is only marked;
    // otherwise it goes to the loading thread (which may load it at once).
    bool RequestLoad();
    // Called whenever the texture is drawn: resets the unused count and
    // queues an unloaded texture again.
    void MarkUsed();

    void SetAsynchronous(bool value) { asynchronous = value; }
    void SetLoadingColour(uint32_t argb) { loadingColour = argb; }
    uint32_t GetLoadingColour() const { return loadingColour; }
    // Breaks ties between textures waiting for a download: smaller first.
    void SetLoadingPriority(uint32_t value) { loadingPriority = value; }
    uint32_t GetLoadingPriority() const { return loadingPriority; }
    void MarkUnloaded() { unloaded = true; }
    bool IsUnloaded() const { return unloaded; }
    int32_t GetUnusedCount() const { return unusedCount; }
    void SetUnusedCount(int32_t value) { unusedCount = value; }

private:
    uint32_t loadingColour = kDefaultLoadingColour;
    int32_t unusedCount = -1;
    bool unloaded = false;
    bool asynchronous = false;
    uint32_t loadingPriority = kDefaultLoadingPriority;
};

// Every picture the game draws. The object exists before its pixels: the
// back end loads them from a file, from memory or from an image.
class AbstractTexture : public GraphicallyChangeable, public AsynchronouslyLoadableTexture
{
public:
    // Starts with the current texture handler's default filter and address
    // mode, not yet applied.
    explicit AbstractTexture(const std::string& name);
    ~AbstractTexture() override;

    // Back end. The operations a back end may lack answer false.
    virtual void ApplySamplerStates(uint32_t) {}
    virtual bool IsValid() const { return IsLoaded(); }
    virtual bool LoadFromImage(const Image& image) = 0;
    virtual bool CreateEmpty(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return false; }
    virtual bool LoadFromFileInMemory(const void* data, std::size_t size, bool dynamic) = 0;
    virtual bool CopyFromRenderTarget(AbstractRenderTarget*, Image*) { return false; }
    virtual bool LinkToRenderTarget(AbstractRenderTarget*) { return false; }
    virtual bool UpdateFromBuffer(const void*, std::size_t) { return false; }
    virtual bool ReadRegion(Image&, uint32_t, uint32_t, uint32_t, uint32_t) { return false; }
    // The whole texture through SaveRegionToFile.
    virtual bool SaveToFile(const std::string& path);
    virtual bool SaveRegionToFile(const std::string&, uint32_t, uint32_t, uint32_t, uint32_t) { return false; }
    virtual bool SaveRegionToMemory(const std::string&, uint32_t, uint32_t, uint32_t, uint32_t) { return false; }
    // The rectangle's file bytes in the format of the path's extension; null
    // when the back end cannot write it.
    virtual std::unique_ptr<SYS::ByteBuffer> SaveRegionToBuffer(const std::string&, uint32_t, uint32_t, uint32_t,
                                                                uint32_t)
    {
        return nullptr;
    }
    virtual eTextureType GetKind() const { return eTextureType_2D; }
    virtual void ReleaseDeviceTexture() {}
    // The back end's own texture object bound by the driver; null when the
    // back end has none.
    virtual void* GetDeviceTexture() const { return nullptr; }

    // Also when the file path changed since the last load.
    bool NeedsLoading() const override;
    // Loads the file path's file; on success the users are told.
    bool LoadNow() override;
    // Through the multi file system; false (logged) when the file is missing.
    bool LoadFromFile(const std::string& path);
    // A file texture unloads and asks for its load again; a dynamic one cannot.
    void Reload();

    const std::string& GetName() const { return name; }
    // The path the texture was asked for by (what the handler or a loader found).
    const std::string& GetSourceUri() const { return sourceUri; }
    void SetSourceUri(const std::string& uri) { sourceUri = uri; }
    const std::string& GetFilePath() const override { return filePath; }
    // A different path marks the file path as changed, so the texture loads again.
    void SetFilePath(const std::string& path);
    bool HasFilePath() const { return !filePath.empty(); }
    bool IsFilePathChanged() const { return filePathChanged; }

    // Stored, then given to the back end.
    void SetFilter(uint32_t flags);
    uint32_t GetFilter() const { return filter; }
    // 1 wrap, 2 mirror, 3 clamp, 4 border, other values mirror once.
    void SetAddressMode(uint32_t mode);
    uint32_t GetAddressMode() const { return addressMode; }

    uint32_t GetFormat() const { return format; }
    void SetFormat(uint32_t value) { format = value; }
    // Formats 11, 12 and 13 are block-compressed.
    bool IsCompressedFormat() const { return format >= 11 && format <= 13; }
    uint32_t GetMaxAnisotropy() const { return maxAnisotropy; }
    void SetMaxAnisotropy(uint32_t value) { maxAnisotropy = value; }
    uint32_t GetWidth() const { return width; }
    void SetWidth(uint32_t value) { width = value; }
    uint32_t GetHeight() const { return height; }
    void SetHeight(uint32_t value) { height = value; }
    uint32_t GetDepth() const { return depth; }
    void SetDepth(uint32_t value) { depth = value; }

protected:
    // The back end's sampler settings for the stored values.
    virtual void ApplyFilter(uint32_t) {}
    virtual void ApplyAddressMode(uint32_t) {}

private:
    uint32_t format = 1;
    uint32_t maxAnisotropy = 1;
    std::string name;
    std::string sourceUri;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    bool filePathChanged = false;
    uint32_t addressMode;
    uint32_t filter;
    std::string filePath;
};

} // namespace DPY
