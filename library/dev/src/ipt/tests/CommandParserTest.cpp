// Categories built from input-binding files, and commands once per frame.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ipt/Input.h"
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
        EXPECT_NE(common->GetBinaryCommand(name), nullptr) << name;
    EXPECT_EQ(common->GetBinaryCommand("ScreenShot"), nullptr);

    std::unique_ptr<IPT::CommandCategory> missing(parser.CreateCategory("Nowhere"));
    EXPECT_EQ(missing->GetBinaryCommand("CheckMemory"), nullptr);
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
        EXPECT_EQ(category->GetBinaryCommand("CheckMemory"), nullptr);
    }
}

TEST_F(CommandParserTest, CategoriesRegisterWithTheDeviceManagerAndCommandsFireOncePerFrame)
{
    IPT::DeviceManager* const devices = IPT::DeviceManager::GetInstance();
    const std::size_t before = devices->GetCategories().size();
    {
        IPT::CommandCategory category("Test");
        EXPECT_EQ(devices->GetCategories().size(), before + 1);
        IPT::BinaryCommand* const command = category.CreateBinaryCommand("Jump");
        command->SetActivated(true);
        devices->BeginFrame();
        category.Update();
        EXPECT_TRUE(command->IsActivated());
        command->MarkUsed();
        EXPECT_FALSE(command->IsActivated());
        category.Update();
        EXPECT_FALSE(command->IsActivated());
        devices->BeginFrame();
        category.Update();
        EXPECT_TRUE(command->IsActivated());
    }
    EXPECT_EQ(devices->GetCategories().size(), before);
    IPT::DeviceManager::ReleaseInstance();
}

} // namespace
