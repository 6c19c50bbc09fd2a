#pragma once

#include <functional>
#include <string>
#include <vector>

namespace SYS {

// The running executable (/proc/self/exe).
std::string GetExecutablePath();
// From the build; the game initializer may replace the name by its title bar.
std::string GetProductName();
std::u16string GetProductNameWide();
std::string GetProductVersion();
// Also sets the wide form: the name decoded as UTF-8, or widened byte by byte
// when it is not valid UTF-8.
void SetProductName(const std::string& name);

// The process's arguments after the program name, one string each.
std::vector<std::string> GetCommandLineArguments();

// `defaultValue` when the variable is not set; an empty value stays empty.
std::string GetEnvironmentVariable(const std::string& name, const std::string& defaultValue = std::string());
bool SetEnvironmentVariable(const std::string& name, const std::string& value);

// An http:// or https:// address without blanks or control characters.
bool IsWebAddress(const std::string& text);

// Opens an http(s) address, or an existing file or folder, with the desktop's
// handler (xdg-open, started without a shell). Anything else is refused.
bool OpenWithShell(const std::string& path);

// Console events as the handler receives them.
enum ConsoleEvent
{
    eConsoleInterrupt = 0, // SIGINT
    eConsoleBreak = 1,     // SIGQUIT
    eConsoleClose = 2,     // SIGHUP
    eConsoleShutdown = 6,  // SIGTERM
};
// Stores the function and installs the signal handling once per process; the
// function runs on a watcher thread (never inside the signal handler) and the
// event counts as handled. With no function stored the signal gets its
// default action.
void SetConsoleControlHandler(std::function<void(int event)> handler);

void SleepMilliseconds(unsigned milliseconds);

} // namespace SYS
