// The soccer module in a session: the game window's focus reaching the
// sport's callbacks at the next frame, the in-game interface loaded again
// with the global data, and the match client's first connection through the
// hub on loopback, with a damaged action read on its connection.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "golara/src/client/GolaraGameEngine.h"
#include "golara/src/client/GolaraInitializer.h"
#include "arbor/src/client/tests/support/ModuleFixture.h"
#include "library/dev/src/gaf/tests/support/ModuleStart.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/nfw/MatchMessages.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/onlineframework/testing/FakeRealTimeServer.h"
#include "zandor/src/GameEngineGameState.h"
#include "zandor/src/Network.h"
#include "library/dev/src/sys/LoopHandler.h"
#include "library/dev/src/sys/Singleton.h"
#include "library/dev/src/sys/Window.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/testsupport/WindowPumpHost.h"

namespace {

using SessionFactory = ArborTest::BareModuleFactory<ArborTest::BareModuleInitializer<Golara::Initializer>>;

// Starts the soccer module for each test with a configuration that names a fake real-time server's
// port, then hands the tests the engine and its game state. Nothing connects during SetUp; the
// connection test does that itself.
class SoccerSessionTest : public ArborTest::ModuleFixture
{
protected:
    void SetUp() override
    {
        ArborTest::ModuleFixture::SetUp();
        // Static, so the factory outlives the module of each test. Its configuration is written
        // anew each time because every fixture has its own server and port.
        static SessionFactory factory;
        // Names under ".invalid" never resolve in DNS, so this host can only be reached through a
        // resolver that a test installs itself.
        factory.configuration = dir.WriteFile("brisk.cfg", "[Server]\nName=soccer-main.invalid\nPort=" +
                                                               std::to_string(server.GetPort()) + "\nTimeServerPort=0\n");
        engine = dynamic_cast<Golara::GameEngine*>(GAFTest::StartModule("GolaraSession", factory));
        ASSERT_NE(engine, nullptr);
        state = dynamic_cast<Zandor::GameEngineGameState*>(engine->GetGameState());
        ASSERT_NE(state, nullptr);
    }

    void Run(const std::string& code)
    {
        ASSERT_EQ(LUA::GetGlobalState()->DoString(code.c_str()), 0) << code;
    }
    // Reads a Lua global as a number, the form in which the chunks below keep their counters.
    double Number(const char* name) { return LUA::GetGlobalState()->GetGlobal(name).GetNumber(); }

