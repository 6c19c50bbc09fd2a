#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <xercesc/dom/DOM.hpp>

#include "launcher/src/LauncherView.h"
#include "launcher/src/MessageWindow.h"
#include "launcher/src/ServerList.h"
#include "launcher/src/SkinInterface.h"

namespace WebEngine {
class WebView;
}

namespace Launcher {

class CLauncherApp;
class CWorkerThread;

// The launcher window. On a display it is the borderless skinned window:
// it fades in, hover, pressed and disabled images follow the pointer over
// the areas, and a released area does what its target says. Without one
// (tests, no display) it has no face: it chooses the server (the saved one,
// the list's default, else the first), has it checked and installed at
// once, starts the game when the feed has nothing to install or when the
// worker's automatic start comes, and ends as cancelled after a failure's
// box. The workers report to it as to the window; it hands everything on
// to the view.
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
    // What the spans show (a copy).
    SkinState GetSkinState();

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

    // The on-screen window's operations (window thread).
    void Ok();
    void Cancel();
    void UpdatePicture(bool force, int x, int y);

private:
    // What the workers post to the window thread (WM_APP+1, +3, and a raise).
    static constexpr uint32_t kButtonsMessage = 0x8001;
    static constexpr uint32_t kRedrawMessage = 0x8003;
    static constexpr uint32_t kActivateMessage = 0x8007;
    // A worker's message window to show on the window thread.
    static constexpr uint32_t kMessageWindowMessage = 0x8009;

    void End(int result);
    // The modal loop of the on-screen window; false when no window could be made.
    bool RunWindow();
    void HandleWindowMessage(uint32_t message, uint32_t wParam, uint32_t lParam);
    void ActOnTarget(const std::string& target);
    void RedrawBars();
    void Present();
    void Post(uint32_t message);
    bool IsActiveArea(std::size_t index);
    // The server tree and the embedded page, drawn into their rectangles.
    void BuildControls();
    void DrawTree(ArgbImage& picture);
    void DrawFrame(ArgbImage& picture);
    void ClickTree(int x, int y);
    bool InControls(int x, int y) const;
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
    // The download round's timing (speed over windows of at least 501 ms).
    bool roundStarted = false;
    std::chrono::steady_clock::time_point roundStart;
    std::chrono::steady_clock::time_point speedStart;
    int64_t lastReceived = 0;
    int64_t speedBytes = 0;
    int installBase = 0;
    double installShare = 0;

    SkinInterface skin;
    SkinState skinState;

    // The on-screen window.
    bool windowed = false; // under the mutex once the workers run
    bool failureShown = false;
    std::atomic<uint32_t> window{0};
    // Message windows of workers, shown by the window thread; each waits
    // for its own to be done (false: not shown).
    bool HostMessageWindow(MessageWindow& box);
    void ShowHostedMessageWindows();
    std::mutex hostedMutex;
    std::condition_variable hostedDone;
    std::map<MessageWindow*, int> hosted; // 0 waiting, 1 shown, -1 not shown
    bool hostingEnded = false;
    // Message boxes open on the workers' side: the window takes no input meanwhile.
    std::atomic<int> boxesOpen{0};
    int constantAlpha = 0;
    int fadeStep = 0; // +15 fading in, -15 fading out
    int fadeTicks = 0;
    std::chrono::steady_clock::time_point nextFade;
    int currentArea = -1;
    bool buttonDown = false;
    int pointerX = -2;
    int pointerY = -2;
    int startArea = -1;
    int updateArea = -1;
    ArgbImage drawn; // skin, bars and texts
    ArgbImage shown; // with the areas' images
    struct TreeRow
    {
        const ServerTreeItem* item;
        int depth;
    };
    ServerTreeItem treeRoot;
    std::vector<TreeRow> treeRows;
    const ServerTreeItem* treeSelection = nullptr;
    WebEngine::WebView* frame = nullptr;
    std::unique_ptr<CWorkerThread> worker;
};

} // namespace Launcher
