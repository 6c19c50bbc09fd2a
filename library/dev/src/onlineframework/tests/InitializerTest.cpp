/*
 * Checks the UDP port probe and the life of the shared hub across several starts. The port tests
 * first look for real free ports on this machine, occupy some of them with plain sockets and
 * compare the probe's answer with what is left. The last test starts and releases two initializers
 * in turn and follows the one hub through its reference count and its Lua state.
 */
#include <ace/INET_Addr.h>
#include <ace/SOCK_Dgram.h>

#include <gtest/gtest.h>

#include "library/dev/src/lua/GlobalState.h"
#include "library/dev/src/npc/client/MeridelRequestHandler.h"
#include "library/dev/src/onlineframework/Initializer.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/onlineframework/tests/support/HubFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using OnlineFramework::Initializer;
using OnlineFramework::OnlineClient;

// Holds a UDP port on every address, as another program would.
class HeldPort
{
public:
    // The socket is opened without an error report. A port already in use just leaves `held`
    // false, so callers must ask IsHeld.
    explicit HeldPort(unsigned short port) { held = socket.open(ACE_INET_Addr(port)) == 0; }
    ~HeldPort() { socket.close(); }
    bool IsHeld() const { return held; }

private:
    ACE_SOCK_Dgram socket;
    bool held = false;
};

// Being able to hold the port means it was free. The temporary closes its socket before the
// function returns, so the port is available again, but nothing reserves it.
bool IsFree(unsigned short port)
{
    return HeldPort(port).IsHeld();
}

// The first of three free ports in a row from `from` on.
unsigned short FreeRun(unsigned short from)
{
    // The bound keeps port + 2 at 60001 or below, well inside an unsigned short. Zero means that
    // no run was found.
    for (unsigned short port = from; port < 60000; ++port)
        if (IsFree(port) && IsFree(static_cast<unsigned short>(port + 1)) && IsFree(static_cast<unsigned short>(port + 2)))
            return port;
    return 0;
}

TEST(InitializerTest, ProbeOpensTheFirstFreePortAndClosesItAgain)
{
    OFWTEST::StartNetwork();
    const unsigned short first = FreeRun(41500);
    ASSERT_NE(first, 0);
    EXPECT_EQ(Initializer::ProbeUdpPort(first), first);
    EXPECT_TRUE(IsFree(first));
    {
        HeldPort a(first);
        HeldPort b(static_cast<unsigned short>(first + 1));
        ASSERT_TRUE(a.IsHeld() && b.IsHeld());
        TST::LogCapture log;
        // With first and first + 1 held, the probe has to take two steps. FreeRun made sure that
        // the third port was free.
        EXPECT_EQ(Initializer::ProbeUdpPort(first), first + 2);
        // The taken ports are passed over unreported.
        for (const TST::LogEntry& entry : log.Entries())
            EXPECT_NE(entry.level, "ERROR") << entry.message;
    }
    EXPECT_TRUE(IsFree(static_cast<unsigned short>(first + 2)));
}

TEST(InitializerTest, ServersOnThisMachineKeepTheProbeOnLoopback)
{
    OFWTEST::StartNetwork();
    const struct
    {
        const char* host;
        bool loopback;
    } cases[] = {{"", true},          {"localhost", true},  {"127.0.0.1", true},
                 {"127.4.5.6", true}, {"10.1.2.3", false}, {"192.0.2.7", false}};
    for (const auto& c : cases)
        EXPECT_EQ(Initializer::IsLoopbackHost(c.host), c.loopback) << c.host;

    const unsigned short first = FreeRun(42500);
    ASSERT_NE(first, 0);
    EXPECT_EQ(Initializer::ProbeUdpPort(first, true), first);
    EXPECT_TRUE(IsFree(first));
    // Held on every address, the port is taken for loopback too.
    HeldPort held(first);
    ASSERT_TRUE(held.IsHeld());
    EXPECT_EQ(Initializer::ProbeUdpPort(first, true), first + 1);
}

TEST(InitializerTest, ProbeEndsAtTheLastPort)
{
    OFWTEST::StartNetwork();
    HeldPort last(65535);
    if (!last.IsHeld())
        GTEST_SKIP() << "port 65535 is in use here";
    TST::LogCapture log;
    // 65535 is the highest port, so the probe has nowhere to go on to. It returns 0 and does not
    // wrap round to low numbers.
    EXPECT_EQ(Initializer::ProbeUdpPort(65535), 0);
    EXPECT_TRUE(log.Contains("No UDP port could be opened from 65535 to 65535", "WARN", "Quarrow.OFW")) << log.Dump();
}

TEST(InitializerTest, EveryStartSharesOneHubAndReleaseKeepsIt)
{
    OFWTEST::StartNetwork();
    LUA::CreateGlobalState();
    OFWTEST::ConfigInitializer gameInitializer;
    Initializer first;
    EXPECT_STREQ(first.GetName(), "Online Framework");
    EXPECT_EQ(first.GetPriority(), 100u);
    ASSERT_TRUE(first.Initialize(gameInitializer));
    OnlineClient* const hub = OnlineClient::PeekInstance();
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->GetReferenceCount(), 1);
    EXPECT_EQ(hub->GetMissionRequestHandler().GetLuaState(), LUA::GetGlobalState());
    // Release only takes the Lua state away from the hub. The instance and the reference taken by
    // Initialize both stay.
    first.Release();
    EXPECT_EQ(OnlineClient::PeekInstance(), hub);
    EXPECT_EQ(hub->GetMissionRequestHandler().GetLuaState(), nullptr);

    Initializer second;
    ASSERT_TRUE(second.Initialize(gameInitializer));
    EXPECT_EQ(OnlineClient::PeekInstance(), hub);
    // The count is 2 although the first initializer was released, because each Initialize adds a
    // reference that Release does not return.
    EXPECT_EQ(hub->GetReferenceCount(), 2);
    EXPECT_EQ(hub->GetMissionRequestHandler().GetLuaState(), LUA::GetGlobalState());
    second.Release();
    EXPECT_EQ(hub->GetMissionRequestHandler().GetLuaState(), nullptr);

    // One call for each of the two Initialize calls. Only after the second is the instance gone,
    // and the global Lua state is destroyed after that.
    OnlineClient::ReleaseInstance();
    OnlineClient::ReleaseInstance();
    EXPECT_EQ(OnlineClient::PeekInstance(), nullptr);
    LUA::DestroyGlobalState();
}

} // namespace
