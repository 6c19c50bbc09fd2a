// The elevation stub: runs its parameters as a command when it has
// administrator rights, and ends with -2 when it has none.
#include <sys/wait.h>

#include <string>
#include <vector>

#include "platform/shell/Shell.h"

int main(int argc, char** argv)
{
    if (!Shell::HasAdministratorRights())
        return -2;
    if (argc < 2)
        return -1;
    pid_t pid = 0;
    if (!Shell::StartProgram(argv[1], std::vector<std::string>(argv + 2, argv + argc), std::string(), &pid))
        return -1;
    int status = 0;
    if (!Shell::WaitForExit(pid, status) || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
