// Scripts between the host page and the game, through a game window in
// external mode whose host window the test owns.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "library/dev/src/gaf/BrowserPluginComponent.h"
#include "library/dev/src/gaf/tests/support/EngineFixture.h"
#include "library/dev/src/sys/Window.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/WindowPumpHost.h"
#include "platform/window/NativeWindow.h"
#include "platform/winconst/WinConstants.h"

namespace {

// Guards hostReceived between the window procedure, which appends, and a test body that reads the
// list.
std::mutex hostMutex;
std::vector<std::pair<uint32_t, std::vector<uint8_t>>> hostReceived;

// Keeps tag and bytes of each readable copy-data message. The block is copied into the list
// because the test looks at it after the message has been handled.
int32_t HostProcedure(WND::WindowHandle, uint32_t message, uint32_t, uint32_t lParam)
{
    if (message == WIN::WM_COPYDATA) {
        uint32_t tag = 0;
        std::vector<uint8_t> block;
        if (WND::QueryCopyData(lParam, tag, block)) {
            std::lock_guard<std::mutex> lock(hostMutex);
            hostReceived.emplace_back(tag, block);
        }
    }
    return 0;
}

// Builds the form both directions use: the text length in four bytes, lowest first, then the
// characters without a terminator. "x = 1" becomes 5, 0, 0, 0 and five characters, nine bytes in
// all.
std::vector<uint8_t> Block(const std::string& text)
{
    std::vector<uint8_t> block;
    for (int shift = 0; shift < 32; shift += 8)
        block.push_back(static_cast<uint8_t>(text.size() >> shift));
    block.insert(block.end(), text.begin(), text.end());
    return block;
}

// The test owns the host window and the game window, while the component belongs to the engine
// once it is added. That is why TearDown deletes the windows but not the component.
class BrowserPluginComponentTest : public GAFTest::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        TST::WindowPumpHost::Install();
        hostReceived.clear();
        host = WND::CreateMessageWindow("Host page");
        WND::SetWindowProcedure(host, HostProcedure);
        // The game window is built on the host's handle and the component on the game window,
        // which fixes the order of these lines.
        window = new SYS::Window(host);
        component = new GAF::BrowserPluginComponent(window);
        engine->AddComponent(component);
    }

    void TearDown() override
    {
        // The engine deletes its components, which leave the window first.
        EngineFixture::TearDown();
        delete window;
        WND::DestroyWindow(host);
    }

    // What the host page does: a block to the game's message window.
    void HostSends(uint32_t tag, const std::vector<uint8_t>& block)
    {
        // A failed assertion here leaves this helper alone; the calling test goes on, though it is
        // marked as failed.
        ASSERT_TRUE(WND::SendCopyData(window->GetMessageTarget(), host, tag, block));
    }
    // Every message posted before has been handled once this returns.
    void Sync() { window->RunInWindowThread([] {}); }

    WND::WindowHandle host = 0;
    SYS::Window* window = nullptr;
    GAF::BrowserPluginComponent* component = nullptr;
};

// Receiving and running are separate steps: after Sync the chunks have arrived and been logged,
// yet the global is still nil. The first compute step runs both in order and gives "ab". The
// second must find nothing left to run, or the text would become "abab".
TEST_F(BrowserPluginComponentTest, ChunksReceivedBetweenFramesRunInOrderAtTheNextComputeStep)
{
    TST::LogCapture capture;
    HostSends(GAF::BrowserPluginComponent::kLuaTag, Block("trace = (trace or '') .. 'a'"));
    HostSends(GAF::BrowserPluginComponent::kLuaTag, Block("trace = (trace or '') .. 'b'"));
    Sync();
    EXPECT_TRUE(Global("trace").IsNil()) << "chunks wait for the loop thread";
    EXPECT_TRUE(capture.Contains("Received Lua from browser plugin: 'trace = (trace or '') .. 'a''", "DEBUG"));

    engine->ComputeFrame();
    EXPECT_EQ(Text("trace"), "ab");
    engine->ComputeFrame();
    EXPECT_EQ(Text("trace"), "ab");
}

