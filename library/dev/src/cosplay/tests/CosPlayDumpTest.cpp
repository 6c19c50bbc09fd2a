/*
 * Runs the dump tool as a separate process and checks its exit code and its text, once for a doll
 * in the test data and once for a name without a file.
 */
#include <string>

#include <gtest/gtest.h>
#include "library/dev/src/testsupport/ToolRun.h"

namespace {

// Output and exit code of the tool.
int RunTool(const std::string& arguments, std::string& output)
{
    // Error output is joined to normal output, so a message is found whichever stream carries it.
    const TST::CommandRun run = TST::RunCommand(std::string(COSPLAY_DUMP_PATH) + " " + arguments + " 2>&1");
    output += run.output;
    return run.status;
}

} // namespace

TEST(CosPlayDumpTest, PrintsTheSlotsOfTheFixtureDoll)
{
    std::string output;
    ASSERT_EQ(RunTool(std::string(LUMEN_TEST_DATA_DIR) + " avatar", output), 0) << output;
    // The newline in each expected text makes extra words at a line's end fail; the order of the
    // lines is not checked.
    for (const char* line : {"root 'body_m'\n", "slot 'head' model 'head_01' layer 0\n",
                             "slot 'hair' model 'hair_02' layer 1\n",
                             "addonslot 'hat' model 'cap_03' layer 2 hotpoint 'hp_head'\n",
                             "unionslot 'skin': 'head' 'hat'\n"})
        EXPECT_NE(output.find(line), std::string::npos) << line << output;
}

TEST(CosPlayDumpTest, MissingDollExitsWithOne)
{
    std::string output;
    EXPECT_EQ(RunTool(std::string(LUMEN_TEST_DATA_DIR) + " nobody", output), 1);
    EXPECT_NE(output.find("Requested doll file does not exist : 'nobody.doll'"), std::string::npos) << output;
}
