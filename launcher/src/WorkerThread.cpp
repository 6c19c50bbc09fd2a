#include "launcher/src/WorkerThread.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "platform/shell/Shell.h"
#include "launcher/src/Download.h"
#include "launcher/src/LauncherApp.h"
#include "launcher/src/LauncherLog.h"
#include "launcher/src/LauncherView.h"
#include "launcher/src/MessageTemplate.h"
#include "launcher/src/PackageSignature.h"
#include "launcher/src/Settings.h"
#include "launcher/src/Texts.h"
#include "launcher/src/XmlDocument.h"

namespace Launcher {

namespace {

constexpr int kExitRebootNeeded = 3010;
constexpr int kExitRestartNeeded = 3011;
// The descriptor installers report their percentages on, one a line.
constexpr int kProgressFd = 3;

// Text 512 names a letter and a number; the text is data, so it is not a printf format.
std::string UnexpectedErrorText(char letter, int code)
{
    std::string text = LoadText(512);
    const std::size_t c = text.find("%c");
    if (c != std::string::npos)
        text.replace(c, 2, std::string(1, letter));
    const std::size_t d = text.find("%d");
    if (d != std::string::npos)
        text.replace(d, 2, std::to_string(code));
    return text;
}

// The error opening the program for writing would give; 0 when it can be replaced.
int ProbeWritable(const std::string& program)
{
    const int fd = ::open(program.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

std::vector<std::string> SplitBlanks(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

std::string FileName(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

} // namespace

int InstallerExitCode(int waitStatus)
{
    if (!WIFEXITED(waitStatus))
        return -1;
    const int code = WEXITSTATUS(waitStatus);
    if (code == (kExitRebootNeeded & 0xFF))
        return kExitRebootNeeded;
    if (code == (kExitRestartNeeded & 0xFF))
        return kExitRestartNeeded;
    return code;
}

CWorkerThread::CWorkerThread(CLauncherApp& app, ILauncherView& window)
    : app(app), window(window), downloadThread(app, window, [this] {
          std::lock_guard<std::mutex> lock(mutex);
          ++semaphore;
          changed.notify_all();
      })
{
    thread = std::thread([this] { InitInstance(); });
}

CWorkerThread::~CWorkerThread()
{
    Stop();
}

void CWorkerThread::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopEvent = true;
    }
    changed.notify_all();
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
        thread.join();
    downloadThread.Stop();
    // An installer that still runs is waited for: it writes into the program folder.
    if (waiter.joinable())
        waiter.join();
    if (progressReader.joinable())
        progressReader.join();
}

void CWorkerThread::SetUpdateAddress(const std::string& address)
{
    std::lock_guard<std::mutex> lock(mutex);
    updateAddress = address;
}

void CWorkerThread::SignalCheck()
{
    std::lock_guard<std::mutex> lock(mutex);
    checkEvent = true;
    changed.notify_all();
}

void CWorkerThread::SignalInstall()
{
    std::lock_guard<std::mutex> lock(mutex);
    installEvent = true;
    changed.notify_all();
}

void CWorkerThread::SignalActivate()
{
    std::lock_guard<std::mutex> lock(mutex);
    activateEvent = true;
    changed.notify_all();
}

bool CWorkerThread::Waiting(std::unique_lock<std::mutex>&) const
{
    return !(stopEvent || checkEvent || installEvent || activateEvent || (installerRunning && installerEnded) ||
             (!installerRunning && semaphore > 0));
}

void CWorkerThread::InitInstance()
{
    const auto splashDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    bool splashShown = false;
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex);
        if (splashShown)
            changed.wait(lock, [&] { return !Waiting(lock); });
        else
            changed.wait_until(lock, splashDeadline, [&] { return !Waiting(lock); });
        if (stopEvent || ended)
            return;
        if (checkEvent) {
            checkEvent = false;
            lock.unlock();
            Check();
        } else if (installEvent) {
            installEvent = false;
            lock.unlock();
            Install();
        } else if (installerRunning && installerEnded) {
            installerEnded = false;
            const int code = installerExit;
            lock.unlock();
            InstallerEnded(code);
        } else if (!installerRunning && semaphore > 0) {
            --semaphore;
            lock.unlock();
            PackageDownloaded();
        } else if (activateEvent) {
            activateEvent = false;
            lock.unlock();
            window.Activate();
        } else if (!splashShown && std::chrono::steady_clock::now() >= splashDeadline) {
            splashShown = true;
            lock.unlock();
            window.ShowSplash();
        }
    }
}

void CWorkerThread::Check()
{
    std::string address;
    {
        std::lock_guard<std::mutex> lock(mutex);
        address = updateAddress;
    }
    // A server without an update address has nothing to check.
    if (address.empty()) {
        Log("No update address: not checked\n");
        window.OnButtons(IsInstallerRunning() ? 0 : 1);
        return;
    }
    const std::string url =
        FormatMessageTemplate(address, {std::to_string(app.GetInstalledVersion()), app.GetLanguageCode(),
                                        app.GetTheme(), app.GetReference(), app.GetTimestamp()});
    const std::string file = app.GetDataFolder() + "Server.xml";
    if (!DownloadFile(url, file)) {
        if (GetLastDownloadError() == kDownloadAborted)
            window.OnButtons(IsInstallerRunning() ? 0 : 1);
        else
            window.ShowMessage(JoinTexts({102, 515, 517}), MessageIcon::Error, false);
        return;
    }
    XmlDocument document;
    if (!document.LoadFile(file) || !document.SelectSingleNode("/rss/channel")) {
        Log("Server.xml: %s\n", document.GetError().c_str());
        RemoveRefusedFile(file);
        window.ShowMessage(JoinTexts({102, 516, 517, 513}), MessageIcon::Error, false);
        return;
    }
    for (const xercesc::DOMElement* element : document.SelectNodes("/rss/channel/briskupdate:notifications/*"))
        app.SetNotificationUrl(TagName(element), element);
    UpdateFeed feed;
    ReadUpdateFeed(document, feed);
    items = feed.items;
    window.OnButtons(!items.empty() ? 2 : (IsInstallerRunning() ? 0 : 1));
}

void CWorkerThread::Install()
{
    if (items.empty()) {
        window.OnButtons(IsInstallerRunning() ? 0 : 1);
        return;
    }
    window.OnButtons(0);
    const std::string program = app.GetGameProgramPath();
    const int error = programProbe ? programProbe(program) : ProbeWritable(program);
    if (error != 0) {
        if (error == EACCES && !app.IsElevated()) {
            RestartAsAdmin();
            return;
        }
        // A running game keeps its program busy.
        std::string text = error == ETXTBSY ? LoadText(109) : UnexpectedErrorText('U', error);
        window.ShowMessage(text + "\r\n\r\n" + LoadText(514), MessageIcon::Error, false);
        window.OnButtons(2);
        return;
    }
    PackageList packages;
    const bool made =
        MakeUpdatePackages(items, app.GetInstalledVersion(), app.GetUpdatesFolder(), app.GetProgramFolder(), packages);
    items.clear();
    if (!made) {
        window.ShowMessage(JoinTexts({102, 516, 517, 513}), MessageIcon::Error, false);
        window.OnButtons(IsInstallerRunning() ? 0 : 1);
        return;
    }
    downloadThread.QueuePackages(packages, installedBytes);
}

void CWorkerThread::PackageDownloaded()
{
    // The next package was made for the version the failed one would have given.
    if (halted)
        return;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(downloadThread.QueueMutex());
        for (UpdatePackage& package : downloadThread.Queue()) {
            if (package.state == kPackageDownloaded) {
                package.state = kPackageInstalling;
                current = package;
                found = true;
                break;
            }
        }
    }
    if (!found)
        return;
    if (app.GetDemoNumber() == 0) {
        // Downloaded code runs only with an accepted publisher's signature.
        const std::string signature = current.localFile + ".sig";
        DownloadFile(current.url + ".sig", signature, nullptr, kMaxSignatureDownloadBytes);
        const uint32_t trust =
            VerifyPackageSignature(current.localFile, signature, Settings::GetString("PublisherKeys"));
        std::error_code removeError;
        std::filesystem::remove(signature, removeError);
        if (trust != 0) {
            NotStarted(current, trust);
            return;
        }
    }
    StartInstaller(current);
}

