#include "library/dev/src/sys/ChildProcess.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/algorithm/string/join.hpp>
#include <boost/program_options/parsers.hpp>

#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/ProcessServices.h"

extern char** environ;

namespace SYS {

namespace {

// Children whose object went away before they ended. Reaping them keeps them
// from staying zombies; no lock and no allocation, as the collector may run
// this from a finaliser inside any allocation.
const int MaxAbandoned = 64;
std::atomic<pid_t> abandoned[MaxAbandoned];

void ReapAbandoned()
{
    for (std::atomic<pid_t>& slot : abandoned) {
        pid_t pid = slot.load();
        if (pid <= 0)
            continue;
        const pid_t reaped = waitpid(pid, nullptr, WNOHANG);
        if (reaped != 0 && !(reaped < 0 && errno == EINTR))
            slot.compare_exchange_strong(pid, 0);
    }
}

void Abandon(pid_t pid)
{
    ReapAbandoned();
    if (waitpid(pid, nullptr, WNOHANG) != 0)
        return;
    for (std::atomic<pid_t>& slot : abandoned) {
        pid_t empty = 0;
        if (slot.compare_exchange_strong(empty, pid))
            return;
    }
}

int32_t ExitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return status;
}

std::string InterpreterPath()
{
    // A value that does not fit the interpreter buffer counts as unreadable.
    const char* comspec = std::getenv("COMSPEC");
    if (comspec && *comspec && std::strlen(comspec) < 4096)
        return comspec;
    return Win32Process::DefaultInterpreter;
}

// Closes what posix_spawn attributes and actions need on every path.
struct SpawnSetup
{
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    int Prepare()
    {
        int error = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (!error)
            error = posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        if (!error)
            error = posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (!error)
            error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        sigset_t noSignals, defaults;
        sigemptyset(&noSignals);
        sigemptyset(&defaults);
        for (const int signal : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGUSR1, SIGUSR2})
            sigaddset(&defaults, signal);
        if (!error)
            error = posix_spawnattr_setsigmask(&attributes, &noSignals);
        if (!error)
            error = posix_spawnattr_setsigdefault(&attributes, &defaults);
        if (!error)
            error = posix_spawnattr_setflags(&attributes,
                                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        return error;
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

} // namespace

const char* const Win32Process::DefaultInterpreter = "/bin/sh";

Win32Process::Win32Process() : child(-1) {}

Win32Process::~Win32Process()
{
    if (child > 0)
        Abandon(child);
}

bool Win32Process::Start(const std::string& commandLine)
{
    ReapAbandoned();
    if (child > 0)
        Abandon(child);
    child = -1;

    const std::string interpreter = InterpreterPath();
    // The interpreter, its switch and the command once filled a 4096-byte buffer.
    if (interpreter.size() + 4 + commandLine.size() > MaxCommandText) {
        exitCode = E2BIG;
        return false;
    }

    SpawnSetup setup;
    int error = setup.Prepare();
    if (!error) {
        const char* const argv[] = {interpreter.c_str(), "-c", commandLine.c_str(), nullptr};
        pid_t pid = -1;
        error = posix_spawnp(&pid, interpreter.c_str(), &setup.actions, &setup.attributes,
                             const_cast<char* const*>(argv), environ);
        if (!error)
            child = pid;
    }
    if (error) {
        exitCode = error;
        return false;
    }
    return true;
}

void Win32Process::WaitTerminated()
{
    if (child <= 0)
        return;
    int status = 0;
    pid_t result;
    do
        result = waitpid(child, &status, 0);
    while (result < 0 && errno == EINTR);
    exitCode = result < 0 ? errno : ExitCodeOf(status);
    ForgetChild();
}

bool Win32Process::IsTerminated()
{
    if (child <= 0)
        return true;
    int status = 0;
    pid_t result;
    do
        result = waitpid(child, &status, WNOHANG);
    while (result < 0 && errno == EINTR);
    if (result == 0)
        return false;
    if (result < 0) {
        exitCode = errno;
        return true;
    }
    exitCode = ExitCodeOf(status);
    ForgetChild();
    return true;
}

void Win32Process::ForgetChild() { child = -1; }

void Win32Process::ReplaceCurrentProcess(const std::string& executablePath)
{
    SYS_LOG_INFO(SysLogger(), "Win32Process", "Trying to start process '%s'", executablePath.c_str());
    Execute(executablePath, std::vector<std::string>());
}

void Win32Process::ReplaceCurrentProcess(const std::string& executablePath, const std::string& arguments)
{
    SYS_LOG_INFO(SysLogger(), "Win32Process", "Trying to start process '%s' '%s'", executablePath.c_str(),
                 arguments.c_str());
    std::vector<std::string> words;
    try {
        words = boost::program_options::split_unix(arguments);
    } catch (const std::exception& error) {
        // An unbalanced quote: started with nothing rather than with half the text.
        SYS_LOG_ERROR(SysLogger(), "Win32Process", "Cannot split arguments '%s': %s", arguments.c_str(), error.what());
        exitCode = EINVAL;
        return;
    }
    Execute(executablePath, words);
}

void Win32Process::RestartCurrentProcess()
{
    const std::string initialPath = GetInitialPath();
    SYS_LOG_INFO(SysLogger(), "Win32Process", "Setting current directory to '%s'", initialPath.c_str());
    if (::chdir(initialPath.c_str()) != 0)
        SYS_LOG_WARN(SysLogger(), "Win32Process", "Cannot change current directory to '%s': %s", initialPath.c_str(),
                     std::strerror(errno));
    // The program's own argument vector is passed on as it came, not re-split.
    const std::vector<std::string> arguments = GetCommandLineArguments();
    const std::string executablePath = GetExecutablePath();
    SYS_LOG_INFO(SysLogger(), "Win32Process", "Trying to start process '%s' '%s'", executablePath.c_str(),
                 boost::algorithm::join(arguments, " ").c_str());
    Execute(executablePath, arguments);
}

void Win32Process::Execute(const std::string& executablePath, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(executablePath.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(executablePath.c_str(), argv.data());
    exitCode = errno;
}

} // namespace SYS
