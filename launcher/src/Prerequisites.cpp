/*
 * Finds out whether the runtime's shared libraries are present by running a small built-in
 * program, and reads and compares version numbers. CheckPrerequisites asks RuntimeProbeFails and,
 * on true, hands the table's "Runtime" entry to the callback. The probe goes through a temporary
 * file, runs with its error output on a pipe and is judged by its exit code together with that
 * output.
 */
#include "launcher/src/Prerequisites.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/shell/Shell.h"
#include "launcher/src/LauncherLog.h"
#include "launcher/src/ProfileFile.h"

namespace Launcher {

namespace {

// What the dynamic loader says when a needed library is missing.
const char kLoaderError[] = "error while loading shared libraries";
// Shells also use 127 for a command that was not found, so the code counts only together with the
// loader's message.
constexpr int kLoaderExitCode = 127;

void ReadVersionNumbers(const std::string& text, int numbers[4])
{
    numbers[0] = numbers[1] = numbers[2] = numbers[3] = 0;
    std::sscanf(text.c_str(), "%d.%d.%d.%d", &numbers[0], &numbers[1], &numbers[2], &numbers[3]);
}

// A write may take fewer bytes than asked, so each round goes on where the last one stopped. An
// interrupted call is repeated; a result of 0 counts as failure, so the loop cannot spin.
bool WriteAll(int fd, const unsigned char* bytes, std::size_t size)
{
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, bytes + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads what the probe wrote to its error output, up to a few kilobytes.
std::string ReadAvailable(int fd)
{
    std::string text;
    char buffer[1024];
    while (text.size() < 8192) {
        pollfd entry = {fd, POLLIN, 0};
        // The zero timeout takes only what is already in the pipe. A plain read could block while
        // some process still holds the write end.
        if (::poll(&entry, 1, 0) <= 0)
            break;
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

} // namespace

int CompareVersionStrings(const std::string& a, const std::string& b)
{
    int left[4];
    int right[4];
    ReadVersionNumbers(a, left);
    ReadVersionNumbers(b, right);
    for (int i = 0; i < 4; ++i)
        if (left[i] != right[i])
            return left[i] - right[i];
    return 0;
}

bool GetFileFixedVersion(const std::string& file, FixedFileVersion& version)
{
    std::string text;
    if (!ReadProfileText(file + ".version", text))
        return false;
    unsigned fields[4];
    char separators[3];
    char end = 0;
    // Exactly seven conversions are wanted: four numbers and three separators. The final " %c"
    // skips blanks and line ends, and matches only if something else follows, so "1,2,3,4x" gives
    // eight and is refused.
    if (std::sscanf(text.c_str(), " %u%c%u%c%u%c%u %c", &fields[0], &separators[0], &fields[1], &separators[1],
                    &fields[2], &separators[2], &fields[3], &end) != 7)
        return false;
    // Each number gets 16 bits of the packed record, and a larger one would spill into its
    // neighbour. "1,2,3,4" packs to 0x00010002 and 0x00030004.
    for (int i = 0; i < 4; ++i)
        if (fields[i] > 0xFFFF || (i < 3 && separators[i] != ',' && separators[i] != '.'))
            return false;
    version.fileVersionMS = fields[0] << 16 | fields[1];
    version.fileVersionLS = fields[2] << 16 | fields[3];
    return true;
}

bool ExtractProbe(const unsigned char* bytes, std::size_t size, const std::string& file)
{
    if (!bytes || size == 0)
        return false;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0700);
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, bytes, size);
    // The close stands first so that it runs even after a failed write. Its own error counts too,
    // since a file system may report a write failure only then.
    return ::close(fd) == 0 && written;
}

bool ExtractRuntimeProbe(const std::string& file)
{
    return ExtractProbe(kRuntimeProbe, kRuntimeProbeSize, file);
}

// Returns true only on positive evidence. When the probe cannot be written or started, or outlasts
// the wait, the answer is false and nothing gets installed.
bool RuntimeProbeFails(const ProbeOptions& options)
{
    const char* temporary = std::getenv("TMPDIR");
    std::string file = std::string(temporary && *temporary ? temporary : "/tmp") + "/CMPXXXXXX";
    // An unpredictable name, private to the user while it is executed.
    const int fd = ::mkostemp(&file[0], O_CLOEXEC);
    if (fd < 0) {
        Log("Runtime probe: no temporary file: %s\n", std::strerror(errno));
        return false;
    }
    const unsigned char* bytes = options.bytes ? options.bytes : kRuntimeProbe;
    const std::size_t size = options.bytes ? options.size : kRuntimeProbeSize;
    // mkostemp creates the file without execute permission, so fchmod has to add it. The
    // descriptor is closed before the start because Linux refuses to execute a file that is still
    // open for writing.
    const bool written = size != 0 && WriteAll(fd, bytes, size) && ::fchmod(fd, 0700) == 0;
    ::close(fd);
    bool fails = false;
    int errorPipe[2] = {-1, -1};
    if (written && ::pipe2(errorPipe, O_CLOEXEC) == 0) {
        Shell::ProcessExtras extras;
        extras.passFd = errorPipe[1];
        extras.childFd = 2;
        pid_t pid = 0;
        std::string errorText;
        const bool started = Shell::StartProgram(file, {}, std::string(), extras, &pid, &errorText);
        ::close(errorPipe[1]);
        if (!started) {
            Log("Runtime probe not started: %s\n", errorText.c_str());
        } else {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeoutMs);
            int status = 0;
            pid_t done = 0;
            // WNOHANG makes waitpid return 0 while the probe runs, so this polls every 5 ms until
            // the deadline.
            while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (done == pid) {
                const std::string errors = ReadAvailable(errorPipe[0]);
                // All three conditions must hold. A probe killed by a signal has no exit code; it
                // is logged as -1 and does not count as missing libraries.
                fails = WIFEXITED(status) && WEXITSTATUS(status) == kLoaderExitCode &&
                        errors.find(kLoaderError) != std::string::npos;
                Log("Runtime probe ended with %d%s\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                    fails ? ": its shared libraries are missing" : "");
            } else {
                // Left running; only reaped once it ends.
                Log("Runtime probe still running after %d ms: left running\n", options.timeoutMs);
                Shell::ReapWhenDone(pid);
            }
        }
        ::close(errorPipe[0]);
    } else {
        Log("Runtime probe: cannot write \"%s\"\n", file.c_str());
    }
    ::unlink(file.c_str());
    // The file's name is gone by now even if the probe was left running; the kernel keeps the
    // contents until that process ends.
    return fails;
}

void CheckPrerequisites(const std::function<void(const Prerequisite&)>& install, const ProbeOptions& options)
{
    // The callback receives a reference into this local table, so it must copy whatever it needs
    // after the call.
    const std::vector<Prerequisite> table = GetPrerequisites();
    auto record = [&table](const char* key) -> const Prerequisite* {
        for (const Prerequisite& entry : table)
            if (entry.key == key)
                return &entry;
        return nullptr;
    };
    Log("DEBUG: Windows Installer test skipped: no counterpart here\n");
    if (RuntimeProbeFails(options))
        if (const Prerequisite* runtime = record("Runtime"))
            install(*runtime);
    Log("DEBUG: DirectX test skipped: no counterpart here\n");
    Log("DEBUG: Flash Player test skipped: no counterpart here\n");
}

} // namespace Launcher