bool CWorkerThread::StartInstaller(UpdatePackage& package)
{
    const std::string commandLine = package.CommandLine();
    std::string program;
    std::vector<std::string> arguments;
    if (app.GetDemoNumber() != 0) {
        program = app.GetProgramFolder() + "/FakeUpdate";
    } else {
        program = Settings::GetString("InstallerProgram", app.GetLauncherFolder() + "/brisk-setup");
        arguments.push_back(package.localFile);
        if (package.IsDependency()) {
            for (const std::string& word : SplitBlanks(package.arguments))
                arguments.push_back(word);
        } else {
            // The folder may hold blanks: one argument, not split.
            arguments.push_back("/SHOWPROGRESS");
            arguments.push_back("/D=" + app.GetProgramFolder());
        }
    }
    Log("%s\n", commandLine.c_str());
    if (package.IsDependency())
        Log("Installing dependency: %s\n", commandLine.c_str());
    int progressPipe[2] = {-1, -1};
    Shell::ProcessExtras extras;
    if (::pipe2(progressPipe, O_CLOEXEC) == 0) {
        extras.passFd = progressPipe[1];
        extras.childFd = kProgressFd;
        extras.environment.push_back("SETUP_PROGRESS_FD=" + std::to_string(kProgressFd));
    }
    // An installer that replaces this program asks for a restart.
    extras.environment.push_back("BRISK_LAUNCHER_PATH=" + app.GetLauncherPath());
    installerStart = std::chrono::steady_clock::now();
    pid_t pid = 0;
    std::string errorText;
    const bool started = Shell::StartProgram(program, arguments, app.GetProgramFolder(), extras, &pid, &errorText);
    if (progressPipe[1] >= 0)
        ::close(progressPipe[1]);
    if (!started) {
        if (progressPipe[0] >= 0)
            ::close(progressPipe[0]);
        Log("Cannot start \"%s\": %s\n", program.c_str(), errorText.c_str());
        NotStarted(package, static_cast<uint32_t>(errno ? errno : ENOENT));
        return false;
    }
    runningFrom = app.GetInstalledVersion();
    installerRunning = true;
    if (!package.IsDependency())
        app.SetInstalledVersion(package.to);
    window.OnRedraw();
    if (!package.IsDependency())
        window.OnInstallerStarted(package.length);
    app.Notify("update_started", {std::to_string(package.from), FileName(package.localFile), std::to_string(package.to),
                                  app.GetReference(), app.GetTimestamp()});
    if (progressPipe[0] >= 0) {
        const int readFd = progressPipe[0];
        progressReader = std::thread([this, readFd] {
            FILE* in = ::fdopen(readFd, "r");
            if (!in) {
                ::close(readFd);
                return;
            }
            char line[64];
            while (std::fgets(line, sizeof(line), in)) {
                char* end = nullptr;
                const long percent = std::strtol(line, &end, 10);
                if (end != line && percent >= 0 && percent <= 100)
                    window.OnInstallerPercent(static_cast<int>(percent));
            }
            std::fclose(in);
        });
    }
    waiter = std::thread([this, pid] {
        int status = 0;
        pid_t waited = 0;
        do
            waited = ::waitpid(pid, &status, 0);
        while (waited < 0 && errno == EINTR);
        std::lock_guard<std::mutex> lock(mutex);
        installerExit = waited == pid ? InstallerExitCode(status) : -1;
        installerEnded = true;
        changed.notify_all();
    });
    return true;
}

