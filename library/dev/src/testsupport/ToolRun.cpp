/*
 * Runs a command through popen's shell and collects its standard output and exit status.
 */
#include "library/dev/src/testsupport/ToolRun.h"

#include <cstdio>

#include <sys/wait.h>

namespace TST {

CommandRun RunCommand(const std::string& command)
{
    CommandRun run;
    FILE* const pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.output.append(buffer, n);
    // pclose waits for the command, so the output is drained first: a full pipe would block the
    // command.
    const int status = pclose(pipe);
    if (WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        run.status = 128 + WTERMSIG(status);
    return run;
}

} // namespace TST
