// Frame texture sets read from screen files: styles of the set class,
// unnamed sets replacing the default one, "nil" textures.
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/gui/Frame.h"
#include "library/dev/src/gui/FrameTextureSet.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/TextureProperties.h"
#include "library/dev/src/gui/WidgetRegister.h"
#include "library/dev/src/gui/tests/support/ScreenFixture.h"

namespace {

// Loads small screen and style files and checks which textures a frame ends up with. Make
// registers a named 8 x 8 texture with the texture handler, so a pixmap element in a document can
// refer to it by name; the tests therefore make their textures before calling Load. The loaded set
// fills its slots from properties and styles, and the frame picks its current texture from those
// slots and its hover state. Textures made here belong to the fixture, which unregisters and
// deletes them in TearDown.
class FrameTextureSetTest : public GUI::Testing::ScreenFixture
{
protected:
    FrameTextureSetTest() : sheet("sheet") {}
    void TearDown() override
    {
        // Each texture leaves the handler before it is deleted, so no registered pointer outlives
        // its object. The loop comes before the base teardown because it uses the handler without
        // a null test.
        for (GUI::Texture* texture : made) {
            GUI::TextureHandler::PeekInstance()->UnregisterInternalTexture(texture);
            delete texture;
        }
        ScreenFixture::TearDown();
    }
    GUI::Texture* Make(const std::string& name)
    {
        GUI::TextureProperties* const properties = new GUI::BasicTextureProperties;
        properties->SetName(name);
        properties->SetRectangle(0.0f, 0.0f, 8.0f, 8.0f);
        GUI::Texture* const texture = GUI::MakeTexture(&sheet, properties);
        GUI::TextureHandler::PeekInstance()->RegisterInternalTexture(texture);
        made.push_back(texture);
        return texture;
    }

    // Shared backing texture of all textures from Make. As a member it is destroyed after TearDown
    // has deleted the textures that were given its address.
    DPY::CountingTexture sheet;
    std::vector<GUI::Texture*> made;
};

TEST_F(FrameTextureSetTest, TheSetClassIsAStyleClassButNoWidgetClass)
{
    // The result is dropped: the call is there so that the factory exists before the register is
    // asked for its class.
    GUI::FrameTextureSetFactory::Instance();
    const GUI::WidgetRegister* const classes = GUI::WidgetRegister::PeekInstance();
    ASSERT_NE(classes, nullptr);
    const GUI::AbstractResourceClassRegister* const setClass = classes->GetRegister("GUI::FrameTextureSet");
    ASSERT_NE(setClass, nullptr);
    EXPECT_EQ(setClass->GetClassNames(), std::vector<std::string>({"GUI::FrameTextureSet"}));
    EXPECT_TRUE(setClass->HasProperty("hoverFocusTexture"));
    EXPECT_FALSE(setClass->HasProperty("color")) << "no base register";
    EXPECT_EQ(Load("NoSetWidget.ui", R"(<widget class="GUI::FrameTextureSet" name="s"/>)")->PrivateLoadWidget("s"),
              nullptr);
}

TEST_F(FrameTextureSetTest, AnUnnamedSetReplacesTheDefaultAtOnceAndTakesStylesOfItsClass)
{
    GUI::Texture* const lit = Make("Lit");
    GUI::Texture* const hover = Make("Hover");
    Make("Bar");
    WriteStyles("Sets.qrc", R"(
      <style name="LitSet" class="GUI::FrameTextureSet">
        <property name="texture"><pixmap>Lit</pixmap></property>
        <property name="barTexture"><pixmap>Bar</pixmap></property></style>
      <style name="Red" class="GUI::Widget"><property name="color"><string>ff0000</string></property></style>)");
    // Order matters inside the set: hoverTexture is assigned before LitSet, so the test can tell
    // whether a style wipes slots it doesn't mention. Red belongs to another class and its colour
    // must not reach the frame.
    GUI::ParsedXML* const document = Load("Sets.ui", R"(<resources><include location="Sets.qrc"/></resources>
      <widget class="GUI::Frame" name="f">
        <property name="textureSet"><textures>
          <property name="hoverTexture"><pixmap>Hover</pixmap></property>
          <property name="style"><string>LitSet</string></property>
          <property name="style"><string>Red</string></property>
          <property name="focusTexture"><string>Hover</string></property>
          <property name="disabledTexture"><pixmap></pixmap></property>
        </textures></property>
      </widget>
      <widget class="GUI::Frame" name="none">
        <property name="textureSet"><textures><property name="texture"><pixmap>nil</pixmap></property></textures></property>
      </widget>)");
    ASSERT_NE(document, nullptr);
    GUI::Frame* const frame = dynamic_cast<GUI::Frame*>(document->PrivateLoadWidget("f"));
    ASSERT_NE(frame, nullptr);
    const GUI::FrameTextureSet* const set = frame->GetCurrentTextureSet();
    ASSERT_NE(set, nullptr);
    // The set has no name in the document, yet the frame's current set is called "default" and has
    // an element, which shows that it was read from the file.
    EXPECT_EQ(set->GetName(), "default");
    EXPECT_NE(set->GetElement(), nullptr);
    EXPECT_EQ(set->GetDefaultTexture(), lit) << "the style applied where it stands";
    EXPECT_EQ(set->GetHoverTexture(), hover) << "a set style leaves other slots alone";
    EXPECT_EQ(set->GetFocusTexture(), nullptr) << "a string value is not a pixmap";
    EXPECT_EQ(set->GetDisabledTexture(), nullptr);
    EXPECT_EQ(frame->GetCurrentTexture(), lit);
    frame->SetHovered(true);
    EXPECT_EQ(frame->GetCurrentTexture(), hover);
    EXPECT_NE(frame->GetEnabledColor(), 0xFFFF0000u) << "a widget style does not reach the frame through its set";
    // Widgets from PrivateLoadWidget are deleted by the caller, here and for the second frame.
    delete frame;

    GUI::Frame* const none = dynamic_cast<GUI::Frame*>(document->PrivateLoadWidget("none"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetCurrentTexture(), nullptr) << "\"nil\" draws nothing";
    delete none;
}

} // namespace
