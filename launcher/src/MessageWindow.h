#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "launcher/src/LauncherView.h"
#include "launcher/src/SkinInterface.h"

namespace Launcher {

// A message in a small window of the launcher's own, for when the system's
// message box cannot open (SDL's needs zenity on Wayland): the text, wrapped,
// and an OK button. On the window thread (or a thread before any window).
class MessageWindow
{
public:
    static constexpr int kWidth = 440;

    MessageWindow(std::string title, const std::string& text, MessageIcon icon);
    // Shows it and pumps until OK, Enter, Escape or the close box; false
    // when no window can be made. Off the window thread it goes to the host,
    // which runs it there; without one it cannot be shown.
    bool Run();
    // The window thread's loop runs windows asked for on other threads: the
    // host hands one over and returns once it was shown and closed (false:
    // not shown). Set while that loop runs; empty: none.
    using Host = std::function<bool(MessageWindow& window)>;
    static void SetHost(Host host);
    // On the window thread (or before any window exists).
    bool RunHere();
    // Any thread: ends Run as OK would.
    void Close();
    bool IsOpen() const { return open.load(); }
    // The lines shown, as wrapped, and the picture (set before IsOpen).
    const std::vector<std::string>& Lines() const { return lines; }
    const ArgbImage& Picture() const { return picture; }

private:
    void Draw();
    bool OnOk(int x, int y) const;

    std::string title;
    std::vector<std::string> lines;
    MessageIcon icon;
    ArgbImage picture;
    int okRect[4] = {0, 0, 0, 0};
    std::atomic<bool> open{false};
    std::atomic<bool> closing{false};
};

// Splits the text at its line breaks ("\r\n" or "\n") and wraps each line
// at blanks to at most `columns` characters (a longer word is cut).
std::vector<std::string> WrapMessage(const std::string& text, std::size_t columns);

} // namespace Launcher
