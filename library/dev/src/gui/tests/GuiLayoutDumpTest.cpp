// Designer files of each Qt generation: refused at their own version, read at
// the code's, and laid out by gui-layout-dump.

#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/gui/Label.h"
#include "library/dev/src/gui/ParsedXML.h"
#include "library/dev/src/gui/Root.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/XMLManager.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/ToolRun.h"

namespace {

// The directory macro is joined to the text beside it at compile time, so it must expand to a
// string literal. The closing slash is needed because a test appends file stems directly, as in
// kQt + "Qt4Login" + "-4.0.ui".
const std::string kQt = LUMEN_TEST_DATA_DIR "/qt/";
const std::string kFrames = LUMEN_TEST_DATA_DIR "/frames/";
// Climbs out of the test data directory to reach the deliverable tree, so moving that directory to
// another depth breaks this path.
const std::string kMenus = LUMEN_TEST_DATA_DIR "/../../../../../../deliverable/Interface/Menus/";

// The exit status and standard output of one tool run. Messages on the error stream are not part
// of output.
struct DumpRun
{
    int status = -1;
    std::string output;
};

// Runs the tool from inside folder, so the arguments name their file relative to it. The && keeps
// the tool from running in the wrong place if the cd fails. The dummy video driver removes the
// need for a display. The arguments are pasted in unquoted, so the shell splits one string such as
// "Qt6Settings-5.0.ui 800 600" into three arguments.
DumpRun RunDump(const std::string& arguments, const std::string& folder = kQt)
{
    const TST::CommandRun run = TST::RunCommand("cd '" + folder + "' && SDL_VIDEODRIVER=dummy '" GUI_LAYOUT_DUMP_PATH "' " +
                                                arguments + " 2>/dev/null");
    return DumpRun{run.status, run.output};
}

// Pairs one GetInstance with one ReleaseInstance around each test, so gui and whatever was reached
// through it must not be used after TearDown.
class QtFilesTest : public ::testing::Test
{
protected:
    void SetUp() override { gui = GUI::WindowHandler::GetInstance(); }
    void TearDown() override { GUI::WindowHandler::ReleaseInstance(); }
    GUI::WindowHandler* gui = nullptr;
};

TEST(GuiLayoutDumpTest, ButtonsAndLineEditsDrawAtTheirGlobalRectangle)
{
    // Both lie in a panel placed at 50,40: their quads move with it.
    const DumpRun run = RunDump("--quads Nested-5.0.ui 300 200", kFrames);
    EXPECT_EQ(run.status, 0);
    // Each corner is a position followed by its texture coordinate, and the colour ends the line.
    // With the panel's 50,40 taken off, this quad lies at 10,20 and is 30 wide and 40 high.
    EXPECT_NE(run.output.find("quad - 60,60 0,0 60,100 0,1 90,60 1,0 90,100 1,1 FFE08020\n"), std::string::npos)
        << run.output;
    // Without the panel's offset this one lies at 60,20 and measures 140 by 30.
    EXPECT_NE(run.output.find("quad - 110,60 0,0 110,90 0,1 250,60 1,0 250,90 1,1 FFF0F0F0\n"), std::string::npos)
        << run.output;
}

TEST_F(QtFilesTest, DesignerVersionIsRefusedAndTheCodesVersionLoads)
{
    // The two files of a row share the stem and differ only in the version suffix. The top widget
    // is loaded by name, and nested must then be found beneath it.
    struct Row
    {
        const char* stem;
        const char* top;
        const char* nested;
    } const rows[] = {{"Qt4Login", "LoginForm", "userLabel"},
                      {"Qt5Main", "centralWidget", "title"},
                      {"Qt6Settings", "Settings", "heading"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stem);
        // Must exist before the refused file is requested, or the error would be logged unseen. A
        // fresh one for each row keeps an earlier row's message from satisfying this one.
        TST::LogCapture capture;
        const std::string old = kQt + row.stem + "-4.0.ui";
        EXPECT_EQ(gui->GetXMLManager().Get(old), nullptr);
        EXPECT_TRUE(capture.Contains("XMLManager::Load( " + old + "); version.IsCorrectVersion failed => "
                                                                  "GUI::ParsedXML = NULL!!!",
                                     "ERROR"));
        GUI::ParsedXML* const parsed = gui->GetXMLManager().Get(kQt + row.stem + "-5.0.ui");
        // A failure here ends the whole test, not just this row, because the lines below
        // dereference the pointer.
        ASSERT_NE(parsed, nullptr);
        GUI::Root root;
        GUI::Widget* const widget = root.LoadWidget(parsed, row.top);
        ASSERT_NE(widget, nullptr);
        EXPECT_NE(widget->Find(row.nested), nullptr);
        // Everything else is laid out without a crash.
        for (const std::string& name : parsed->GetWidgetNames())
            parsed->LoadWidget(name, &root.GetContent());
    }
}

TEST_F(QtFilesTest, UnknownClassesAreReportedAndTheirNamedWidgetsStillLoad)
{
    GUI::ParsedXML* const parsed = gui->GetXMLManager().Get(kQt + "Qt5Main-5.0.ui");
    ASSERT_NE(parsed, nullptr);
    GUI::Root root;
    // Starts after the file has been read, so the message checked below comes from loading the
    // widget and not from parsing.
    TST::LogCapture capture;
    // A top widget without a factory gives null, not a partly built tree. Its descendants remain
    // reachable by loading them under their own names.
    EXPECT_EQ(root.LoadWidget(parsed, "MainScreen"), nullptr);
    // The expected text stops at "xml=", so whatever the message says after that is not pinned.
    EXPECT_TRUE(capture.Contains("ParsedXML::PrivateCreateWidget cannot find factory for class QMainWindow; xml=",
                                 "ERROR"))
        << capture.Dump();
    EXPECT_NE(root.LoadWidget(parsed, "insideMenuBar"), nullptr);
    EXPECT_NE(root.LoadWidget(parsed, "insideCustom"), nullptr);
    // The cast turns both a missing widget and one of another class into null, so the single
    // assertion below covers both.
    GUI::Label* const title = dynamic_cast<GUI::Label*>(root.LoadWidget(parsed, "title"));
    ASSERT_NE(title, nullptr);
    // The string's translator attributes are no part of the text.
    EXPECT_EQ(title->GetText(), "Welcome");
}

TEST(GuiLayoutDumpTest, PrintsEveryWidgetOfTheCodesVersionInPreOrder)
{
    const DumpRun run = RunDump("Qt6Settings-5.0.ui 800 600");
    EXPECT_EQ(run.status, 0);
    // The first widget starts the output and has no newline before it. The others are searched
    // with a leading newline and a trailing space, so only a whole name at the start of a line
    // matches.
    const std::string::size_type settings = run.output.find("Settings ");
    const std::string::size_type heading = run.output.find("\nheading ");
    const std::string::size_type panel = run.output.find("\npanel ");
    ASSERT_EQ(settings, 0u) << run.output;
    ASSERT_NE(heading, std::string::npos) << run.output;
    ASSERT_NE(panel, std::string::npos) << run.output;
    EXPECT_LT(heading, panel);
    for (const char* file : {"Qt4Login-5.0.ui", "Qt5Main-5.0.ui"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(RunDump(std::string(file) + " 640 480").status, 0);
    }
    // Status 1 stands for a file that cannot be used, by its version or because it does not exist.
    // Status 2 stands for a bad command line: a missing height, a negative width or a height that
    // is no number.
    struct Row
    {
        const char* arguments;
        int status;
    } const refused[] = {{"Qt6Settings-4.0.ui 800 600", 1}, {"Missing.ui 800 600", 1},
                         {"Qt6Settings-5.0.ui 800", 2}, {"Qt6Settings-5.0.ui -1 600", 2},
                         {"Qt6Settings-5.0.ui 800 tall", 2}};
    for (const Row& row : refused) {
        SCOPED_TRACE(row.arguments);
        const DumpRun bad = RunDump(row.arguments);
        EXPECT_EQ(bad.status, row.status);
        // A refused run leaves standard output empty, so a caller never receives half a listing.
        EXPECT_EQ(bad.output, "");
    }
}

TEST(GuiLayoutDumpTest, TheShippedSampleDialogShowsItsLabelAndButton)
{
    // This reads the menu that is delivered, not a copy among the test data, so renaming its
    // widgets or changing their order makes the test fail.
    const DumpRun run = RunDump("Sample.ui 800 600", kMenus);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.find("SampleDialog "), 0u) << run.output;
    const std::string::size_type label = run.output.find("\nsampleLabel ");
    const std::string::size_type button = run.output.find("\nsampleButton ");
    ASSERT_NE(label, std::string::npos) << run.output;
    ASSERT_NE(button, std::string::npos) << run.output;
    EXPECT_LT(label, button);
}

TEST(GuiLayoutDumpTest, QuadsOfOneDrawnFrameFollowTheWidgets)
{
    const DumpRun run = RunDump("--quads Frames-5.0.ui 200 100", kFrames);
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.output.find("Panel "), 0u) << run.output;
    // Only the coloured frame draws; corners top-left, bottom-left, top-right, bottom-right.
    // Frames stretch, so a free one fills its container from its position.
    const std::string::size_type quad = run.output.find("\nquad ");
    ASSERT_NE(quad, std::string::npos) << run.output;
    // Searching again from one past the first match proves there is exactly one quad after the
    // opening line.
    EXPECT_EQ(run.output.find("\nquad ", quad + 1), std::string::npos) << run.output;
    // On the 200 by 100 area a frame at 10,20 stretches to the far corner, which makes it 190 by
    // 80.
    EXPECT_NE(run.output.find("quad - 10,20 0,0 10,100 0,1 200,20 1,0 200,100 1,1 FF112233\n"), std::string::npos)
        << run.output;
    // The option does not count as one of the sizes, so leaving out the height is still a command
    // line error.
    EXPECT_EQ(RunDump("--quads Frames-5.0.ui 200", kFrames).status, 2);
    EXPECT_EQ(RunDump("Frames-5.0.ui 200 100", kFrames).output.find("quad"), std::string::npos);
}

