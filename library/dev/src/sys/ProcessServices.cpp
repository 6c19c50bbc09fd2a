/*
 * Gives access to process-level facilities: executable path, product name, arguments, environment,
 * opening a file or web address, and console signals. The product name is shared state behind a
 * mutex. Console signals travel from the signal handler through a pipe to a detached watcher
 * thread, which calls the function stored by SetConsoleControlHandler; the first such call sets up
 * the pipe, thread and signal handlers.
 */
#include "library/dev/src/sys/ProcessServices.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <unicode/ustring.h>

#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/FileStream.h"
#include "library/dev/src/sys/Log.h"

extern char** environ;

#ifndef LUMEN_PRODUCT_NAME
#define LUMEN_PRODUCT_NAME ""
#endif
#ifndef LUMEN_PRODUCT_VERSION
#define LUMEN_PRODUCT_VERSION ""
#endif

namespace SYS {

namespace {

// UTF-16 never needs more units than UTF-8 has bytes, so text.size() is room enough. Text that is
// not valid UTF-8 is widened byte by byte instead: a lone byte 0xE9 becomes U+00E9.
std::u16string Widen(const std::string& text)
{
    std::u16string wide(text.size(), u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(reinterpret_cast<UChar*>(&wide[0]), static_cast<int32_t>(wide.size()), &length, text.data(),
                  static_cast<int32_t>(text.size()), &status);
    if (U_SUCCESS(status) && length <= static_cast<int32_t>(wide.size())) {
        wide.resize(static_cast<std::size_t>(length));
        return wide;
    }
    wide.clear();
    for (const char c : text)
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return wide;
}

struct ProductName
{
    std::mutex mutex;
    std::string narrow = LUMEN_PRODUCT_NAME;
    std::u16string wide = Widen(LUMEN_PRODUCT_NAME);
};

ProductName& Product()
{
    static ProductName product;
    return product;
}

std::string ReadExecutablePath()
{
    std::string buffer(512, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", &buffer[0], buffer.size());
        if (length < 0)
            return std::string();
        // readlink cuts a long path without an error, so a result that fills the buffer may be
        // incomplete; the buffer doubles, 512 to 1024 and so on, until there is room to spare.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(length));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Computed when the program starts.
const std::string executablePath = ReadExecutablePath();

} // namespace

bool IsWebAddress(const std::string& text)
{
    std::string scheme;
    for (const char c : text.substr(0, 8))
        scheme.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    const bool web = scheme.compare(0, 7, "http://") == 0 || scheme.compare(0, 8, "https://") == 0;
    if (!web)
        return false;
    for (const char c : text)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return false;
    return true;
}

namespace {

// Console events reach the handler through a pipe: the signal handler only
// writes the signal number, a watcher thread calls the stored function.
struct ConsoleControl
{
    std::mutex mutex;
    std::function<void(int)> handler;
    int pipe[2] = {-1, -1};
};

ConsoleControl& Console()
{
    // Never destroyed, because the detached watcher and the signal handler may still use it while
    // the process exits.
    static ConsoleControl* console = new ConsoleControl();
    return *console;
}

const int kConsoleSignals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};

int EventOfSignal(int signalNumber)
{
    switch (signalNumber) {
    case SIGINT:
        return eConsoleInterrupt;
    case SIGQUIT:
        return eConsoleBreak;
    case SIGHUP:
        return eConsoleClose;
    default:
        return eConsoleShutdown;
    }
}

// Runs in signal context, so it takes no lock and only calls write. Console() has been constructed
// before the signal handlers are installed, so nothing is allocated here. errno is restored for
// the code that was interrupted.
void OnConsoleSignal(int signalNumber)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(Console().pipe[1], &byte, 1);
    errno = saved;
}

void WatchConsole()
{
    for (;;) {
        unsigned char byte = 0;
        const ssize_t got = ::read(Console().pipe[0], &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        // The function is copied under the lock and called after its release, so it may itself
        // call SetConsoleControlHandler without a deadlock.
        std::function<void(int)> handler;
        {
            std::lock_guard<std::mutex> lock(Console().mutex);
            handler = Console().handler;
        }
        if (handler) {
            handler(EventOfSignal(byte));
        } else {
            // Not handled here: the signal's own default action.
            std::signal(byte, SIG_DFL);
            // The default action has to be restored first; otherwise raise would reach
            // OnConsoleSignal and send the same byte round again.
            std::raise(byte);
        }
    }
}

void InstallConsoleHandling()
{
    ConsoleControl& console = Console();
    // The pipe must exist before the signal handlers that write to it. If it cannot be made, the
    // signals keep their previous handling. O_CLOEXEC keeps it out of started programs such as the
    // opener.
    if (::pipe2(console.pipe, O_CLOEXEC) != 0) {
        SYS_LOG_ERROR(SysLogger(), "ProcessServices", "Cannot watch console events: %s", std::strerror(errno));
        return;
    }
    std::thread(WatchConsole).detach();
    struct sigaction action = {};
    action.sa_handler = OnConsoleSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : kConsoleSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

} // namespace

std::string GetExecutablePath()
{
    return executablePath;
}

std::string GetProductName()
{
    std::lock_guard<std::mutex> lock(Product().mutex);
    return Product().narrow;
}

std::u16string GetProductNameWide()
{
    std::lock_guard<std::mutex> lock(Product().mutex);
    return Product().wide;
}

std::string GetProductVersion()
{
    return LUMEN_PRODUCT_VERSION;
}

void SetProductName(const std::string& name)
{
    // Converted before locking, so the mutex is held only while both forms are replaced together.
    std::u16string wide = Widen(name);
    std::lock_guard<std::mutex> lock(Product().mutex);
    Product().narrow = name;
    Product().wide = std::move(wide);
}

std::vector<std::string> GetCommandLineArguments()
{
    InputFileStream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> arguments;
    std::string argument;
    bool first = true;
    // Arguments are separated by zero bytes. The first one, the program name, is dropped; empty
    // arguments are kept.
    while (std::getline(in, argument, '\0')) {
        if (!first)
            arguments.push_back(argument);
        first = false;
    }
    return arguments;
}

std::string GetEnvironmentVariable(const std::string& name, const std::string& defaultValue)
{
    const char* value = std::getenv(name.c_str());
    // A variable that is set but empty gives the empty string, not the default.
    return value ? std::string(value) : defaultValue;
}

bool SetEnvironmentVariable(const std::string& name, const std::string& value)
{
    if (name.empty() || name.find('=') != std::string::npos)
        return false;
    return ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

bool OpenWithShell(const std::string& path)
{
    std::string target;
    if (IsWebAddress(path)) {
        target = path;
    } else {
        struct stat info;
        if (path.empty() || ::stat(path.c_str(), &info) != 0) {
            SYS_LOG_WARN(SysLogger(), "ProcessServices", "Not opening '%s': no such file or web address", path.c_str());
            return false;
        }
        // Absolute, so that no name is ever read as an option of the opener.
        target = path[0] == '/' ? path : JoinPath(GetCurrentPath(), path);
    }
    char opener[] = "xdg-open";
    // argv needs writable, zero-terminated characters. No shell parses them, so blanks or quotes
    // in the path need no escaping.
    std::vector<char> argument(target.begin(), target.end());
    argument.push_back('\0');
    char* argv[] = {opener, argument.data(), nullptr};
    pid_t child = 0;
    // posix_spawnp returns the error number itself instead of setting errno. Success means only
    // that the opener was started, not that it could open the target.
    const int error = ::posix_spawnp(&child, opener, nullptr, nullptr, argv, environ);
    if (error != 0) {
        SYS_LOG_WARN(SysLogger(), "ProcessServices", "Cannot start xdg-open: %s", std::strerror(error));
        return false;
    }
    // The opener returns soon; reap it without holding up the caller.
    std::thread([child] {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

void SetConsoleControlHandler(std::function<void(int event)> handler)
{
    static std::once_flag installed;
    {
        // Stored before the installation, so the first signal caught already finds it. Later calls
        // only replace the function; an empty one brings back the signal's default action.
        std::lock_guard<std::mutex> lock(Console().mutex);
        Console().handler = std::move(handler);
    }
    std::call_once(installed, InstallConsoleHandling);
}

void SleepMilliseconds(unsigned milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace SYS
