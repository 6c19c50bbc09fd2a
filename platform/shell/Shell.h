#pragma once

// Starting programs and opening web pages, in place of the shell's execute
// ("open") and of waiting on a process handle. Programs get an argument
// vector: nothing is interpreted by a shell.
#include <sys/types.h>

#include <string>
#include <vector>

namespace Shell {

// Starts program (a path) with the arguments in workingDirectory (empty:
// the current one). False with errorText when it could not be started.
bool StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& workingDirectory, pid_t* pid = nullptr, std::string* errorText = nullptr);

// Besides: extra environment entries ("NAME=value") and a descriptor of
// ours that the child gets as childFd.
struct ProcessExtras
{
    std::vector<std::string> environment;
    int passFd = -1;
    int childFd = 3;
};
bool StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& workingDirectory, const ProcessExtras& extras, pid_t* pid,
                  std::string* errorText = nullptr);

// Opens an http or https address in the user's browser (xdg-open); any
// other address is refused.
bool OpenWebPage(const std::string& address);

// The administrator test: the machine's uninstall folder
// ($BRISK_UNINSTALL_FOLDER, else /var/lib/Brisk/Uninstall) takes new entries.
bool HasAdministratorRights();

// Blocks until the child ends and reaps it; false when it is no child of ours.
bool WaitForExit(pid_t pid, int& waitStatus);
// Reaps the child on a thread of its own once it ends (nobody waits for it).
void ReapWhenDone(pid_t pid);

// Blocks until the process ends; true at once when it is already gone.
bool WaitForProcess(pid_t pid);

} // namespace Shell
