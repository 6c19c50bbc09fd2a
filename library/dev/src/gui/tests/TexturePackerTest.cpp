// Packing GUI textures into shared pages and screenshot textures, over the
// memory device: shelf placement, what is never queued, mirrored
// rectangles, glyph reservations and screenshots updated or made again.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/d3d9/D3D9Device.h"
#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/D3D9DeviceHandler.h"
#include "library/dev/src/dpy/D3D9Renderer.h"
#include "library/dev/src/dpy/Image.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/dpy/TextureLoadingThread.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/TextureProperties.h"
#include "library/dev/src/dpy/tests/support/D3D9Fixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

class TexturePackerTest : public TST::D3D9Fixture
{
protected:
    void SetUp() override
    {
        D3D9Fixture::SetUp();
        // The screen gets its size before the renderer is made.
        screen.SetWidth(640);
        screen.SetHeight(480);
        MakeRenderer();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without a
        // device; TearDown still follows.
        ASSERT_TRUE(renderer->IsDeviceCreated());
        textures = GUI::TextureHandler::GetInstance();
        // Larger than the 512-pixel limit for candidates, so the page size refuses nothing unless
        // a test lowers it.
        packer().SetMaxPageSize(1024);
    }
    void TearDown() override
    {
        // The textures let go of their display textures first, then the handler goes, then the
        // source images, and the device last. Left to the fixture's destructor, the images would
        // outlive the device they were made on.
        for (GUI::Texture* texture : made)
            texture->SetDpyTexture(nullptr);
        GUI::TextureHandler::ReleaseInstance();
        images.clear();
        D3D9Fixture::TearDown();
    }
    GUI::TexturePacker& packer() { return textures->GetTexturePacker(); }

    // A display texture filled with one colour.
    DPY::AbstractTexture* MakeImage(uint32_t width, uint32_t height, uint32_t colour, uint32_t format = 1)
    {
        DPY::Image image;
        image.Construct(width, height, 1);
        image.Fill(colour);
        images.emplace_back(core->CreateEmptyTexture("source", 0));
        EXPECT_TRUE(images.back()->LoadFromImage(image));
        // Set after loading, so the pixels go in the same way whatever format the texture then
        // reports.
        images.back()->SetFormat(format);
        // The vector owns the texture until TearDown. The plain pointer stays valid when the
        // vector grows, because that moves the owners and not the textures.
        return images.back().get();
    }
    // A texture of the rectangle (left, top, right, bottom) of its image.
    GUI::Texture* MakeTexture(DPY::AbstractTexture* image, float left, float top, float right, float bottom)
    {
        GUI::BasicTextureProperties* const properties = new GUI::BasicTextureProperties;
        // Left may exceed right and top may exceed bottom: that is how the mirrored and flipped
        // textures are made.
        properties->SetRectangle(left, top, right, bottom);
        GUI::Texture* const texture = new GUI::Texture(properties, image);
        made.push_back(texture);
        return texture;
    }
    GUI::Texture* MakeSolid(uint32_t width, uint32_t height, uint32_t colour)
    {
        return MakeTexture(MakeImage(width, height, colour), 0.0f, 0.0f, float(width), float(height));
    }
    static uint32_t PixelOf(DPY::AbstractTexture* texture, uint32_t x, uint32_t y)
    {
        DPY::Image image;
        image.Construct(1, 1, 1);
        // The right and bottom bounds are exclusive, so x + 1 and y + 1 select a single pixel.
        EXPECT_TRUE(texture->ReadRegion(image, x, y, x + 1, y + 1));
        return image.GetPixel(0, 0);
    }
    static std::vector<float> Rectangle(const GUI::Texture& texture)
    {
        const GUI::TextureProperties& p = *texture.GetProperties();
        // The edges come out unsorted, so a mirrored rectangle shows a left greater than its
        // right.
        return {p.GetLeft(), p.GetTop(), p.GetRight(), p.GetBottom()};
    }

