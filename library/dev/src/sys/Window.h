#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/recursive_mutex.hpp>

#include "library/dev/src/sys/CbkReturnType.h"

namespace SYS {

// Files dropped on the window in one go, with the drop point in client
// coordinates.
class DroppedFileList
{
public:
    DroppedFileList() = default;
    virtual ~DroppedFileList();

    const std::vector<std::string>& GetFiles() const { return files; }
    void SetFiles(const std::vector<std::string>& newFiles) { files = newFiles; }
    void AddFile(const std::string& file) { files.push_back(file); }
    int32_t GetX() const { return x; }
    void SetX(int32_t value) { x = value; }
    int32_t GetY() const { return y; }
    void SetY(int32_t value) { y = value; }

private:
    std::vector<std::string> files; // UTF-8, in the order the system reported them
    int32_t x = 0;
    int32_t y = 0;
};

// Calls the handlers in order until one answers 0 (consumed); 1 when all
// passed the message on or none is connected.
struct StopOrContinueSignalCombiner
{
    using result_type = BL::CbkReturnType;

    template <typename InputIterator>
    result_type operator()(InputIterator first, InputIterator last) const
    {
        for (; first != last; ++first)
            if (*first == 0)
                return 0;
        return 1;
    }
};

namespace Win32 {

// A window of the platform window layer; 0 names none.
using WindowHandle = uint32_t;
// A cursor object of the platform window layer; null for none.
using CursorHandle = void*;

// Private messages of the window.
constexpr uint32_t kRunPendingFunctionMessage = 0x0400 + 42;
constexpr uint32_t kApplyPendingCursorMessage = 0x0400 + 43;
constexpr uint32_t kHostThreadMessage = 0x0400 + 244;
constexpr uint32_t kHostLostFocusMessage = 0x0400 + 250;
constexpr uint32_t kHostGotFocusMessage = 0x0400 + 251;
constexpr uint32_t kClearTopMostTimerId = 16962;
constexpr uint32_t kCopyDataTag = 0x4A530000;
constexpr uint32_t kTrayIconId = 1;

// The platform side of the game window: its handles, the message signal and
// the services other threads reach the window thread through.
class Window
{
public:
    using MessageHandler = std::function<BL::CbkReturnType(unsigned message, unsigned wParam, unsigned lParam, int* result)>;

    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    virtual bool IsActiveOrBackground() const = 0;
    virtual void FocusChanged() = 0;
    virtual void SetDroppedFilesToProcess(const std::vector<DroppedFileList*>& lists) = 0;

    // Any thread. Runs f on the window thread and returns once it has run; an
    // exception f throws is thrown again here. Must not be called while the
    // window thread waits for the caller.
    void RunInWindowThread(const std::function<void()>& f);
    boost::signals2::connection ConnectMessageHandler(const MessageHandler& handler);
    // Raised on the window thread when the active state changes.
    boost::signals2::connection ConnectActivationHandler(const std::function<void()>& handler);
    bool IsActive();
    void SetActive(bool active);
    void SetCursor(CursorHandle cursor);
    // The window lock: guards active, created, the pending cursor and the
    // dropped-file queue; the message signal is emitted while it is held.
    boost::recursive_mutex& GetLock() { return windowLock; }

    // Appearance; these run on the window thread (callers elsewhere wait).
    void SetTitle(const std::string& titleUtf8);
    std::string GetTitle();
    void SetClientSize(int width, int height);
    void GetClientSize(int& width, int& height);
    void SetPosition(int x, int y);
    void SetResizable(bool resizable);
    void SetDecorated(bool decorated);
    void SetTopMost(bool topMost);
    void Minimize();
    void Show();
    void Hide();
    void RegisterDdeNames();
    void SetIcon(int resourceId);
    void ShowBalloon(const std::string& title, const std::string& text, int seconds);
    void SendCopyData(const std::vector<uint8_t>& bytes);
    // mode 0 open, 1 save; false when cancelled or for another mode.
    bool ShowFileDialog(const std::string& filter, const std::string& defaultExtension, std::string& path, int mode);

    bool IsExternal() const { return external; }
    bool IsResizable() const { return resizable; }
    bool IsDecorated() const { return decorated; }
    WindowHandle GetHandle() const { return windowHandle; }
    WindowHandle GetMessageTarget() const { return messageTarget; }
    uint32_t GetWindowThreadId() const { return windowThreadId; }
    bool IsWindowThread() const;

