/*
 * Exercises a window whose message pump runs on a thread of its own, with the test thread standing
 * in for the application's loop thread. A test pushes SDL events or posts window messages, the
 * pump handles them on the PumpHost thread, and an empty call into that thread marks the point
 * where their effects can be read. What is meant for the loop side, such as focus changes and
 * dropped files, is delivered only when the test then fires a frame. The pump host, the loop's
 * stopped flag, the DDE name and the class cursor outlive a single test, so some tests reset them
 * or skip. Further tests drive a window owned by a host, and check failed construction and the end
 * of the process in child processes.
 */
#include "library/dev/src/sys/Window.h"

#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>
#include <boost/signals2/signal.hpp>
#include <gtest/gtest.h>

#include "library/dev/src/sys/LoopHandler.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "platform/window/CommandChannel.h"
#include "platform/window/NativeWindow.h"
#include "platform/winconst/WinConstants.h"

namespace {

using namespace WIN;

// Plays the process's first thread: runs each posted start-up function (a
// window's pump) in turn, for the whole test program.
class PumpHost
{
public:
    static void Post(const std::function<void()>& f)
    {
        // Created on the first Post and never deleted, because the detached thread goes on using
        // its mutex and queue until the process ends.
        static PumpHost* const host = new PumpHost;
        std::lock_guard<std::mutex> lock(host->mutex);
        host->queue.push_back(f);
        host->condition.notify_one();
    }

private:
    PumpHost()
    {
        std::thread([this] {
            for (;;) {
                std::function<void()> f;
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    // The predicate covers a function queued before the thread began to wait, as
                    // well as spurious wake-ups.
                    condition.wait(lock, [this] { return !queue.empty(); });
                    f = queue.front();
                    queue.pop_front();
                }
                // Called with the lock released. A pump runs for as long as its window lives, and
                // holding the mutex that long would block every later Post. A second posted pump
                // starts only when this one has returned.
                f();
            }
        }).detach();
    }

    // Guards the queue, which the posting threads and the host thread share.
    std::mutex mutex;
    std::condition_variable condition;
    std::deque<std::function<void()>> queue;
};

// A literal with its embedded NULs (the terminating one left out).
template <std::size_t N>
std::string Bytes(const char (&text)[N])
{
    // The length is given explicitly because the constructor taking only a pointer would stop at
    // the first NUL. For "a=b\0*.c\0\0" N is 10, so the string keeps 9 characters, two NULs at its
    // end included.
    return std::string(text, N - 1);
}

// Finds a window by trying the SDL ids 1 to 255 and comparing titles; null if none matches. The
// event helpers below look for "Window test", so a test that changes the title cannot use them
// afterwards.
SDL_Window* SdlWindowTitled(const std::string& title)
{
    for (Uint32 id = 1; id < 256; ++id) {
        SDL_Window* w = SDL_GetWindowFromID(id);
        if (w && title == SDL_GetWindowTitle(w))
            return w;
    }
    return nullptr;
}