    GUI::TextureHandler* textures = nullptr;
    std::vector<std::unique_ptr<DPY::AbstractTexture>> images;
    std::vector<GUI::Texture*> made;
};

// Half the scale of a 1024 page with 600-wide candidates, which the
// 512-pixel candidate limit would refuse: two never share a shelf.
TEST_F(TexturePackerTest, TallestFirstShelfByShelfAndWhatDoesNotFitGoesToTheNextPage)
{
    packer().SetMaxPageSize(512);
    struct Case
    {
        std::vector<uint32_t> heights;
        // Page index and y of each texture, in the order made.
        std::vector<std::pair<std::size_t, float>> expected;
    };
    // Two widths of 300 exceed the 512 page, so each texture opens a shelf and its y is the sum of
    // the heights above it. In the first case that is 0, 150 and 300, ending at 400. In the
    // second, 225 + 150 + 150 = 525 is too much, but 225 + 150 + 100 = 475 fits. Equal heights
    // keep the order in which they were added.
    const Case cases[] = {
        {{150, 150, 100}, {{0, 0.0f}, {0, 150.0f}, {0, 300.0f}}},
        // 225 + 150 leaves no room for the second 150: it waits for the
        // next page while the 100 still fits.
        {{150, 150, 100, 225}, {{0, 225.0f}, {1, 0.0f}, {0, 375.0f}, {0, 0.0f}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.heights.size());
        // Both cases use the same packer and its pages stay, so only the increase can be compared.
        const std::size_t pagesBefore = packer().GetPageCount();
        std::vector<GUI::Texture*> packed;
        for (std::size_t i = 0; i < test.heights.size(); ++i) {
            // Each texture has a colour of its own, which lets the pixel check below tell whether
            // the right image landed in the right place.
            packed.push_back(MakeSolid(300, test.heights[i], 0xFF000010u + uint32_t(i)));
            packer().AddCandidate(packed.back());
        }
        // Remembered before Pack, which binds the texture to a page instead.
        DPY::AbstractTexture* const source = packed[0]->GetDpyTexture();
        packer().Pack();
        EXPECT_EQ(packer().GetCandidateCount(), 0u);
        std::vector<DPY::AbstractTexture*> pages;
        for (std::size_t i = 0; i < packed.size(); ++i) {
            const auto [page, y] = test.expected[i];
            DPY::AbstractTexture* const bound = packed[i]->GetDpyTexture();
            ASSERT_NE(bound, nullptr);
            EXPECT_EQ(bound->GetName(), "GUIPackedTexture");
            EXPECT_EQ(bound->GetFilter(), 17u);
            EXPECT_EQ(bound->GetAddressMode(), 3u);
            if (pages.size() <= page)
                pages.resize(page + 1, nullptr);
            // The first texture expected on a page decides which display texture that page is, and
            // the later ones must share it. That two indices stand for two different pages follows
            // from the page count at the end of the loop.
            if (!pages[page])
                pages[page] = bound;
            EXPECT_EQ(bound, pages[page]) << i;
            EXPECT_EQ(Rectangle(*packed[i]), std::vector<float>({0.0f, y, 300.0f, y + float(test.heights[i])})) << i;
            EXPECT_EQ(packed[i]->GetWidth(), 300u);
            // The bottom right pixel is the last one copied, so a copy that is a row or column
            // short shows here. For the 225 high texture that is (299, 224).
            EXPECT_EQ(PixelOf(bound, 299, uint32_t(y) + test.heights[i] - 1), 0xFF000010u + uint32_t(i)) << i;
        }
        EXPECT_NE(source, pages[0]);
        EXPECT_EQ(packer().GetPageCount(), pagesBefore + pages.size()) << "packing always starts a new page";
    }
}

TEST_F(TexturePackerTest, WideCompressedDisplaylessAndPageSizedTexturesAreNeverQueued)
{
    // One pixel over the limit of 512 in either direction is enough. The page is 1024 here, so it
    // is not the page size that refuses these.
    packer().AddCandidate(MakeSolid(513, 10, 0xFF0000FFu));
    packer().AddCandidate(MakeSolid(10, 513, 0xFF0000FFu));
    packer().AddCandidate(MakeTexture(MakeImage(16, 16, 0xFF00FF00u, 12), 0.0f, 0.0f, 16.0f, 16.0f));
    packer().AddCandidate(MakeTexture(nullptr, 0.0f, 0.0f, 16.0f, 16.0f));
    // Null is ignored, so a caller may pass on whatever a lookup returned.
    packer().AddCandidate(nullptr);
    EXPECT_EQ(packer().GetCandidateCount(), 0u);

    // Now 100 is within the candidate limit but wider than the page, which is a separate refusal
    // and the one that is logged.
    packer().SetMaxPageSize(64);
    TST::LogCapture log;
    GUI::Texture* const large = MakeSolid(100, 10, 0xFF0000FFu);
    packer().AddCandidate(large);
    EXPECT_EQ(packer().GetCandidateCount(), 0u) << "it would start pages without end";
    // The two spaces are right: the texture has no name, and the name would stand between them.
    EXPECT_TRUE(log.Contains("Texture  (100x10) is larger than a packing page (64x64), not packed", "WARN"))
        << log.Dump();
    // With nothing queued, packing does not start a page.
    packer().Pack();
    EXPECT_EQ(packer().GetPageCount(), 0u);
    EXPECT_NE(large->GetDpyTexture()->GetName(), "GUIPackedTexture") << "keeps its own image";

    packer().AddCandidate(MakeSolid(512, 512, 0xFF0000FFu));
    EXPECT_EQ(packer().GetCandidateCount(), 0u) << "the page became smaller than the limit";
}

TEST_F(TexturePackerTest, AnUnusableDeviceKeepsTheQueueForTheNextPack)
{
    GUI::Texture* const waiting = MakeSolid(8, 8, 0xFF0000FFu);
    packer().AddCandidate(waiting);
    // With the device lost, Pack changes nothing but its deferred flag: the candidate stays queued
    // and no page is made.
    renderer->GetDeviceHandler().SetDeviceLost(true);
    packer().Pack();
    EXPECT_TRUE(packer().IsPackingDeferred());
    EXPECT_EQ(packer().GetCandidateCount(), 1u);
    EXPECT_EQ(packer().GetPageCount(), 0u);
    renderer->GetDeviceHandler().SetDeviceLost(false);
    // The same queued texture is packed now without being added again.
    packer().Pack();
    EXPECT_FALSE(packer().IsPackingDeferred());
    EXPECT_EQ(packer().GetCandidateCount(), 0u);
    EXPECT_EQ(waiting->GetDpyTexture()->GetName(), "GUIPackedTexture");
}

TEST_F(TexturePackerTest, AMirroredRectangleKeepsItsOrientationAndTheDefinitionItsPlace)
{
    GUI::Texture* const first = MakeSolid(64, 64, 0xFF111111u);
    // The image is 40 wide and the rectangle uses x 4 to 36, given from right to left; so the
    // packed width is 32 and the copy has to begin at 4, not at 36.
    GUI::Texture* const mirrored = MakeTexture(MakeImage(40, 16, 0xFF222222u), 36.0f, 0.0f, 4.0f, 16.0f);
    GUI::Texture* const flipped = MakeTexture(MakeImage(8, 8, 0xFF333333u), 0.0f, 8.0f, 8.0f, 0.0f);
    // Kept to show that packing replaces the properties instead of changing them, which would move
    // the rectangle for anyone else using that definition.
    const GUI::TextureProperties* const original = mirrored->GetProperties();
    for (GUI::Texture* texture : {first, mirrored, flipped})
        packer().AddCandidate(texture);
    packer().Pack();
    // All three fit on one shelf, in falling height: 64 wide from 0, then 32 from 64, then 8 from
    // 96. Left is still the greater edge, 96 against 64, so the picture stays mirrored.
    EXPECT_EQ(Rectangle(*mirrored), std::vector<float>({96.0f, 0.0f, 64.0f, 16.0f}));
    EXPECT_EQ(Rectangle(*flipped), std::vector<float>({96.0f, 8.0f, 104.0f, 0.0f}));
    EXPECT_NE(mirrored->GetProperties(), original) << "a clone of its own";
    EXPECT_EQ(PixelOf(mirrored->GetDpyTexture(), 64, 0), 0xFF222222u) << "copied from the smaller x";
    // Column 100 lies within the 8x8 texture, but row 8 is the first one below it, where nothing
    // was copied.
    EXPECT_EQ(PixelOf(mirrored->GetDpyTexture(), 100, 8), 0u) << "the page is cleared";
}

TEST_F(TexturePackerTest, ReservationsMoveToANewShelfThenANewPageAndShareTheCursorWithPacking)
{
    packer().SetMaxPageSize(64);
    // Wider than an empty page, so a new page would not help; the answer is null.
    EXPECT_EQ(packer().AllocateRect(65, 1), nullptr);
    std::vector<std::unique_ptr<GUI::TexturePackerRect>> rects;
    // The rectangles stay alive in the vector, so back() is the latest reservation in the checks
    // that follow.
    const auto reserve = [&](uint32_t w, uint32_t h) {
        rects.emplace_back(packer().AllocateRect(w, h));
        EXPECT_NE(rects.back(), nullptr);
        return std::vector<uint32_t>({rects.back()->GetX(), rects.back()->GetY()});
    };
    EXPECT_EQ(reserve(60, 20), std::vector<uint32_t>({0, 0}));
    // 60 + 10 exceeds 64, so the cursor returns to x 0 below the first shelf, at y 20.
    EXPECT_EQ(reserve(10, 20), std::vector<uint32_t>({0, 20})) << "a full shelf starts a shelf";
    // 10 + 54 is exactly 64 and still fits. At 30 high it also makes the shelf taller, so the next
    // one would begin at 20 + 30 = 50.
    EXPECT_EQ(reserve(54, 30), std::vector<uint32_t>({10, 20}));
    DPY::AbstractTexture* const firstPage = rects.back()->GetAtlas();
    // The shelf is full to its last column and 50 + 20 exceeds 64, so neither this shelf nor a new
    // one has room.
    EXPECT_EQ(reserve(10, 20), std::vector<uint32_t>({0, 0})) << "below the page a page";
    EXPECT_NE(rects.back()->GetAtlas(), firstPage);
    EXPECT_EQ(packer().GetPageCount(), 2u);

    // The rectangle has an image of its own in memory, and the page changes only with UploadRect.
    // Pixel (9, 19) is the last of a 10x20 rectangle at the origin.
    rects.back()->GetImage().Fill(0xFFABCDEFu);
    EXPECT_TRUE(packer().UploadRect(*rects.back()));
    EXPECT_EQ(PixelOf(rects.back()->GetAtlas(), 9, 19), 0xFFABCDEFu);

    packer().AddCandidate(MakeSolid(8, 8, 0xFF444444u));
    packer().Pack();
    // The second page had room for 8x8, yet packing started a third.
    EXPECT_EQ(packer().GetPageCount(), 3u);
    // The packed shelf has 56 free columns to the right, but a reservation does not join it; it
    // begins a new shelf at the packed height of 8.
    EXPECT_EQ(reserve(8, 8), std::vector<uint32_t>({0, 8})) << "below the packed shelf";
    EXPECT_EQ(rects.back()->GetAtlas(), packer().GetCurrentPage());
}

TEST_F(TexturePackerTest, PackAllTexturesOffersScreenshotsAndInternalTexturesButNotNamedOnes)
{
    DPY::Image picture;
    picture.Construct(16, 16, 1);
    picture.Fill(0xFF556677u);
    textures->SetScreenshot("Shot", picture);
    // This rectangle lies on an image of its own, not on a packer page, so packing has something
    // to move.
    std::unique_ptr<GUI::TexturePackerRect> rect(new GUI::TexturePackerRect(8, 8, MakeImage(8, 8, 0xFF010203u), 0, 0));
    GUI::Texture* const internal = rect->MakeTexture("Internal");
    // Listed by hand because it did not come from the fixture's MakeTexture; TearDown has to
    // detach it as well.
    made.push_back(internal);
    textures->PackAllTextures();
    EXPECT_EQ(GUI::GetTexture("Shot")->GetDpyTexture()->GetName(), "GUIPackedTexture");
    EXPECT_EQ(internal->GetDpyTexture()->GetName(), "GUIPackedTexture");
    // The screenshot takes columns 0 to 16, so this texture follows at 16 on the same shelf. It is
    // the lower of the two as well, 8 against 16.
    EXPECT_EQ(Rectangle(*internal), std::vector<float>({16.0f, 0.0f, 24.0f, 8.0f})) << "screenshots first";
    EXPECT_EQ(PixelOf(internal->GetDpyTexture(), 23, 7), 0xFF010203u);
}

TEST_F(TexturePackerTest, ScreenshotsOfTheSameSizeAreWrittenInPlaceOthersAreMadeAgain)
{
    DPY::Image picture;
    picture.Construct(32, 16, 1);
    picture.Fill(0xFF102030u);
    // The lookup key is the plain name, while the texture and its image are both named with the
    // prefix checked below.
    textures->SetScreenshot("portrait", picture);
    GUI::Texture* const first = GUI::GetTexture("portrait");
    ASSERT_NE(first, nullptr);
    DPY::AbstractTexture* const image = first->GetDpyTexture();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetName(), "(GUI::screenshot) portrait");
    EXPECT_EQ(first->GetName(), "(GUI::screenshot) portrait");
    EXPECT_EQ(first->GetWidth(), 32u);
    EXPECT_EQ(image->GetFilter(), 17u);
    EXPECT_EQ(image->GetAddressMode(), 3u);
    EXPECT_EQ(textures->Find("Portrait"), nullptr) << "names compare case-sensitively";

    // Capturing starts after the first SetScreenshot, so the checks concern only the updates.
    TST::LogCapture log;
    picture.Fill(0xFF405060u);
    textures->SetScreenshot("portrait", picture);
    // Both the texture and its image stay the same objects, so a widget that holds the pointer
    // shows the new picture without looking it up again.
    EXPECT_EQ(GUI::GetTexture("portrait"), first);
    EXPECT_EQ(first->GetDpyTexture(), image);
    EXPECT_EQ(PixelOf(image, 31, 15), 0xFF405060u);
    EXPECT_FALSE(log.Contains("Resizing screenshot", "WARN"));

    DPY::Image larger;
    larger.Construct(64, 16, 1);
    larger.Fill(0xFF708090u);
    // Another width means another display texture, so a new GUI texture is made and the old one is
    // emptied. The old object can still be asked, as the checks on first show.
    textures->SetScreenshot("portrait", larger);
    EXPECT_TRUE(log.Contains(
        "Resizing screenshot (GUI::screenshot) portrait from 32x16 to 64x16: this may break layouts", "WARN"));
    GUI::Texture* const second = GUI::GetTexture("portrait");
    ASSERT_NE(second, first);
    EXPECT_EQ(second->GetWidth(), 64u);
    EXPECT_EQ(PixelOf(second->GetDpyTexture(), 63, 0), 0xFF708090u);
    EXPECT_EQ(first->GetDpyTexture(), nullptr) << "a widget still holding it draws nothing";
    EXPECT_EQ(first->GetWidth(), 0u);

    EXPECT_TRUE(textures->RemoveScreenshot("portrait"));
    // The second removal finds nothing and says so instead of failing.
    EXPECT_FALSE(textures->RemoveScreenshot("portrait"));
    EXPECT_EQ(second->GetDpyTexture(), nullptr);
    EXPECT_EQ(textures->FindScreenshot("portrait"), nullptr);
    EXPECT_EQ(textures->GetPublishedDescription("portrait"), "");
}

} // namespace