    // Window thread (the loop thread drains its own queue, which is empty here).
    void PumpMessages();
    int32_t HandleMessage(WindowHandle window, uint32_t message, uint32_t wParam, uint32_t lParam);
    // Loop thread, before every frame.
    void OnFrame();

    // Process-wide DDE application name; empty: no DDE.
    static void SetDdeApplicationName(const std::string& name);
    static std::string GetDdeApplicationName();

    // The system filter of the file dialogs: descriptions and their patterns
    // separated by NULs, ending with a further NUL; "*.*" without entries.
    static std::string BuildFileDialogFilter(const std::string& filterText);

protected:
    Window(bool external, WindowHandle hostWindow);

    bool CreateRealWindow(int width, int height, const std::string& titleUtf8);
    bool CreateHiddenWindow();
    void AddTrayIcon();
    void RemoveTrayIcon();
    void ApplyPendingCursor();
    void StopCommandServer();
    void ApplyStyle(uint32_t newStyle);

    struct Private;
    std::unique_ptr<Private> p;

    WindowHandle windowHandle = 0;
    WindowHandle messageTarget = 0;
    bool hasPreviousProcedure = false;
    std::atomic<bool> active{false};
    bool lastReportedActive = false;
    bool resizable = false;
    bool decorated = true;
    const bool external;
    std::atomic<bool> quit{false};
    bool created = false;
    bool creationFailed = false;
    std::atomic<uint32_t> windowThreadId{0};
    boost::condition_variable_any createdCondition;
    const std::function<void()>* pendingFunction = nullptr;
    boost::recursive_mutex runMutex;
    boost::condition_variable_any runCondition;
    boost::recursive_mutex windowLock;
    CursorHandle pendingCursor = nullptr;
    std::vector<DroppedFileList*> droppedFileQueue;
    boost::signals2::scoped_connection exitConnection;
};

// The standard name of a window message, or its value as "0x%x".
std::string GetMessageName(uint32_t message);
// Reads and releases a drop of the platform layer; null for an unknown drop.
DroppedFileList* GetDroppedFiles(uint32_t drop);
// The block of a WM_COPYDATA message (its lParam), valid while the message is
// handled; false for an unknown block.
bool GetCopyData(uint32_t block, uint32_t& tag, std::vector<uint8_t>& data);
// The procedure of the game's windows.
int32_t WndProc(WindowHandle window, uint32_t message, uint32_t wParam, uint32_t lParam);

} // namespace Win32

// The game window. Constructed on the loop thread; its pump runs on the
// process's first thread, which the loop handler hands over.
class Window : public Win32::Window
{
public:
    Window(const std::string& titleUtf8, int clientWidth, int clientHeight);
    // External mode: drives the host window through a hidden message window.
    explicit Window(Win32::WindowHandle hostWindow);
    ~Window() override;

    // The pump; runs on the window thread until the destructor ends it.
    void HandleMessages();

    bool IsActiveOrBackground() const override;
    bool ShouldRun() const { return IsActiveOrBackground(); }
    void FocusChanged() override;
    void SetDroppedFilesToProcess(const std::vector<DroppedFileList*>& lists) override;
    boost::signals2::connection ConnectFocusChanged(const std::function<void()>& handler);
    void SetRunInBackground(bool runInBackground) { this->runInBackground = runInBackground; }
    bool GetRunInBackground() const { return runInBackground; }
    // Offers each waiting drop to the handler (which borrows it); keeps those
    // it answered 1 for.
    void ProcessDroppedFiles(const std::function<BL::CbkReturnType(DroppedFileList*)>& handler);

    // The process-wide game window, set by whoever creates it.
    static void SetGameWindow(Window* window);
    static Window* GetGameWindow();

    // How the window's start-up function reaches the process's first thread:
    // SYS::LoopHandler::RunInMainThread unless replaced (tests host the pump
    // on a thread of their own).
    using MainThreadPoster = std::function<void(const std::function<void()>&)>;
    static void SetMainThreadPoster(const MainThreadPoster& poster);

private:
    void Start(const std::function<bool()>& create);
    void WaitUntilPumpEnded();

    std::atomic<bool> runInBackground{false};
    std::vector<DroppedFileList*> dropsToProcess;
};

} // namespace SYS
