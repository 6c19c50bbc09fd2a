#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include <xercesc/dom/DOM.hpp>

#include "src/LauncherView.h"
#include "src/SkinInterface.h"

namespace Launcher {

class CLauncherApp;
class CWorkerThread;

// The launcher window, so far without a face: it chooses the server (the
// saved one, the list's default, else the first), has it checked and,
// having no update area, installed at once; it starts the game when the
// feed has nothing to install or when the worker's automatic start comes,
// and ends as cancelled after a failure's box. The workers report to it as
// to the window; it hands everything on to the view.
class CLauncherDlg : public ILauncherView
{
public:
    enum Result
    {
        kOk = 1,
        kCancel = 2,
    };

    // Starts the worker thread.
    CLauncherDlg(CLauncherApp& app, ILauncherView& view, const std::string& launchAddress, bool elevated);
    ~CLauncherDlg() override;

    int DoModal(const xercesc::DOMElement* interfaceNode, const xercesc::DOMElement* serverList);
    void SelectServer(const xercesc::DOMElement* server);
    void SaveLastServer() override;
    // Stops the workers (the window's destruction).
    void Close();

    const xercesc::DOMElement* GetChosenServer() const { return chosenServer; }
    // The update address template of the chosen server ("%1", "%2" in place of "%d", "%s").
    const std::string& GetUpdateAddress() const { return updateAddress; }
    CWorkerThread& GetWorker() { return *worker; }
    const SkinInterface& GetSkin() const { return skin; }
    // The bars' lengths in pixels (download, installation).
    std::pair<int, int> GetBarLengths();

    void ShowMessage(const std::string& text, MessageIcon icon, bool topmost) override;
    void OnDownloadProgress(int64_t received, int64_t total) override;
    void OnInstallProgress(int64_t installed, int64_t total) override;
    void Activate() override;
    void OnButtons(unsigned flags) override;
    void OnRedraw() override;
    bool AskReboot() override;
    void OnAutoStart() override;
    void OnInstallerStarted(int64_t length) override;
    void OnInstallerPercent(int percent) override;
    void OnInstallerEnded() override;
    void ShowSplash() override;
    void OnSessionEnded() override;

private:
    void End(int result);
    // Downloads the skin images beside the interface file; false: the skin cannot be built.
    bool BuildSkin();

    CLauncherApp& app;
    ILauncherView& view;
    std::string launchAddress;
    std::string lastServer;
    bool autoInstall;
    const xercesc::DOMElement* interfaceNode = nullptr;
    const xercesc::DOMElement* serverList = nullptr;
    const xercesc::DOMElement* chosenServer = nullptr;
    std::string updateAddress;

    std::mutex mutex;
    std::condition_variable ended;
    int result = 0;
    bool startActive = false;
    bool updateActive = false;
    bool updating = false;
    bool listeningToInstaller = false;
    int64_t installTotal = 0;
    int installBase = 0;
    double installShare = 0;

    SkinInterface skin;
    SkinState skinState;
    std::unique_ptr<CWorkerThread> worker;
};

} // namespace Launcher
