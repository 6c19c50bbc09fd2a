// GUI textures: kinds of properties, binding and drawing a texture's
// rectangle, and textures made from the collections' definitions.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/gui/RenderParameters.h"
#include "library/dev/src/gui/ResourceFileHandler.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/TextureProperties.h"
#include "library/dev/src/gui/tests/support/QuadRecorder.h"
#include "library/dev/src/gui/tests/support/ScreenFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using GUI::Testing::QuadRecorder;
using GUI::Testing::ScreenFixture;

// Records what the texture asks its kind to draw.
class RecordingProperties : public GUI::BasicTextureProperties
{
public:
    // One recorded draw. Both lists run left, top, right, bottom: edges in destination pixels, uvs
    // as fractions of the display texture.
    struct Call
    {
        std::vector<float> edges;
        std::vector<float> uvs;
        uint32_t colour;
    };
    // Draws nothing. It turns the rectangle's position and size into edges, so tests compare the
    // result with plain numbers: 12,17 sized 100 by 50 is stored as 12, 17, 112, 67.
    void Draw(const GUI::RenderParameters& parameters, const GUI::WidgetRect& r) const override
    {
        const float left = static_cast<float>(r.x);
        const float top = static_cast<float>(r.y);
        calls.push_back({{left, top, left + static_cast<float>(r.width), top + static_cast<float>(r.height)},
                         {parameters.windowTopLeft.x, parameters.windowTopLeft.y, parameters.windowBottomRight.x,
                          parameters.windowBottomRight.y},
                         parameters.colour});
    }
    // Mutable because Draw is const in the interface it overrides.
    mutable std::vector<Call> calls;
};

TEST(GuiTextureTest, KindsAreMadeByNameAndFilesNameTheirTextures)
{
    // Only the exact spelling "RepeatableBlock" selects the repeating kind. An empty, unknown or
    // differently cased name falls back to SingleBlock instead of giving null.
    for (const char* kind : {"SingleBlock", "", "singleblock", "repeatableblock", "unknown"}) {
        SCOPED_TRACE(kind);
        const std::unique_ptr<GUI::TextureProperties> properties(GUI::TextureProperties::Create(kind));
        ASSERT_NE(properties, nullptr);
        EXPECT_STREQ(properties->GetKindName(), "SingleBlock");
    }
    const std::unique_ptr<GUI::TextureProperties> repeated(GUI::TextureProperties::Create("RepeatableBlock"));
    EXPECT_STREQ(repeated->GetKindName(), "RepeatableBlock");
    GUI::BasicTextureProperties unnamed;
    // Without a name of its own, a texture is called after the file, less directory and extension.
    // A name set earlier is kept, as the Knob case below shows.
    unnamed.SetPath("data/img/Button.png");
    EXPECT_EQ(unnamed.GetName(), "Button");
    EXPECT_EQ(unnamed.GetFile(), "data/img/Button.png");
    // An empty path is ignored and does not clear the file.
    unnamed.SetPath("");
    EXPECT_EQ(unnamed.GetFile(), "data/img/Button.png");
    GUI::BasicTextureProperties named;
    named.SetName("Knob");
    named.SetPath("img/other.png");
    EXPECT_EQ(named.GetName(), "Knob");
    EXPECT_EQ(named.CreateDpyTexture(), nullptr) << "no texture manager";
}

