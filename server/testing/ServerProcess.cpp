/*
 * Runs the server program as a child process in a temporary folder of its own and gives tests its
 * ports, exit code and log. Start spawns the child and polls a ready file for the ports; Stop or
 * WaitForExit collects it, and the destructor stops it before removing the folder. A positive pid
 * means a child not yet reaped, and the methods that start, wait or stop decide by it. The output
 * goes to files, so it can be read while the child runs and after it has ended.
 */
#include "server/testing/ServerProcess.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace BriskServer {

namespace {

using Clock = std::chrono::steady_clock;

// A file that can't be opened reads as an empty string.
std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The pattern puts level, logger and message on a line, parted by blanks; GetServerLines relies on
// that order.
const char* const kLoggerConfiguration =
    "log4j.rootLogger=INFO, err\n"
    "log4j.appender.err=org.apache.log4j.ConsoleAppender\n"
    "log4j.appender.err.Target=System.err\n"
    "log4j.appender.err.layout=org.apache.log4j.PatternLayout\n"
    "log4j.appender.err.layout.ConversionPattern=%p %c - %m%n\n";

} // namespace

ServerProcess::ServerProcess(std::vector<std::string> extraArguments_, std::string dataDir_, std::string program_)
    : extraArguments(std::move(extraArguments_))
    , dataDir(std::move(dataDir_))
    , program(std::move(program_))
{
    // mkdtemp replaces the X's in place, hence the writable, null-terminated copy. If it fails,
    // folder stays empty, which makes Start refuse and the destructor remove nothing.
    const std::string base = std::filesystem::temp_directory_path().string() + "/brisk-server-XXXXXX";
    std::vector<char> pattern(base.begin(), base.end());
    pattern.push_back('\0');
    if (mkdtemp(pattern.data())) {
        folder = pattern.data();
        clientDir = folder + "/client";
        readyFile = folder + "/ready";
        std::filesystem::create_directory(clientDir);
        std::ofstream(folder + "/logger.properties") << kLoggerConfiguration;
    }
}

ServerProcess::~ServerProcess()
{
    Stop();
    if (!folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

// False after a timeout leaves the child running with pid set: a further Start is refused until
// Stop or WaitForExit has reaped it.
bool ServerProcess::Start(int timeoutMs)
{
    if (folder.empty() || pid > 0)
        return false;
    std::vector<std::string> arguments = {program,        "--port", "0", "--client-dir", clientDir,
                                          "--ready-file", readyFile, "--data", dataDir};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    // The pointers lead into the strings of arguments, which must not grow or change from here
    // until the spawn.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);

    // An inherited BriskLOGGERCFG is dropped, so that the child sees just the one entry added
    // below.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        if (std::string(*entry).rfind("BriskLOGGERCFG=", 0) != 0)
            environment.emplace_back(*entry);
    environment.push_back("BriskLOGGERCFG=" + folder + "/logger.properties");
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(&entry[0]);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (folder + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (folder + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int result = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        // A failed spawn leaves pid unspecified, so it is set back to mean no child.
        pid = -1;
        return false;
    }
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < end) {
        if (ReadReadyFile())
            return true;
        int status = 0;
        // A child that ends before it is ready is reaped here, which ends the wait early and keeps
        // its exit code.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            Reap(status);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

bool ServerProcess::ReadReadyFile()
{
    std::ifstream in(readyFile);
    std::string line;
    std::uint32_t main = 0, clock = 0, http = 0;
    while (std::getline(in, line)) {
        if (line.rfind("main=", 0) == 0)
            main = static_cast<std::uint32_t>(std::strtoul(line.c_str() + 5, nullptr, 10));
        else if (line.rfind("clock=", 0) == 0)
            clock = static_cast<std::uint32_t>(std::strtoul(line.c_str() + 6, nullptr, 10));
        else if (line.rfind("http=", 0) == 0)
            http = static_cast<std::uint32_t>(std::strtoul(line.c_str() + 5, nullptr, 10));
    }
    // The main and clock ports are both required, and until both are there no member changes. A
    // missing http line just gives httpPort 0.
    if (main == 0 || clock == 0)
        return false;
    port = static_cast<std::uint16_t>(main);
    clockPort = static_cast<std::uint16_t>(clock);
    httpPort = static_cast<std::uint16_t>(http);
    return true;
}

// A child ended by a signal reports 128 plus its number, so SIGKILL (9) gives 137. Clearing pid
// keeps later calls from signalling a process that has since been given the same number.
int ServerProcess::Reap(int status)
{
    pid = -1;
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return exitCode;
}

// With no child running this returns the stored code. Otherwise it looks at least once, even with
// a timeout of 0, and -1 means still running.
int ServerProcess::WaitForExit(int timeoutMs)
{
    if (pid <= 0)
        return exitCode;
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return Reap(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (Clock::now() < end);
    return -1;
}

// Returns -1 when there is no child to stop, even if one ended earlier.
int ServerProcess::Stop(int timeoutMs, int signal)
{
    if (pid <= 0)
        return -1;
    kill(pid, signal);
    const int code = WaitForExit(timeoutMs);
    if (code != -1 || pid <= 0)
        return code;
    // SIGKILL can't be caught or ignored, so the wait without a time limit comes to an end.
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    return Reap(status);
}

std::string ServerProcess::GetStandardOutput() const
{
    return ReadWhole(folder + "/stdout");
}

std::string ServerProcess::GetStandardError() const
{
    return ReadWhole(folder + "/stderr");
}

std::vector<std::string> ServerProcess::GetServerLines() const
{
    std::vector<std::string> lines;
    std::istringstream in(GetStandardError());
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t space = line.find(' ');
        if (space == std::string::npos)
            continue;
        // In "INFO Quarrow.Server - up" the blanks are at 4 and 19, so 14 characters from 5 on
        // give the logger. The dot in the second test below keeps out names that merely begin
        // alike.
        const std::string logger = line.substr(space + 1, line.find(' ', space + 1) - space - 1);
        if (logger == "Quarrow.Server" || logger.rfind("Quarrow.Server.", 0) == 0)
            lines.push_back(line);
    }
    return lines;
}

// Searches the whole error output from its start, so a line written before the call counts too.
bool ServerProcess::WaitForLine(const std::string& text, int timeoutMs) const
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        if (GetStandardError().find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (Clock::now() < end);
    return false;
}

} // namespace BriskServer
