#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The elevation helper: runs one command with administrator rights (through
// the elevation stub "Install" when it has none itself) and, while it waits,
// starts programs for the elevated program as the normal user, on request
// over its command service.
namespace Escalon {

constexpr const char* kServiceName = "Escalon-{38D7B9DE-2AC2-478B-8EF3-32D5119A6148}";
constexpr const char* kTopic = "system";
constexpr const char* kStubName = "Install";
// The longest command taken, its end included; a longer one is not run.
constexpr std::size_t kCommandBufferBytes = 4096;

constexpr int kNoCommand = -1;
constexpr int kAlreadyElevated = -2;
constexpr int kUacDisabled = -3;

// Escalon's own command: the program and its parameters' text.
struct Command
{
    bool nsis = false;
    std::string program;
    std::string parameters;
};
// False for an empty command (or an "/NSIS " one without folder or file).
bool ParseCommand(const std::string& text, Command& command);

// The first token of a text (quoted when it has blanks) and the rest after
// the blanks that follow it.
std::string FirstToken(const std::string& text, std::string* rest = nullptr);

// Reads "/HIDE " and "/DIR <folder> " options in front of a command; returns
// the text after them.
std::string ParseOptions(const std::string& text, bool& hide, std::string& directory);

// A command of the service, read but not run.
struct ServiceCommand
{
    enum Kind
    {
        kUnknown,
        kUserExec,
        kUserExecWait,
    } kind = kUnknown;
    bool hide = false;
    std::string directory;
    std::vector<std::string> arguments;
};
ServiceCommand ParseServiceCommand(const std::string& text);

// Runs one command of the service; its result byte (0 or 254 for
// "UserExec ", the exit code's low byte or 254 for "UserExecWait ", 255 for
// anything else).
int Execute(const std::string& text);

// The text with every "--passphrase=" value shown as asterisks.
std::string MaskSecrets(const std::string& text);

// Quotes arguments into one command text the way the splitter reads it back.
std::string JoinCommandLine(const std::vector<std::string>& arguments);

// Message texts by identifier in the user's language; "<message ID %d not
// found>" for one that does not exist.
std::string LoadMessage(int id);
// Shows a box (logged in every case; shown when a display is there).
void ShowBox(const std::string& caption, const std::string& text);

// The whole run; returns the process's exit code. A request to quit (the
// termination signal) ends the wait for the command early.
int Main(const std::string& commandText);
void RequestQuit();

// The elevation stub's bytes, built into the program.
extern const unsigned char kInstallStub[];
extern const std::size_t kInstallStubSize;

} // namespace Escalon
