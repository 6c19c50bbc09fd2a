// Layouts and spacers read from screen files: the property tables of the
// layout base and the spacer, value kinds, the size policy, styles and items.
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/LayoutBox.h"
#include "library/dev/src/gui/LayoutRegister.h"
#include "library/dev/src/gui/Root.h"
#include "library/dev/src/gui/tests/support/ScreenFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Read puts a layout element into a panel widget, loads it and returns the resulting layout. The
// panel belongs to the fixture and is replaced on each successful load, so a layout from an
// earlier Read must not be used after the next one.
class LayoutRegisterTest : public GUI::Testing::ScreenFixture
{
protected:
    // The layout of a container read from a "layout" element.
    GUI::Layout* Read(const std::string& layout)
    {
        // The counter gives each call its own file name, Layout1.ui, Layout2.ui and so on, so one
        // test can read several documents.
        document = Load("Layout" + std::to_string(++files) + ".ui",
                        "<widget class=\"QWidget\" name=\"panel\">" + layout + "</widget>");
        if (!document)
            return nullptr;
        // Deleting null is harmless on the first call. Later calls drop the former panel here
        // before the new one is loaded.
        delete panel;
        // The cast gives null if the widget did not load or is no container, and Read then returns
        // null, which the tests assert on first.
        panel = dynamic_cast<GUI::Container*>(document->PrivateLoadWidget("panel"));
        return panel ? panel->GetLayout() : nullptr;
    }
    // The value is raw XML and includes the element that names its kind, so a test can pass the
    // wrong kind on purpose.
    static std::string Property(const std::string& name, const std::string& value)
    {
        return "<property name=\"" + name + "\">" + value + "</property>";
    }

    // The panel goes before the base class takes down its own state, and the pointer is cleared so
    // that nothing deletes it twice.
    void TearDown() override
    {
        delete panel;
        panel = nullptr;
        ScreenFixture::TearDown();
    }

    // Points to the document loaded last; the fixture does not delete it.
    GUI::ParsedXML* document = nullptr;
    GUI::Container* panel = nullptr;
    int files = 0;
};

TEST_F(LayoutRegisterTest, MarginsAndSpacingFollowDocumentOrderAndValueKinds)
{
    // Properties apply in document order. margin sets the four sides to 6, then leftMargin puts
    // the left one back to 0.
    GUI::Layout* layout = Read("<layout class=\"QVBoxLayout\">" + Property("margin", "<number>6</number>") +
                               Property("leftMargin", "<number>0</number>") + "</layout>");
    ASSERT_NE(layout, nullptr);
    EXPECT_NE(dynamic_cast<GUI::LayoutVBox*>(layout), nullptr);
    EXPECT_EQ(layout->GetLeftMargin(), 0);
    EXPECT_EQ(layout->GetRightMargin(), 6);
    EXPECT_EQ(layout->GetTopMargin(), 6);
    EXPECT_EQ(layout->GetBottomMargin(), 6);

    // The other way round, the later margin overwrites leftMargin, so the four sides end at 6.
    layout = Read("<layout class=\"QHBoxLayout\">" + Property("leftMargin", "<number>0</number>") +
                  Property("margin", "<number>6</number>") + Property("spacing", "<string>4</string>") + "</layout>");
    ASSERT_NE(layout, nullptr);
    EXPECT_NE(dynamic_cast<GUI::LayoutHBox*>(layout), nullptr);
    for (int32_t margin : {layout->GetLeftMargin(), layout->GetRightMargin(), layout->GetTopMargin(),
                           layout->GetBottomMargin()})
        EXPECT_EQ(margin, 6);
    EXPECT_EQ(layout->GetSpacing(), 0) << "a string is the wrong kind";

    TST::LogCapture capture;
    // The first spacing is valid. The second is not a number and the third exceeds the 32-bit
    // maximum of 2147483647; each is dropped and leaves the 3 in place.
    layout = Read("<layout class=\"QVBoxLayout\">" + Property("spacing", "<number>3</number>") +
                  Property("spacing", "<number>abc</number>") + Property("spacing", "<number>99999999999</number>") +
                  Property("alignment", "<set>Qt::AlignRight|Qt::AlignVCenter</set>") + "</layout>");
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->GetSpacing(), 3);
    int badValues = 0;
    // rfind with position 0 tests for a prefix. Only the start is compared because the rest is the
    // exception's own text, which can differ between standard libraries.
    for (const TST::LogEntry& entry : capture.Entries())
        if (entry.level == "WARN" && entry.message.rfind("Exception trying to read property value \"abc\": ", 0) == 0)
            ++badValues;
    EXPECT_EQ(badValues, 1) << capture.Dump();
    EXPECT_EQ(layout->GetHorizontalAlignment(), 3);
    EXPECT_EQ(layout->GetVerticalAlignment(), 2);
}

