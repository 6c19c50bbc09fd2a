// Stands in for an installer: its package file says what to do, one
// instruction a line: "exit=N", "sleep=MS", "log" (writes "<package
// without extension>.log"), "progress" (reports 0, 50, 100 on the progress
// descriptor). It appends the package's name and its arguments to
// "installed.txt" of the /D= folder.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 9;
    const std::string package = argv[1];
    std::string folder;
    std::string arguments;
    for (int i = 2; i < argc; ++i) {
        arguments += std::string(" ") + argv[i];
        if (std::strncmp(argv[i], "/D=", 3) == 0)
            folder = argv[i] + 3;
    }
    int exitCode = 0;
    std::ifstream in(package);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 5, "exit=") == 0) {
            exitCode = std::atoi(line.c_str() + 5);
        } else if (line.compare(0, 6, "sleep=") == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(line.c_str() + 6)));
        } else if (line == "log") {
            const std::size_t dot = package.rfind('.');
            std::ofstream(package.substr(0, dot) + ".log") << "failed\n";
        } else if (line == "progress") {
            const char* fd = std::getenv("SETUP_PROGRESS_FD");
            if (fd) {
                const int out = std::atoi(fd);
                for (const char* p : {"0\n", "50\n", "100\n"})
                    if (::write(out, p, std::strlen(p)) < 0)
                        break;
            }
        }
    }
    if (!folder.empty()) {
        const std::size_t slash = package.rfind('/');
        std::ofstream(folder + "/installed.txt", std::ios::app) << package.substr(slash + 1) << arguments << "\n";
    }
    return exitCode;
}
