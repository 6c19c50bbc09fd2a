// The launcher program: checks the installation, fetches its interface file
// and server list, and starts the game with the chosen server.
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/msgbox/MsgBox.h"
#include "launcher/src/LauncherApp.h"
#include "library/dev/src/sys/CommandLine.h"

const char* const kUsage =
    "usage: Launcher [/DEMO<N> | PROGRAM] [--render-png FILE]\n"
    "  checks the installation against the update feed, updates it and starts the game\n"
    "  /DEMO<N>           the demonstration build N\n"
    "  PROGRAM            the game program to start instead of the installed one\n"
    "  --render-png FILE  writes the window's first picture to FILE and ends\n";

int main(int argc, char** argv)
{
    if (SYS::AnswerHelp(argc, argv, kUsage))
        return 0;
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string ownPath = argc > 0 ? argv[0] : "Launcher";
    if (length > 0)
        ownPath.assign(self, static_cast<std::size_t>(length));
    std::vector<std::string> arguments;
    std::string renderPng;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--render-png" && i + 1 < argc)
            renderPng = argv[++i];
        else
            arguments.push_back(argv[i]);
    }
    Launcher::CLauncherApp app(ownPath, arguments);
    app.SetRenderPng(renderPng);
    app.SetWindowed(renderPng.empty() && MsgBox::HasDisplay());
    return app.InitInstance();
}
