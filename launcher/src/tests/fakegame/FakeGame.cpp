// Stands in for the game: writes its arguments and working directory, one a
// line, to "<its own path>.started".
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    char cwd[PATH_MAX];
    const char* folder = ::getcwd(cwd, sizeof(cwd)) ? cwd : "";
    const std::string self = argc > 0 ? argv[0] : "game";
    std::ofstream out(self + ".started.tmp");
    out << "cwd=" << folder << "\n";
    for (int i = 1; i < argc; ++i)
        out << argv[i] << "\n";
    out.close();
    // Whole or not at all for a test that polls.
    std::rename((self + ".started.tmp").c_str(), (self + ".started").c_str());
    return 0;
}