TEST(GuiTextureTest, RenderingMapsTheRectangleIntoTheDisplayTextureAndMovesTheEdgesByTheOffsets)
{
    // The raw pointer is kept beside the texture so that the recorded calls can be read later. The
    // test itself does not delete it.
    RecordingProperties* const properties = new RecordingProperties;
    // The arguments are left, top, right and bottom, not a position and a size, so this rectangle
    // is 32 by 16.
    properties->SetRectangle(16.0f, 8.0f, 48.0f, 24.0f);
    // Equal offsets on opposite edges move the drawing without resizing it: 2 to the right and 3
    // up.
    properties->offsetLeft = 2;
    properties->offsetRight = 2;
    properties->offsetTop = -3;
    properties->offsetBottom = -3;
    GUI::Texture texture(properties);
    texture.Render(10, 20, 100, 50, 0xFF00FF00u);
    EXPECT_TRUE(properties->calls.empty()) << "no display texture, nothing drawn";

    DPY::CountingTexture image("sheet");
    image.SetWidth(64);
    image.SetHeight(32);
    texture.SetDpyTexture(&image);
    EXPECT_EQ(texture.GetWidth(), 32u);
    EXPECT_EQ(texture.GetHeight(), 16u);
    texture.Render(10, 20, 100, 50, 0xFF00FF00u);
    // The first four numbers select a part of the rectangle as fractions, here the upper right
    // quarter. The last four are the destination's position and size.
    texture.RenderPart(0.5f, 0.0f, 1.0f, 0.5f, 0x80FFFFFFu, 0, 0, 16, 8);
    ASSERT_EQ(properties->calls.size(), 2u);
    // Across, 10 + 2 = 12 and 110 + 2 = 112; down, 20 - 3 = 17 and 70 - 3 = 67.
    EXPECT_EQ(properties->calls[0].edges, std::vector<float>({12, 17, 112, 67}));
    // The rectangle's edges are divided by the image size: 16 / 64, 8 / 32, 48 / 64 and 24 / 32.
    EXPECT_EQ(properties->calls[0].uvs, std::vector<float>({0.25f, 0.25f, 0.75f, 0.75f}));
    EXPECT_EQ(properties->calls[0].colour, 0xFF00FF00u);
    EXPECT_EQ(properties->calls[1].edges, std::vector<float>({2, -3, 18, 5}));
    // The fractions apply within the rectangle's own span of 0.5, not to the whole image: u starts
    // at 0.25 + 0.5 * 0.5 = 0.5 and v ends at 0.25 + 0.5 * 0.5 = 0.5.
    EXPECT_EQ(properties->calls[1].uvs, std::vector<float>({0.5f, 0.25f, 0.75f, 0.5f}));
}

TEST(GuiTextureTest, SizeComesFromTheRectangleRoundedToEvenElseFromTheDisplayTexture)
{
    DPY::CountingTexture image("whole");
    image.SetWidth(40);
    image.SetHeight(20);
    GUI::BasicTextureProperties* const mirrored = new GUI::BasicTextureProperties;
    // Left lies beyond right, which means mirrored, yet the size stays positive. The width of 10.5
    // becomes 10 and the height of 3.5 becomes 4, where rounding halves up would have given 11 for
    // the first.
    mirrored->SetRectangle(10.5f, 0.0f, 0.0f, 3.5f);
    GUI::Texture fromRectangle(mirrored, &image);
    EXPECT_EQ(fromRectangle.GetWidth(), 10u);
    EXPECT_EQ(fromRectangle.GetHeight(), 4u);
    // Properties whose rectangle was never set have no size of their own, so the image's 40 by 20
    // shows through.
    GUI::Texture fromImage(new GUI::BasicTextureProperties, &image);
    EXPECT_EQ(fromImage.GetWidth(), 40u);
    EXPECT_EQ(fromImage.GetHeight(), 20u);
}

// Adds a display core with a counting renderer to the screen fixture, so that GUI textures can be
// bound to display textures by name. The core is set up after the base fixture.
class GuiTextureManagerTest : public GUI::Testing::ScreenFixture
{
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        core = DPY::Core::GetInstance();
        renderer = new DPY::CountingRenderer;
        core->SetRenderer(renderer);
        renderer->Initialize(nullptr, screen);
    }
    void TearDown() override
    {
        // The base is torn down first, while the display core still exists, so GUI objects that
        // refer to display textures do not outlive the core. The core and renderer pointers must
        // not be used afterwards.
        ScreenFixture::TearDown();
        DPY::Core::ReleaseInstance();
    }
    DPY::Core* core = nullptr;
    DPY::CountingRenderer* renderer = nullptr;
    DPY::Screen screen;
};