// Gives each test a fresh 640x480 window and log capture. The test body runs outside the window
// thread, so it must synchronise before it reads what the pump has done.
class WindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The poster has to be in place before the constructor runs, since it is how the window's
        // pump gets onto the host thread.
        SYS::Window::SetMainThreadPoster(&PumpHost::Post);
        log.reset(new TST::LogCapture);
        window = new SYS::Window("Window test", 640, 480);
    }

    // Deletes the window before the fixture's members are destroyed, so the capture is still there
    // while the window shuts down.
    void TearDown() override { delete window; }

    // Every message posted before has been handled once this returns.
    void Sync()
    {
        // Works because the call returns only after its function has run in the window thread,
        // behind the messages that were already waiting.
        window->RunInWindowThread([] {});
    }

    void Push(SDL_Event event)
    {
        // SDL copies the event into its queue, so the address of a parameter is enough. The result
        // is 1 when queued, 0 when filtered out and negative on error. A failed ASSERT leaves only
        // this helper, not the calling test.
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    // Only builds the event; the caller passes it to Push. The window id is looked up at each call
    // because each test has a new window.
    SDL_Event WindowEvent(Uint8 which)
    {
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(SdlWindowTitled("Window test"));
        e.window.event = which;
        return e;
    }

    void DropFiles(int x, int y, const std::vector<std::string>& files)
    {
        // The drop events are given no position here, so the pointer is moved first and the drop
        // is expected to be reported at that place.
        window->RunInWindowThread([&] { SDL_WarpMouseInWindow(SdlWindowTitled("Window test"), x, y); });
        SDL_Event e;
        SDL_zero(e);
        e.drop.windowID = SDL_GetWindowID(SdlWindowTitled("Window test"));
        e.type = SDL_DROPBEGIN;
        Push(e);
        for (const std::string& file : files) {
            e.type = SDL_DROPFILE;
            // The receiver of SDL_DROPFILE frees the name with SDL_free, so each event needs its
            // own copy from SDL's allocator.
            e.drop.file = SDL_strdup(file.c_str());
            Push(e);
        }
        e.type = SDL_DROPCOMPLETE;
        // Clears the pointer left from the last file, which now belongs to the receiver of that
        // event and must not travel in a second one.
        e.drop.file = nullptr;
        Push(e);
        Sync();
    }

    // Captures from before the window exists.
    std::unique_ptr<TST::LogCapture> log;
    SYS::Window* window = nullptr;
};

