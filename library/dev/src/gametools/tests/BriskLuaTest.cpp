/*
 * Runs the brisk-lua program as a child process on small scripts in a temporary directory and
 * compares its exit status with a table of expected values. A numeric return value becomes the
 * status, and false, a raised error or an absent script gives 1.
 */
#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "library/dev/src/testsupport/TempDir.h"

namespace {

int RunScript(const std::string& directory, const std::string& arguments)
{
    // The arguments stay unquoted so that the shell splits "args.lua 4 5" into a script and two
    // numbers, and "" passes nothing at all.
    const std::string command =
        "cd '" + directory + "' && '" BRISK_LUA_PATH "' " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, so the exit code has to be unpacked; -1 matches no row.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(BriskLuaTest, ExitStatusOfTheScript)
{
    const TST::TempDir dir;
    dir.WriteFile("seven.lua", "return 7");
    dir.WriteFile("nothing.lua", "local x = 1");
    dir.WriteFile("false.lua", "return false");
    dir.WriteFile("fails.lua", "error('broken')");
    dir.WriteFile("args.lua", "return tonumber(arg[1]) + tonumber(arg[2])");
    dir.WriteFile("Scripts/Common/helper.lua", "return {answer = 42}");
    // The helper gives 42, so the quiet command is "exit 2" and its status becomes the script's
    // own.
    dir.WriteFile("uses.lua", "local helper = require('helper') assert(Logger and boost and math.bitwiseor)\n"
                              "return execute_quietly('exit ' .. (helper.answer - 40))");
    const std::pair<const char*, int> rows[] = {
        {"seven.lua", 7}, {"nothing.lua", 0}, {"false.lua", 1},   {"fails.lua", 1},
        {"args.lua 4 5", 9}, {"uses.lua", 2}, {"missing.lua", 1}, {"", 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        EXPECT_EQ(RunScript(dir.Path(), row.first), row.second);
    }
}

} // namespace
