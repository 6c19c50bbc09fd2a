// The launcher program: checks the installation, fetches its interface file
// and server list, and starts the game with the chosen server.
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "msgbox/MsgBox.h"
#include "src/LauncherApp.h"

int main(int argc, char** argv)
{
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