TEST_F(WindowTest, CreationIsLoggedAndThePumpRunsOnItsOwnThread)
{
    EXPECT_TRUE(log->Contains("Created window with 640x480 client rect", "INFO", "Quarrow.SYS.Window"));
    EXPECT_TRUE(log->Contains("Created window with 640x480 size", "INFO", "Quarrow.SYS.Window"));
    // Find can return null, so this must stop the test before the next line reads the entry's
    // source.
    ASSERT_NE(log->Find("Created window with 640x480 client rect"), nullptr);
    EXPECT_EQ(log->Find("Created window with 640x480 client rect")->source, "SYS_osWindow");
    EXPECT_TRUE(log->Contains("Tray icon 1 added: Window test", "DEBUG", "Quarrow.SYS.Window"));

    EXPECT_FALSE(window->IsWindowThread());
    EXPECT_NE(window->GetHandle(), 0u);
    // A window of our own receives its messages itself; with an external host the two handles
    // differ, as ExternalWindowTest checks.
    EXPECT_EQ(window->GetMessageTarget(), window->GetHandle());
    int width = 0, height = 0;
    window->GetClientSize(width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_TRUE(window->IsActive());
    EXPECT_FALSE(window->IsExternal());
}

TEST_F(WindowTest, RunInWindowThreadRunsThereAndDirectlyWhenAlreadyThere)
{
    // The functions below write to locals through references. That is sound only because
    // RunInWindowThread waits for them to finish.
    uint32_t ranOn = 0;
    bool nestedRan = false;
    window->RunInWindowThread([&] {
        ranOn = WND::GetCurrentThreadId();
        // Posting from the window thread would wait for ever: it must run at once.
        window->RunInWindowThread([&] { nestedRan = true; });
    });
    EXPECT_EQ(ranOn, window->GetWindowThreadId());
    EXPECT_NE(ranOn, WND::GetCurrentThreadId());
    EXPECT_TRUE(nestedRan);

    // An exception reaches the caller, and the pump goes on.
    EXPECT_THROW(window->RunInWindowThread([] { throw std::runtime_error("device lost"); }), std::runtime_error);
    bool after = false;
    window->RunInWindowThread([&] { after = true; });
    EXPECT_TRUE(after);
}

TEST_F(WindowTest, ConcurrentCallersEachGetTheirFunctionRun)
{
    constexpr int kRounds = 200;
    // Plain ints suffice: the increments all happen on the window thread, and the totals are read
    // only after the callers have been joined. Each caller has its own counter, so a function that
    // is lost or run twice shows up as a count other than 200.
    int counts[3] = {0, 0, 0};
    std::vector<std::thread> callers;
    for (int& count : counts)
        callers.emplace_back([this, &count] {
            for (int i = 0; i < kRounds; ++i)
                window->RunInWindowThread([&count] { ++count; });
        });
    for (std::thread& caller : callers)
        caller.join();
    for (const int count : counts)
        EXPECT_EQ(count, kRounds);
}

TEST_F(WindowTest, MessageHandlersStopAtTheFirstConsumer)
{
    // Declared before the connections, so that these are disconnected before the vector they write
    // to is destroyed.
    std::vector<std::string> calls;
    boost::signals2::scoped_connection first = window->ConnectMessageHandler(
        [&](unsigned message, unsigned, unsigned, int* result) {
            calls.push_back("first " + std::to_string(message));
            if (message != WM_USER + 5)
                return BL::eCbkContinue;
            *result = 5;
            return BL::eCbkStop;
        });
    boost::signals2::scoped_connection second = window->ConnectMessageHandler(
        [&](unsigned message, unsigned, unsigned, int*) {
            calls.push_back("second " + std::to_string(message));
            return BL::eCbkContinue;
        });

    int consumed = -1;
    int passed = -1;
    const WND::WindowHandle handle = window->GetHandle();
    // WndProc is called on the window thread, as the pump would do it, so the handlers append to
    // calls from one thread only.
    window->RunInWindowThread([&] {
        consumed = SYS::Win32::WndProc(handle, WM_USER + 5, 0, 0);
        passed = SYS::Win32::WndProc(handle, WM_USER + 6, 0, 0);
        // An IME character is a character for the handlers.
        SYS::Win32::WndProc(handle, WM_IME_CHAR, 'x', 0);
    });
    // The first handler consumed this message and its 5 became the return value; the other message
    // was consumed by nobody and gives 0.
    EXPECT_EQ(consumed, 5);
    EXPECT_EQ(passed, 0);
    // WM_USER is 1024, so 1029 is the consumed message, which never reaches the second handler,
    // and 1030 passes through both in the order they were connected. WM_IME_CHAR arrives as
    // WM_CHAR, which is 258.
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1029", "first 1030", "second 1030",
                                               "first 258", "second 258"}));

    // Posted messages take the same way through the pump.
    calls.clear();
    ASSERT_TRUE(WND::PostMessage(handle, WM_KEYDOWN, 'A', 1));
    Sync();
    EXPECT_EQ(calls, (std::vector<std::string>{"first 256", "second 256"}));
}

TEST(StopOrContinueSignalCombinerTest, NoHandlerOrOnlyPassingHandlersGiveOne)
{
    boost::signals2::signal<BL::CbkReturnType(), SYS::StopOrContinueSignalCombiner> signal;
    // With nothing connected there is no slot result to combine, so the combiner must supply the 1
    // itself.
    EXPECT_EQ(signal(), 1);
    int calls = 0;
    signal.connect([&] { ++calls; return BL::eCbkContinue; });
    signal.connect([&] { ++calls; return BL::eCbkContinue; });
    EXPECT_EQ(signal(), 1);
    EXPECT_EQ(calls, 2);
}