TEST_F(GuiTextureManagerTest, DefinitionsGiveCachedTexturesBoundToClampedFileTextures)
{
    // The file holds just three letters and no picture, so no size checked in these tests can have
    // been decoded from it.
    temp.WriteFile("ui/img/sheet.png", "PNG");
    const std::string path = temp.WriteFile("ui/t.qrc", "<?xml version=\"1.0\"?>\n<RCC><qresource prefix=\"/Art\">"
                                                        "<file name=\"Button\" x=\"16\" y=\"8\" width=\"32\" "
                                                        "height=\"16\">img/sheet.png</file></qresource></RCC>");
    // Reading the collection is what makes its definitions available by name, so it has to come
    // before GetTexture.
    ASSERT_NE(GUI::implementation::ResourceFileHandler::PeekInstance()->Get(path), nullptr);

    GUI::Texture* const button = GUI::GetTexture("Button");
    ASSERT_NE(button, nullptr);
    // A copy of the definition: the texture may outlive its collection.
    const GUI::TextureProperties* const defined =
        GUI::implementation::ResourceFileHandler::PeekInstance()->FindTextureProperties("Button");
    ASSERT_NE(defined, nullptr);
    EXPECT_NE(button->GetProperties(), defined);
    EXPECT_EQ(button->GetProperties()->GetName(), defined->GetName());
    EXPECT_EQ(button->GetProperties()->GetLeft(), 16.0f);
    // The collection gives a position and a size, while the properties keep edges: 16 + 32 = 48
    // here, and 8 + 16 = 24 for the bottom.
    EXPECT_EQ(button->GetProperties()->GetRight(), 48.0f);
    EXPECT_EQ(button->GetWidth(), 32u);
    EXPECT_EQ(button->GetHeight(), 16u);
    DPY::AbstractTexture* const sheet = button->GetDpyTexture();
    ASSERT_NE(sheet, nullptr);
    // The display texture is named after the image file, not after the definition that uses it.
    EXPECT_EQ(sheet->GetName(), "sheet");
    EXPECT_EQ(sheet->GetFilter(), GUI::TextureManager::kFilter);
    EXPECT_EQ(sheet->GetAddressMode(), GUI::TextureManager::kAddressMode);
    // The cache compares names without case.
    EXPECT_EQ(GUI::GetTexture("BUTTON"), button);
    // "nil" asks for no texture and yields null, where an unknown name would yield the default
    // texture.
    EXPECT_EQ(GUI::GetTexture("nil"), nullptr);

    // The checker stands for the default texture once there is a display.
    EXPECT_EQ(GUI::TextureManager::GetDefaultTexture()->GetDpyTexture(),
              renderer->GetTextureHandler().GetCheckerTexture());

    // The collection's definitions go with it; the texture keeps its copy.
    GUI::implementation::ResourceFileHandler::PeekInstance()->ReleaseAll();
    EXPECT_EQ(GUI::implementation::ResourceFileHandler::PeekInstance()->FindTextureProperties("Button"), nullptr);
    EXPECT_EQ(button->GetProperties()->GetName(), "Button");
    EXPECT_EQ(button->GetProperties()->GetBottom(), 24.0f);
}

// A display texture whose pixels arrive later, announced by its change signal.
class LateTexture : public DPY::CountingTexture
{
public:
    using CountingTexture::CountingTexture;
    bool IsLoaded() const override { return loaded; }
    // The order matters: whoever reacts to the signal reads the size and the loaded flag at once,
    // so both must be set before NotifyChange.
    void Arrive(uint32_t width, uint32_t height)
    {
        SetWidth(width);
        SetHeight(height);
        loaded = true;
        NotifyChange();
    }

private:
    bool loaded = false;
};

