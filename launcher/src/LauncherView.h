#pragma once

#include <cstdint>
#include <string>

namespace Launcher {

enum class MessageIcon
{
    Error,
    Warning,
    Information,
};

// What the launcher shows: boxes and the progress that the workers report
// to the window (WM_APP+2, WM_APP+4). Calls may come from any thread.
class ILauncherView
{
public:
    virtual ~ILauncherView() = default;
    // Modal: returns when the box is closed.
    virtual void ShowMessage(const std::string& text, MessageIcon icon, bool topmost) = 0;
    virtual void OnDownloadProgress(int64_t received, int64_t total) = 0;
    virtual void OnInstallProgress(int64_t installed, int64_t total) = 0;
    // A second launcher asked this one to come to the front.
    virtual void Activate() = 0;

    // The worker's window messages: the areas (bit 0 start, bit 1 update
    // active), redraw of the texts, the reboot question (true: reboot now),
    // the automatic start, and the running installer's own percentages.
    virtual void OnButtons(unsigned flags) { (void)flags; }
    virtual void OnRedraw() {}
    virtual bool AskReboot() { return false; }
    virtual void OnAutoStart() {}
    virtual void OnInstallerStarted(int64_t length) { (void)length; }
    virtual void OnInstallerPercent(int percent) { (void)percent; }
    virtual void OnInstallerEnded() {}
    virtual void ShowSplash() {}
    // Before a restart: the chosen server is remembered.
    virtual void SaveLastServer() {}
    // The process was to end (a restart) and did not: the session is over.
    virtual void OnSessionEnded() {}
};

// Before (and without) a window: plain message boxes, the launcher's own
// message window when no box opens, or standard error when there is no
// display (or no window can be made); progress is only logged.
class MessageBoxView : public ILauncherView
{
public:
    void ShowMessage(const std::string& text, MessageIcon icon, bool topmost) override;
    void OnDownloadProgress(int64_t received, int64_t total) override;
    void OnInstallProgress(int64_t installed, int64_t total) override;
    void Activate() override;

private:
    static bool ShowInOwnWindow(const std::string& text, MessageIcon icon);
};

} // namespace Launcher