// The test thread acts as the loop thread: Sync makes sure the pump has noted a change, and
// FireBeforeFrame then reports it to the focus handlers. Without the Sync the frame could come
// before the event was handled.
TEST_F(WindowTest, FocusChangesReachTheLoopThreadOncePerFrame)
{
    TST::LogCapture& capture = *log;
    int focusCalls = 0;
    int activationCalls = 0;
    boost::signals2::scoped_connection focus = window->ConnectFocusChanged([&] { ++focusCalls; });
    boost::signals2::scoped_connection activation = window->ConnectActivationHandler([&] { ++activationCalls; });

    // The first frame reports the state the window started with.
    SYS::FireBeforeFrame();
    EXPECT_EQ(focusCalls, 1);
    EXPECT_TRUE(capture.Contains("Window is now focused", "DEBUG", "Quarrow.SYS"));

    Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    Sync();
    EXPECT_FALSE(window->IsActive());
    EXPECT_FALSE(window->IsActiveOrBackground());
    window->SetRunInBackground(true);
    // Running in the background makes up for the missing focus here, while IsActive stays tied to
    // focus alone.
    EXPECT_TRUE(window->IsActiveOrBackground());
    EXPECT_TRUE(window->ShouldRun());
    window->SetRunInBackground(false);
    SYS::FireBeforeFrame();
    EXPECT_EQ(focusCalls, 2);
    EXPECT_TRUE(capture.Contains("Window is now blurred", "DEBUG", "Quarrow.SYS"));

    Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    Sync();
    SYS::FireBeforeFrame();
    EXPECT_EQ(focusCalls, 3);

    // Lost and regained within one frame: nothing to report.
    Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    Sync();
    SYS::FireBeforeFrame();
    // A second frame shows that the cancelled change is not merely delayed.
    SYS::FireBeforeFrame();
    EXPECT_EQ(focusCalls, 3);
    // Activation handlers are not merged by frame: the count matches the four pushed events, lost,
    // gained, lost, gained, while focus handlers were called three times.
    EXPECT_EQ(activationCalls, 4);

    // A host tells focus with its own messages.
    ASSERT_TRUE(WND::PostMessage(window->GetHandle(), SYS::Win32::kHostLostFocusMessage, 0, 0));
    Sync();
    EXPECT_FALSE(window->IsActive());
}

TEST_F(WindowTest, DroppedFilesAreHandedToTheLoopThreadForOneFrame)
{
    TST::LogCapture& capture = *log;
    // The last name holds UTF-8 bytes, C3 A9 being an e with an acute accent, to check that they
    // arrive unchanged. The hex escapes end at the t and the dot because neither is a hexadecimal
    // digit.
    DropFiles(10, 20, {"/data/one.png", "/data/two words.xml", "/data/\xC3\xA9t\xC3\xA9.txt"});
    EXPECT_TRUE(capture.Contains("Dropped file(s) at (10,20)", "INFO", "Quarrow.SYS"));
    EXPECT_TRUE(capture.Contains("Dropped /data/two words.xml", "INFO", "Quarrow.SYS"));

    // The frame makes the drop available to ProcessDroppedFiles on this thread.
    SYS::FireBeforeFrame();
    // Used only for its size. The pointers must not be followed later, because the next drop
    // discards the list.
    std::vector<SYS::DroppedFileList*> seen;
    window->ProcessDroppedFiles([&](SYS::DroppedFileList* list) {
        seen.push_back(list);
        EXPECT_EQ(list->GetX(), 10);
        EXPECT_EQ(list->GetY(), 20);
        EXPECT_EQ(list->GetFiles(), (std::vector<std::string>{"/data/one.png", "/data/two words.xml",
                                                              "/data/\xC3\xA9t\xC3\xA9.txt"}));
        return BL::eCbkContinue; // not taken: kept for later
    });
    ASSERT_EQ(seen.size(), 1u);

    // Not consumed, and another drop comes: the older one is discarded.
    DropFiles(1, 2, {"/data/three.png"});
    SYS::FireBeforeFrame();
    EXPECT_TRUE(capture.Contains("1 drops unprocessed", "INFO", "Quarrow.SYS"));
    std::vector<std::string> files;
    window->ProcessDroppedFiles([&](SYS::DroppedFileList* list) {
        files = list->GetFiles();
        // Stop marks the drop as taken, so the next call finds nothing left.
        return BL::eCbkStop;
    });
    EXPECT_EQ(files, std::vector<std::string>{"/data/three.png"});
    int left = 0;
    window->ProcessDroppedFiles([&](SYS::DroppedFileList*) { ++left; return BL::eCbkStop; });
    EXPECT_EQ(left, 0);
}

