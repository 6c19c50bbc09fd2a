// The widget's XML properties and the conversions of their values.
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/gui/Registration.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/gui/tests/support/ScreenFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/xml/Document.h"

namespace {

using GUI::Testing::ScreenFixture;

// Make is the core of this fixture. Each call loads a document with two widgets: "w" is built
// bare, and "p" serves only as a holder of properties, which are then read onto "w". Between the
// two steps a test can give the widget starting values through the hook, and so see whether a
// property overrides them, leaves them alone or fails to convert.
class WidgetPropertiesTest : public ScreenFixture
{
protected:
    // A widget of the test class with the given properties.
    GUI::Widget* Make(const std::string& properties, const std::function<void(GUI::Widget&)>& before = nullptr)
    {
        // Each call uses a new file name, Props1.ui, then Props2.ui, so that several documents can
        // be loaded in one test.
        GUI::ParsedXML* const document =
            Load("Props" + std::to_string(++count) + ".ui", "<widget class=\"Test::Widget\" name=\"w\"/>"
                                                            "<widget class=\"Test::Widget\" name=\"p\">" +
                                                                properties + "</widget>");
        EXPECT_NE(document, nullptr);
        // ASSERT macros only work in functions returning void, so failure is passed on as null and
        // every caller checks for it.
        if (!document)
            return nullptr;
        GUI::Widget* const widget = document->PrivateLoadWidget("w");
        // The hook must run before the properties are read; afterwards it would overwrite what the
        // test wants to look at.
        if (before)
            before(*widget);
        GUI::WidgetXMLRegister::Instance()->ReadProperties(document, widget, document->FindWidgetElement("p"));
        // The widget has no parent and belongs to the caller, which deletes it.
        return widget;
    }

    int count = 0;
};

std::string Property(const std::string& name, const std::string& value)
{
    // The value goes in unescaped on purpose of its callers: they pass whole elements such as a
    // bool or a size tag.
    return "<property name=\"" + name + "\">" + value + "</property>";
}

TEST_F(WidgetPropertiesTest, BooleansAreTrueOnlyForTheExactWord)
{
    struct Row
    {
        const char* value;
        // False comes from a bool tag with any other text, such as True or 1. The last two rows
        // are true for another reason: an empty bool and a string tag leave the earlier visible
        // state alone.
        bool visible;
    } const rows[] = {{"<bool>true</bool>", true},   {"<bool>True</bool>", false}, {"<bool>1</bool>", false},
                      {"<bool></bool>", true},       {"<string>false</string>", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        // The starting state is set without a user mark, so the property is still free to change
        // it.
        GUI::Widget* const widget = Make(Property("visible", row.value), [](GUI::Widget& w) {
            w.SetVisibleIfNotSetByUser(true);
        });
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->IsSelfVisible(), row.visible);
        delete widget;
    }
}

TEST_F(WidgetPropertiesTest, DurationsTakeUnitsAndKeepTheOldValueOnBadText)
{
    struct Row
    {
        const char* text;
        // A bare number is in milliseconds, and blanks around the number and unit are allowed.
        // 0.0004s is 0.4 ms and becomes 0, -3s is held at 0, and 2000000h is 7.2e12 ms, beyond 32
        // bits, so it stops at the maximum instead of wrapping.
        uint32_t ms;
    } const rows[] = {{"1.5s", 1500},  {" 2 min ", 120000}, {"250", 250},
                      {"-3s", 0},      {"0.0004s", 0},      {"2h", 7200000},
                      {"40ms", 40},    {"2000000h", std::numeric_limits<uint32_t>::max()}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(GUI::Registration::ParseDurationInMs(row.text), row.ms);
    }
    TST::LogCapture capture;
    // The text cannot be converted, so the 700 ms set beforehand must stay and a warning is
    // logged.
    GUI::Widget* const widget = Make(Property("animationDelay", "<number>fast</number>"),
                                     [](GUI::Widget& w) { w.SetAnimationDelayInMs(700); });
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->GetAnimationDelayInMs(), 700u);
    bool warned = false;
    // Only the start of the message is compared, since the exception's own text follows it.
    for (const TST::LogEntry& entry : capture.Entries())
        warned = warned || (entry.level == "WARN" &&
                            entry.message.find("Exception trying to read property value \"fast\": ") == 0);
    EXPECT_TRUE(warned) << capture.Dump();
    delete widget;
    // A negative number without a unit throws, although -3s above gives 0. A second unit, empty
    // text and an exponent are refused as well.
    for (const char* bad : {"-3", "3 s s", "", "1e5s"})
        EXPECT_ANY_THROW(GUI::Registration::ParseDurationInMs(bad)) << bad;
}

