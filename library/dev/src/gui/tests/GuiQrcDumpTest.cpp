// gui-qrc-dump lists a collection's texture definitions, styles, categories
// and references.

#include <string>

#include <gtest/gtest.h>
#include "library/dev/src/testsupport/ToolRun.h"

namespace {

const std::string kDump = LUMEN_TEST_DATA_DIR "/dump/";

struct QrcDumpRun
{
    int status = -1;
    std::string output;
};

// Changes into the data directory first, so collections are named relative to it. The error stream
// is dropped to keep log lines out of the compared output.
QrcDumpRun RunQrcDump(const std::string& arguments)
{
    const TST::CommandRun run = TST::RunCommand("cd '" + kDump + "' && SDL_VIDEODRIVER=dummy '" GUI_QRC_DUMP_PATH "' " +
                                                arguments + " 2>/dev/null");
    return QrcDumpRun{run.status, run.output};
}

TEST(GuiQrcDumpTest, ListsDefinitionsStylesCategoriesAndReferences)
{
    const QrcDumpRun run = RunQrcDump("Menu.qrc");
    EXPECT_EQ(run.status, 0);
    // The full comparison fixes the order of the four groups and the layout of each line, so a new
    // field or group must be added here too.
    EXPECT_EQ(run.output, "texture Back img/back.png 16,0,0,8 SingleBlock\n"
                          "texture Panel img/Panel.png 0,0,0,0 Tile3x3\n"
                          "style Title GUI::Frame\n"
                          "category Menus GUI::Frame\n"
                          "reference shared/Base.qrc\n");
}

// Status 1 means the collection could not be read. Status 2 means the command line did not hold
// exactly one file, whether by one too many or none.
TEST(GuiQrcDumpTest, AMissingFileAndABadCommandLineFail)
{
    EXPECT_EQ(RunQrcDump("Nowhere.qrc").status, 1);
    EXPECT_EQ(RunQrcDump("Menu.qrc extra").status, 2);
    EXPECT_EQ(RunQrcDump("").status, 2);
}

} // namespace