TEST_F(WindowTest, CloseStopsTheLoopAndRemovesTheTrayIcon)
{
    TST::LogCapture& capture = *log;
    Push(WindowEvent(SDL_WINDOWEVENT_CLOSE));
    Sync();
    // The loop handler is one object for the whole process and stays stopped after this test,
    // which is why the DDE test below checks it first.
    EXPECT_TRUE(SYS::LoopHandler::Instance().IsStopped());
    EXPECT_TRUE(capture.Contains("Tray icon 1 removed", "DEBUG", "Quarrow.SYS.Window"));
    // The window is not destroyed: the application ends itself.
    EXPECT_TRUE(WND::IsWindow(window->GetHandle()));
}

TEST_F(WindowTest, DdeQuitIsExactAndComesOnlyFromTheSameUser)
{
    // The assertions below need a running loop to start from, so this test does its work only in a
    // process where nothing has stopped it yet, for example when it is run alone.
    if (SYS::LoopHandler::Instance().IsStopped())
        GTEST_SKIP() << "the loop was stopped by an earlier test of this process";
    TST::TempDir runtime;
    // Declared after the directory and therefore destroyed before it, so the variable does not
    // outlast the path it names.
    TST::ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.Path().c_str());
    // The XDG base directory specification requires a runtime directory that only its owner can
    // access, hence mode 0700.
    ASSERT_EQ(chmod(runtime.Path().c_str(), 0700), 0);
    // The name has to be set before RegisterDdeNames, which starts serving commands under it.
    SYS::Win32::Window::SetDdeApplicationName("Vyr-{WINDOW-TEST}");
    window->RegisterDdeNames();

    // The answer comes before the command runs: Sync waits for the rest.
    EXPECT_EQ(WND::SendCommand("Vyr-{WINDOW-TEST}", "System", "[quit]"), WND::CommandResult::Acknowledged);
    // Acknowledged says only that the command was received. The lower-case form and the one
    // without brackets both get it, yet neither stops the loop; only the exact "[Quit]" further
    // down does.
    EXPECT_EQ(WND::SendCommand("Vyr-{WINDOW-TEST}", "System", "Quit"), WND::CommandResult::Acknowledged);
    Sync();
    EXPECT_FALSE(SYS::LoopHandler::Instance().IsStopped());
    EXPECT_EQ(WND::SendCommand("Vyr-{WINDOW-TEST}", "System", "[SetForeground]"), WND::CommandResult::Acknowledged);
    Sync();
    EXPECT_FALSE(SYS::LoopHandler::Instance().IsStopped());
    EXPECT_EQ(WND::SendCommand("Vyr-{WINDOW-TEST}", "System", "[Quit]"), WND::CommandResult::Acknowledged);
    Sync();
    EXPECT_TRUE(SYS::LoopHandler::Instance().IsStopped());
    // The name is set through a static function and not per window, so it would otherwise carry
    // over into later tests.
    SYS::Win32::Window::SetDdeApplicationName("");
}

TEST_F(WindowTest, WithoutApplicationNameNoCommandsAreServed)
{
    TST::TempDir runtime;
    TST::ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.Path().c_str());
    ASSERT_EQ(chmod(runtime.Path().c_str(), 0700), 0);
    // Set explicitly, so the result does not depend on a name left by another test.
    SYS::Win32::Window::SetDdeApplicationName("");
    window->RegisterDdeNames();
    EXPECT_EQ(WND::SendCommand("", "System", "[Quit]"), WND::CommandResult::NoServer);
}

