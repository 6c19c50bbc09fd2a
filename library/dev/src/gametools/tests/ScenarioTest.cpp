// The goalkeeper scenario of the state machines, run by brisk-lua.
#include <cstdio>
#include <string>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "testsupport/TempDir.h"

namespace {

TEST(ScenarioTest, GoalkeeperRunsFromScripts)
{
    const TST::TempDir dir;
    const std::string errors = dir.Path() + "/errors.txt";
    const std::string command = "'" BRISK_LUA_PATH "' '" HSM_SCENARIO "' 2>'" + errors + "'";
    FILE* const pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    EXPECT_EQ(output, "Keeper enters OnGoal\n"
                      "Keeper enters Waiting\n"
                      "++Keeper_root\n"
                      "+++OnGoal\n"
                      "++++Waiting\n"
                      "-- a soft shot\n"
                      "easy catch at power 3\n"
                      "-- a hard shot\n"
                      "Keeper leaves Waiting\n"
                      "Keeper enters Diving on Shot\n"
                      "Diving lands\n"
                      "Keeper leaves Diving\n"
                      "Keeper enters Waiting\n"
                      "-- the whistle hides the shot sent before it\n"
                      "Keeper leaves Waiting\n"
                      "Keeper leaves OnGoal\n"
                      "Keeper enters Resting on Whistle\n"
                      "sitWeight fades in over 0\n"
                      "++Keeper_root\n"
                      "+++Resting\n"
                      "+++keyword:sitWeight\n"
                      "-- the keeper goes\n"
                      "Keeper leaves Resting\n"
                      "calls on its table return 0 values; its name stays Keeper\n");

    const std::string log = dir.ReadFile("errors.txt");
    EXPECT_NE(log.find("Trying to call a method from a deleted element"), std::string::npos) << log;
    EXPECT_NE(log.find("Deleted element was named Keeper"), std::string::npos) << log;
}

} // namespace
