#include "launcher/src/LauncherDlg.h"

#include <algorithm>

#include <Poco/Exception.h>
#include <Poco/URI.h>

#include "platform/msgbox/MsgBox.h"
#include "platform/shell/Shell.h"
#include "launcher/src/Download.h"
#include "launcher/src/Texts.h"
#include "launcher/src/UpdatePackage.h"
#include "launcher/src/LauncherApp.h"
#include "launcher/src/LauncherLog.h"
#include "launcher/src/Prerequisites.h"
#include "launcher/src/MessageTemplate.h"
#include "launcher/src/ServerList.h"
#include "launcher/src/Settings.h"
#include "launcher/src/WorkerThread.h"
#include "launcher/src/XmlDocument.h"

namespace Launcher {

namespace {

const char kDefaultRebootCommand[] = "/bin/systemctl reboot";

} // namespace

CLauncherDlg::CLauncherDlg(CLauncherApp& app, ILauncherView& view, const std::string& launchAddress, bool elevated)
    : app(app), view(view), launchAddress(launchAddress), autoInstall(elevated), worker(new CWorkerThread(app, *this))
{
}

CLauncherDlg::~CLauncherDlg()
{
    Close();
}

void CLauncherDlg::Close()
{
    worker->Stop();
}

int CLauncherDlg::DoModal(const xercesc::DOMElement* interfaceElement, const xercesc::DOMElement* serverListElement)
{
    interfaceNode = interfaceElement;
    serverList = serverListElement;
    if (!BuildSkin()) {
        view.ShowMessage(JoinTexts({101, 516, 517, 513}), MessageIcon::Error, false);
        return kCancel;
    }
    if (!app.GetRenderPng().empty()) {
        skinState.shownVersion = app.GetInstalledVersion();
        ArgbImage picture;
        skin.Draw(skinState, picture);
        if (!picture.WritePng(app.GetRenderPng()))
            Log("Cannot write \"%s\"\n", app.GetRenderPng().c_str());
        return kCancel;
    }
    // Missing prerequisites go in front of any update.
    CheckPrerequisites([this](const Prerequisite& record) { worker->InstallDependency(record); });
    lastServer = Settings::GetString("LastServer");
    skinState.shownVersion = app.GetInstalledVersion();
    {
        std::lock_guard<std::mutex> lock(mutex);
        windowed = app.IsWindowed();
    }
    // Nothing to press for an update: it is installed without asking.
    if (!windowed || !skin.HasUpdateArea())
        autoInstall = true;
    const xercesc::DOMElement* server = ChooseServer(serverList, lastServer, skin.HasServerTree());
    if (!server) {
        Log("The server list holds no server\n");
        return kCancel;
    }
    SelectServer(server);
    if (windowed && RunWindow())
        return result;
    std::unique_lock<std::mutex> lock(mutex);
    if (windowed) {
        // No window after all: on without a face.
        windowed = false;
        if (failureShown)
            result = kCancel;
        else if (startActive && !updating && result == 0) {
            lock.unlock();
            SaveLastServer();
            End(kOk);
            lock.lock();
        }
    }
    ended.wait(lock, [this] { return result != 0; });
    return result;
}

bool CLauncherDlg::BuildSkin()
{
    std::string error;
    if (!skin.Parse(interfaceNode, error)) {
        Log("Launcher.xml: %s\n", error.c_str());
        return false;
    }
    if (skin.MainImage().empty() && skin.AlphaImage().empty())
        return true;
    std::string files[2];
    const std::string* images[2] = {&skin.MainImage(), &skin.AlphaImage()};
    for (int i = 0; i < 2; ++i) {
        std::string address;
        try {
            address = Poco::URI(Poco::URI(launchAddress), *images[i]).toString();
        } catch (const Poco::Exception&) {
            address.clear();
        }
        const std::string name = FileNameOfUrl(address);
        if (address.empty() || !IsSafeLocalFileName(name)) {
            Log("Skin image \"%s\" names no file\n", images[i]->c_str());
            return false;
        }
        files[i] = app.GetDataFolder() + name;
        if (!DownloadFile(address, files[i]))
            return false;
    }
    if (!skin.LoadSkin(files[0], files[1], error)) {
        Log("Skin: %s\n", error.c_str());
        for (const std::string& file : files)
            if (!file.empty())
                RemoveRefusedFile(file);
        return false;
    }
    return true;
}

void CLauncherDlg::SelectServer(const xercesc::DOMElement* server)
{
    chosenServer = server;
    OnButtons(0);
    app.SetNotificationUrl("game_started", FirstChild(server, "GameStartedURL"));
    updateAddress = ToMessageTemplate(TextOf(FirstChild(server, "UpdateURL")));
    worker->SetUpdateAddress(updateAddress);
    worker->SignalCheck();
    if (autoInstall) {
        autoInstall = false;
        worker->SignalInstall();
    }
}

void CLauncherDlg::SaveLastServer()
{
    if (chosenServer)
        Settings::WriteString("LastServer", AttributeOf(chosenServer, "id"));
}

void CLauncherDlg::End(int value)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (result == 0)
        result = value;
    ended.notify_all();
}