TEST_F(WindowTest, FileDialogFilterGathersPatternsByDescription)
{
    // One input of description=pattern entries separated by bars, with the filter expected from
    // it. The filter is a std::string because it contains NULs, at which a comparison of C strings
    // would stop.
    struct Row
    {
        std::string text;
        std::string filter;
    };
    // Each description and its pattern list end with a NUL, and one more NUL closes the filter.
    // The two Images entries merge into "*.png;*.jpg". Entries without an equals sign are dropped,
    // and if none remains the result is plain "*.*". In "a=b=*.c" the last equals sign divides,
    // leaving "a=b" as the description.
    const Row rows[] = {
        {"Images=*.png|Images=*.jpg|All=*.*", Bytes("Images\0*.png;*.jpg\0All\0*.*\0\0")},
        {"", "*.*"},
        {"no equals sign", "*.*"},
        {"Text=*.txt|junk|Lua=*.lua", Bytes("Text\0*.txt\0Lua\0*.lua\0\0")},
        {"a=b=*.c", Bytes("a=b\0*.c\0\0")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(SYS::Win32::Window::BuildFileDialogFilter(row.text), row.filter);
    }

    // No dialog service here: cancelled, the path left as it was.
    std::string path = "shots/last.png";
    EXPECT_FALSE(window->ShowFileDialog("Images=*.png", "png", path, 0));
    EXPECT_FALSE(window->ShowFileDialog("Images=*.png", "png", path, 1));
    EXPECT_FALSE(window->ShowFileDialog("Images=*.png", "png", path, 2));
    EXPECT_EQ(path, "shots/last.png");
}

TEST_F(WindowTest, MessageNamesFollowTheStandardTable)
{
    // Some numbers have several names in the Windows headers, and the rows pin down which one is
    // returned: 26 is also WM_WININICHANGE and 271 also WM_IME_COMPOSITION. Numbers without a name
    // come back in lower-case hexadecimal, so 0x3E8 gives "0x3e8". WM_USER names only 0x400
    // itself, not 0x402 above it.
    const std::pair<uint32_t, const char*> rows[] = {
        {0, "WM_NULL"},          {16, "WM_CLOSE"},          {256, "WM_KEYDOWN"},       {512, "WM_MOUSEMOVE"},
        {26, "WM_SETTINGCHANGE"}, {271, "WM_IME_KEYLAST"},  {525, "WM_MOUSELAST"},     {264, "WM_KEYLAST"},
        {0x233, "WM_DROPFILES"}, {0x38F, "WM_PENWINLAST"},  {0x400, "WM_USER"},        {0x8000, "WM_APP"},
        {0x7777, "0x7777"},      {0x3E8, "0x3e8"},          {0x402, "0x402"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.second);
        EXPECT_EQ(SYS::Win32::GetMessageName(row.first), row.second);
    }
}

TEST_F(WindowTest, TitleIsUtf8OrElseLatin1)
{
    // E9 would begin a three-byte UTF-8 sequence, but nothing follows it, so the text is taken as
    // Latin-1 and the byte becomes C3 A9. The next title is valid UTF-8 and stays as it is.
    window->SetTitle("Caf\xE9");
    EXPECT_EQ(window->GetTitle(), "Caf\xC3\xA9");
    window->SetTitle("Lumen \xE2\x9C\xA8");
    EXPECT_EQ(window->GetTitle(), "Lumen \xE2\x9C\xA8");
    window->SetTitle(std::string(300, 't'));
    // Titles are cut at 256: of the 300 letters given, the last 44 are lost.
    EXPECT_EQ(window->GetTitle(), std::string(256, 't'));
}

TEST_F(WindowTest, ClientSizeKeepsThePositionButNotAboveTheScreen)
{
    window->SetPosition(50, -30);
    window->SetClientSize(800, 600);
    int x = 0, y = 0, width = 0, height = 0;
    window->RunInWindowThread([&] { WND::GetPosition(window->GetHandle(), x, y); });
    window->GetClientSize(width, height);
    EXPECT_EQ(x, 50);
    // The requested -30 would put the top edge above the screen, so y ends at 0 while x keeps its
    // 50.
    EXPECT_EQ(y, 0);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
}

TEST_F(WindowTest, StyleFollowsResizableAndDecoratedAndKeepsTheClientSize)
{
    const WND::WindowHandle handle = window->GetHandle();
    EXPECT_EQ(WND::GetStyle(handle), WS_OVERLAPPEDWINDOW);
    window->SetResizable(false);
    // Compared with WS_OVERLAPPEDWINDOW, the sizing frame and the maximize box are gone, the two
    // parts that let a user resize the window.
    EXPECT_EQ(WND::GetStyle(handle), WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    window->SetDecorated(false);
    EXPECT_EQ(WND::GetStyle(handle), 0u);
    window->SetResizable(true); // stored only while undecorated
    EXPECT_EQ(WND::GetStyle(handle), 0u);
    window->SetDecorated(true);
    // The resizable flag set while undecorated takes effect now; had it been lost, the fixed-size
    // style from before would return.
    EXPECT_EQ(WND::GetStyle(handle), WS_OVERLAPPEDWINDOW);
    int width = 0, height = 0;
    window->GetClientSize(width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
}

TEST_F(WindowTest, TopMostIsLoggedAndClearedByItsTimer)
{
    TST::LogCapture& capture = *log;
    window->SetTopMost(true);
    EXPECT_TRUE(capture.Contains("Changing TOPMOST on window to: true", "INFO", "Quarrow.SYS"));
    EXPECT_TRUE(WND::IsTopMost(window->GetHandle()));
    // The timer message is posted by hand, so the test need not wait for the real timer to expire.
    ASSERT_TRUE(WND::PostMessage(window->GetHandle(), WM_TIMER, SYS::Win32::kClearTopMostTimerId, 0));
    Sync();
    EXPECT_FALSE(WND::IsTopMost(window->GetHandle()));
    EXPECT_TRUE(capture.Contains("Changing TOPMOST on window to: false", "INFO", "Quarrow.SYS"));
}

TEST_F(WindowTest, CursorIsAppliedOnTheWindowThread)
{
    // Only the address matters, as a recognisable cursor value. Being static, the object is still
    // valid if the class holds the pointer after the test body ends.
    static int cursorObject = 0;
    window->SetCursor(&cursorObject);
    Sync();
    EXPECT_EQ(WND::GetClassCursor(), &cursorObject);
    // The cursor belongs to the window class and not to this window, so it is cleared for the
    // tests that follow.
    window->RunInWindowThread([] { WND::SetClassCursor(nullptr); });
}

TEST_F(WindowTest, TrayAndBalloonAreWrittenToTheLog)
{
    TST::LogCapture& capture = *log;
    window->ShowBalloon("Friends", "Alia is online", 5);
    EXPECT_TRUE(capture.Contains("Notification (5 s): Friends: Alia is online", "INFO", "Quarrow.SYS.Window"));
}

namespace {

// File-scope variables because a window procedure is a plain function and cannot capture a test's
// locals.
std::vector<WND::Message> hostMessages;
std::vector<uint8_t> hostCopyData;

// Stands in for a host program's window procedure: it records each message and unpacks copied data
// while the message is being handled.
int32_t HostProcedure(WND::WindowHandle window, uint32_t message, uint32_t wParam, uint32_t lParam)
{
    hostMessages.push_back(WND::Message{window, message, wParam, lParam});
    if (message == WM_COPYDATA) {
        uint32_t tag = 0;
        WND::QueryCopyData(lParam, tag, hostCopyData);
        EXPECT_EQ(tag, SYS::Win32::kCopyDataTag);
    }
    return 0;
}

} // namespace

TEST(ExternalWindowTest, DrivesTheHostThroughAHiddenWindow)
{
    SYS::Window::SetMainThreadPoster(&PumpHost::Post);
    // The record is shared by the whole process, and the checks below rely on the first entry
    // coming from this window's constructor.
    hostMessages.clear();
    const WND::WindowHandle host = WND::CreateMessageWindow("Host");
    WND::SetWindowProcedure(host, HostProcedure);
    {
        SYS::Window window(host);
        EXPECT_TRUE(window.IsExternal());
        EXPECT_EQ(window.GetHandle(), host);
        EXPECT_NE(window.GetMessageTarget(), host);
        EXPECT_FALSE(window.IsActive());
        ASSERT_FALSE(hostMessages.empty());
        // The constructor introduces itself to the host: wParam carries the id of the window
        // thread and lParam the hidden window that the host is to send its messages to.
        EXPECT_EQ(hostMessages[0].message, SYS::Win32::kHostThreadMessage);
        EXPECT_EQ(hostMessages[0].wParam, window.GetWindowThreadId());
        EXPECT_EQ(hostMessages[0].lParam, window.GetMessageTarget());

        ASSERT_TRUE(WND::PostMessage(window.GetMessageTarget(), SYS::Win32::kHostGotFocusMessage, 0, 0));
        window.RunInWindowThread([] {});
        EXPECT_TRUE(window.IsActive());

        window.SendCopyData({'h', 'i'});
        window.RunInWindowThread([] {});
        // The two data bytes are preceded by four bytes that hold 2 in little-endian order, here
        // equal to the number of data bytes.
        EXPECT_EQ(hostCopyData, (std::vector<uint8_t>{2, 0, 0, 0, 'h', 'i'}));
        // WM_COPYDATA names its sender in wParam, which is the hidden window and not the host.
        EXPECT_EQ(hostMessages.back().wParam, window.GetMessageTarget());

        window.SetTitle("Hosted");
        EXPECT_EQ(WND::GetTitle(host), "Hosted");
    }
    // The block above has destroyed the Window object, but the host's own window must survive it;
    // whoever created that window destroys it, here the test.
    EXPECT_TRUE(WND::IsWindow(host));
    WND::DestroyWindow(host);
}

// A host id that names no window here is a host program: without its
// channel there is nothing to drive.
TEST(ExternalWindowTest, UnreachableHostEndsTheConstructorWithAnError)
{
    SYS::Window::SetMainThreadPoster(&PumpHost::Post);
    TST::LogCapture capture;
    try {
        SYS::Window window(0x7FFF1234u);
        ADD_FAILURE() << "no host to reach";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "The host window could not be reached.");
    }
    // The log shows the handle in decimal: 0x7FFF1234 is 2147422772.
    EXPECT_TRUE(capture.Contains("Cannot reach the host window 2147422772", "ERROR"));
}

// GoogleTest runs suites whose names end in DeathTest first, before other tests have started the
// PumpHost thread. This matters because a forked child keeps only the calling thread, so an
// already created host would never run its queue there.
TEST(WindowDeathTest, FailedCreationEndsTheConstructorWithAnError)
{
    // The body runs in a child process, so the changed video driver does not affect other tests.
    // The exit code tells the outcomes apart: 3 for the expected error, 4 for another message, 5
    // if the constructor returned.
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
            SYS::Window::SetMainThreadPoster(&PumpHost::Post);
            try {
                SYS::Window window("Never", 10, 10);
            } catch (const std::runtime_error& e) {
                _exit(std::string(e.what()) == "The game window could not be created." ? 3 : 4);
            }
            _exit(5);
        },
        testing::ExitedWithCode(3), "");
}

TEST(WindowDeathTest, PumpEndsTheProcessWhenItsWindowIsGone)
{
    // The window is destroyed on its own thread behind the pump's back, after which posting to it
    // fails. The pump is expected to end the child with code 0 once the quit event wakes it; if it
    // is still running after ten seconds, code 7 fails the test.
    EXPECT_EXIT(
        {
            SYS::Window::SetMainThreadPoster(&PumpHost::Post);
            SYS::Window* window = new SYS::Window("Vanishing", 10, 10);
            const WND::WindowHandle handle = window->GetHandle();
            const WND::WindowHandle target = window->GetMessageTarget();
            window->RunInWindowThread([handle] { WND::DestroyWindow(handle); });
            EXPECT_FALSE(WND::PostMessage(target, WM_USER, 0, 0));
            // Any event wakes the pump, which then finds its window gone.
            SDL_Event quit;
            SDL_zero(quit);
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            sleep(10);
            _exit(7);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