TEST_F(LayoutRegisterTest, SizePolicyStretchesAndTheAxesLeftAlone)
{
    struct Case
    {
        const char* layoutClass;
        const char* policy;
        int32_t horizontal;
        int32_t vertical;
    };
    // A QVBoxLayout starts with stretch 0 across and 1 down, a QHBoxLayout the other way round, as
    // the rows with an empty policy show. An axis the policy does not mention keeps that start
    // value. Size types 7 and 13 raise a 0 to 1. An explicit verstretch of 0 replaces the vertical
    // 1, and 300 is clamped to 255.
    for (const Case& c : {Case{"QVBoxLayout", "<hsizetype>7</hsizetype>", 1, 1},
                          Case{"QVBoxLayout", "<hsizetype>5</hsizetype><verstretch>0</verstretch>", 0, 0},
                          Case{"QVBoxLayout", "<verstretch>300</verstretch>", 0, 255},
                          Case{"QVBoxLayout", "", 0, 1}, Case{"QHBoxLayout", "", 1, 0},
                          Case{"QHBoxLayout", "<horstretch>4</horstretch><vsizetype>13</vsizetype>", 4, 1}}) {
        GUI::Layout* const layout =
            Read(std::string("<layout class=\"") + c.layoutClass + "\">" +
                 Property("sizePolicy", std::string("<sizepolicy>") + c.policy + "</sizepolicy>") + "</layout>");
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->GetHorizontalStretch(), c.horizontal) << c.layoutClass << " " << c.policy;
        EXPECT_EQ(layout->GetVerticalStretch(), c.vertical) << c.layoutClass << " " << c.policy;
    }
}

TEST_F(LayoutRegisterTest, SpacersReadOrientationSizeTypeAndHint)
{
    struct Case
    {
        const char* orientation;
        const char* sizeType;
        int32_t horizontal;
        int32_t vertical;
    };
    // Fixed and Maximum give no stretch, while Expanding and Preferred give 1 along the spacer's
    // own axis and 0 on the other. An orientation that is not recognised counts as vertical, so
    // the last row stretches downwards.
    for (const Case& c : {Case{"Qt::Horizontal", "QSizePolicy::Fixed", 0, 0},
                          Case{"Qt::Horizontal", "QSizePolicy::Expanding", 1, 0},
                          Case{"Qt::Vertical", "QSizePolicy::Maximum", 0, 0},
                          Case{"Qt::Sideways", "QSizePolicy::Preferred", 0, 1}}) {
        GUI::Layout* const layout =
            Read(std::string("<layout class=\"QVBoxLayout\"><item><spacer name=\"gap\">") +
                 Property("orientation", std::string("<enum>") + c.orientation + "</enum>") +
                 Property("sizeType", std::string("<enum>") + c.sizeType + "</enum>") +
                 Property("sizeHint", "<size><width>20</width><height>40</height></size>") +
                 "</spacer></item></layout>");
        ASSERT_NE(layout, nullptr);
        ASSERT_EQ(layout->GetSize(), 1u);
        GUI::LayoutItem* const spacer = layout->GetItem(0);
        EXPECT_EQ(spacer->GetHorizontalStretch(), c.horizontal) << c.orientation << " " << c.sizeType;
        EXPECT_EQ(spacer->GetVerticalStretch(), c.vertical) << c.orientation << " " << c.sizeType;
        // The size hint holds whatever room is offered: 20 out of 1000 across, and 40 down
        // although only 3 are available.
        EXPECT_EQ(spacer->ComputeWidth(1000), 20);
        EXPECT_EQ(spacer->ComputeHeight(3), 40);
    }
}

