/*
 * Takes the launcher from its command line to the start of the game. The constructor settles the
 * folders, the game program and the language; InitInstance then claims the single instance, reads
 * the installed version, fetches and parses the interface file, runs the dialog and starts the
 * game if it ended with OK. A step that fails ends the run early, usually after a message.
 * dialogMutex guards the dialog's creation and removal against the command channel's callback, and
 * notificationsMutex the event addresses, which the download thread reads through Notify.
 */
#include "launcher/src/LauncherApp.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/shell/Shell.h"
#include "launcher/src/Download.h"
#include "launcher/src/LauncherDlg.h"
#include "launcher/src/LauncherLog.h"
#include "launcher/src/MessageTemplate.h"
#include "launcher/src/ProfileFile.h"
#include "launcher/src/Settings.h"
#include "launcher/src/Texts.h"
#include "launcher/src/WorkerThread.h"
#include "launcher/src/XmlDocument.h"

namespace Launcher {

namespace {

// Host of the built-in launch address; the setting "UpdateHost" replaces it.
const char kDefaultUpdateHost[] = "update.lumenfieldpark.net";
// The public site that tells a dead launch server from a dead connection.
const char kDefaultReferenceSite[] = "http://www.debian.org/";
const char kDefaultGameProgram[] = "LumenfieldPark";
// Internet state flags as the system reports them.
constexpr unsigned kConnectionLan = 0x02;

std::atomic<CLauncherApp*> currentApp{nullptr};

// A relative XDG_DATA_HOME is ignored, as the base directory rules demand an absolute path. With
// HOME=/home/user the result is /home/user/.local/share.
std::string UserDataFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return data;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share";
}

// A default route, IPv4 or IPv6, that is up.
bool HasDefaultRoute()
{
    std::ifstream routes("/proc/net/route");
    std::string line;
    // The first line holds the column titles. If the file cannot be read, both reads fail and the
    // IPv6 table decides.
    std::getline(routes, line);
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::string name, destination, gateway;
        unsigned flags = 0;
        fields >> name >> destination >> gateway >> std::hex >> flags;
        // Destination 00000000 is the default route and flag 0x1 means up, so flags of 0003 match.
        if (destination == "00000000" && (flags & 0x1))
            return true;
    }
    std::ifstream routes6("/proc/net/ipv6_route");
    while (std::getline(routes6, line)) {
        std::istringstream fields(line);
        std::string destination, prefix, source, sourcePrefix, next, metric, references, use, flags, device;
        fields >> destination >> prefix >> source >> sourcePrefix >> next >> metric >> references >> use >> flags >> device;
        // The IPv6 table has no title line and writes the address as 32 hex digits. The flags are
        // hex as well, hence base 16; an entry on "lo" leads to no network.
        if (destination == std::string(32, '0') && prefix == "00" && device != "lo" &&
            (std::strtoul(flags.c_str(), nullptr, 16) & 0x1))
            return true;
    }
    return false;
}

// Reads two to four numbers separated by commas or dots; only the first two count. "1, 12, 0, 5"
// gives major 1, minor 12 and version 1 * 1000 + 12 = 1012. A single number, other text after the
// numbers or a dangling separator as in "1.2." fails, and the outputs are written only on success.
bool ParseVersionRecord(const std::string& text, int32_t& version, int& major, int& minor)
{
    unsigned fields[4] = {0, 0, 0, 0};
    int count = 0;
    const char* p = text.c_str();
    while (count < 4) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p < '0' || *p > '9')
            return false;
        char* end = nullptr;
        const unsigned long value = std::strtoul(p, &end, 10);
        // Also catches numbers too long for strtoul, which then returns its maximum. With this
        // bound the version is at most 65535 * 1000 + 65535, which fits an int32_t.
        if (value > 0xFFFF)
            return false;
        fields[count++] = static_cast<unsigned>(value);
        p = end;
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p == ',' || *p == '.')
            ++p;
        else
            break;
    }
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
        ++p;
    if (count < 2 || *p != '\0')
        return false;
    major = static_cast<int>(fields[0]);
    minor = static_cast<int>(fields[1]);
    version = static_cast<int32_t>(fields[0] * 1000 + fields[1]);
    return true;
}

