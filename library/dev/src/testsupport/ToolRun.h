#pragma once

#include <string>

namespace TST {

struct CommandRun
{
    // The exit code; 128 + the signal for a killed command, -1 when it could
    // not be started.
    int status = -1;
    // Standard output, whole.
    std::string output;
};

// Runs a shell command line, as the tools' tests do.
CommandRun RunCommand(const std::string& command);

} // namespace TST