    OnlineFramework::Testing::FakeRealTimeServer server;
    TST::TempDir dir;
    Golara::GameEngine* engine = nullptr;
    Zandor::GameEngineGameState* state = nullptr;
};

TEST_F(SoccerSessionTest, AFocusChangeReachesTheSportOnceAtTheNextFrame)
{
    TST::WindowPumpHost::Install();
    std::unique_ptr<SYS::Window> window(new SYS::Window("Soccer focus test", 64, 48));
    // The window is made the game window before the state starts, and it is taken out of that role
    // again at the end before it is destroyed.
    SYS::Window::SetGameWindow(window.get());
    state->Start();
    // The counters go up by 1 only when self is the Golara table, so a callback called without its
    // object would add 0 and fail the checks.
    Run("activated = 0 deactivated = 0 Golara = {}"
        " function Golara:OnWindowFocusActivated() activated = activated + (self == Golara and 1 or 0) end"
        " function Golara:OnWindowFocusDeactivated() deactivated = deactivated + (self == Golara and 1 or 0) end");

    window->SetActive(true);
    EXPECT_EQ(Number("activated"), 0.0) << "the window thread only records the change";
    SYS::FireBeforeFrame();
    EXPECT_EQ(Number("activated"), 1.0);

    window->SetActive(false);
    EXPECT_EQ(Number("deactivated"), 0.0);
    // Two frames for one change: the first delivers it and the second must find nothing left, so
    // the count stays at 1.
    SYS::FireBeforeFrame();
    SYS::FireBeforeFrame();
    EXPECT_EQ(Number("deactivated"), 1.0) << "once, at the next frame";

    // Regained and lost again within one frame: nothing.
    window->SetActive(true);
    window->SetActive(false);
    // The window is inactive both at the last frame and at this one, so neither callback has a
    // change to hear about.
    SYS::FireBeforeFrame();
    EXPECT_EQ(Number("activated"), 1.0);
    EXPECT_EQ(Number("deactivated"), 1.0);

    // The frame signal does not report errors: the handler does.
    Run("function Golara:OnWindowFocusActivated() error('focus found badly') end");
    // The callback now raises a Lua error. It must end in the log with its stack trace and its
    // message, and must not leave the frame signal as a C++ exception.
    window->SetActive(true);
    {
        TST::LogCapture log;
        EXPECT_NO_THROW(SYS::FireBeforeFrame());
        EXPECT_TRUE(log.Contains("Exception stack trace:")) << log.Dump();
        EXPECT_NE(log.Dump().find("focus found badly"), std::string::npos) << log.Dump();
    }

    // Stopped, the state no longer hears the window.
    state->Stop();
    // The window was last active, so this is a real change. The count stays at 1 only because the
    // stopped state no longer passes it on.
    window->SetActive(false);
    SYS::FireBeforeFrame();
    EXPECT_EQ(Number("deactivated"), 1.0);

    SYS::Window::SetGameWindow(nullptr);
    window.reset();
}

TEST_F(SoccerSessionTest, LoadingTheGlobalDataTwiceLeavesOneHiddenInterface)
{
    // The interface files must be in the directory before the global data is loaded, since the
    // test relies on LoadGlobalData to create the interface from them.
    ArborTest::WriteIngameInterface(dir, engine->GetInitializer());
    TST::LogCapture log;
    engine->LoadGlobalData();
    // Checked for null only. The pointer is not used after the second load, which may replace that
    // widget.
    GUI::Widget* const first = state->GetIngameInterface();
    ASSERT_NE(first, nullptr) << log.Dump();
    engine->LoadGlobalData();
    GUI::Widget* const second = state->GetIngameInterface();
    ASSERT_NE(second, nullptr) << log.Dump();
    EXPECT_FALSE(second->IsSelfVisible());
    ASSERT_NE(second->GetParent(), nullptr);
    // Counts the widgets of that name under the shared parent. A second load that added an
    // interface without removing the old one would give 2. A parent without a child list leaves
    // the count at 0, which fails the check as well.
    std::size_t interfaces = 0;
    if (const std::vector<GUI::Widget*>* children = second->GetParent()->GetChildren())
        for (const GUI::Widget* child : *children)
            interfaces += child->GetName() == "IngameInterface" ? 1 : 0;
    EXPECT_EQ(interfaces, 1u);
    EXPECT_FALSE(log.Contains("_interfaceElementsXML")) << log.Dump();

    // Leaving the in-game state keeps it hidden.
    second->Show();
    state->Stop();
    EXPECT_FALSE(second->IsSelfVisible());
}

TEST_F(SoccerSessionTest, TheFirstConnectGoesThroughTheHubAndASecondDoesNothing)
{
    // Given back at the end: the network's own reference keeps it meanwhile.
    SYS::SingletonReference<OnlineFramework::OnlineClient> hubReference;
    OnlineFramework::OnlineClient* const hub = hubReference.Acquire();
    // Any host name resolves to loopback with the port it was asked for, which leads the
    // unreachable name in the configuration to the fake server.
    hub->SetResolver([](const std::string&, unsigned short port) {
        return std::vector<ACE_INET_Addr>{ACE_INET_Addr(port, "127.0.0.1")};
    });
    Zandor::Network& network = engine->GetNetwork();
    ASSERT_FALSE(network.IsConnected());
    TST::LogCapture log;
    // The callback is defined before Connect because the connection completes within that call:
    // the same chunk already sees IsConnected as true, and the counter is 1 right after it.
    Run("completed = 0 function GameEngine.Network:OnConnectionCompleted() completed = completed + 1 end"
        " GameEngine.Network:Connect() connected = GameEngine.Network:IsConnected()");
    EXPECT_TRUE(LUA::GetGlobalState()->GetGlobal("connected").GetBoolean()) << log.Dump();
    EXPECT_EQ(Number("completed"), 1.0);
    EXPECT_EQ(network.GetActivity(), 10);
    // The server's count is waited for, since it may notice the connection later than the client
    // does.
    EXPECT_TRUE(server.WaitForConnections(1, 30000));
    // Kept to compare with the handler after the second Connect.
    NFW::Client::ActionHandler* const handler = network.GetActionHandler();
    EXPECT_NE(handler, nullptr);

    // A second Connect while connected must leave everything alone: no second callback, the same
    // handler and still one connection at the server.
    Run("GameEngine.Network:Connect()");
    EXPECT_EQ(Number("completed"), 1.0);
    EXPECT_EQ(network.GetActionHandler(), handler);
    EXPECT_EQ(server.CountConnections(), 1u);

    // An avatar event cut inside its parameter length, read on the hub's
    // connection: the match client's handler reports it, no script hears it.
    Run("heard = 0 function GameEngine.Network:HandleAvatarEvent() heard = heard + 1 end");
    // The body is 15 bytes long, one 0x09 and fourteen zeros, and stops before the parameter
    // length is complete.
    NET::Message packet =
        NETTEST::PacketOf(NFW::Client::kActionMessage, std::string(1, '\x09') + std::string(14, '\0'));
    // The packet is put on the hub's main connection with this network's stream id, so it takes
    // the path of a message that really came from the server.
    ASSERT_TRUE(NETTEST::InjectInto(hub->GetMainConnection(), network.GetStreamId(),
                                    NETTEST::LoopbackAddress(server.GetPort()), packet));
    // The injected packet is handled here, on the engine's own network step. The read error is
    // logged and does not come out of this call.
    engine->ProcessNetwork();
    EXPECT_TRUE(log.Contains("Exception [Read Failed: std::vector]", "ERROR")) << log.Dump();
    EXPECT_EQ(Number("heard"), 0.0);
}

} // namespace