std::string Truncated(const std::string& text, std::size_t characters)
{
    return text.size() > characters ? text.substr(0, characters) : text;
}

// The window layer's reports (its command channel's) in the launcher's log.
void LogWindowReport(int level, const std::string& text)
{
    // Levels outside 0 to 3 are clamped: -1 is logged as DEBUG and 7 as ERROR.
    static const char* const kLevels[] = {"DEBUG: ", "", "WARN: ", "ERROR: "};
    Log("%s%s\n", kLevels[level < 0 ? 0 : level > 3 ? 3 : level], text.c_str());
}

} // namespace

CLauncherApp* GetLauncherApp()
{
    return currentApp;
}

CLauncherApp::CLauncherApp(const std::string& ownPath, const std::vector<std::string>& commandLine)
    : launcherPath(ownPath), arguments(commandLine)
{
    currentApp = this;
    std::error_code error;
    dataFolder = UserDataFolder() + "/Brisk/Launcher/";
    std::filesystem::create_directories(dataFolder, error);

    std::string path = ownPath;
    if (!arguments.empty()) {
        // "/DEMO2" gives 2, and "/DEMO" without digits gives 0, which is no demonstration. A path
        // to an existing file replaces the launcher's own path, and with it the folder in which
        // brisk.cfg is looked up.
        if (arguments[0].compare(0, 5, "/DEMO") == 0) {
            demoNumber = std::atoi(arguments[0].c_str() + 5);
        } else if (std::filesystem::is_regular_file(arguments[0], error)) {
            path = arguments[0];
        } else {
            Log("Argument \"%s\" names no program: ignored\n", arguments[0].c_str());
        }
    }
    SetDemoNumber(demoNumber);
    // Made absolute before the chdir below, since a relative path would afterwards be resolved
    // against the wrong folder.
    modulePath = std::filesystem::absolute(path, error).lexically_normal().string();
    programFolder = std::filesystem::path(modulePath).parent_path().string();
    if (::chdir(programFolder.c_str()) != 0)
        Log("Cannot enter the program folder \"%s\"\n", programFolder.c_str());

    std::string program = ReadProfileString("#Game", "exepath", programFolder + "/brisk.cfg");
    if (program.empty()) {
        Log("brisk.cfg or #Game exepath not found!\n");
        program = kDefaultGameProgram;
    }
    // A relative exepath counts from the program folder. Reading program[0] is possible because an
    // empty entry was replaced by the default above.
    gameProgramPath = program[0] == '/' ? program : programFolder + "/" + program;

    languageCode = LanguageCodeFromLocale(std::getenv("LANG"));
    const std::string ownFolder = std::filesystem::path(ownPath).parent_path().string();
    SelectTextLanguage(ownFolder + "/LauncherTexts", languageCode);
}

CLauncherApp::~CLauncherApp()
{
    // The server goes first, because its callback locks dialogMutex and uses the dialog.
    if (instanceServer)
        instanceServer->Stop();
    {
        std::lock_guard<std::mutex> lock(dialogMutex);
        dialog.reset();
    }
    if (updatesFolderMade) {
        // Only when empty.
        std::error_code error;
        std::filesystem::remove(updatesFolder, error);
    }
    CLauncherApp* self = this;
    // Clears the global pointer only while it still names this object, so an application object
    // created later keeps its place.
    currentApp.compare_exchange_strong(self, nullptr);
}

std::string CLauncherApp::GetLauncherFolder() const
{
    return std::filesystem::path(launcherPath).parent_path().string();
}

void CLauncherApp::CloseInstance()
{
    if (instanceServer)
        instanceServer->Stop();
}

