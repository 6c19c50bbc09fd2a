// The installer stand-in: brisk-setup PACKAGE [/SHOWPROGRESS] [/NCRC] /D=FOLDER
// installs the package's entries into FOLDER. Progress goes, one percentage
// a line, to the descriptor named by SETUP_PROGRESS_FD; a failure is written
// to "<package without extension>.log". Exit codes: 0 installed, 1 bad
// arguments, 2 bad archive, 3 refused entry, 5 write failure, 195 (3011)
// installed and the launcher must restart.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/nsis/SetupArchive.h"
#include "library/dev/src/sys/CommandLine.h"

const char* const kUsage = "usage: brisk-setup PACKAGE [/SHOWPROGRESS] [/NCRC] /D=FOLDER\n";

int main(int argc, char** argv)
{
    if (SYS::AnswerHelp(argc, argv, kUsage))
        return 0;
    std::string package;
    std::string destination;
    bool showProgress = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "/SHOWPROGRESS")
            showProgress = true;
        else if (argument == "/NCRC")
            continue; // the archive's checks always run
        else if (argument.compare(0, 3, "/D=") == 0)
            destination = argument.substr(3);
        else if (package.empty())
            package = argument;
    }
    if (package.empty() || destination.empty()) {
        std::fputs(kUsage, stderr);
        return Setup::kBadArguments;
    }
    int progressFd = -1;
    if (const char* fd = std::getenv("SETUP_PROGRESS_FD"))
        progressFd = showProgress ? std::atoi(fd) : -1;
    const char* launcherEnvironment = std::getenv("BRISK_LAUNCHER_PATH");
    const std::string launcher = launcherEnvironment && *launcherEnvironment ? launcherEnvironment : destination + "/Launcher";
    const Setup::InstallResult result = Setup::InstallArchive(package, destination, launcher, [progressFd](int percent) {
        if (progressFd < 0)
            return;
        const std::string line = std::to_string(percent) + "\n";
        if (::write(progressFd, line.data(), line.size()) < 0)
            std::fprintf(stderr, "brisk-setup: progress not reported\n");
    });
    if (result.code != Setup::kInstalled) {
        std::fprintf(stderr, "brisk-setup: %s\n", result.message.c_str());
        const std::string log = std::filesystem::path(package).replace_extension(".log").string();
        std::ofstream(log) << result.message << "\n";
        return result.code;
    }
    return result.replacedLauncher ? Setup::kRestartLauncher : Setup::kInstalled;
}
