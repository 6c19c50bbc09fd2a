#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>

namespace DPY {
class AbstractTexture;
class AtlasGenerator;
}

namespace GUI {

class Texture;
class TexturePackerRect;

// Copies small GUI textures, and the glyph cache's rectangles, into shared
// atlas pages ("GUIPackedTexture", 32-bit ARGB): shelf by shelf, tallest
// first, a new page when a shelf places nothing. Packing and glyph
// reservation share the one cursor.
class TexturePacker
{
public:
    static constexpr uint32_t kDefaultPageSize = 2048;
    static constexpr uint32_t kMaxCandidateSide = 512;
    static constexpr const char* kPageName = "GUIPackedTexture";

    TexturePacker();
    // The pages go with the packer: the textures drawn from them must go first.
    virtual ~TexturePacker();
    TexturePacker(const TexturePacker&) = delete;
    TexturePacker& operator=(const TexturePacker&) = delete;

    // Each side the smaller of size and the device's maximum texture side;
    // the current page keeps its size.
    void SetMaxPageSize(uint32_t size);
    uint32_t GetMaxPageWidth() const { return maxPageWidth; }
    uint32_t GetMaxPageHeight() const { return maxPageHeight; }

    // Queued when it has a display texture of an uncompressed format and
    // fits both the candidate limit and a page.
    void AddCandidate(Texture* texture);
    // Every queued candidate; nothing while the device is unusable (the
    // queue waits for the next call).
    void Pack();
    std::size_t GetCandidateCount() const { return candidates.size(); }
    bool IsPackingDeferred() const { return deferred != nullptr; }

    // A rectangle of the current page, the caller owns it; null for a side
    // larger than a page or without a display able to make pages.
    TexturePackerRect* AllocateRect(uint32_t width, uint32_t height);
    // The rectangle's pixels into its page.
    bool UploadRect(const TexturePackerRect& rect);

    std::size_t GetPageCount() const { return pages.size(); }
    DPY::AbstractTexture* GetCurrentPage() const { return currentPage; }

private:
    // A packing request made while the device was unusable.
    struct DeferredPacking;

    bool StartNewPage();
    // Places what fits of the queue on one page; false when no page could be made.
    bool FillPage(DPY::AtlasGenerator& atlas);

    std::unique_ptr<DeferredPacking> deferred;
    // Greatest height first; equal heights in queue order.
    std::multimap<uint32_t, Texture*, std::greater<uint32_t>> candidates;
    DPY::AbstractTexture* currentPage = nullptr;
    std::list<DPY::AbstractTexture*> pages;
    uint32_t cursorX = 0;
    uint32_t shelfY = 0;
    uint32_t shelfHeight = 0;
    uint32_t maxPageWidth = kDefaultPageSize;
    uint32_t maxPageHeight = kDefaultPageSize;
    uint32_t pageWidth = 0;
    uint32_t pageHeight = 0;
    // Locked by Pack for its copies.
    bool pageLocked = false;
};

} // namespace GUI