void CLauncherApp::SetExitHandler(std::function<void(int)> handler)
{
    std::lock_guard<std::mutex> lock(exitMutex);
    exitHandler = std::move(handler);
}

void CLauncherApp::ExitProcess(int code)
{
    std::function<void(int)> handler;
    {
        std::lock_guard<std::mutex> lock(exitMutex);
        // Copied under the lock but called outside it, so that a handler may itself call
        // SetExitHandler without a deadlock.
        handler = exitHandler;
    }
    if (handler) {
        handler(code);
        return;
    }
    // _exit runs no destructors and flushes no stdio buffers, so pending output has to be written
    // here.
    std::fflush(nullptr);
    ::_exit(code);
}

void CLauncherApp::SetView(ILauncherView* newView)
{
    view = newView;
}

ILauncherView& CLauncherApp::GetView()
{
    // A view that was set takes precedence; otherwise a message box view is made at first need and
    // kept for later calls.
    if (ILauncherView* set = view)
        return *set;
    if (!ownView)
        ownView.reset(new MessageBoxView);
    return *ownView;
}

// Takes the version from the file named like the game program plus ".version". A missing or
// unreadable record counts as 0.0, and a version of 0 returns false, on which InitInstance gives
// up.
bool CLauncherApp::GetGameVersion()
{
    int32_t version = 0;
    int major = 0;
    int minor = 0;
    std::string text;
    if (!ReadProfileText(gameProgramPath + ".version", text) || !ParseVersionRecord(text, version, major, minor)) {
        version = 0;
        major = minor = 0;
    }
    installedVersion = version;
    Log("Version of \"%s\" is %d.%d\n", gameProgramPath.c_str(), major, minor);
    return version != 0;
}

// The choice is made once and then kept for the life of the object.
const std::string& CLauncherApp::GetUpdatesFolder()
{
    if (!updatesFolder.empty())
        return updatesFolder;
    std::error_code error;
    const std::string folder = programFolder + "/Updates/";
    std::filesystem::create_directory(folder, error);
    // Whether the folder can be used is found out by creating a file in it, so the result of
    // create_directory needs no check. mkostemp writes the generated name into the string, and
    // that name is then unlinked.
    std::string probe = folder + "CHKXXXXXX";
    const int fd = ::mkostemp(&probe[0], O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.c_str());
        updatesFolder = folder;
        // Set only for the folder beside the program, so the destructor does not try to remove the
        // data folder.
        updatesFolderMade = true;
    } else {
        Log("Updates folder \"%s\" is not writable: using the data folder\n", folder.c_str());
        updatesFolder = dataFolder;
    }
    return updatesFolder;
}

void CLauncherApp::SetNotificationUrl(const std::string& event, const xercesc::DOMNode* node)
{
    std::lock_guard<std::mutex> lock(notificationsMutex);
    // A null node removes the address, after which Notify does nothing for that event.
    if (node)
        notifications[event] = TextOf(node);
    else
        notifications.erase(event);
}

std::string CLauncherApp::GetNotificationUrl(const std::string& event) const
{
    std::lock_guard<std::mutex> lock(notificationsMutex);
    const auto found = notifications.find(event);
    return found == notifications.end() ? std::string() : found->second;
}

void CLauncherApp::Notify(const std::string& event, const std::vector<std::string>& insertions)
{
    std::string address;
    {
        std::lock_guard<std::mutex> lock(notificationsMutex);
        const auto found = notifications.find(event);
        if (found == notifications.end())
            return;
        // The address is completed under the lock and requested after it, so a server that takes
        // the full 5 seconds holds up only the calling thread.
        address = FormatMessageTemplate(found->second, insertions);
    }
    Log("Notify: %s\n", address.c_str());
    if (address.compare(0, 7, "http://") != 0 && address.compare(0, 8, "https://") != 0) {
        Log("Notification %s is no web address: not requested\n", event.c_str());
        return;
    }
    RequestOnce(address, 5000);
}