TEST(GuiTextureTest, AnUnsizedRectangleTakesTheWholeImageWhenItArrivesAndUnbindingForgetsIt)
{
    // Declared before the texture so that it is destroyed after it. The texture is therefore never
    // bound to an image that is already gone.
    LateTexture image("late");
    GUI::Texture texture(new GUI::BasicTextureProperties(), &image);
    // An image that has not arrived counts as having no size, so the texture reports 0 until the
    // signal.
    EXPECT_EQ(texture.GetWidth(), 0u);
    image.Arrive(64, 32);
    EXPECT_EQ(texture.GetWidth(), 64u);
    EXPECT_EQ(texture.GetHeight(), 32u);
    // The rectangle itself is filled in, from 0,0 to 64,32, so it is not only the reported size
    // that changes.
    EXPECT_EQ(texture.GetProperties()->GetRight(), 64.0f);
    EXPECT_EQ(texture.GetProperties()->GetBottom(), 32.0f);

    LateTexture other("other");
    GUI::Texture unbound(new GUI::BasicTextureProperties(), &other);
    // Unbinding must also end the interest in the image's signal. Otherwise the arrival below
    // would still resize the rectangle.
    unbound.SetDpyTexture(nullptr);
    other.Arrive(16, 16);
    EXPECT_EQ(unbound.GetWidth(), 0u) << "no longer a user of the image";
    EXPECT_EQ(unbound.GetProperties()->GetRight(), 0.0f);
}

TEST(GuiTextureTest, AMirroredRectangleDrawsMirroredAndOffsetsMoveTheDestination)
{
    QuadRecorder recorder;
    DPY::CountingTexture image("sheet");
    image.SetWidth(20);
    image.SetHeight(10);
    GUI::BasicTextureProperties* const properties = new GUI::BasicTextureProperties;
    // Left is 10 and right is 0, so the left half of the 20 pixel wide image is shown flipped from
    // side to side.
    properties->SetRectangle(10.0f, 0.0f, 0.0f, 10.0f);
    properties->offsetLeft = 2;
    properties->offsetTop = -1;
    properties->offsetRight = 0;
    properties->offsetBottom = 3;
    GUI::Texture texture(properties, &image);
    texture.Render(0, 0, 10, 10, 0xFFFFFFFFu);
    ASSERT_EQ(recorder.quads.size(), 1u);
    const QuadRecorder::Quad& quad = recorder.quads[0];
    // Each offset moves its own edge, so unequal ones resize the quad. Across it runs from 0 + 2
    // to 10 + 0, a width of 8; down it runs from 0 - 1 to 10 + 3, a height of 14.
    EXPECT_EQ(quad.Left(), 2.0f);
    EXPECT_EQ(quad.Top(), -1.0f);
    EXPECT_EQ(quad.Width(), 8.0f);
    EXPECT_EQ(quad.Height(), 14.0f);
    // The texture coordinate falls from 10 / 20 = 0.5 at the left edge to 0 at the right. The
    // mirroring lives in the coordinates while the quad keeps a positive width.
    EXPECT_FLOAT_EQ(quad.u[0], 0.5f);
    EXPECT_FLOAT_EQ(quad.u[3], 0.0f);
}

TEST(GuiTextureTest, ExtractingAnImageReadsTheRectangleOfTheDisplayTexture)
{
    // Records the region it is asked for.
    class Readable : public DPY::CountingTexture
    {
    public:
        using CountingTexture::CountingTexture;
        // Notes the position and size requested, then only constructs an image of that size
        // without filling in pixels from a source.
        bool ReadRegion(DPY::Image& image, uint32_t x, uint32_t y, uint32_t w, uint32_t h) override
        {
            region = {x, y, w, h};
            return image.Construct(w, h, 1);
        }
        std::vector<uint32_t> region;
    };
    Readable image("readable");
    image.SetWidth(64);
    image.SetHeight(32);
    GUI::BasicTextureProperties* const properties = new GUI::BasicTextureProperties;
    properties->SetRectangle(16.0f, 8.0f, 48.0f, 24.0f);
    GUI::Texture texture(properties);
    DPY::Image extracted;
    EXPECT_EQ(texture.ExtractImage(extracted), nullptr) << "no display texture";
    texture.SetDpyTexture(&image);
    // Success is reported by returning the address of the caller's own image, and failure by null,
    // as checked just above.
    EXPECT_EQ(texture.ExtractImage(extracted), &extracted);
    // The region is passed as position and size, so the edges 16, 8, 48, 24 become 16, 8, 32, 16.
    EXPECT_EQ(image.region, std::vector<uint32_t>({16, 8, 32, 16}));
}

