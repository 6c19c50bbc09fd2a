// GUI textures: kinds of properties, binding and drawing a texture's
// rectangle, and textures made from the collections' definitions.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dpy/Core.h"
#include "dpy/CountingRenderer.h"
#include "dpy/Screen.h"
#include "gui/RenderParameters.h"
#include "gui/ResourceFileHandler.h"
#include "gui/TextureHandler.h"
#include "gui/TextureProperties.h"
#include "support/ScreenFixture.h"
#include "testsupport/LogCapture.h"

namespace {

using GUI::Testing::ScreenFixture;

// Records what the texture asks its kind to draw.
class RecordingProperties : public GUI::BasicTextureProperties
{
public:
    struct Call
    {
        std::vector<float> edges;
        std::vector<float> uvs;
        uint32_t colour;
    };
    void Draw(const GUI::RenderParameters& parameters, const GUI::WidgetRect& r) const override
    {
        const float left = static_cast<float>(r.x);
        const float top = static_cast<float>(r.y);
        calls.push_back({{left, top, left + static_cast<float>(r.width), top + static_cast<float>(r.height)},
                         {parameters.windowTopLeft.x, parameters.windowTopLeft.y, parameters.windowBottomRight.x,
                          parameters.windowBottomRight.y},
                         parameters.colour});
    }
    mutable std::vector<Call> calls;
};

TEST(GuiTextureTest, KindsAreMadeByNameAndFilesNameTheirTextures)
{
    for (const char* kind : {"SingleBlock", "", "RepeatableBlock", "unknown"}) {
        SCOPED_TRACE(kind);
        const std::unique_ptr<GUI::TextureProperties> properties(GUI::TextureProperties::Create(kind));
        ASSERT_NE(properties, nullptr);
        EXPECT_STREQ(properties->GetKindName(), "SingleBlock");
    }
    GUI::BasicTextureProperties unnamed;
    unnamed.SetPath("data/img/Button.png");
    EXPECT_EQ(unnamed.GetName(), "Button");
    EXPECT_EQ(unnamed.GetFile(), "data/img/Button.png");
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
    RecordingProperties* const properties = new RecordingProperties;
    properties->SetRectangle(16.0f, 8.0f, 48.0f, 24.0f);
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
    texture.RenderPart(0.5f, 0.0f, 1.0f, 0.5f, 0x80FFFFFFu, 0, 0, 16, 8);
    ASSERT_EQ(properties->calls.size(), 2u);
    EXPECT_EQ(properties->calls[0].edges, std::vector<float>({12, 17, 112, 67}));
    EXPECT_EQ(properties->calls[0].uvs, std::vector<float>({0.25f, 0.25f, 0.75f, 0.75f}));
    EXPECT_EQ(properties->calls[0].colour, 0xFF00FF00u);
    EXPECT_EQ(properties->calls[1].edges, std::vector<float>({2, -3, 18, 5}));
    EXPECT_EQ(properties->calls[1].uvs, std::vector<float>({0.5f, 0.25f, 0.75f, 0.5f}));
}

TEST(GuiTextureTest, SizeComesFromTheRectangleRoundedToEvenElseFromTheDisplayTexture)
{
    DPY::CountingTexture image("whole");
    image.SetWidth(40);
    image.SetHeight(20);
    GUI::BasicTextureProperties* const mirrored = new GUI::BasicTextureProperties;
    mirrored->SetRectangle(10.5f, 0.0f, 0.0f, 3.5f);
    GUI::Texture fromRectangle(mirrored, &image);
    EXPECT_EQ(fromRectangle.GetWidth(), 10u);
    EXPECT_EQ(fromRectangle.GetHeight(), 4u);
    GUI::Texture fromImage(new GUI::BasicTextureProperties, &image);
    EXPECT_EQ(fromImage.GetWidth(), 40u);
    EXPECT_EQ(fromImage.GetHeight(), 20u);
}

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
        ScreenFixture::TearDown();
        DPY::Core::ReleaseInstance();
    }
    DPY::Core* core = nullptr;
    DPY::CountingRenderer* renderer = nullptr;
    DPY::Screen screen;
};

TEST_F(GuiTextureManagerTest, DefinitionsGiveCachedTexturesBoundToClampedFileTextures)
{
    temp.WriteFile("ui/img/sheet.png", "PNG");
    const std::string path = temp.WriteFile("ui/t.qrc", "<?xml version=\"1.0\"?>\n<RCC><qresource prefix=\"/Art\">"
                                                        "<file name=\"Button\" x=\"16\" y=\"8\" width=\"32\" "
                                                        "height=\"16\">img/sheet.png</file></qresource></RCC>");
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
    EXPECT_EQ(button->GetProperties()->GetRight(), 48.0f);
    EXPECT_EQ(button->GetWidth(), 32u);
    EXPECT_EQ(button->GetHeight(), 16u);
    DPY::AbstractTexture* const sheet = button->GetDpyTexture();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetName(), "sheet");
    EXPECT_EQ(sheet->GetFilter(), GUI::TextureManager::kFilter);
    EXPECT_EQ(sheet->GetAddressMode(), GUI::TextureManager::kAddressMode);
    // The cache compares names without case.
    EXPECT_EQ(GUI::GetTexture("BUTTON"), button);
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

// Without a display no image can stand for a name.
TEST_F(ScreenFixture, ANameNeitherDefinedNorAnImageIsWarnedAndGivesTheDefaultTexture)
{
    TST::LogCapture capture;
    EXPECT_EQ(GUI::GetTexture("Nowhere"), GUI::TextureManager::GetDefaultTexture());
    EXPECT_EQ(capture.Count("Unable to load texture \"Nowhere\"", "WARN"), 1);
    // Nothing was cached: the next request tries again.
    EXPECT_EQ(GUI::GetTexture("Nowhere"), GUI::TextureManager::GetDefaultTexture());
    EXPECT_EQ(capture.Count("Unable to load texture \"Nowhere\"", "WARN"), 2);
}

} // namespace