// One chunk does not compile, one raises an error while running, and one is empty, which is valid
// Lua. The last sets a global, which shows that none of them stopped the queue.
TEST_F(BrowserPluginComponentTest, BrokenChunksAreReportedAndTheNextOnesStillRun)
{
    TST::LogCapture capture;
    HostSends(GAF::BrowserPluginComponent::kLuaTag, Block("this is not lua"));
    HostSends(GAF::BrowserPluginComponent::kLuaTag, Block("error('boom')"));
    HostSends(GAF::BrowserPluginComponent::kLuaTag, Block(""));
    HostSends(GAF::BrowserPluginComponent::kLuaTag, Block("after = true"));
    Sync();
    engine->ComputeFrame();
    EXPECT_TRUE(Global("after").GetBoolean());
    bool compileError = false;
    bool runError = false;
    for (const TST::LogEntry& entry : capture.Entries()) {
        if (entry.level != "ERROR")
            continue;
        compileError = compileError || entry.message.find("[string \"this is not lua\"]:1:") != std::string::npos;
        runError = runError || entry.message.find("boom") != std::string::npos;
    }
    EXPECT_TRUE(compileError);
    EXPECT_TRUE(runError);
}

TEST_F(BrowserPluginComponentTest, OtherMessagesGoOnToTheNextHandlers)
{
    // This handler is connected after the component's own, so it sees what the component lets
    // through. One foreign tag is expected: blocks with the Lua tag stop at the component, even
    // the malformed one.
    std::vector<uint32_t> seen;
    boost::signals2::scoped_connection later =
        window->ConnectMessageHandler([&seen](unsigned message, unsigned, unsigned lParam, int*) {
            uint32_t tag = 0;
            std::vector<uint8_t> block;
            if (message == WIN::WM_COPYDATA && SYS::Win32::GetCopyData(lParam, tag, block))
                seen.push_back(tag);
            return 1;
        });
    TST::LogCapture capture;
    HostSends(0x12345678, Block("not for the plugin"));
    HostSends(GAF::BrowserPluginComponent::kLuaTag, Block("taken = true"));
    // The length field claims 40 characters but one follows, hence the 5 bytes in the warning.
    HostSends(GAF::BrowserPluginComponent::kLuaTag, {40, 0, 0, 0, 'x'});
    Sync();
    EXPECT_EQ(seen, std::vector<uint32_t>{0x12345678});
    EXPECT_TRUE(capture.Contains(
        "Dropped a message from browser plugin: 5 bytes, shorter than its length field says", "WARN"));
    engine->ComputeFrame();
    EXPECT_TRUE(Global("taken").GetBoolean());
}

TEST_F(BrowserPluginComponentTest, JavaScriptGoesToTheHostPage)
{
    TST::LogCapture capture;
    Run("GameEngine.BrowserPlugin:CallJavaScript(\"showScore(3)\")");
    // Waits for the window thread, so that the block has reached the host before the list is read.
    Sync();
    {
        std::lock_guard<std::mutex> lock(hostMutex);
        ASSERT_EQ(hostReceived.size(), 1u);
        EXPECT_EQ(hostReceived[0].first, GAF::BrowserPluginComponent::kJavaScriptTag);
        EXPECT_EQ(hostReceived[0].second, Block("showScore(3)"));
    }
    EXPECT_TRUE(capture.Contains("Sending JavaScript to browser plugin: 'showScore(3)'", "DEBUG"));
    // Called with a dot, the plugin table is argument 1, so the table given in place of a string
    // is reported as argument 2.
    EXPECT_THAT(Fail("GameEngine.BrowserPlugin.CallJavaScript(GameEngine.BrowserPlugin, {})"),
                testing::EndsWith("bad argument #2 to 'CallJavaScript' (bad argument)"));
}

TEST(BrowserPluginBlockTest, LengthFieldMustFitTheBlock)
{
    // A null text marks a block that must be refused. Bytes beyond the stated length are
    // tolerated: a field of 3 before "abcd" reads "abc". Two bytes cannot even hold the field. In
    // the last row, adding the field's own 4 bytes to 0xFFFFFFFF in 32 bits would wrap to 3, and
    // such a sum must not pass as fitting.
    const std::pair<std::vector<uint8_t>, const char*> rows[] = {
        {Block("x = 1"), "x = 1"},
        {Block(""), ""},
        {{3, 0, 0, 0, 'a', 'b', 'c', 'd'}, "abc"},
        {{4, 0, 0, 0, 'a'}, nullptr},
        {{1, 0}, nullptr},
        {{0xFF, 0xFF, 0xFF, 0xFF}, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.first));
        std::string text;
        EXPECT_EQ(GAF::BrowserPluginComponent::ReadBlockText(row.first, text), row.second != nullptr);
        if (row.second) {
            EXPECT_EQ(text, row.second);
        }
    }
}

} // namespace
