// Categories built from input-binding files, and commands once per frame.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ipt/Command.h"
#include "ipt/CommandCategory.h"
#include "ipt/CommandManager.h"
#include "ipt/CommandParser.h"
#include "ipt/DeviceManager.h"
#include "testsupport/LogCapture.h"
#include "xml/Parser.h"

namespace {

const std::string kData = LUMEN_TEST_DATA_DIR;

class CommandParserTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { XML::Initialize(); }
};

TEST_F(CommandParserTest, CategoryGathersEveryGroupOfItsName)
{
    IPT::CommandParser parser;
    ASSERT_TRUE(parser.LoadFile(kData + "/Commands.xml"));
    std::unique_ptr<IPT::CommandCategory> common(parser.CreateCategory("COMMON"));
    EXPECT_EQ(common->GetName(), "COMMON");
    for (const char* name : {"CheckMemory", "DisplayVersion", "ReloadCommands"})
        EXPECT_TRUE(common->HasBinaryCommand(name)) << name;
    EXPECT_FALSE(common->HasBinaryCommand("ScreenShot"));
    EXPECT_EQ(&common->GetBinaryCommand("ScreenShot"), &IPT::BinaryCommand::GetDefault());

    std::unique_ptr<IPT::CommandCategory> missing(parser.CreateCategory("Nowhere"));
    EXPECT_FALSE(missing->HasBinaryCommand("CheckMemory"));
}

TEST_F(CommandParserTest, MissingOrTruncatedFileIsRefusedWithALogLine)
{
    for (const std::string file : {"/Absent.xml", "/Truncated.xml"}) {
        SCOPED_TRACE(file);
        TST::LogCapture capture;
        IPT::CommandParser parser;
        EXPECT_FALSE(parser.LoadFile(kData + file));
        EXPECT_TRUE(capture.Contains("The file does not exist or is corrupt : " + kData + file, "ERROR"));
        std::unique_ptr<IPT::CommandCategory> category(parser.CreateCategory("COMMON"));
        EXPECT_FALSE(category->HasBinaryCommand("CheckMemory"));
    }
}

TEST_F(CommandParserTest, CategoriesDrawTheirCommandsFromTheParsersManager)
{
    IPT::CommandManager custom;
    IPT::CommandParser parser;
    parser.SetCommandManager(&custom);
    ASSERT_TRUE(parser.LoadFile(kData + "/Commands.xml"));
    std::unique_ptr<IPT::CommandCategory> common(parser.CreateCategory("COMMON"));
    EXPECT_EQ(&common->GetCommandManager(), &custom);
    EXPECT_EQ(custom.GetBinaryCommands().size(), 3u);
    common.reset();
    EXPECT_TRUE(custom.GetBinaryCommands().empty());
    IPT::DeviceManager::DestroyInstance();
}

} // namespace
