// Class registers: names along the chain, property look-up, styles by name.
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/gui/ResourceFileHandler.h"
#include "library/dev/src/gui/WidgetRegister.h"
#include "library/dev/src/gui/tests/support/NamedSound.h"
#include "library/dev/src/gui/tests/support/ScreenFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using GUI::Testing::ScreenFixture;

// Adds nothing to the fixture; the derived name gives these tests a suite of their own, while
// SetUp and TearDown still take and release the window handler around each test.
class XMLRegisterTest : public ScreenFixture
{
};

TEST_F(XMLRegisterTest, FrameRegisterChainsToTheWidgetRegister)
{
    GUI::FrameFactory* const frame = GUI::FrameFactory::Instance();
    // The whole vector is compared, so order counts: the base class comes first and the register's
    // own class last.
    EXPECT_EQ(frame->GetClassNames(), (std::vector<std::string>{"GUI::Widget", "GUI::Frame"}));
    EXPECT_TRUE(frame->IsA("GUI::Widget"));
    EXPECT_TRUE(frame->IsA("GUI::Frame"));
    EXPECT_FALSE(frame->IsA("QLabel"));
    EXPECT_TRUE(frame->HasProperty("visible"));
    EXPECT_TRUE(frame->HasProperty("textureSet"));
    // Look-up climbs from a register to its parent and never down: the frame register finds the
    // widget's "visible", but the widget register does not see "textureSet".
    EXPECT_FALSE(GUI::WidgetXMLRegister::Instance()->HasProperty("textureSet"));
    EXPECT_FALSE(frame->HasProperty("noSuchProperty"));
    GUI::WidgetRegister* const classes = GUI::WidgetRegister::PeekInstance();
    // An ASSERT rather than an EXPECT, since the lines below go through this pointer.
    ASSERT_NE(classes, nullptr);
    EXPECT_EQ(classes->GetRegister("GUI::Frame"), frame);
    // The class asked about comes first and the supposed base second, so swapping the two turns
    // the answer round.
    EXPECT_TRUE(classes->IsA("QProgressBar", "GUI::Frame"));
    EXPECT_FALSE(classes->IsA("GUI::Frame", "QProgressBar"));
    EXPECT_NE(classes->FindWidgetFactory("QDialog"), nullptr);
}

// Together with ReadSecond this leaves a mark instead of reading anything: the minimum width
// becomes 1 here and 2 there, so the width afterwards tells which reader ran.
bool ReadFirst(GUI::ParsedXML*, GUI::Widget* widget, const XML::Element*)
{
    widget->SetMinWidth(1);
    return false;
}

bool ReadSecond(GUI::ParsedXML*, GUI::Widget* widget, const XML::Element*)
{
    widget->SetMinWidth(2);
    return false;
}

TEST_F(XMLRegisterTest, ASecondReaderOfANameIsReportedAndReplacesTheFirst)
{
    // A register of the test's own, entered nowhere: a run again finds no
    // reader registered yet.
    GUI::WidgetXMLRegister classRegister(nullptr);
    classRegister.SetName("Test::Twice");
    // The capture has to be in place before the second AddProperty, the call that logs. The count
    // of exactly 1 also shows that the first registration stays silent.
    TST::LogCapture capture;
    classRegister.AddProperty<GUI::Widget>("twice", &ReadFirst, nullptr);
    classRegister.AddProperty<GUI::Widget>("twice", &ReadSecond, nullptr);
    EXPECT_EQ(capture.Count("Property \"twice\" already registered", "ERROR", "Quarrow.GUI"), 1) << capture.Dump();
    GUI::Testing::TestWidget widget;
    GUI::ParsedXML* const document = Load("Twice.ui", R"(<widget class="Test::Widget" name="w">
      <property name="twice"><number>0</number></property></widget>)");
    ASSERT_NE(document, nullptr);
    // The register is called directly, because loading the widget by its class would not reach a
    // register that was never entered. The element only has to supply a property named "twice";
    // its number 0 is ignored by both readers, so a width of 2 can only come from ReadSecond.
    classRegister.ReadProperties(document, &widget, document->FindWidgetElement("w"));
    EXPECT_EQ(widget.GetMinimumWidth(), 2u);
}

