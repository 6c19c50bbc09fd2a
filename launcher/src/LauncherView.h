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
};

// Before (and without) a window: plain message boxes, or standard error
// when there is no display; progress is only logged.
class MessageBoxView : public ILauncherView
{
public:
    void ShowMessage(const std::string& text, MessageIcon icon, bool topmost) override;
    void OnDownloadProgress(int64_t received, int64_t total) override;
    void OnInstallProgress(int64_t installed, int64_t total) override;
    void Activate() override;
};

} // namespace Launcher
