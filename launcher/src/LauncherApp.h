#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>

#include "launcher/src/LauncherView.h"
#include "launcher/src/SplashWindow.h"
#include "platform/window/CommandChannel.h"

namespace Launcher {

class CLauncherDlg;

// The launcher session: what it computes at start-up, the steps from the
// installation check to the game's start, the notifications of its events.
class CLauncherApp
{
public:
    static constexpr const char* kInstanceName = "Launcher-{9EC2471B-7AC8-4C3D-AAC5-772E4AD69E58}";
    static constexpr const char* kEscalonName = "Escalon-{38D7B9DE-2AC2-478B-8EF3-32D5119A6148}";

    // ownPath: the launcher's program; arguments: its command line without it.
    CLauncherApp(const std::string& ownPath, const std::vector<std::string>& arguments);
    ~CLauncherApp();
    CLauncherApp(const CLauncherApp&) = delete;
    CLauncherApp& operator=(const CLauncherApp&) = delete;

    // The whole session; returns when it is over (the exit code, 0).
    int InitInstance();

    // Boxes and progress; a MessageBoxView unless another is set.
    void SetView(ILauncherView* view);
    ILauncherView& GetView();

    bool GetGameVersion();
    const std::string& GetUpdatesFolder();

    // The node's text becomes the event's address template; no node removes it.
    void SetNotificationUrl(const std::string& event, const xercesc::DOMNode* node);
    std::string GetNotificationUrl(const std::string& event) const;
    // Requests the event's address once, formatted with the arguments.
    void Notify(const std::string& event, const std::vector<std::string>& arguments);

    // The start sequence after the window ended with OK.
    void StartGame(const std::string& configFile, const xercesc::DOMElement* server);
    // UserExec and the like to Escalon; true when it answered positively.
    static bool SendDdeCommand(const std::string& command);

    // Stops serving the single-instance channel (before a restart).
    void CloseInstance();
    // Ends the process (a restart); tests replace it.
    void ExitProcess(int code);
    void SetExitHandler(std::function<void(int)> handler);
    // "--render-png FILE": the window's picture is written after its
    // initialisation, and the session ends.
    void SetRenderPng(const std::string& file) { renderPng = file; }
    const std::string& GetRenderPng() const { return renderPng; }
    // The program on a display shows the skinned window; sessions without
    // one (and tests) run the window without a face.
    void SetWindowed(bool value) { windowed = value; }
    bool IsWindowed() const { return windowed; }
    // The splash of a windowed session (the window thread only, but FadeIn).
    CSplashWindow& GetSplash() { return splash; }
    // Ten seconds; tests shorten it.
    std::chrono::milliseconds GetAutoStartDelay() const { return autoStartDelay; }
    void SetAutoStartDelay(std::chrono::milliseconds delay) { autoStartDelay = delay; }

    const std::string& GetDataFolder() const { return dataFolder; }
    // The running launcher program and its folder (not replaced by an argument).
    const std::string& GetLauncherPath() const { return launcherPath; }
    std::string GetLauncherFolder() const;
    const std::string& GetProgramFolder() const { return programFolder; }
    const std::string& GetModulePath() const { return modulePath; }
    const std::string& GetGameProgramPath() const { return gameProgramPath; }
    int32_t GetInstalledVersion() const { return installedVersion; }
    // The worker writes it after each installer.
    void SetInstalledVersion(int32_t version) { installedVersion = version; }
    const std::string& GetLanguageCode() const { return languageCode; }
    const std::string& GetTheme() const { return theme; }
    const std::string& GetReference() const { return reference; }
    const std::string& GetTimestamp() const { return timestamp; }
    bool IsElevated() const { return elevated; }
    int GetDemoNumber() const { return demoNumber; }
    const std::string& GetLaunchAddress() const { return launchAddress; }

private:
    bool TakeSingleInstance();
    bool CheckInternet();
    void ReadPersonalization();
    std::string Format(const std::string& address) const;
    void ShowFailure(const std::string& text);
    // False when the game could not be started (its exec failed).
    bool StartDirectly(const std::string& configFile);
    bool FetchInterface(const std::string& interfaceFile);

    std::string launcherPath;
    std::string dataFolder;
    std::string programFolder;
    std::string updatesFolder;
    bool updatesFolderMade = false;
    std::string modulePath;
    std::string gameProgramPath;
    std::atomic<int32_t> installedVersion{0};
    std::string languageCode;
    std::string theme;
    std::string reference;
    std::string timestamp;
    bool elevated = false;
    int demoNumber = 0;
    std::vector<std::string> arguments;
    std::string launchAddress;

    std::unique_ptr<WND::CommandServer> instanceServer;
    std::unique_ptr<ILauncherView> ownView;
    std::atomic<ILauncherView*> view{nullptr};
    std::mutex dialogMutex;
    std::unique_ptr<CLauncherDlg> dialog;
    std::mutex exitMutex;
    std::function<void(int)> exitHandler;
    std::chrono::milliseconds autoStartDelay{10000};
    std::string renderPng;
    bool windowed = false;
    CSplashWindow splash;

    mutable std::mutex notificationsMutex;
    std::map<std::string, std::string> notifications;
};

// The application object of the running program, when there is one.
CLauncherApp* GetLauncherApp();

} // namespace Launcher
