// Sends one DDE command ("[Quit]", "[SetForeground]") to a running client of
// the same user: brisk-command [--app NAME] [--topic TOPIC] COMMAND
#include <cstdio>
#include <cstring>
#include <string>

#include "arbor/src/quillon/QuillonDdeName.h"
#include "library/dev/src/sys/CommandLine.h"
#include "platform/window/CommandChannel.h"

const char* const kUsage = "usage: brisk-command [--app NAME] [--topic TOPIC] COMMAND\n";

int main(int argc, char** argv)
{
    if (SYS::AnswerHelp(argc, argv, kUsage))
        return 0;
    std::string application = Arbor::kQuillonDdeApplicationName;
    std::string topic = "System";
    std::string command;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--app" || arg == "--topic") && i + 1 < argc) {
            (arg == "--app" ? application : topic) = argv[++i];
        } else if (command.empty() && arg.compare(0, 2, "--") != 0) {
            command = arg;
        } else {
            command.clear();
            break;
        }
    }
    if (command.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const WND::CommandResult result = WND::SendCommand(application, topic, command);
    std::printf("%s: %s\n", command.c_str(), WND::CommandResultName(result));
    return result == WND::CommandResult::Acknowledged ? 0 : 1;
}