void CWorkerThread::NotStarted(const UpdatePackage& package, uint32_t code)
{
    app.Notify("update_failed", {std::to_string(app.GetInstalledVersion()), FileName(package.localFile),
                                 std::to_string(package.to), app.GetReference(), "0", std::to_string(code),
                                 app.GetTimestamp()});
    // What follows may need this package: nothing more is fetched or run this session.
    halted = true;
    downloadThread.Abort();
    downloadThread.Stop();
    const std::string text = FormatMessageTemplate(LoadText(115), {package.name, std::to_string(code)});
    window.ShowMessage(text + "\r\n\r\n" + LoadText(514), MessageIcon::Error, false);
}

void CWorkerThread::InstallerEnded(int exitCode)
{
    if (waiter.joinable())
        waiter.join();
    if (progressReader.joinable())
        progressReader.join();
    const std::string elapsed = std::to_string(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - installerStart).count());
    Log("Installed finished (%d)\n", exitCode);
    window.OnInstallerEnded();
    const std::string name = FileName(current.localFile);
    if (exitCode == kExitRebootNeeded)
        rebootFlag = true;
    if (exitCode == 0 || exitCode == kExitRebootNeeded || exitCode == kExitRestartNeeded) {
        app.Notify("update_finished", {std::to_string(current.from), name, std::to_string(current.to),
                                       app.GetReference(), elapsed, app.GetTimestamp(), std::to_string(exitCode)});
        runningFrom = 0;
        installerRunning = false;
        std::error_code error;
        std::filesystem::remove(current.localFile, error);
        installedBytes += current.length;
        window.OnInstallProgress(installedBytes, downloadThread.GetTotalBytes());
        if (exitCode == kExitRestartNeeded) {
            RestartLauncher();
            return;
        }
        bool last = false;
        bool dependency = true;
        int32_t to = 0;
        {
            std::lock_guard<std::mutex> lock(downloadThread.QueueMutex());
            PackageList& queue = downloadThread.Queue();
            for (auto it = queue.begin(); it != queue.end(); ++it) {
                if (it->state == kPackageInstalling) {
                    it->state = kPackageInstalled;
                    dependency = it->IsDependency();
                    to = it->to;
                    last = std::next(it) == queue.end();
                    break;
                }
            }
        }
        if (!dependency) {
            app.SetInstalledVersion(to);
            window.OnRedraw();
        }
        if (!last)
            return;
        window.OnButtons(!items.empty() ? 2 : 1);
        if (rebootFlag && window.AskReboot())
            return;
        if (!items.empty())
            return;
        AutoStart();
        return;
    }
    app.SetInstalledVersion(current.from);
    app.Notify("update_failed", {std::to_string(current.from), name, std::to_string(current.to), app.GetReference(),
                                 elapsed, std::to_string(exitCode), app.GetTimestamp()});
    runningFrom = 0;
    installerRunning = false;
    window.OnRedraw();
    halted = true;
    downloadThread.Abort();
    downloadThread.Stop();
    const std::string logFile = std::filesystem::path(current.localFile).replace_extension(".log").string();
    std::error_code error;
    const std::string text =
        std::filesystem::exists(logFile, error)
            ? FormatMessageTemplate(LoadText(122), {current.name, logFile})
            : FormatMessageTemplate(LoadText(115), {current.name, std::to_string(-exitCode)});
    window.ShowMessage(text, MessageIcon::Error, false);
}