TEST_F(XMLRegisterTest, PropertiesAreReadInOrderAndIncompleteOnesSkipped)
{
    // After the two delays come four entries that must be passed over: one without a value, one
    // with an empty name, one with no name at all and one that no register knows. The last three
    // carry false, so a value landing on the wrong property could show up as a hidden widget.
    GUI::ParsedXML* const document = Load("Props.ui", R"(
      <widget class="Test::Widget" name="twice">
        <property name="animationDelay"><number>100</number></property>
        <property name="animationDelay"><number>200</number></property>
        <property name="visible"/>
        <property name=""><bool>false</bool></property>
        <property><bool>false</bool></property>
        <property name="unknownToEveryone"><bool>false</bool></property>
      </widget>)");
    ASSERT_NE(document, nullptr);
    GUI::Widget* const widget = document->PrivateLoadWidget("twice");
    ASSERT_NE(widget, nullptr);
    // Both delays are read in document order, so the later 200 overwrites the 100.
    EXPECT_EQ(widget->GetAnimationDelayInMs(), 200u);
    EXPECT_TRUE(widget->IsSelfVisible());
    // The test owns what PrivateLoadWidget returns. It is deleted here, before TearDown releases
    // the window handler.
    delete widget;
}

class StyleTest : public ScreenFixture
{
protected:
    // Writes the resource file before the screen that includes it, so the include can be resolved
    // when the screen is loaded. The bare file name is enough, as both files go to the same
    // temporary folder. The given widgets follow the resources element inside the root.
    GUI::ParsedXML* LoadStyled(const std::string& widgets)
    {
        // WidgetRed belongs to a base class of Frame, LabelBlue to a class that Frame does not
        // derive from, and Loop names itself. Tests refer to these names and colours, so a change
        // here reaches all users of LoadStyled.
        WriteStyles("Styles.qrc", R"(
          <style name="WidgetRed" class="GUI::Widget"><property name="color"><string>ff0000</string></property></style>
          <style name="LabelBlue" class="QLabel"><property name="color"><string>0000ff</string></property></style>
          <style name="Loop" class="GUI::Widget"><property name="style"><string>Loop</string></property></style>
          <style name="Named" class="GUI::Widget"><property name="color"><string>00ff00</string></property></style>)");
        return Load("Styled.ui", R"(<resources><include location="Styles.qrc"/></resources>)" + widgets);
    }
};

// A style applies when its class is in the widget's class name list. For a frame that list is
// GUI::Widget, GUI::Frame, so WidgetRed takes effect and the QLabel style does not. The third
// widget gets its style from the styleName attribute, and its own colour property wins over the
// style's 00ff00.
TEST_F(StyleTest, StylePropertiesApplyAlongTheClassNameList)
{
    GUI::ParsedXML* const document = LoadStyled(R"(
      <widget class="GUI::Frame" name="widgetStyle"><property name="style"><string>WidgetRed</string></property></widget>
      <widget class="GUI::Frame" name="siblingStyle"><property name="style"><string>LabelBlue</string></property></widget>
      <widget class="GUI::Frame" name="ownWins" styleName="Named">
        <property name="color"><string>123456</string></property></widget>)");
    ASSERT_NE(document, nullptr);
    // One entry for the included file, not one for each style: Styles.qrc holds four.
    ASSERT_EQ(document->GetStyleList().size(), 1u);
    struct Row
    {
        const char* name;
        // The XML gives six hex digits, and reading adds a full alpha byte in front: "123456" is
        // expected as 0xFF123456.
        uint32_t colour;
    // A frame without a texture keeps its transparent default colour.
    } const rows[] = {{"widgetStyle", 0xFFFF0000u}, {"siblingStyle", 0x00000000u}, {"ownWins", 0xFF123456u}};
    for (const Row& row : rows) {
        // Puts the widget's name into a failure message, since the same lines run for each row.
        SCOPED_TRACE(row.name);
        GUI::Widget* const widget = document->PrivateLoadWidget(row.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->GetEnabledColor(), row.colour);
        delete widget;
    }
}

