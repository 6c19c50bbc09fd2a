// Dialogs: the fixed structure of a new dialog, what loading a screen's
// widget makes the content, and the hook after every load.
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/Dialog.h"
#include "library/dev/src/gui/Frame.h"
#include "library/dev/src/gui/Label.h"
#include "library/dev/src/gui/LayoutBox.h"
#include "library/dev/src/gui/ParsedXML.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/XMLManager.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Two top-level widgets cover the two ways of loading: a QDialog that can serve as the content
// itself, and a label that needs a wrapper. The label's stretch factors differ, 3 across and 2
// down, so swapped axes would be noticed.
const char* const kDialogScreen = R"(<?xml version="1.0"?>
<ui version="5.0">
 <widget class="QDialog" name="Options">
  <layout class="QVBoxLayout">
   <item><widget class="QLabel" name="Title"/></item>
  </layout>
 </widget>
 <widget class="QLabel" name="Hint">
  <property name="sizePolicy"><sizepolicy><hsizetype>0</hsizetype><horstretch>3</horstretch><vsizetype>0</vsizetype><verstretch>2</verstretch></sizepolicy></property>
 </widget>
</ui>
)";

class CountingDialog : public GUI::Dialog
{
public:
    // Counts the calls of the hook, which lets a test tell whether a load that found nothing still
    // ran it.
    void OnWidgetLoaded() override { ++loads; }
    int loads = 0;
};

class DialogTest : public ::testing::Test
{
protected:
    void SetUp() override { gui = GUI::WindowHandler::GetInstance(); }
    void TearDown() override { GUI::WindowHandler::ReleaseInstance(); }

    TST::TempDir temp;
    GUI::WindowHandler* gui = nullptr;
};

TEST_F(DialogTest, ANewDialogHasABackgroundFrameAndAContentPlacedByAFixedBox)
{
    GUI::Dialog dialog;
    GUI::Container& root = dialog.GetContent();
    // Child order matters: the background frame comes first and the content second. The count
    // stays at two through every later load.
    ASSERT_EQ(root.GetNumberOfChildren(), 2u);
    EXPECT_EQ((*root.GetChildren())[0], dialog.GetBackgroundFrame());
    EXPECT_EQ((*root.GetChildren())[1], dialog.GetDialogContent());
    EXPECT_EQ(dialog.GetBackgroundFrame()->GetLayoutItem(), nullptr) << "no layout places the background";

    GUI::LayoutVBox* const box = dynamic_cast<GUI::LayoutVBox*>(root.GetLayout());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetHorizontalStretch(), 0);
    EXPECT_EQ(box->GetVerticalStretch(), 0);
    // The box holds one item although the root has two children, as the background stays outside
    // the layout.
    ASSERT_EQ(box->GetSize(), 1u);
    ASSERT_NE(dialog.GetDialogContent()->GetLayoutItem(), nullptr);
    EXPECT_EQ(box->GetItem(0), dialog.GetDialogContent()->GetLayoutItem());

    GUI::Container* const content = dialog.GetDialogContent();
    ASSERT_EQ(content->GetNumberOfChildren(), 1u);
    EXPECT_NE(dynamic_cast<GUI::Frame*>((*content->GetChildren())[0]), nullptr) << "the inner frame";
    GUI::Layout* const inner = content->GetLayout();
    ASSERT_NE(dynamic_cast<GUI::LayoutVBox*>(inner), nullptr);
    // The content follows the same pattern as the root: its frame is a child but not a layout
    // item, so the layout starts empty.
    EXPECT_EQ(inner->GetSize(), 0u) << "the inner frame is not placed";
    EXPECT_EQ(inner->GetLeftMargin(), 0) << "the inner frame has no texture yet";
    EXPECT_EQ(inner->GetBottomMargin(), 0);
    EXPECT_EQ(inner->GetHorizontalStretch(), 1);
}