TEST_F(WidgetPropertiesTest, ValuesAreWrittenBackInTheirKindsTag)
{
    GUI::Widget* const widget =
        Make(Property("toolTipDelay", "<number>2s</number>") + Property("clickedSound", "<sound>NoSuchSound</sound>"));
    ASSERT_NE(widget, nullptr);
    GUI::ParsedXML* const out = Load("Out.ui", "<widget class=\"Test::Widget\" name=\"out\"/>");
    ASSERT_NE(out, nullptr);
    // The document's elements are read-only; a writable one comes from a new XML document.
    struct Sink : XML::Element
    {
        std::string tag;
        std::string text;
        Sink* child = nullptr;
        // The sink owns its one child, and through it whatever that child holds.
        ~Sink() override { delete child; }
        XML::Element* AddChild(const std::string& tagName) override
        {
            // Only the latest child is kept, so the sink can take several writes and sink.child is
            // the newest. A pointer returned by an earlier call is dead after this.
            delete child;
            child = new Sink;
            child->tag = tagName;
            return child;
        }
        void SetText(const std::string& value) override { text = value; }
        std::string GetName() const override { return tag; }
        bool HasAttribute(const std::string&) const override { return false; }
        bool GetAttribute(const std::string&, bool&) const override { return false; }
        bool GetAttribute(const std::string&, std::string&) const override { return false; }
        bool GetValue(std::string&) const override { return false; }
        XML::Element* GetParent() const override { return nullptr; }
        XML::Element* GetNextSibling() const override { return nullptr; }
        XML::Element* GetFirstChild() const override { return child; }
        bool IsNamed(const std::string& name) const override { return name == tag; }
        XML::AttributeIterator* CreateAttributeIterator() const override { return nullptr; }
        std::string GetText() const override { return text; }
    } sink;
    using Delay = GUI::Registration::GuiBasePropertyPolicy<GUI::Widget, GUI::Registration::DurationInMsTag,
                                                           &GUI::Widget::SetTooltipDisplayDelayInMs,
                                                           &GUI::Widget::GetTooltipDisplayDelayInMs,
                                                           GUI::Registration::eNumberKind>;
    // The policy reads the value through its getter and adds a child whose tag follows from the
    // kind, here number.
    Delay::WriteToXml(widget, &sink);
    ASSERT_NE(sink.child, nullptr);
    EXPECT_EQ(sink.child->tag, "number");
    // The delay was stored as 2000 milliseconds, so the text shows that value and unit and not the
    // 2s it was read from.
    EXPECT_EQ(sink.child->text, "2000ms");
    using Sound = GUI::Registration::GuiBasePropertyPolicy<GUI::Widget, SND::AbstractSound,
                                                           &GUI::Widget::SetClickedSound, &GUI::Widget::ClickedSound,
                                                           GUI::Registration::eSoundKind>;
    Sound::WriteToXml(widget, &sink);
    EXPECT_EQ(sink.child->tag, "sound");
    // The unknown sound left no sound on the widget, yet the tag is still written, with empty
    // text.
    EXPECT_EQ(sink.child->text, "");
    // Without a sound manager there is no fallback either.
    EXPECT_EQ(widget->ClickedSound(), nullptr);
    delete widget;
}

TEST_F(WidgetPropertiesTest, AnUnknownSoundGivesTheManagersFallback)
{
    // The manager has to exist before the properties are read, because it supplies the fallback
    // for the unknown name.
    SND::SoundManager* const sounds = SND::SoundManager::GetInstance();
    GUI::Widget* const widget = Make(Property("clickedSound", "<sound>NoSuchSound</sound>"));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->ClickedSound(), sounds->GetNullSound());
    // Rules out that the check above passed merely because both sides were null.
    EXPECT_NE(widget->ClickedSound(), nullptr);
    // The widget still points at the manager's null sound, so it goes first, and only then is the
    // manager shut down and released.
    delete widget;
    sounds->Shutdown();
    SND::SoundManager::ReleaseInstance();
}

TEST_F(WidgetPropertiesTest, ColoursInEveryNotation)
{
    struct Row
    {
        const char* text;
        // Hex text puts alpha first, decimal text puts it last: "80ff0000" and "255 0 0 128" both
        // give 0x80FF0000, as 128 is 0x80. Without an alpha the colour is opaque.
        uint32_t colour;
    } const rows[] = {{"ff0000", 0xFFFF0000u}, {"80ff0000", 0x80FF0000u}, {"255 0 0", 0xFFFF0000u},
                      {"255 0 0 128", 0x80FF0000u}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        GUI::Widget* const widget = Make(Property("color", std::string("<string>") + row.text + "</string>"));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->GetEnabledColor(), row.colour);
        delete widget;
    }
}