void CLauncherDlg::ShowMessage(const std::string& text, MessageIcon icon, bool topmost)
{
    ++boxesOpen;
    view.ShowMessage(text, icon, topmost);
    --boxesOpen;
    // Without a window the user can only close after a failure.
    std::lock_guard<std::mutex> lock(mutex);
    failureShown = true;
    if (!windowed) {
        result = result == 0 ? kCancel : result;
        ended.notify_all();
    }
}

void CLauncherDlg::OnDownloadProgress(int64_t received, int64_t total)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto now = std::chrono::steady_clock::now();
        if (received == 0) {
            // A new round: no speed known.
            roundStarted = false;
            skinState.elapsedMs = -1;
            skinState.roundBytes = 0;
            skinState.speed = -1;
        } else if (received != total) {
            if (!roundStarted) {
                roundStarted = true;
                roundStart = speedStart = now;
                lastReceived = received;
                speedBytes = 0;
            }
            const int64_t step = std::max<int64_t>(0, received - lastReceived);
            lastReceived = received;
            skinState.roundBytes += step;
            speedBytes += step;
            const int64_t speedMs =
                std::chrono::duration_cast<std::chrono::milliseconds>(now - speedStart).count();
            if (speedMs >= 501) {
                skinState.speed = speedBytes * 1000 / speedMs;
                speedStart = now;
                speedBytes = 0;
            }
            skinState.elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(now - roundStart).count();
        }
        skinState.received = received;
        skinState.total = total;
        skinState.downloadLength = ProgressLength(received, total, skin.BarWidth());
    }
    Post(kRedrawMessage);
    view.OnDownloadProgress(received, total);
}

void CLauncherDlg::OnInstallProgress(int64_t installed, int64_t total)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (total > 0)
            updating = true;
        skinState.installLength = ProgressLength(installed, total, skin.BarWidth());
        installTotal = total;
    }
    Post(kRedrawMessage);
    view.OnInstallProgress(installed, total);
}

void CLauncherDlg::Activate()
{
    // Brought to the front.
    Post(kActivateMessage);
    view.Activate();
}

void CLauncherDlg::OnButtons(unsigned flags)
{
    bool press = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        startActive = (flags & 1) != 0;
        updateActive = (flags & 2) != 0;
        // Up to date: the start area is pressed. After an update the automatic start does it.
        press = startActive && !updating && !windowed;
    }
    Log("Update Buttons: %s %s\n", (flags & 1) ? "Start" : "", (flags & 2) ? "Update" : "");
    Post(kButtonsMessage);
    view.OnButtons(flags);
    if (press && chosenServer) {
        SaveLastServer();
        End(kOk);
    }
}

void CLauncherDlg::OnRedraw()
{
    Post(kRedrawMessage);
    view.OnRedraw();
}

bool CLauncherDlg::AskReboot()
{
    if (window.load()) {
        std::string text = "Your computer must be restarted in order to complete the installation of %1.\n"
                           "Do you want to reboot now?";
        text.replace(text.find("%1"), 2, "Lumenfield Park");
        if (MsgBox::Ask("Installation", text.c_str(), MsgBox::Icon::Warning, "Reboot now", "Reboot later") != 1)
            return false;
    } else if (!view.AskReboot()) {
        return false;
    }
    const std::string command = Settings::GetString("RebootCommand", kDefaultRebootCommand);
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < command.size()) {
        const std::size_t blank = command.find(' ', start);
        const std::string word = command.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
        if (!word.empty())
            words.push_back(word);
        if (blank == std::string::npos)
            break;
        start = blank + 1;
    }
    if (words.empty())
        return false;
    const std::string program = words.front();
    words.erase(words.begin());
    pid_t pid = 0;
    if (!Shell::StartProgram(program, words, std::string(), &pid)) {
        Log("Cannot run the reboot command \"%s\"\n", command.c_str());
        return false;
    }
    End(kCancel);
    return true;
}

void CLauncherDlg::OnAutoStart()
{
    view.OnAutoStart();
    SaveLastServer();
    End(kOk);
}

std::pair<int, int> CLauncherDlg::GetBarLengths()
{
    std::lock_guard<std::mutex> lock(mutex);
    return {skinState.downloadLength, skinState.installLength};
}

SkinState CLauncherDlg::GetSkinState()
{
    std::lock_guard<std::mutex> lock(mutex);
    return skinState;
}

void CLauncherDlg::OnInstallerStarted(int64_t length)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        listeningToInstaller = true;
        // The installer's own percentages move the bar over its package's share.
        installBase = skinState.installLength;
        const double width = skin.BarWidth();
        installShare = installTotal > 1 ? width * static_cast<double>(length) / static_cast<double>(installTotal - 1) : width;
    }
    view.OnInstallerStarted(length);
}

void CLauncherDlg::OnInstallerPercent(int percent)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!listeningToInstaller || percent < 0 || percent > 100)
            return;
        skinState.installLength = installBase + static_cast<int>(installShare * percent / 100);
    }
    Post(kRedrawMessage);
    view.OnInstallerPercent(percent);
}

void CLauncherDlg::OnInstallerEnded()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        listeningToInstaller = false;
    }
    view.OnInstallerEnded();
}

void CLauncherDlg::OnSessionEnded()
{
    End(kCancel);
}

void CLauncherDlg::ShowSplash()
{
    Log("Splash fades in\n");
    app.GetSplash().FadeIn();
    view.ShowSplash();
}

} // namespace Launcher