TEST_F(LayoutRegisterTest, ItemsComeFromTheirFirstChildElement)
{
    // Only the first child element of an item counts. The second item starts with an unknown
    // element, so the widget after it is not read. Items that are empty or name an unknown class
    // add nothing and leave no gap.
    GUI::Layout* const layout = Read(R"(<layout class="QVBoxLayout">
        <item><widget class="Test::Widget" name="one"/><widget class="Test::Widget" name="ignored"/></item>
        <item><nothing/><widget class="Test::Widget" name="unread"/></item>
        <item/>
        <item><widget class="No::Such" name="lost"/></item>
        <item><layout class="QHBoxLayout"><item><widget class="Test::Widget" name="nested"/></item></layout></item>
        <item><layout class="No::Such"/></item>
      </layout>)");
    ASSERT_NE(layout, nullptr);
    // Two of the six items yield something: the first with its widget and the fifth with the
    // nested layout, which therefore sits at index 1.
    ASSERT_EQ(layout->GetSize(), 2u);
    GUI::Widget* const one = panel->Find("one");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->GetLayoutItem(), layout->GetItem(0));
    EXPECT_EQ(panel->Find("ignored"), nullptr);
    EXPECT_EQ(panel->Find("unread"), nullptr);
    GUI::Layout* const nested = dynamic_cast<GUI::LayoutHBox*>(layout->GetItem(1));
    ASSERT_NE(nested, nullptr);
    // The nested layout has no container of its own, so its widgets become direct children of the
    // panel.
    EXPECT_EQ(nested->GetOwner(), panel);
    GUI::Widget* const inner = panel->Find("nested");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetParent(), panel) << "nested layouts share the owner";
}

TEST_F(LayoutRegisterTest, UnknownStylesAreReportedWithTheElement)
{
    TST::LogCapture capture;
    GUI::Layout* const layout = Read("<layout class=\"QVBoxLayout\" styleName=\"\" styleCategory=\"Nope\"/>");
    ASSERT_NE(layout, nullptr);
    // The messages quote the document's own file name, so it is taken from the document and not
    // spelled out here.
    const std::string path = document->GetFileName();
    EXPECT_EQ(capture.Count("Layout; path " + path + ": Cannot find style \"\"; check the styleName", "ERROR"), 1)
        << capture.Dump();
    // The two messages punctuate the path differently: this one has a colon after the word path,
    // the one for the style name has none. The match is exact, so both forms must stay as they
    // are.
    EXPECT_EQ(capture.Count("Layout; path: " + path + ": Cannot find style category \"Nope\"", "ERROR"), 1);
    int elementLines = 0;
    for (const TST::LogEntry& entry : capture.Entries())
        if (entry.level == "ERROR" && entry.message.rfind("corresponding XML element: ", 0) == 0)
            ++elementLines;
    // Each of the two errors is followed by its own line showing the element.
    EXPECT_EQ(elementLines, 2) << capture.Dump();
    EXPECT_EQ(layout->GetStyle(), nullptr);
    // The category name is kept although no such category was found, while the style stays null.
    EXPECT_EQ(layout->GetStyleCategoryName(), "Nope");
}

TEST_F(LayoutRegisterTest, StylesApplyBeforeTheElementAndAgainOnReload)
{
    // The style sets spacing and top margin; the element below sets only the spacing, so one value
    // competes and the other does not.
    const std::string styles = WriteStyles("Styles.qrc", R"(
      <style name="Roomy" class="GUI::Layout"><property name="spacing"><number>12</number></property>
        <property name="topMargin"><number>2</number></property></style>)");
    // Load is called directly because the resources element has to stand beside the widget, which
    // Read does not allow for. The include must name the file written above.
    document = Load("Styled.ui", "<resources><include location=\"Styles.qrc\"/></resources>"
                                 "<widget class=\"QWidget\" name=\"panel\"><layout class=\"QVBoxLayout\" "
                                 "styleName=\"Roomy\">" +
                                     Property("spacing", "<number>5</number>") + "</layout></widget>");
    ASSERT_NE(document, nullptr);
    // Stored in the fixture's member so that TearDown deletes it.
    panel = dynamic_cast<GUI::Container*>(document->PrivateLoadWidget("panel"));
    ASSERT_NE(panel, nullptr);
    GUI::Layout* const layout = panel->GetLayout();
    ASSERT_NE(layout, nullptr);
    ASSERT_NE(layout->GetStyle(), nullptr);
    // The style's 12 is applied first and the element's own 5 overwrites it. The top margin of 2
    // comes from the style alone.
    EXPECT_EQ(layout->GetSpacing(), 5);
    EXPECT_EQ(layout->GetTopMargin(), 2);

    // Both values are changed by hand so that the reload has something to undo. It runs the style
    // and then the element again, giving 2 and 5.
    layout->SetTopMargin(9);
    layout->SetSpacing(1);
    layout->ReloadProperties();
    EXPECT_EQ(layout->GetSpacing(), 5);
    EXPECT_EQ(layout->GetTopMargin(), 2);
    // A new QVBoxLayout has vertical stretch 1. Neither the style nor the element sets one, so
    // after the reload it stays at 0.
    EXPECT_EQ(layout->GetVerticalStretch(), 0) << "the construction stretch is not restored";
}