TEST_F(DialogTest, AScreenDialogBecomesTheContentAndAnyOtherWidgetIsWrapped)
{
    GUI::ParsedXML* const parsed = gui->GetXMLManager().Get(temp.WriteFile("Dialog.ui", kDialogScreen));
    ASSERT_NE(parsed, nullptr);
    CountingDialog dialog;
    GUI::Container& root = dialog.GetContent();
    // Kept from before the first load, because each load must exchange the item inside this same
    // box and not replace the box.
    GUI::Layout* const box = root.GetLayout();

    GUI::Widget* const options = dialog.LoadWidget(parsed, "Options");
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(dialog.GetDialogContent(), options);
    EXPECT_EQ(options->GetParent(), &root);
    EXPECT_EQ(root.GetNumberOfChildren(), 2u) << "the wrapper and the first content are gone";
    EXPECT_EQ(box->GetItem(0), options->GetLayoutItem());
    EXPECT_EQ(dialog.GetMainWidget(), options);
    EXPECT_NE(options->Find<GUI::Label>("Title"), nullptr);
    EXPECT_EQ(dialog.loads, 1);

    GUI::Widget* const hint = dialog.LoadWidget(parsed, "Hint");
    ASSERT_NE(hint, nullptr);
    GUI::Container* const wrapper = dialog.GetDialogContent();
    // Options has been replaced by now, so its pointer is compared as an address and not followed.
    EXPECT_NE(static_cast<GUI::Widget*>(wrapper), options);
    EXPECT_EQ(hint->GetParent(), wrapper);
    EXPECT_EQ(wrapper->GetParent(), &root);
    EXPECT_EQ(box->GetItem(0), wrapper->GetLayoutItem());
    EXPECT_EQ(box->GetSize(), 1u);
    EXPECT_EQ(wrapper->GetHStretch(), 3u) << "the wrapper takes the label's stretch";
    EXPECT_EQ(wrapper->GetVStretch(), 2u);
    EXPECT_NE(dynamic_cast<GUI::LayoutVBox*>(wrapper->GetLayout()), nullptr);
    EXPECT_EQ(root.GetNumberOfChildren(), 2u);
    EXPECT_EQ(dialog.loads, 2);

    // A missing name leaves an empty wrapper; the hook runs all the same.
    EXPECT_EQ(dialog.LoadWidget(parsed, "Missing"), nullptr);
    // The failed load still exchanges the content: the wrapper that held Hint is replaced by an
    // empty one, and the main widget becomes null.
    EXPECT_EQ(dialog.GetDialogContent()->GetNumberOfChildren(), 0u);
    EXPECT_EQ(dialog.GetMainWidget(), nullptr);
    EXPECT_EQ(dialog.LoadWidget(nullptr, "Hint"), nullptr);
    // Two successful loads, the missing name and the null document make four calls of the hook.
    EXPECT_EQ(dialog.loads, 4);
    EXPECT_EQ(root.GetNumberOfChildren(), 2u);
}

TEST_F(DialogTest, TheShippedSampleLoadsAsADialog)
{
    // The path climbs from the test data directory to the deliverable tree, so this test depends
    // on that relative layout and on the widget names in the sample.
    GUI::ParsedXML* const parsed = gui->GetXMLManager().Get(
        LUMEN_TEST_DATA_DIR "/../../../../../../deliverable/Interface/Menus/Sample.ui");
    ASSERT_NE(parsed, nullptr);
    GUI::Dialog dialog;
    GUI::Widget* const sample = dialog.LoadWidget(parsed, "SampleDialog");
    ASSERT_NE(sample, nullptr);
    // The sample's top widget is used directly as the content and not wrapped, so it must load as
    // a container.
    EXPECT_EQ(dialog.GetDialogContent(), sample);
    EXPECT_NE(sample->Find<GUI::Label>("sampleLabel"), nullptr);
    EXPECT_NE(sample->Find("sampleButton"), nullptr);
}

} // namespace
