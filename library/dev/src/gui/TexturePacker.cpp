/*
 * Moves queued GUI textures off their own images onto shared atlas pages, and hands out rectangles
 * of the same pages for pixels that are uploaded later. AddCandidate filters and queues, Pack
 * drains the queue one page at a time through FillPage, and FillPage copies the pixels and rebinds
 * each texture to the page. AllocateRect carries on from the cursor FillPage leaves behind, and
 * UploadRect copies a rectangle's pixels in afterwards. Each StartPackingToTexture that succeeds
 * is paired with a FinishPacking; pageLocked remembers that Pack still owes one.
 */
#include "library/dev/src/gui/TexturePacker.h"

#include <algorithm>
#include <cmath>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/AtlasGenerator.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/TextureHandler.h"
#include "library/dev/src/gui/GuiLog.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/TextureProperties.h"
#include "library/dev/src/sys/Time.h"

namespace GUI {

// Nothing retries on its own yet: the next Pack does.
struct TexturePacker::DeferredPacking
{
};

namespace {

DPY::AtlasGenerator* PackerAtlas()
{
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    return renderer ? renderer->GetTextureHandler().GetAtlasGenerator() : nullptr;
}

// The absolute value is needed because a mirrored rectangle has its sides swapped: from 96 to 64
// still spans 32 pixels.
uint32_t PixelSpan(float from, float to)
{
    return static_cast<uint32_t>(std::fabs(std::nearbyint(to - from)));
}

} // namespace

TexturePacker::TexturePacker()
{
    SetMaxPageSize(kDefaultPageSize);
}

TexturePacker::~TexturePacker()
{
    for (DPY::AbstractTexture* page : pages)
        delete page;
}

void TexturePacker::SetMaxPageSize(uint32_t size)
{
    const DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    if (!renderer) {
        // Without a renderer there are no device limits to ask for, so the size is taken unchanged
        // until a later call finds one.
        maxPageWidth = maxPageHeight = size;
        return;
    }
    const DPY::HardwareCapabilities& capabilities = renderer->GetHardwareCapabilities();
    // The sides are limited separately, so pages need not be square: 2048 on a device allowing
    // 1024x4096 gives 1024x2048.
    maxPageWidth = std::min(size, capabilities.GetMaxTextureWidth());
    maxPageHeight = std::min(size, capabilities.GetMaxTextureHeight());
}

void TexturePacker::AddCandidate(Texture* texture)
{
    if (!texture || !texture->GetDpyTexture() || texture->GetDpyTexture()->IsCompressedFormat())
        return;
    const uint32_t width = texture->GetWidth();
    const uint32_t height = texture->GetHeight();
    if (width > kMaxCandidateSide || height > kMaxCandidateSide)
        return;
    // Larger than a page it would never be placed and every Pack would
    // start pages for it.
    if (width > maxPageWidth || height > maxPageHeight) {
        SYS_LOG_WARN(logger, "TexturePacker", "Texture %s (%ux%u) is larger than a packing page (%ux%u), not packed",
                     texture->GetName().c_str(), width, height, maxPageWidth, maxPageHeight);
        return;
    }
    // The queue keeps the bare pointer, so the texture must stay alive until FillPage takes it
    // out.
    candidates.emplace(height, texture);
}

void TexturePacker::Pack()
{
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    if (!renderer || !renderer->IsDeviceCreated() || !renderer->CheckDevice()) {
        if (!deferred)
            deferred = std::make_unique<DeferredPacking>();
        return;
    }
    deferred.reset();
    DPY::AtlasGenerator* const atlas = renderer->GetTextureHandler().GetAtlasGenerator();
    if (!atlas)
        return;
    // Each successful FillPage shortens the queue, by taking textures out or by clearing those
    // that cannot fit, so the loop ends. On a failure the remaining candidates stay queued.
    while (!candidates.empty())
        if (!FillPage(*atlas))
            break;
    // Closes only the last page; StartNewPage closed the earlier ones as it replaced them.
    if (currentPage && pageLocked) {
        atlas->FinishPacking();
        pageLocked = false;
    }
}

bool TexturePacker::FillPage(DPY::AtlasGenerator& atlas)
{
    const double started = SYS::GetPreciseTime();
    // A fresh page even when the current one has room, so that clearing it cannot lose rectangles
    // AllocateRect already gave out.
    if (!StartNewPage())
        return false;
    if (!atlas.StartPackingToTexture(currentPage))
        return false;
    pageLocked = true;
    atlas.Clear(0);

    bool placedAny = false;
    for (;;) {
        // Closes the previous shelf. The first pass adds 0, and after the last shelf this leaves
        // shelfY on the first free row, where AllocateRect can go on.
        shelfY += shelfHeight;
        cursorX = 0;
        shelfHeight = 0;
        if (candidates.empty())
            break;
        // One pass over the queue fills one shelf. A texture that does not fit is passed over, not
        // a reason to stop, so narrower or shorter ones behind it can use the gap: with 48 columns
        // left, a 100 wide texture waits and a 40 wide one goes in.
        for (auto candidate = candidates.begin();
             candidate != candidates.end() && cursorX < pageWidth && shelfY < pageHeight;) {
            Texture* const texture = candidate->second;
            const TextureProperties& properties = *texture->GetProperties();
            const float left = properties.GetLeft();
            const float top = properties.GetTop();
            const float right = properties.GetRight();
            const float bottom = properties.GetBottom();
            const uint32_t w = PixelSpan(left, right);
            const uint32_t h = PixelSpan(top, bottom);
            // Added in 64 bits so that a large span cannot wrap round and appear to fit.
            if (uint64_t(shelfY) + h > pageHeight || uint64_t(cursorX) + w > pageWidth) {
                ++candidate;
                continue;
            }
            // Taken out before the copy, so a texture whose copy fails is not tried again on the
            // next shelf or page.
            candidate = candidates.erase(candidate);
            // The smaller side is the origin whichever way the rectangle is mirrored; the
            // direction is put back below.
            const DPY::AtlasGenerator::Rect source(static_cast<int>(std::min(left, right)),
                                                   static_cast<int>(std::min(top, bottom)), int(w), int(h));
            const DPY::AtlasGenerator::Rect destination(static_cast<int>(cursorX), static_cast<int>(shelfY), static_cast<int>(w), static_cast<int>(h));
            if (!atlas.AddTexture(texture->GetDpyTexture(), destination, &source))
                continue; // keeps its own image
            // A clone of its own: the definition keeps the rectangle in its file.
            TextureProperties* const moved = properties.Clone();
            // Keeps the mirroring: left 96 and right 64 placed at cursorX 100 give newLeft 132 and
            // a right of 64 + 36 = 100, so the sides stay swapped.
            const float newLeft = float(cursorX) + (left > right ? float(w) : 0.0f);
            const float newTop = float(shelfY) + (top > bottom ? float(h) : 0.0f);
            moved->SetRectangle(newLeft, newTop, right + (newLeft - left), bottom + (newTop - top));
            texture->ReplaceProperties(moved);
            texture->SetDpyTexture(currentPage);
            placedAny = true;
            cursorX += w;
            shelfHeight = std::max(shelfHeight, h);
        }
        // No texture gave this shelf a height, and another pass at the same shelfY would find the
        // same room.
        if (shelfHeight == 0)
            break;
    }
    SYS_LOG_DEBUG(logger, "TexturePacker", "GUI texture packing took %fms", SYS::GetPreciseTime() - started);
    // Nothing fitted an empty page: the rest can never be placed.
    if (!placedAny && !candidates.empty()) {
        SYS_LOG_WARN(logger, "TexturePacker", "%u textures are larger than a packing page, not packed",
                     unsigned(candidates.size()));
        candidates.clear();
    }
    return true;
}

bool TexturePacker::StartNewPage()
{
    DPY::Core* const core = DPY::Core::PeekInstance();
    if (!core || !core->GetRenderer())
        return false;
    // The old page has to be finished while it is still the current one, before currentPage moves
    // on.
    if (currentPage && pageLocked) {
        if (DPY::AtlasGenerator* const atlas = PackerAtlas())
            atlas->FinishPacking();
        pageLocked = false;
    }
    DPY::AbstractTexture* const page = core->CreateEmptyTexture(kPageName, 0);
    if (!page)
        return false;
    page->SetFilter(TextureManager::kFilter);
    page->SetAddressMode(TextureManager::kAddressMode);
    if (!page->CreateEmpty(maxPageWidth, maxPageHeight, 1, 1, 1)) {
        // Not yet in pages, so the destructor would not free it. currentPage and the cursor are
        // untouched on this path.
        delete page;
        return false;
    }
    pages.push_back(page);
    currentPage = page;
    cursorX = shelfY = shelfHeight = 0;
    pageWidth = maxPageWidth;
    pageHeight = maxPageHeight;
    return true;
}

TexturePackerRect* TexturePacker::AllocateRect(uint32_t width, uint32_t height)
{
    if (width > maxPageWidth || height > maxPageHeight)
        return nullptr;
    if (!currentPage && !StartNewPage())
        return nullptr;
    // Tries the open shelf first, then a new shelf under it, then a new page. With a 1024 wide
    // page, cursorX 1000 and a shelf 20 high at 0, a 30 wide rectangle lands at x 0, y 20.
    if (uint64_t(shelfY) + height > pageHeight || uint64_t(cursorX) + width > pageWidth) {
        shelfY += shelfHeight;
        cursorX = 0;
        shelfHeight = 0;
        // The width is tested again because the page limit may have been raised after this page
        // was made. StartNewPage also puts the cursor back to the top left.
        if ((uint64_t(shelfY) + height > pageHeight || width > pageWidth) && !StartNewPage())
            return nullptr;
    }
    TexturePackerRect* const rect =
        new TexturePackerRect(width, height, currentPage, cursorX, shelfY, DPY::TextureFormat::A8R8G8B8);
    cursorX += width;
    shelfHeight = std::max(shelfHeight, height);
    return rect;
}

bool TexturePacker::UploadRect(const TexturePackerRect& rect)
{
    DPY::AtlasGenerator* const atlas = PackerAtlas();
    // Packing is started last in the chain, so no earlier refusal leaves the page open.
    if (!atlas || !rect.GetAtlas() || rect.GetImage().IsEmpty() || !atlas->StartPackingToTexture(rect.GetAtlas()))
        return false;
    // The pixels are read as 32-bit values, which fits the A8R8G8B8 images AllocateRect makes.
    const bool added = atlas->AddBuffer(reinterpret_cast<const uint32_t*>(rect.GetImage().GetPixels().data()),
                                        rect.GetImage().GetPitch(),
                                        DPY::AtlasGenerator::Rect(int(rect.GetX()), int(rect.GetY()),
                                                                  int(rect.GetWidth()), int(rect.GetHeight())));
    // Runs whether or not the copy succeeded, to close what StartPackingToTexture opened.
    atlas->FinishPacking();
    return added;
}

} // namespace GUI
