/*
 * Starts other programs and waits for them on Linux. Both StartProgram forms and OpenWebPage go
 * through one spawn routine, which builds the argument and environment lists and reports failure
 * as text. A caller that asks for the process id takes over reaping the child, with WaitForExit or
 * ReapWhenDone; otherwise a background thread does it. WaitForProcess also works for processes
 * that are not children, and a separate check tests whether the uninstall folder can be written.
 */
#include "platform/shell/Shell.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

// POSIX leaves this declaration to the program.
extern char** environ;

namespace Shell {

namespace {

bool Spawn(const std::string& program, const std::vector<std::string>& arguments, const std::string& workingDirectory,
           bool searchPath, const ProcessExtras& extras, pid_t* pid, std::string* errorText)
{
    std::vector<std::string> strings;
    strings.reserve(arguments.size() + 1);
    strings.push_back(program);
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    // Pointers are taken only once the list of strings is complete, as a later insertion could
    // move them. The program itself is the first argument, and a null ends the list.
    std::vector<char*> argv;
    for (std::string& s : strings)
        argv.push_back(&s[0]);
    argv.push_back(nullptr);

    // The extra entries come first, so a look-up that scans from the front finds them before an
    // inherited entry of the same name.
    std::vector<std::string> environment(extras.environment);
    for (char** entry = environ; entry && *entry; ++entry)
        environment.push_back(*entry);
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The change of folder happens in the child before the program is started; the parent's folder
    // stays as it is.
    if (!workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
    if (extras.passFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, extras.passFd, extras.childFd);
    pid_t child = 0;
    const int error = searchPath ? posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data())
                                 : posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The spawn calls return the error number and do not set errno.
    if (error != 0) {
        if (errorText)
            *errorText = std::strerror(error);
        return false;
    }
    if (pid) {
        *pid = child;
    } else {
        // Nobody waits for it: reap it in the background so it leaves no zombie.
        std::thread([child] {
            int status = 0;
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
    return true;
}

} // namespace

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& workingDirectory, pid_t* pid, std::string* errorText)
{
    return Spawn(program, arguments, workingDirectory, false, ProcessExtras(), pid, errorText);
}

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& workingDirectory, const ProcessExtras& extras, pid_t* pid, std::string* errorText)
{
    return Spawn(program, arguments, workingDirectory, false, extras, pid, errorText);
}

bool OpenWebPage(const std::string& address)
{
    // Case counts, and an empty or shorter text matches neither prefix. The address is passed as a
    // single argument, with no command shell between.
    if (address.compare(0, 7, "http://") != 0 && address.compare(0, 8, "https://") != 0)
        return false;
    // True means that xdg-open was started, not that a page was shown.
    return Spawn("xdg-open", {address}, std::string(), true, ProcessExtras(), nullptr, nullptr);
}

bool WaitForProcess(pid_t pid)
{
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    // A process that no longer exists counts as finished; any other failure gives false.
    if (fd < 0)
        return errno == ESRCH;
    // The descriptor becomes readable when the process ends. Waiting this way does not reap it, so
    // a child still needs WaitForExit or ReapWhenDone.
    pollfd p{fd, POLLIN, 0};
    int ready = 0;
    do
        ready = ::poll(&p, 1, -1);
    while (ready < 0 && errno == EINTR);
    ::close(fd);
    return ready > 0;
}

bool HasAdministratorRights()
{
    const char* configured = std::getenv("BRISK_UNINSTALL_FOLDER");
    // A variable that is set but empty falls back to the default folder.
    const std::string folder = configured && *configured ? configured : "/var/lib/Brisk/Uninstall";
    std::error_code error;
    // An error here is not looked at: without the folder the probe file below cannot be made, and
    // the answer is false.
    std::filesystem::create_directories(folder, error);
    std::string probe = folder + "/CHKXXXXXX";
    const int fd = ::mkostemp(&probe[0], O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

bool WaitForExit(pid_t pid, int& waitStatus)
{
    pid_t done;
    // A signal only restarts the wait. Any other error, such as a pid that is not a child, ends
    // the loop with -1 and returns false.
    while ((done = ::waitpid(pid, &waitStatus, 0)) < 0 && errno == EINTR) {
    }
    return done == pid;
}

void ReapWhenDone(pid_t pid)
{
    // The pid is captured by value because the thread outlives this call.
    std::thread([pid] {
        int ignored = 0;
        WaitForExit(pid, ignored);
    }).detach();
}

} // namespace Shell