// WidgetRed sets nothing but "color", yet the seven other state and text colours below are
// expected to follow it. The disabled colours are not among those checked.
TEST_F(StyleTest, ColourOnlyStylesColourEveryState)
{
    GUI::ParsedXML* const document = LoadStyled(R"(<widget class="GUI::Frame" name="f" styleName="WidgetRed"/>)");
    ASSERT_NE(document, nullptr);
    GUI::Widget* const widget = document->PrivateLoadWidget("f");
    ASSERT_NE(widget, nullptr);
    for (const uint32_t colour : {widget->GetHoveredEnabledColor(), widget->GetFocusedColor(),
                                  widget->GetPressedColor(), widget->GetFocusedHoveredColor(), widget->GetTextColor(),
                                  widget->GetHoveredEnabledTextColor(), widget->GetPressedTextColor()})
        EXPECT_EQ(colour, 0xFFFF0000u);
    delete widget;
}

TEST_F(StyleTest, UserColoursSurviveARestyle)
{
    // Written here and not through LoadStyled, which would put its own Styles.qrc under the same
    // name. The style sets two colours so that one can be overridden by the user and the other
    // left to the style.
    WriteStyles("Styles.qrc", R"(<style name="Both" class="GUI::Widget">
      <property name="color"><string>ff0000</string></property>
      <property name="hoveredEnabledColor"><string>00ff00</string></property></style>)");
    GUI::ParsedXML* const document = Load("Restyle.ui", R"(<resources><include location="Styles.qrc"/></resources>
      <widget class="GUI::Frame" name="f" styleName="Both"/>)");
    ASSERT_NE(document, nullptr);
    GUI::Widget* const widget = document->PrivateLoadWidget("f");
    ASSERT_NE(widget, nullptr);
    // This setter counts as the user's choice, so the blue outlives the restyle although the style
    // says red. The hovered colour is only offered through the IfNotSetByUser setter, which does
    // not count as one, and ends as the style's 0xFF00FF00.
    widget->SetEnabledColor(0xFF0000FFu);
    widget->SetHoveredEnabledColorIfNotSetByUser(0xFF111111u);
    widget->Restyle();
    EXPECT_EQ(widget->GetEnabledColor(), 0xFF0000FFu);
    EXPECT_EQ(widget->GetHoveredEnabledColor(), 0xFF00FF00u);
    delete widget;
}

// The first widget has no styleName but bears the name of a style. That match is reported as an
// error and the style is left unapplied. The second asks for a style that no resource file has.
TEST_F(StyleTest, AStyleNamedLikeTheWidgetIsReportedAndNotApplied)
{
    TST::LogCapture capture;
    GUI::ParsedXML* const document = LoadStyled(R"(<widget class="Test::Widget" name="WidgetRed"/>
      <widget class="GUI::Frame" name="missing" styleName="NoSuchStyle"/>)");
    ASSERT_NE(document, nullptr);
    GUI::Widget* const widget = document->PrivateLoadWidget("WidgetRed");
    ASSERT_NE(widget, nullptr);
    // Opaque white is the colour of an unstyled test widget; 0xFFFF0000 would mean that the style
    // had been applied after all.
    EXPECT_EQ(widget->GetEnabledColor(), 0xFFFFFFFFu);
    EXPECT_TRUE(capture.Contains("Widget; path=" + temp.Path() +
                                     ": Style \"WidgetRed\" using widget name; set styleName explicitly!",
                                 "ERROR"))
        << capture.Dump();
    delete widget;
    GUI::Widget* const missing = document->PrivateLoadWidget("missing");
    EXPECT_TRUE(capture.Contains("Widget; path=" + temp.Path() + ": Cannot find style \"NoSuchStyle\"; check the styleName",
                                 "ERROR"))
        << capture.Dump();
    // Each error is followed by the element it is about.
    const std::string element = "corresponding XML element: " + document->FindWidgetElement("missing")->GetXml();
    EXPECT_EQ(capture.Count(element, "ERROR"), 2) << capture.Dump();
    delete missing;
}