// The order of the values is the contract with the addresses: %1 is the version, %2 the language,
// %3 the theme, %4 the reference and %5 the timestamp. For version 1.12, "cur=%1" becomes
// "cur=1012". GetGameVersion and ReadPersonalization have to run before this.
std::string CLauncherApp::Format(const std::string& address) const
{
    return FormatMessageTemplate(address, {std::to_string(installedVersion), languageCode, theme, reference, timestamp});
}

void CLauncherApp::ShowFailure(const std::string& text)
{
    GetView().ShowMessage(text, MessageIcon::Error, false);
}

void CLauncherApp::ReadPersonalization()
{
    ProfileFile version;
    version.Load(programFolder + "/Version.txt");
    std::string value;
    // A missing key leaves an empty string, so no value of an earlier read survives.
    theme = version.Get("Personalization", "Theme", value) ? Truncated(value, 127) : std::string();
    reference = version.Get("Personalization", "Reference", value) ? Truncated(value, 255) : std::string();
    timestamp = version.Get("Personalization", "Timestamp", value) ? Truncated(value, 255) : std::string();
}

bool CLauncherApp::TakeSingleInstance()
{
    WND::SetLogSink(&LogWindowReport);
    instanceServer.reset(new WND::CommandServer);
    // The callback may come while InitInstance creates or drops the dialog, so it holds
    // dialogMutex for as long as it uses it. Commands other than "activate" are answered with 0.
    const bool served = instanceServer->Start(kInstanceName, "system", [this](const std::string& command) -> uint16_t {
        if (command != "activate")
            return 0;
        // The worker brings the window to the front; before it exists, the view.
        std::lock_guard<std::mutex> lock(dialogMutex);
        if (dialog)
            dialog->GetWorker().SignalActivate();
        else
            GetView().Activate();
        return 0x8000;
    });
    if (served)
        return true;
    uint16_t status = 0;
    const WND::CommandResult result = WND::SendCommand(kInstanceName, "system", "activate", 1000, status);
    // Either answer proves that another launcher is listening, even one that declined the command,
    // so this one ends. With any other result nobody answered, and the launcher runs on without
    // the channel.
    if (result == WND::CommandResult::Acknowledged || result == WND::CommandResult::NotAcknowledged) {
        Log("Previous instance of Launcher already running!\n");
        return false;
    }
    Log("No single-instance channel (%s): going on\n", WND::CommandResultName(result));
    return true;
}

bool CLauncherApp::CheckInternet()
{
    // A launch address on this machine needs no route. launchAddress has to be set before this
    // call.
    if (!HasDefaultRoute() && !IsLoopbackAddress(launchAddress)) {
        Log("No internet connection available!\n");
        // Nothing dials here: the attempt is a second look.
        if (!HasDefaultRoute()) {
            ShowFailure(LoadText(104));
            return false;
        }
    }
    Log("Internet connection status: %x\n", kConnectionLan);
    return true;
}

