/*
 * Checks how a message is broken into lines, how its window is drawn and closed, and how a window
 * asked for on another thread reaches the window thread. Run and RunHere block until the window is
 * closed, so a helper thread waits for IsOpen and then calls Close. In the last test the test
 * thread plays the host: it takes over the window from the worker, runs it, and returns the result
 * through a promise.
 */
#include "launcher/src/MessageWindow.h"

#include <future>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/src/Texts.h"
#include "launcher/src/tests/support/LauncherFixture.h"
#include "platform/window/NativeWindow.h"

namespace {

TEST(MessageWindowTest, TextIsSplitAtItsBreaksAndWrappedAtBlanks)
{
    struct Row
    {
        std::string text;
        std::vector<std::string> lines;
    };
    // With a limit of 5, "ab cd" fits exactly and "ef" moves to the next line, while a word
    // without blanks is cut into 5, 5 and 2. CR LF counts as one break, so two pairs leave one
    // empty line.
    const Row rows[] = {
        {"one\r\n\r\ntwo", {"one", "", "two"}},
        {"short", {"short"}},
        {"aaa bbb ccc", {"aaa", "bbb", "ccc"}},
        {"abcdefghijkl", {"abcde", "fghij", "kl"}},
        {"ab cd ef\ngh", {"ab cd", "ef", "gh"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Launcher::WrapMessage(row.text, 5), row.lines);
    }
}

// The launcher's own window shows the text and ends on OK; it is drawn
// (dark text on the light ground) before it opens.
TEST(MessageWindowTest, TheWindowShowsTheTextAndClosesOnOk)
{
    ASSERT_TRUE(WND::Initialize()) << WND::GetLastError();
    const std::string text = Launcher::JoinTexts({101, 515, 517});
    Launcher::MessageWindow window("Lumenfield Park", text, Launcher::MessageIcon::Error);
    ASSERT_GE(window.Lines().size(), 3u);
    EXPECT_EQ(window.Lines().front(), Launcher::WrapMessage(text, 58).front());
    const Launcher::ArgbImage& picture = window.Picture();
    int dark = 0;
    for (int y = 18; y < 18 + 20; ++y)
        for (int x = 18; x < Launcher::MessageWindow::kWidth - 18; ++x)
            dark += (picture.At(x, y) & 0xFF) < 0x80;
    EXPECT_GT(dark, 20) << "the first line is drawn";

    auto closer = std::async(std::launch::async, [&] {
        EXPECT_TRUE(LauncherTest::WaitUntil([&] { return window.IsOpen(); }));
        window.Close();
    });
    EXPECT_TRUE(window.Run());
    closer.get();
    EXPECT_FALSE(window.IsOpen());
}

// Off the window thread a window goes to the host, which runs it on the
// window thread; without a host it is not shown.
TEST(MessageWindowTest, AnotherThreadsWindowIsRunByTheHost)
{
    ASSERT_TRUE(WND::Initialize()) << WND::GetLastError();
    Launcher::MessageWindow window("Lumenfield Park", "From a worker", Launcher::MessageIcon::Warning);
    EXPECT_FALSE(std::async(std::launch::async, [&] { return window.Run(); }).get());

    std::mutex mutex;
    Launcher::MessageWindow* handed = nullptr;
    std::promise<bool> result;
    // Blocks the worker inside its Run until the promise is set, as a real host would. The pointer
    // is published under the mutex because two threads use it.
    Launcher::MessageWindow::SetHost([&](Launcher::MessageWindow& box) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            handed = &box;
        }
        return result.get_future().get();
    });
    auto worker = std::async(std::launch::async, [&] { return window.Run(); });
    ASSERT_TRUE(LauncherTest::WaitUntil([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return handed == &window;
    }));
    auto closer = std::async(std::launch::async, [&] {
        EXPECT_TRUE(LauncherTest::WaitUntil([&] { return window.IsOpen(); }));
        window.Close();
    });
    // RunHere returns only after the closer has closed the window; its result then releases the
    // worker.
    result.set_value(window.RunHere());
    closer.get();
    EXPECT_TRUE(worker.get());
    // The host refers to locals of this test, so it must be removed before they go.
    Launcher::MessageWindow::SetHost(nullptr);
}

} // namespace
