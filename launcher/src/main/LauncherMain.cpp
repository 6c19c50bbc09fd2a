// The launcher program: checks the installation, fetches its interface file
// and server list, and starts the game with the chosen server.
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "src/LauncherApp.h"

int main(int argc, char** argv)
{
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string ownPath = argc > 0 ? argv[0] : "Launcher";
    if (length > 0)
        ownPath.assign(self, static_cast<std::size_t>(length));
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    Launcher::CLauncherApp app(ownPath, arguments);
    return app.InitInstance();
}