TEST_F(GuiTextureManagerTest, ScreenshotsBeatNamedTexturesWhichBeatDefinitionsAndOnlyLowerCaseNilIsNone)
{
    temp.WriteFile("ui/img/Item.png", "PNG");
    temp.WriteFile("ui/img/Shot.png", "PNG");
    const std::string path = temp.WriteFile("ui/t.qrc", "<?xml version=\"1.0\"?>\n<RCC><qresource prefix=\"/Art\">"
                                                        "<file name=\"Item\">img/Shot.png</file>"
                                                        "<file name=\"NIL\">img/Shot.png</file>"
                                                        "</qresource></RCC>");
    ASSERT_NE(GUI::implementation::ResourceFileHandler::PeekInstance()->Get(path), nullptr);
    GUI::TextureHandler* const handler = GUI::TextureHandler::PeekInstance();
    // The definition called Item points at Shot.png on purpose: the display texture's name then
    // tells which source answered the request.
    EXPECT_EQ(GUI::GetTexture("Item")->GetDpyTexture()->GetName(), "Shot") << "the definition first";

    // The path is written with backslashes, and the file still has to be found.
    handler->AddTextureFromFile("Item", temp.Path() + "\\ui\\img\\Item.png");
    GUI::Texture* const named = handler->Find("Item");
    ASSERT_NE(named, nullptr);
    // The definition's texture was already handed out for this name above, yet the named texture
    // now wins. The lookup must therefore consult named textures before that cached result.
    EXPECT_EQ(GUI::GetTexture("Item"), named);
    EXPECT_EQ(named->GetDpyTexture()->GetName(), "Item");
    EXPECT_EQ(named->GetDpyTexture()->GetFilter(), GUI::TextureManager::kFilter);
    EXPECT_EQ(handler->Find("ITEM"), nullptr) << "named textures keep their case";
    // The first registration of a name stays.
    handler->AddTextureFromFile("Item", temp.Join("ui/img/Shot.png"));
    EXPECT_EQ(handler->Find("Item"), named);

    DPY::Image picture;
    picture.Construct(4, 4, 1);
    // A published image takes the name over from both the named texture and the definition,
    // without removing either of them first.
    GUI::Texture* const shot = handler->PublishImage("Item", picture);
    EXPECT_EQ(GUI::GetTexture("Item"), shot);

    EXPECT_EQ(GUI::GetTexture("nil"), nullptr);
    // The collection defines "NIL", and the cache ignores case. The test for "nil" must therefore
    // compare the exact spelling, or this definition could not be reached.
    GUI::Texture* const upper = GUI::GetTexture("NIL");
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->GetName(), "NIL");
}

TEST_F(GuiTextureManagerTest, UnsizedDefinitionsOfOneFileShareTheImageAndTakeItsWholeSize)
{
    temp.WriteFile("ui/img/back.png", "PNG");
    const std::string path = temp.WriteFile("ui/t.qrc", "<?xml version=\"1.0\"?>\n<RCC><qresource prefix=\"/Art\">"
                                                        "<file name=\"Whole\">img/back.png</file>"
                                                        "<file name=\"Again\">img/back.png</file>"
                                                        "<file name=\"Corner\" width=\"4\" height=\"2\">img/back.png</file>"
                                                        "</qresource></RCC>");
    ASSERT_NE(GUI::implementation::ResourceFileHandler::PeekInstance()->Get(path), nullptr);
    // Asking for the sized definition first creates the shared display texture. The other two then
    // bind to an image whose size is already set, and so must take it at binding, with no change
    // signal to follow.
    GUI::Texture* const corner = GUI::GetTexture("Corner");
    ASSERT_NE(corner->GetDpyTexture(), nullptr);
    // The image loaded (and sized) before the unsized definitions are asked for.
    corner->GetDpyTexture()->SetWidth(40);
    corner->GetDpyTexture()->SetHeight(30);
    // A definition with its own size keeps it, whatever the size of the image.
    EXPECT_EQ(corner->GetWidth(), 4u);
    GUI::Texture* const whole = GUI::GetTexture("Whole");
    GUI::Texture* const again = GUI::GetTexture("Again");
    // Display textures are shared by file: three definitions, one image. Each definition still has
    // its own rectangle over it.
    EXPECT_EQ(whole->GetDpyTexture(), corner->GetDpyTexture());
    EXPECT_EQ(again->GetDpyTexture(), corner->GetDpyTexture());
    EXPECT_EQ(whole->GetWidth(), 40u);
    EXPECT_EQ(whole->GetHeight(), 30u);
    EXPECT_EQ(whole->GetProperties()->GetRight(), 40.0f);
}