TEST_F(WidgetPropertiesTest, SizesAndPlacesRespectTheProgram)
{
    // A minimum size set by the program wins over the size hint in both directions.
    GUI::Widget* const hinted = Make(Property("sizeHint", "<size><width>30</width><height>40</height></size>"),
                                     [](GUI::Widget& w) { w.SetMinimumSize(5, 6); });
    ASSERT_NE(hinted, nullptr);
    EXPECT_EQ(hinted->GetMinimumWidth(), 5u);
    EXPECT_EQ(hinted->GetMinimumHeight(), 6u);
    delete hinted;

    // This start value carries no user mark, so the hint's width replaces 5, while the height the
    // hint leaves out stays at 6.
    GUI::Widget* const widthOnly = Make(Property("sizeHint", "<size><width>30</width></size>"),
                                        [](GUI::Widget& w) { w.SetMinimumSizeIfNotSetByUser(5, 6); });
    ASSERT_NE(widthOnly, nullptr);
    EXPECT_EQ(widthOnly->GetMinimumWidth(), 30u);
    EXPECT_EQ(widthOnly->GetMinimumHeight(), 6u);
    // Reading the property must not count as a choice of the user, or later styles could no longer
    // change the size.
    EXPECT_FALSE(widthOnly->IsMinimumSizeSetByUser());
    delete widthOnly;

    TST::LogCapture capture;
    // A geometry without x and y moves the widget to 0, 0 and does not keep 7, 8, unlike the
    // missing height of a size hint. Its width also becomes the minimum width.
    GUI::Widget* const placed =
        Make(Property("geometry", "<rect><width>20</width><height>10</height></rect>") +
                 Property("sizeMax", "<size><width>x</width><height>50</height></size>"),
             [](GUI::Widget& w) { w.SetPositionIfNotSetByUser(7, 8); });
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->GetGeometry().x, 0);
    EXPECT_EQ(placed->GetGeometry().y, 0);
    EXPECT_EQ(placed->GetMinimumWidth(), 20u);
    // The width "x" is no number: it is reported and the maximum width stays unlimited, while the
    // valid height next to it still applies.
    EXPECT_EQ(placed->GetMaximumWidth(), GUI::Widget::kMaximumSize);
    EXPECT_EQ(placed->GetMaximumHeight(), 50u);
    bool reported = false;
    for (const TST::LogEntry& entry : capture.Entries())
        reported = reported || entry.message.find("Trying to convert x to ") == 0;
    EXPECT_TRUE(reported) << capture.Dump();
    delete placed;
}

TEST_F(WidgetPropertiesTest, SizePolicyStretches)
{
    struct Row
    {
        const char* policy;
        uint32_t h;
        // A stretch above zero is used as it is, so 3 wins in the last row. Otherwise the size
        // type decides: 7 and 8 give 1, while 5 gives 0. With neither present the result is 0.
        uint32_t v;
    } const rows[] = {{"<hsizetype>7</hsizetype><horstretch>0</horstretch>", 1, 0},
                      {"<hsizetype>5</hsizetype><horstretch>0</horstretch>", 0, 0},
                      {"", 0, 0},
                      {"<hsizetype>0</hsizetype><horstretch>3</horstretch><vsizetype>8</vsizetype>", 3, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.policy);
        // Starting from 9 shows that a policy with missing parts still overwrites both stretches.
        GUI::Widget* const widget = Make(Property("sizePolicy", std::string("<sizepolicy>") + row.policy +
                                                                    "</sizepolicy>"),
                                         [](GUI::Widget& w) { w.SetStretchIfNotSetByUser(9, 9); });
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->GetHStretch(), row.h);
        EXPECT_EQ(widget->GetVStretch(), row.v);
        delete widget;
    }
}

TEST(RectangleIntersectionTest, EmptyOverlapsKeepTheirCorner)
{
    struct Row
    {
        // The overlap starts at the larger corner and ends at the smaller far edge. In the first
        // row that is 5 to 10, so the width is 5. In the second it is 20 to 10, and the negative
        // length becomes 0 while the corner stays at 20, 20.
        GUI::WidgetRect a, b, expected;
    } const rows[] = {{{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}}, {{0, 0, 10, 10}, {20, 20, 5, 5}, {20, 20, 0, 0}}};
    for (const Row& row : rows) {
        const GUI::WidgetRect result = GUI::IntersectRectangles(row.a, row.b);
        EXPECT_EQ(result.x, row.expected.x);
        EXPECT_EQ(result.y, row.expected.y);
        EXPECT_EQ(result.width, row.expected.width);
        EXPECT_EQ(result.height, row.expected.height);
    }
}

} // namespace