TEST_F(LayoutRegisterTest, AGuiMadeAgainEntersTheLayoutBaseAgain)
{
    // The fixture's handler goes with its class register; a new one makes both anew.
    GUI::WindowHandler::ReleaseInstance();
    // The fixture's pointer has to follow the new handler, as the old one was released on the line
    // above.
    gui = GUI::WindowHandler::GetInstance();
    const GUI::WidgetRegister* const classes = GUI::WidgetRegister::PeekInstance();
    ASSERT_NE(classes, nullptr);
    // Entries made once per process would be missing from the new register. The base is checked as
    // well as a concrete layout because it is entered without a factory.
    EXPECT_NE(classes->GetRegister("GUI::Layout"), nullptr);
    EXPECT_NE(classes->GetRegister("QVBoxLayout"), nullptr);
}

TEST_F(LayoutRegisterTest, StartUpEntersTheBoxesAndTheSpacer)
{
    const GUI::WidgetRegister* const classes = GUI::WidgetRegister::PeekInstance();
    ASSERT_NE(classes, nullptr);
    EXPECT_NE(classes->FindLayoutFactory("QVBoxLayout"), nullptr);
    EXPECT_NE(classes->FindLayoutFactory("QHBoxLayout"), nullptr);
    // The base has a register for its shared properties but no factory, so a screen file cannot
    // create a plain GUI::Layout.
    EXPECT_EQ(classes->FindLayoutFactory("GUI::Layout"), nullptr);
    EXPECT_NE(classes->FindItemFactory("GUI::Spacer"), nullptr);
    EXPECT_NE(classes->GetRegister("GUI::Layout"), nullptr);
    const GUI::AbstractResourceClassRegister* const vbox = classes->GetRegister("QVBoxLayout");
    ASSERT_NE(vbox, nullptr);
    // The chain runs from the base to the class itself, and through it QVBoxLayout offers the
    // base's properties such as sizePolicy.
    EXPECT_EQ(vbox->GetClassNames(), (std::vector<std::string>{"GUI::Layout", "QVBoxLayout"}));
    EXPECT_TRUE(vbox->HasProperty("sizePolicy"));
}

} // namespace

namespace {

// Huge, negative and unreadable values, deep nesting and unknown classes:
// logged or clamped, and laid out at any size without a fault.
TEST_F(LayoutRegisterTest, OddLayoutDocumentsLoadAndLayOutAtAnySize)
{
    std::ifstream in(LUMEN_TEST_DATA_DIR "/../../fuzz/corpus/LayoutFuzz/odd-values.ui");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Load is given only the widget part, as in Read, so everything before the first widget
    // element and from the closing ui tag on is cut away. A file that could not be opened leaves
    // the text empty, and the assertion on start catches it.
    const std::size_t start = text.find("<widget");
    const std::size_t end = text.rfind("</ui>");
    ASSERT_NE(start, std::string::npos);
    document = Load("Odd.ui", text.substr(start, end - start));
    ASSERT_NE(document, nullptr);
    GUI::Root root;
    // The widget is created under the root's content, so it is not stored in panel, which TearDown
    // would delete.
    GUI::Widget* const outer = document->LoadWidget("outer", &root.GetContent());
    ASSERT_NE(outer, nullptr);
    GUI::Layout* const layout = dynamic_cast<GUI::Container*>(outer)->GetLayout();
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->GetVerticalStretch(), 255);
    // This is the largest 32-bit signed value and it is kept without clamping, so the layout
    // passes below have to do their sums with it.
    EXPECT_EQ(layout->GetSpacing(), 2147483647);
    EXPECT_NE(outer->Find("deep"), nullptr);
    // Besides an ordinary size these are an empty area, a very narrow and tall one, and a width of
    // 70000, which does not fit in 16 bits.
    for (const auto& size : {std::pair<uint32_t, uint32_t>{640, 480}, {0, 0}, {1, 7000}, {70000, 3}}) {
        // Passing false makes the root take the given size instead of that of the window.
        // UpdateSize then applies it before the layout is recomputed.
        root.SetUseWindowSize(false, size.first, size.second);
        root.UpdateSize();
        root.GetContent().RecomputeLayoutNow();
    }
    // The odd values are read a second time, now on a layout that has already been laid out, and
    // must survive another pass.
    layout->ReloadProperties();
    root.GetContent().RecomputeLayoutNow();
    // The loaded widgets are destroyed while the root that holds them still exists.
    root.GetContent().DestroyChildren();
}

} // namespace