// The splash fades in while the interface file is fetched, so the fetch runs
// beside the window thread.
bool CLauncherApp::FetchInterface(const std::string& interfaceFile)
{
    if (!splash.Exists())
        return DownloadFile(launchAddress, interfaceFile);
    // The last error and failure belong to the thread that downloaded. The fetcher therefore
    // copies them out, and after the join they are stored again for this thread, where
    // InitInstance reads them. done is set last, and the plain variables are read only after the
    // join.
    std::atomic<bool> done{false};
    bool fetched = false;
    uint32_t code = kDownloadOk;
    DownloadFailure failure;
    std::thread fetcher([&] {
        fetched = DownloadFile(launchAddress, interfaceFile);
        code = GetLastDownloadError();
        failure = GetLastDownloadFailure();
        done.store(true);
    });
    while (!done.load()) {
        // Keeps the splash window alive about every 10 ms while the fetch runs.
        splash.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    fetcher.join();
    SetLastDownloadError(code);
    SetLastDownloadFailure(failure);
    return fetched;
}

int CLauncherApp::InitInstance()
{
    SetVerboseLog(Settings::GetInt("LauncherLog", 0) != 0);

    // The arguments are the program path, "/ADMIN" and a process id. The wait has to come before
    // TakeSingleInstance, or the process that is still ending could answer there and make this one
    // quit. An id that is no positive number skips the wait.
    if (arguments.size() >= 3 && arguments[1] == "/ADMIN") {
        elevated = true;
        const int pid = std::atoi(arguments[2].c_str());
        Log("Waiting for user process (%d) to terminate\n", pid);
        if (pid > 0)
            Shell::WaitForProcess(pid);
    }

    if (!TakeSingleInstance())
        return 0;

    if (!GetGameVersion()) {
        ShowFailure(LoadText(100));
        return 0;
    }
    ReadPersonalization();
    if (windowed)
        splash.Create(kSplashJpeg, kSplashJpegSize);

    std::string address = ReadProfileString("Server", "LauncherURL", programFolder + "/brisk.cfg");
    if (address.empty()) {
        Log("brisk.cfg or LauncherURL not found!\n");
        address = "http://" + Settings::GetString("UpdateHost", kDefaultUpdateHost) +
                  "/launcher/launcher.php?cur=%1&lang=%2&brand=%3&ref=%4";
    }
    launchAddress = Format(address);
    {
        // The command channel is already open here, so its callback may be looking at the dialog.
        // Once it exists, "activate" goes to its worker instead of the view.
        std::lock_guard<std::mutex> lock(dialogMutex);
        dialog.reset(new CLauncherDlg(*this, GetView(), launchAddress, elevated));
    }

    if (!CheckInternet())
        return 0;

    const std::string interfaceFile = dataFolder + "Launcher.xml";
    // Three causes get different messages: a refused certificate with host and reason, no answer
    // from the reference site either (the connection), or an answer from it, which leaves the
    // launch server as the cause.
    if (!FetchInterface(interfaceFile)) {
        Log("Error fetching Launcher.xml!\n");
        // Not the connection's fault: say what was refused, and why.
        if (GetLastDownloadError() == kDownloadBadCertificate)
            ShowFailure(LoadText(101) + "\r\n" +
                        FormatMessageTemplate(LoadText(123), {GetLastDownloadFailure().host,
                                                              GetLastDownloadFailure().reason}));
        else if (!RequestOnce(Settings::GetString("ReferenceSite", kDefaultReferenceSite), 1000))
            ShowFailure(LoadText(105));
        else
            ShowFailure(JoinTexts({101, 515, 517}));
        return 0;
    }
    // The two nodes point into this document, so it has to outlive the dialog that works with
    // them.
    XmlDocument document;
    const xercesc::DOMElement* interfaceNode = nullptr;
    const xercesc::DOMElement* serverList = nullptr;
    if (document.LoadFile(interfaceFile)) {
        interfaceNode = document.SelectSingleNode("/launcher/interface");
        serverList = document.SelectSingleNode("/launcher/serverlist");
    } else {
        Log("Launcher.xml: %s\n", document.GetError().c_str());
    }
    // A file that cannot be parsed leaves both nodes null, so this one test covers it as well as a
    // missing element.
    if (!interfaceNode || !serverList) {
        RemoveRefusedFile(interfaceFile);
        ShowFailure(JoinTexts({101, 516, 517, 513}));
        return 0;
    }

    // Runs without dialogMutex, so that "activate" commands still get through while the window is
    // open.
    const int result = dialog->DoModal(interfaceNode, serverList);
    splash.Destroy();
    // The workers stop with the window, before the game starts.
    dialog->Close();
    // The chosen server is read from the dialog, so the reset has to wait until the game has been
    // started.
    if (result == CLauncherDlg::kOk)
        StartGame(dataFolder + "launcher.cfg", dialog->GetChosenServer());
    std::lock_guard<std::mutex> lock(dialogMutex);
    dialog.reset();
    return 0;
}

} // namespace Launcher
