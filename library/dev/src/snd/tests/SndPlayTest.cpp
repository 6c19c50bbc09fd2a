#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

#include <gtest/gtest.h>

namespace {

struct PlayRun
{
    int status = -1;
    std::string output;
};

PlayRun RunPlay(const std::string& arguments)
{
    PlayRun run;
    const std::string command = "ALSOFT_DRIVERS=null '" SND_PLAY_PATH "' " + arguments + " 2>/dev/null";
    FILE* const pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 512> buffer;
    while (fgets(buffer.data(), int(buffer.size()), pipe))
        run.output += buffer.data();
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace

TEST(SndPlayTest, ListsTheDevicesOfTheNullOutput)
{
    const PlayRun run = RunPlay("--list");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("Available devices list:"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Current device: "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Current device: none"), std::string::npos) << run.output;
}

TEST(SndPlayTest, UsageErrors)
{
    EXPECT_EQ(RunPlay("--device").status, 2);
    EXPECT_EQ(RunPlay("--loud").status, 2);
}