TEST(GuiLayoutDumpTest, GridFlowAndCircularLayoutsPlaceTheirWidgets)
{
    const DumpRun run = RunDump("Layouts-5.0.ui 300 200", LUMEN_TEST_DATA_DIR "/layouts/");
    EXPECT_EQ(run.status, 0);
    // Grid: columns 30 and 20 four apart, rows 15 and 5 six apart; the
    // spanning widget is centred over both columns without widening them.
    // Flow: rows of two and one, bottom-aligned, 45 high. Ring: the four
    // centres 50 above, right of, below and left of (60, 60).
    EXPECT_EQ(run.output, "Grid 0 0 54 26\n"
                          "g00 0 2 30 10\n"
                          "g01 34 0 20 15\n"
                          "gWide 7 21 40 5\n"
                          "gDefault 10 2 10 10\n"
                          "Flow 0 0 80 45\n"
                          "f1 0 0 30 20\n"
                          "f2 40 10 30 10\n"
                          "f3 0 25 30 20\n"
                          "Ring 0 0 120 120\n"
                          "r1 50 0 20 20\n"
                          "r2 100 50 20 20\n"
                          "r3 50 100 20 20\n"
                          "r4 0 50 20 20\n");
}

} // namespace

namespace {

// Margins 4 and spacing 5 of the box, spacing 10 of the row, whose spacer
// takes the 20 pixels the row has left over.
TEST(GuiLayoutDumpBoxesTest, NestedBoxesPlaceTheirWidgets)
{
    const DumpRun run = RunDump("Boxes.ui 300 200", LUMEN_TEST_DATA_DIR "/layouts/");
    EXPECT_EQ(run.status, 0);
    // The panel is 4 + 100 + 4 = 108 wide and 4 + 20 + 5 + 10 + 4 = 43 high. In the row 100 - 30 -
    // 30 - 2 * 10 leaves 20 for the spacer, which puts right at 4 + 30 + 10 + 20 + 10 = 74.
    EXPECT_EQ(run.output, "panel 0 0 108 43\n"
                          "header 4 4 100 20\n"
                          "left 4 29 30 10\n"
                          "right 74 29 30 10\n");
}

} // namespace