// Loop's only property is a style property naming Loop again, so applying it would never end
// without the cut. The colour stands after the style in the element, which makes it proof that the
// remaining properties are still read.
TEST_F(StyleTest, ASelfNamingStyleIsCutOnce)
{
    GUI::ParsedXML* const document = LoadStyled(R"(<widget class="GUI::Frame" name="f">
      <property name="style"><string>Loop</string></property>
      <property name="color"><string>00ff00</string></property></widget>)");
    ASSERT_NE(document, nullptr);
    // Started after the screen is loaded, so only messages from building the widget are counted.
    TST::LogCapture capture;
    GUI::Widget* const widget = document->PrivateLoadWidget("f");
    ASSERT_NE(widget, nullptr);
    // Each comparison adds 0 or 1, giving the number of entries that contain the text.
    int cuts = 0;
    for (const TST::LogEntry& entry : capture.Entries())
        cuts += entry.message.find("cyclic style reference cut") != std::string::npos;
    EXPECT_EQ(cuts, 1) << capture.Dump();
    // Reading goes on after the cut.
    EXPECT_EQ(widget->GetEnabledColor(), 0xFF00FF00u);
    delete widget;
}

TEST_F(StyleTest, ApplyStyleNeedsAWidgetFromAScreen)
{
    // Made directly and not by a screen, so it has no document whose styles could be searched; the
    // call leaves its colour alone.
    GUI::Testing::TestWidget made;
    made.ApplyStyle("WidgetRed");
    EXPECT_EQ(made.GetEnabledColor(), 0xFFFFFFFFu);

    GUI::ParsedXML* const document = LoadStyled(R"(<widget class="GUI::Frame" name="f"/>)");
    ASSERT_NE(document, nullptr);
    GUI::Widget* const widget = document->PrivateLoadWidget("f");
    ASSERT_NE(widget, nullptr);
    // The element names no style, so the red can only come from this call.
    widget->ApplyStyle("WidgetRed");
    EXPECT_EQ(widget->GetEnabledColor(), 0xFFFF0000u);
    delete widget;
}

TEST_F(StyleTest, ResetToDefaultsKeepsOnlyTheDisabledClickAndDropSounds)
{
    GUI::Testing::TestWidget widget;
    // The test does not delete these, as sounds belong to the collector. Four separate objects let
    // each slot be recognised by address.
    SND::AbstractSound* const sounds[] = {new GUI::Testing::NamedSound("a"), new GUI::Testing::NamedSound("b"),
                                          new GUI::Testing::NamedSound("c"), new GUI::Testing::NamedSound("d")};
    widget.SetClickedSound(sounds[0]);
    widget.SetClickedDisabledSound(sounds[1]);
    widget.SetHoverSound(sounds[2]);
    widget.SetDropSound(sounds[3]);
    widget.ResetToDefaults();
    EXPECT_EQ(widget.ClickedSound(), nullptr);
    EXPECT_EQ(widget.HoverSound(), nullptr);
    EXPECT_EQ(widget.ClickedDisabledSound(), sounds[1]);
    EXPECT_EQ(widget.DropSound(), sounds[3]);
}

} // namespace

namespace {

// Checks that the names are registered, not what their readers do. Screen files refer to
// properties by these strings, so renaming or dropping one fails here with the name in the
// message.
TEST_F(XMLRegisterTest, EveryWidgetPropertyNameIsKnown)
{
    const GUI::WidgetXMLRegister* const widget = GUI::WidgetXMLRegister::Instance();
    for (const char* name :
         {"geometry", "position", "sizeHint", "sizeMax", "sizePolicy", "visible", "enabled", "focusable", "collapsed",
          "animated", "animationDelay", "pressable", "blockingHoverToSiblings", "reverseLocalX", "color",
          "disabledColor", "hoveredEnabledColor", "hoveredDisabledColor", "focusedColor", "focusedHoveredColor",
          "pressedColor", "textColor", "disabledTextColor", "hoveredEnabledTextColor", "hoveredDisabledTextColor",
          "focusedTextColor", "focusedHoveredTextColor", "pressedTextColor", "clickedSound", "clickedDisabledSound",
          "hoverSound", "dropSound", "toolTip", "toolTipDelay", "useTooltipConnections"})
        EXPECT_TRUE(widget->HasProperty(name)) << name;
    // The widget register is the root of the chain, so its list holds its own name alone.
    EXPECT_EQ(widget->GetClassNames(), std::vector<std::string>{"GUI::Widget"});
}

} // namespace
