#include <signal.h>

#include <string>
#include <vector>

#include "escalon/src/Escalon.h"
#include "library/dev/src/sys/CommandLine.h"

namespace {

void OnTerminate(int)
{
    Escalon::RequestQuit();
}

} // namespace

const char* const kUsage = "usage: Escalon COMMAND [ARGUMENT...]\n"
                           "  runs the command with administrator rights and, while it runs, starts\n"
                           "  programs the elevated command asks for as the normal user\n";

int main(int argc, char** argv)
{
    // Only the first word: what follows belongs to the command.
    if (SYS::AnswerHelp(argc > 2 ? 2 : argc, argv, kUsage))
        return 0;
    struct sigaction action = {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    return Escalon::Main(Escalon::JoinCommandLine(std::vector<std::string>(argv + 1, argv + argc)));
}