TEST_F(GuiTextureManagerTest, TheDefaultTextureTilesTheChecker)
{
    GUI::Texture* const fallback = GUI::TextureManager::GetDefaultTexture();
    EXPECT_EQ(fallback->GetDpyTexture()->GetName(), "(dpy::checker)");
    EXPECT_EQ(fallback->GetName(), "(null)");
    // The counting back end keeps no image size of its own.
    fallback->GetDpyTexture()->SetWidth(8);
    fallback->GetDpyTexture()->SetHeight(8);
    QuadRecorder recorder;
    fallback->Render(0, 0, 20, 8, 0xFFFFFFFFu);
    // A width of 20 over tiles of 8 gives 8 + 8 + 4. The last tile is cut to what remains and not
    // squeezed, and one row is enough for a height of 8.
    ASSERT_EQ(recorder.quads.size(), 3u) << "8 x 8 tiles, the last one cropped";
    EXPECT_EQ(recorder.quads[0].Width(), 8.0f);
    EXPECT_EQ(recorder.quads[1].Left(), 8.0f);
    EXPECT_EQ(recorder.quads[2].Width(), 4.0f);
}

TEST_F(GuiTextureManagerTest, ReleaseAllEmptiesTheCacheAndUnbindsButLeavesTheTexturesToTheirHolders)
{
    temp.WriteFile("ui/img/sheet.png", "PNG");
    const std::string path = temp.WriteFile("ui/t.qrc", "<?xml version=\"1.0\"?>\n<RCC><qresource prefix=\"/Art\">"
                                                        "<file name=\"Held\" width=\"8\" height=\"8\">img/sheet.png</file>"
                                                        "</qresource></RCC>");
    ASSERT_NE(GUI::implementation::ResourceFileHandler::PeekInstance()->Get(path), nullptr);
    GUI::Texture* const held = GUI::GetTexture("Held");
    ASSERT_NE(held->GetDpyTexture(), nullptr);
    // Releases the textures but not the collections, so the definition of Held is still there for
    // the request further down.
    GUI::TextureHandler::PeekInstance()->ReleaseAll();
    EXPECT_EQ(held->GetDpyTexture(), nullptr);
    EXPECT_EQ(held->GetName(), "Held") << "still usable by whoever holds it";
    GUI::Texture* const again = GUI::GetTexture("Held");
    // The old object is still alive, so a different address proves that a new texture was made and
    // not taken from the cache.
    EXPECT_NE(again, held);
    EXPECT_NE(again->GetDpyTexture(), nullptr);
}

// Without a display no image can stand for a name.
TEST_F(ScreenFixture, ANameNeitherDefinedNorAnImageIsWarnedAndGivesTheDefaultTexture)
{
    TST::LogCapture capture;
    EXPECT_EQ(GUI::GetTexture("Nowhere"), GUI::TextureManager::GetDefaultTexture());
    EXPECT_EQ(capture.Count("Unable to load texture \"Nowhere\"", "WARN"), 1);
    // Nothing was cached: the next request tries again.
    EXPECT_EQ(GUI::GetTexture("Nowhere"), GUI::TextureManager::GetDefaultTexture());
    // The count adds up over both requests. Had the default texture been cached under this name,
    // the second request would have been silent and the count would have stayed at 1.
    EXPECT_EQ(capture.Count("Unable to load texture \"Nowhere\"", "WARN"), 2);
    // Nor is an image file found without a display.
    GUI::TextureHandler::PeekInstance()->AddTextureFromFile("Item", temp.WriteFile("img/Item.png", "PNG"));
    // The file does exist, so the missing display alone keeps the name from being registered.
    EXPECT_EQ(GUI::TextureHandler::PeekInstance()->Find("Item"), nullptr);
}

} // namespace
