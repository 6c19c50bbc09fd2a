// Simple styles a collection refuses, keeps silently or cannot make, and
// container default categories that name no category.
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/gui/ResourceFileHandler.h"
#include "library/dev/src/gui/Style.h"
#include "library/dev/src/gui/tests/support/ScreenFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using GUI::implementation::ResourceFileHandler;
using GUI::implementation::XMLResourceContainer;

// Each test writes a small collection to disk, loads it through the shared ResourceFileHandler and
// then checks two things: what the look-ups answer, and what was logged on the way. Where the
// LogCapture is created decides which phase is counted: before Get to count loading, after it to
// count resolution alone.
class StyleSheetTest : public GUI::Testing::ScreenFixture
{
protected:
    // Lines at the level whose message starts with the text.
    static int CountStarting(const TST::LogCapture& capture, const std::string& start, const std::string& level)
    {
        // Compares only the beginning, because the refusal messages go on after "style= " with
        // text the tests do not pin down. A message shorter than the wanted start just compares
        // unequal, so no length check is needed.
        int count = 0;
        for (const TST::LogEntry& entry : capture.Entries())
            if (entry.level == level && entry.message.compare(0, start.size(), start) == 0)
                ++count;
        return count;
    }
};

TEST_F(StyleSheetTest, PatternsAreRefusedUnregisteredClassesMakeNoStyleAndTheFirstOfANameStays)
{
    // Must exist before Get below, since the refusals are logged while the collection loads.
    TST::LogCapture capture;
    const std::string path = WriteStyles("Sheet.qrc", R"(
      <style name="Dotted.Name" class="GUI::Frame"/>
      <style name="" class="GUI::Frame"/>
      <style name="Pattern" class="GUI::Frame.*"/>
      <style name="Ghost" class="No::Such"/>
      <style name="Twice" class="GUI::Frame"><property name="minimumWidth"><number>1</number></property></style>
      <style name="Twice" class="GUI::Widget"/>)");
    XMLResourceContainer* const sheet = ResourceFileHandler::PeekInstance()->Get(path);
    ASSERT_NE(sheet, nullptr);
    // The log lines quote the path the container reports, so the expected text is built from
    // GetPath and not from the path handed to Get.
    const std::string file = sheet->GetPath();
    EXPECT_EQ(CountStarting(capture, "GUIDBG; name regex in style (path:" + file + "); style= ", "ERROR"), 2);
    EXPECT_EQ(CountStarting(capture, "GUIDBG; class regex in style (path:" + file + "); style= ", "ERROR"), 1);
    EXPECT_EQ(sheet->FindStyle("Dotted.Name"), nullptr);
    EXPECT_EQ(sheet->FindStyle("Pattern"), nullptr);
    EXPECT_EQ(sheet->FindStyle("Ghost"), nullptr);
    // The two Twice styles differ in class, so the class name tells which one was kept: GUI::Frame
    // is the first, GUI::Widget the second.
    ASSERT_NE(sheet->FindStyle("Twice"), nullptr);
    EXPECT_EQ(sheet->FindStyle("Twice")->GetClassName(), "GUI::Frame");
    ASSERT_NE(sheet->FindClassStyle("Twice"), nullptr);
    EXPECT_EQ(sheet->FindClassStyle("Twice")->className, "GUI::Frame");
    EXPECT_EQ(ResourceFileHandler::PeekInstance()->FindStyleContainer("Twice"), sheet);
    // Only the three refusals were reported.
    int errors = 0;
    // Each comparison adds 0 or 1. With 2 name refusals and 1 class refusal the sum is 3, so
    // neither Ghost nor the second Twice logged an error.
    for (const TST::LogEntry& entry : capture.Entries())
        errors += entry.level == "ERROR";
    EXPECT_EQ(errors, 3) << capture.Dump();
}

TEST_F(StyleSheetTest, ADefaultCategoryFoundNowhereIsReportedOnResolution)
{
    // Rows exists as a category but refers to a style, Missing, that this sheet does not define;
    // Nowhere is no category at all. A false result from the resolution could therefore have
    // either cause, and the message count is what ties one report to Nowhere.
    const std::string path = temp.WriteFile("Defaults.qrc", R"(<RCC><styles>
      <styleCategories><styleCategory name="Rows" class="GUI::Frame"><style name="Missing"/></styleCategory></styleCategories>
      <containersChildrenStyles>
        <containerChildrenDefaultStyles containerCategoryName="Lists" containerClass="GUI::Frame" iterate="TRUE">
          <category name="Rows" class="GUI::Frame"/><category name="Nowhere" class="GUI::Frame"/>
        </containerChildrenDefaultStyles>
      </containersChildrenStyles></styles></RCC>)");
    XMLResourceContainer* const sheet = ResourceFileHandler::PeekInstance()->Get(path);
    ASSERT_NE(sheet, nullptr);
    const GUI::implementation::TypedStyleCategories* const lists = sheet->FindContainerChildrenCategories("Lists");
    ASSERT_NE(lists, nullptr);
    // The sheet writes iterate as TRUE in capitals, which does not switch it on.
    EXPECT_FALSE(lists->GetIterate());
    TST::LogCapture capture;
    EXPECT_FALSE(sheet->ResolveStyleReferences({sheet}, 0));
    EXPECT_EQ(capture.Count("ResourceContainer::ResolveStyleReferences: container category: category Nowhere not "
                            "found (path:" +
                                sheet->GetPath() + ")!!!",
                            "ERROR"),
              1);
    // One unknown category does not stop the resolution of the others in the same list.
    EXPECT_NE(lists->FindDefaultCategory("GUI::Frame"), nullptr) << "the found one is resolved";
}

TEST_F(StyleSheetTest, StylesOfAReleasedCollectionStayUsableByTheWidgetsStyledFromThem)
{
    // The colour is given as six digits, without alpha; it comes out opaque, as 0xFFFF0000.
    WriteStyles("Red.qrc", R"(<style name="Red" class="GUI::Widget">
      <property name="color"><string>ff0000</string></property></style>)");
    GUI::ParsedXML* const document = Load("Red.ui", R"(<resources><include location="Red.qrc"/></resources>
      <widget class="GUI::Frame" name="f" styleName="Red"/>)");
    ASSERT_NE(document, nullptr);
    GUI::Widget* const widget = document->PrivateLoadWidget("f");
    ASSERT_NE(widget, nullptr);
    ResourceFileHandler& handler = *ResourceFileHandler::PeekInstance();
    // The handler is shared, so the test compares with the count before the release instead of
    // expecting exactly 1.
    const std::size_t before = handler.GetRetiredCount();
    handler.ReleaseAll();
    EXPECT_EQ(handler.GetRetiredCount(), before + 1);
    // Puts in another colour first; otherwise the red checked below could simply be left over from
    // loading, and Restyle could do nothing unnoticed.
    widget->SetEnabledColorIfNotSetByUser(0xFF00FF00u);
    widget->Restyle();
    EXPECT_EQ(widget->GetEnabledColor(), 0xFFFF0000u) << "the widget's style applied again";
    // The test owns the loaded widget and deletes it only after the last use.
    delete widget;
}

} // namespace
