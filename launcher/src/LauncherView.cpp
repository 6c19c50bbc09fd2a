#include "launcher/src/LauncherView.h"

#include <cstdio>
#include <string>

#include "platform/msgbox/MsgBox.h"
#include "launcher/src/LauncherLog.h"
#include "launcher/src/MessageWindow.h"

namespace Launcher {

void MessageBoxView::ShowMessage(const std::string& text, MessageIcon icon, bool)
{
    Log("Message: %s\n", text.c_str());
    const MsgBox::Icon boxIcon = icon == MessageIcon::Error     ? MsgBox::Icon::Error
                                 : icon == MessageIcon::Warning ? MsgBox::Icon::Warning
                                                                : MsgBox::Icon::None;
    if (!MsgBox::HasDisplay())
        std::fprintf(stderr, "Lumenfield Park: %s\n", text.c_str());
    else if (!MsgBox::Show("Lumenfield Park", text.c_str(), boxIcon) && !ShowInOwnWindow(text, icon))
        std::fprintf(stderr, "Lumenfield Park: %s\n", text.c_str());
}

bool MessageBoxView::ShowInOwnWindow(const std::string& text, MessageIcon icon)
{
    Log("No system message box: the launcher's own window shows the message\n");
    MessageWindow window("Lumenfield Park", text, icon);
    return window.Run();
}

void MessageBoxView::OnDownloadProgress(int64_t received, int64_t total)
{
    Log("Download progress %lld / %lld\n", static_cast<long long>(received), static_cast<long long>(total));
}

void MessageBoxView::OnInstallProgress(int64_t installed, int64_t total)
{
    Log("Installation progress %lld / %lld\n", static_cast<long long>(installed), static_cast<long long>(total));
}

void MessageBoxView::Activate()
{
    Log("Activated by another launcher\n");
}

} // namespace Launcher