void CWorkerThread::AutoStart()
{
    Log("Game will automatically start in 10 seconds.\n");
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (changed.wait_for(lock, app.GetAutoStartDelay(), [this] { return stopEvent; }))
            return;
    }
    Log("Game starts.\n");
    window.OnAutoStart();
}

void CWorkerThread::InstallDependency(const Prerequisite& record)
{
    if (!app.IsElevated() && !Shell::HasAdministratorRights()) {
        RestartAsAdmin();
        return;
    }
    UpdatePackage package;
    if (!MakeDependencyPackage(record, app.GetInstalledVersion(), app.GetUpdatesFolder(), package))
        return;
    int64_t installed = 0;
    downloadThread.QueuePackages({package}, installed);
    std::lock_guard<std::mutex> lock(mutex);
    installedBytes = installed;
}

void CWorkerThread::RestartAsAdmin()
{
    window.SaveLastServer();
    app.CloseInstance();
    const std::string folder = app.GetLauncherFolder();
    const std::string self = folder + "/" + FileName(app.GetLauncherPath());
    const std::string escalon = folder + "/Escalon";
    const std::string pid = std::to_string(::getpid());
    Log("RestartAsAdmin: \"%s\" \"%s\" \"%s\" /ADMIN %s\n", escalon.c_str(), self.c_str(), app.GetModulePath().c_str(),
        pid.c_str());
    std::string errorText;
    if (!Shell::StartProgram(escalon, {self, app.GetModulePath(), "/ADMIN", pid}, std::string(), nullptr, &errorText)) {
        Log("Cannot start \"%s\": %s\n", escalon.c_str(), errorText.c_str());
        window.ShowMessage(UnexpectedErrorText('A', errno ? errno : ENOENT) + "\r\n\r\n" + LoadText(514),
                           MessageIcon::Error, false);
    }
    Exit(4);
}

void CWorkerThread::RestartLauncher()
{
    window.SaveLastServer();
    app.CloseInstance();
    std::string errorText;
    if (!Shell::StartProgram(app.GetModulePath(), {}, std::string(), nullptr, &errorText)) {
        Log("Cannot restart \"%s\": %s\n", app.GetModulePath().c_str(), errorText.c_str());
        return;
    }
    Exit(2);
}

void CWorkerThread::Exit(int code)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        ended = true;
    }
    app.ExitProcess(code);
    window.OnSessionEnded();
}

} // namespace Launcher
