#include "escalon/src/Escalon.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/msgbox/MsgBox.h"
#include "platform/shell/Shell.h"
#include "escalon/src/EscalonLog.h"
#include "library/dev/src/sys/CommandLine.h"
#include "platform/window/CommandChannel.h"

namespace Escalon {

namespace {

constexpr std::size_t kMaxDirectory = 260;
constexpr int kNotStarted = 254;
constexpr int kInvalidCommand = 255;

std::atomic<bool> quitRequested{false};

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const std::size_t n = std::strlen(prefix);
    return text.size() >= n && ::strncasecmp(text.c_str(), prefix, n) == 0;
}

std::size_t SkipBlanks(const std::string& text, std::size_t at)
{
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    return at;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FileNameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The exit code as the platform's 8 bits read back as a signed number.
int ExitCodeOf(int status)
{
    if (!WIFEXITED(status))
        return -1;
    return static_cast<signed char>(WEXITSTATUS(status));
}

// Waits for the command, giving up early when asked to quit.
int WaitForCommand(pid_t pid)
{
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return ExitCodeOf(status);
        if (done < 0 && errno != EINTR) {
            Log("Cannot wait for process %d: %s\n", static_cast<int>(pid), std::strerror(errno));
            return -1;
        }
        if (quitRequested) {
            Log("Asked to quit: the wait for process %d ends\n", static_cast<int>(pid));
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The stub goes to a fresh folder of our own: beside the program others
// might replace it before it runs.
std::string WriteStub(std::string& folder)
{
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp") + "/EscalonXXXXXX";
    if (!::mkdtemp(&pattern[0])) {
        Log("Cannot make a folder for the stub: %s\n", std::strerror(errno));
        return std::string();
    }
    folder = pattern;
    const std::string path = folder + "/" + kStubName;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
    if (fd < 0) {
        Log("Cannot write \"%s\": %s\n", path.c_str(), std::strerror(errno));
        return std::string();
    }
    std::size_t written = 0;
    while (written < kInstallStubSize) {
        const ssize_t n = ::write(fd, kInstallStub + written, kInstallStubSize - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            Log("Cannot write \"%s\": %s\n", path.c_str(), std::strerror(errno));
            ::close(fd);
            return std::string();
        }
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return path;
}

} // namespace

std::string FirstToken(const std::string& text, std::string* rest)
{
    std::size_t at = SkipBlanks(text, 0);
    std::string token;
    if (at < text.size() && text[at] == '"') {
        const std::size_t close = text.find('"', at + 1);
        const std::size_t end = close == std::string::npos ? text.size() : close;
        token = text.substr(at + 1, end - at - 1);
        at = close == std::string::npos ? text.size() : close + 1;
    } else {
        std::size_t end = at;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t')
            ++end;
        token = text.substr(at, end - at);
        at = end;
    }
    if (rest)
        *rest = text.substr(SkipBlanks(text, at));
    return token;
}

bool ParseCommand(const std::string& text, Command& command)
{
    command = Command();
    if (StartsWithNoCase(text, "/NSIS ")) {
        command.nsis = true;
        std::string afterFolder;
        std::string remaining;
        const std::string folder = FirstToken(text.substr(6), &afterFolder);
        const std::string file = FirstToken(afterFolder, &remaining);
        if (folder.empty() || file.empty())
            return false;
        command.program = folder.back() == '/' ? folder + file : folder + "/" + file;
        command.parameters = " /NCRC " + remaining;
        return true;
    }
    command.program = FirstToken(text, &command.parameters);
    return !command.program.empty();
}

std::string ParseOptions(const std::string& text, bool& hide, std::string& directory)
{
    std::string rest = text.substr(SkipBlanks(text, 0));
    for (;;) {
        if (StartsWithNoCase(rest, "/HIDE ")) {
            hide = true;
            rest = rest.substr(SkipBlanks(rest, 6));
        } else if (StartsWithNoCase(rest, "/DIR ")) {
            std::string after;
            directory = FirstToken(rest.substr(5), &after).substr(0, kMaxDirectory);
            rest = after;
        } else {
            return rest;
        }
    }
}

ServiceCommand ParseServiceCommand(const std::string& text)
{
    ServiceCommand command;
    std::string rest;
    if (StartsWithNoCase(text, "UserExecWait ")) {
        command.kind = ServiceCommand::kUserExecWait;
        rest = text.substr(13);
    } else if (StartsWithNoCase(text, "UserExec ")) {
        command.kind = ServiceCommand::kUserExec;
        rest = text.substr(9);
    } else {
        return command;
    }
    command.arguments = SYS::SplitWindowsCommandLine(ParseOptions(rest, command.hide, command.directory));
    return command;
}

int Execute(const std::string& text)
{
    const std::string shown = MaskSecrets(text);
    Log("DDE: %s\n", shown.c_str());
    if (text.size() >= kCommandBufferBytes) {
        Log("DDE command of %zu bytes is longer than %zu: not run\n", text.size(), kCommandBufferBytes - 1);
        return kInvalidCommand;
    }
    const ServiceCommand command = ParseServiceCommand(text);
    if (command.kind == ServiceCommand::kUnknown) {
        ShowBox(shown, "Escalon invalid DDE command");
        return kInvalidCommand;
    }
    if (command.hide)
        Log("/HIDE: programs have no show state here\n");
    if (command.arguments.empty() || command.arguments[0].empty())
        return kNotStarted;
    const std::string& program = command.arguments[0];
    const std::string directory = command.directory.empty() ? FolderOf(program) : command.directory;
    pid_t pid = 0;
    std::string error;
    if (!Shell::StartProgram(program, std::vector<std::string>(command.arguments.begin() + 1, command.arguments.end()),
                             directory, &pid, &error)) {
        Log("Cannot start \"%s\": %s\n", program.c_str(), error.c_str());
        return kNotStarted;
    }
    if (command.kind == ServiceCommand::kUserExec) {
        Shell::ReapWhenDone(pid);
        return 0;
    }
    int status = 0;
    if (!Shell::WaitForExit(pid, status) || !WIFEXITED(status))
        return kInvalidCommand;
    return WEXITSTATUS(status) & 0xFF;
}

std::string MaskSecrets(const std::string& text)
{
    static const char kKey[] = "--passphrase=";
    std::string shown = text;
    std::size_t at = 0;
    while ((at = shown.find(kKey, at)) != std::string::npos) {
        std::size_t begin = at + sizeof(kKey) - 1;
        std::size_t end;
        if (begin < shown.size() && shown[begin] == '"') {
            ++begin;
            end = shown.find('"', begin);
        } else {
            end = shown.find_first_of(" \t", begin);
        }
        if (end == std::string::npos)
            end = shown.size();
        shown.replace(begin, end - begin, "********");
        at = begin + 8;
    }
    return shown;
}

std::string JoinCommandLine(const std::vector<std::string>& arguments)
{
    std::string line;
    for (const std::string& argument : arguments) {
        if (!line.empty())
            line += ' ';
        if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) {
            line += argument;
            continue;
        }
        line += '"';
        std::size_t backslashes = 0;
        for (const char c : argument) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
            backslashes = 0;
            line += c;
        }
        line.append(backslashes * 2, '\\');
        line += '"';
    }
    return line;
}

std::string LoadMessage(int id)
{
    struct Text
    {
        int id;
        const char* language;
        const char* text;
    };
    static const Text kTexts[] = {
        {102, "en",
         "This program requires administrator rights to continue\r\nbut User Account Control has been disabled on this "
         "computer !\r\n\r\nPlease restart the program from an administrator account."},
        {102, "de",
         "Dieses Programm benötigt Administratorrechte, um fortzufahren,\r\naber die Benutzerkontensteuerung ist auf "
         "diesem Computer deaktiviert !\r\n\r\nBitte starten Sie das Programm von einem Administratorkonto aus neu."},
        {102, "fr",
         "Ce programme a besoin des droits d'administrateur pour continuer\r\nmais le contrôle de compte d'utilisateur "
         "est désactivé sur cet ordinateur !\r\n\r\nVeuillez relancer le programme depuis un compte administrateur."},
        {102, "zh", "此程序需要管理员权限才能继续，\r\n但此计算机上的用户帐户控制已被禁用！\r\n\r\n请从管理员帐户重新启动此程序。"},
    };
    const char* locale = std::getenv("LANG");
    const std::string language = locale && std::strlen(locale) >= 2 ? std::string(locale, 2) : "en";
    const char* english = nullptr;
    for (const Text& entry : kTexts) {
        if (entry.id != id)
            continue;
        if (language == entry.language)
            return entry.text;
        if (std::strcmp(entry.language, "en") == 0)
            english = entry.text;
    }
    if (english)
        return english;
    char missing[64];
    std::snprintf(missing, sizeof(missing), "<message ID %d not found>", id);
    return missing;
}

void ShowBox(const std::string& caption, const std::string& text)
{
    Log("Box \"%s\": %s\n", caption.c_str(), text.c_str());
    if (MsgBox::HasDisplay())
        MsgBox::Show(caption.c_str(), text.c_str(), MsgBox::Icon::Error);
}

void RequestQuit()
{
    quitRequested = true;
}

int Main(const std::string& commandText)
{
    quitRequested = false;
    const bool administrator = Shell::HasAdministratorRights();
    if (!administrator) {
        const char* lua = std::getenv("BRISK_ENABLE_LUA");
        if (lua && *lua && std::atoi(lua) == 0) {
            ShowBox(std::string(), LoadMessage(102));
            return kUacDisabled;
        }
    }
    if (commandText.size() >= kCommandBufferBytes) {
        Log("Command of %zu bytes is longer than %zu: not run\n", commandText.size(), kCommandBufferBytes - 1);
        return kNoCommand;
    }
    const std::string text = commandText.substr(SkipBlanks(commandText, 0));
    if (text.empty())
        return kNoCommand;
    Command command;
    const bool parsed = ParseCommand(text, command);
    if (command.nsis && administrator)
        return kAlreadyElevated;
    if (!parsed) {
        Log("No program in \"%s\"\n", MaskSecrets(text).c_str());
        return kNoCommand;
    }

    WND::CommandServer server;
    if (!server.Start(kServiceName, kTopic,
                      [](const std::string& request) { return static_cast<uint16_t>(0x8000 | (Execute(request) & 0xFF)); }))
        Log("The command service is served elsewhere: this instance serves none\n");

    std::string program = command.program;
    std::string parameters = command.parameters;
    std::string stubFolder;
    bool throughStub = false;
    int exitCode = kNoCommand;
    if (!administrator && FileNameOf(program) != kStubName) {
        program = WriteStub(stubFolder);
        parameters = command.nsis ? "\"" + command.program + "\" " + command.parameters : text;
        throughStub = true;
    }
    if (!program.empty()) {
        const char* verb = "open";
        for (;;) {
            Log("Execute (%s): \"%s\" %s\n", verb, program.c_str(), MaskSecrets(parameters).c_str());
            if (std::strcmp(verb, "runas") == 0) {
                // No counterpart here: taken as a refused elevation.
                Log("The verb \"runas\" is not available\n");
                exitCode = kNoCommand;
                break;
            }
            pid_t pid = 0;
            std::string error;
            if (!Shell::StartProgram(program, SYS::SplitWindowsCommandLine(parameters), std::string(), &pid, &error)) {
                Log("Cannot start \"%s\": %s\n", program.c_str(), error.c_str());
                exitCode = kNoCommand;
                break;
            }
            exitCode = WaitForCommand(pid);
            if (throughStub && exitCode == kAlreadyElevated) {
                verb = "runas";
                continue;
            }
            break;
        }
    }
    server.Stop();
    if (!stubFolder.empty()) {
        std::error_code error;
        std::filesystem::remove_all(stubFolder, error);
    }
    Log("Escalon ends with %d\n", exitCode);
    return exitCode;
}

} // namespace Escalon
