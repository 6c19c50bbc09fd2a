#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/onlineframework/ConnectionHandler.h"
#include "library/dev/src/onlineframework/LoginStandAlone.h"
#include "library/dev/src/onlineframework/NetworkEventHandler.h"
#include "library/dev/src/onlineframework/ZMAgentManager.h"
#include "library/dev/src/onlineframework/testing/FakeRealTimeServer.h"
#include "library/dev/src/onlineframework/tests/support/RunProtected.h"
#include "library/dev/src/onlineframework/tests/support/TeleportFixture.h"

namespace {

// Counts the per-release hooks the handlers call.
class DropCountingBehavior : public OnlineFramework::SpecificBehavior
{
public:
    void ConnectEmbeddedServices() override {}
    void RegisterLua(LuaPlus::LuaObject&) override {}
    void HandleEvent(int) override {}
    void OnAvatarSelected() override {}
    void OnSpawnAck(const std::string& code) override { spawnAcks.push_back(code); }
    void OnConnectionDrop(std::uint32_t streamId) override { drops.push_back(streamId); }

    std::vector<std::string> spawnAcks;
    std::vector<std::uint32_t> drops;
};

class ConnectionEventsTest : public OFWTEST::TeleportTest
{
protected:
    ConnectionEventsTest()
    {
        Configure(OFWTEST::ServerSection("127.0.0.1", server.GetPort(), "http://127.0.0.1:1/x"));
        hub->Initialize();
        behavior = new DropCountingBehavior;
        hub->SetSpecificBehavior(behavior);
        EXPECT_EQ(OFWTEST::RunProtected(state, "results = {}\n"
                                               "Client.Login:RegisterLoginCallback(function(t) results[#results + 1] = t.status end)\n"
                                               "Meridel.CloseErrorMessageWithoutAction = function() end\n"
                                               "Meridel.HandleServerDisconnection = function() end\n"),
                  "");
    }

    OnlineFramework::LoginClient& Login() { return hub->GetLoginClient(); }
    OnlineFramework::ConnectionHandler& Connection() { return hub->GetConnectionHandler(); }
    std::vector<int> Results()
    {
        std::vector<int> statuses;
        const LuaPlus::LuaObject results = state->GetGlobal("results");
        for (int i = 1; i <= results.GetN(); ++i)
            statuses.push_back(static_cast<int>(results.GetByIndex(i).GetNumber()));
        return statuses;
    }
    void StartLogin()
    {
        ASSERT_EQ(OFWTEST::RunProtected(state, "Client.Login:Authentication('ann', 'pw', '')"), "");
    }

    OnlineFramework::Testing::FakeRealTimeServer server;
    DropCountingBehavior* behavior = nullptr;
};

TEST_F(ConnectionEventsTest, DropsOfTheMainStreamEndTheLogin)
{
    ASSERT_TRUE(hub->Connect());
    const std::uint32_t mainStream = hub->GetConnectionId();

    // The reply is awaited.
    StartLogin();
    Connection().ConnectionDrop(mainStream);
    EXPECT_EQ(Results(), std::vector<int>{4});
    EXPECT_FALSE(hub->IsConnectionUp());
    EXPECT_EQ(behavior->drops, std::vector<std::uint32_t>{mainStream});

    // The characteristics are awaited.
    hub->SetConnectionUp(true);
    StartLogin();
    MESSAGE::LoginService::LoginInfos reply;
    reply.avatars[5].name = "Five";
    Login().HandleAuthentication(reply);
    ASSERT_TRUE(hub->IsLoginInProgress());
    log.Clear();
    calls.clear();
    Connection().ConnectionDrop(mainStream);
    EXPECT_EQ(Results(), (std::vector<int>{4, 4}));
    EXPECT_TRUE(log.Contains("Server disconnected [StreamId " + std::to_string(mainStream) + "]", "ERROR",
                             "Quarrow.OFW"));
    ASSERT_NE(FindCall("PopErrorMessage"), nullptr);
    EXPECT_EQ(FindCall("PopErrorMessage")->arguments.at(0), "Server disconnected");
    EXPECT_EQ(Login().GetLastErrorText(), "An error occured while trying to connect to the server, try again later.");
    EXPECT_FALSE(hub->IsLoginInProgress());

    // Another stream: the behaviour hears of it, nothing else happens.
    hub->SetConnectionUp(true);
    calls.clear();
    Connection().ConnectionDrop(mainStream + 100);
    EXPECT_EQ(behavior->drops.back(), mainStream + 100);
    EXPECT_FALSE(hub->IsConnectionUp());
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(Results().size(), 2u);

    // A completing connection forgets the stored text.
    Connection().ConnectionComplete(mainStream);
    EXPECT_TRUE(hub->IsConnectionUp());
    EXPECT_EQ(Login().GetLastErrorText(), "");
}

TEST_F(ConnectionEventsTest, ACodeNineteenWithoutCorrelatorMarksTheAccount)
{
    ASSERT_EQ(OFWTEST::RunProtected(state, "Arbor = {}"), "");
    Login().LoginError(0, 19);
    EXPECT_TRUE(state->GetGlobal("Arbor").GetByName("_accountLoggedTwice").GetBoolean());
    EXPECT_TRUE(Results().empty());
}

TEST_F(ConnectionEventsTest, RefusedSpawnsCloseTheirMessageOnceAcknowledged)
{
    OnlineFramework::NetworkEventHandler events(*hub);
    events.HandleError();
    events.HandleSpawnForbidden();
    EXPECT_TRUE(events.IsErrorShown());
    EXPECT_EQ(CallCount("PopErrorMessage"), 2);
    EXPECT_EQ(FindCall("PopErrorMessage")->arguments.at(0), "Server error: answer delay expired");
    EXPECT_EQ(calls.back().arguments.at(0), "Restricted Zone: Permission Denied");
    EXPECT_TRUE(log.Contains("Restricted Zone: Permission Denied", "ERROR"));
    events.HandleSpawnACK("Z01");
    events.HandleSpawnACK("Z01");
    EXPECT_EQ(CallCount("CloseErrorMessageWithoutAction"), 1);
    EXPECT_FALSE(events.IsErrorShown());
    EXPECT_EQ(behavior->spawnAcks, (std::vector<std::string>{"Z01", "Z01"}));
}

TEST_F(ConnectionEventsTest, ZoneEventsReachTheGlobals)
{
    ASSERT_EQ(OFWTEST::RunProtected(state, "HandleAgentEntry = function(...) entry = {...} entryCount = select('#', ...) end\n"
                                           "HandleAgentMove = function(...) move = {...} end\n"
                                           "HandleAgentExit = function(id) exited = id end\n"
                                           "HandleJoinClubEvent = function(a, c, n, t) joined = t.logo .. n end\n"
                                           "HandleChangeItemEvent = function(a, i, f) item = f end\n"
                                           "Client.Plane = {HandleReply = function(a, b) plane = a + b end}"),
              "");
    OnlineFramework::NetworkEventHandler events(*hub);
    MESSAGE::AvatarCharacteristicsMessage characteristics;
    characteristics.avatarId = 70;
    characteristics.inventoryId = 700;
    ZoneMessages::ClubSummary noClub;
    ZoneManagement::EquipmentTable equipment;
    equipment[3].id = 3;
    events.HandleAgentEntry(70, SPM::V3d(1, 2, 3), SPM::V3d(0, 0, 1), 0x81, characteristics, noClub, equipment, true);
    EXPECT_EQ(state->GetGlobal("entryCount").GetNumber(), 12);
    EXPECT_EQ(OFWTEST::RunProtected(state, "assert(entry[1] == 70 and entry[2][3] == 3)\n"
                                           "assert(entry[4] == true and entry[5] == false and entry[11] == true)\n"
                                           "assert(entry[12] == true)"),
              "");
    EXPECT_TRUE(hub->GetClubCache().empty());
    EXPECT_EQ(hub->GetEquipment(700).size(), 1u);
    EXPECT_TRUE(hub->GetAvatarClient().IsCached(70));

    ZoneMessages::ClubSummary club;
    club.id = 9;
    club.name = "Nine";
    club.texts.logo = "L";
    events.HandleJoinClubEvent(70, club);
    EXPECT_EQ(hub->GetClubCache().at(70).name, "Nine");
    EXPECT_EQ(std::string(state->GetGlobal("joined").GetString()), "LNine");
    events.HandleAgentMove(70, SPM::V3d(), SPM::V3d(), 0x01);
    EXPECT_EQ(OFWTEST::RunProtected(state, "assert(move[4] == false and move[11] == true)"), "");
    events.HandleChangeItemEvent(70, 4, true);
    EXPECT_TRUE(state->GetGlobal("item").GetBoolean());
    events.HandlePlaneReply(2, 3);
    EXPECT_EQ(state->GetGlobal("plane").GetNumber(), 5);
    events.HandleAgentExit(70);
    EXPECT_EQ(state->GetGlobal("exited").GetNumber(), 70);
    EXPECT_TRUE(hub->GetClubCache().empty());
    EXPECT_TRUE(hub->GetEquipment(700).empty());

    // A raising function is reported; the native steps still run.
    ASSERT_EQ(OFWTEST::RunProtected(state, "HandleAgentEntry = function() error('boom') end"), "");
    events.HandleAgentEntry(71, SPM::V3d(), SPM::V3d(), 0, characteristics, club, equipment, false);
    EXPECT_EQ(hub->GetClubCache().at(71).name, "Nine");
}

TEST_F(ConnectionEventsTest, AFullInstanceNamesTheTarget)
{
    OnlineFramework::NetworkEventHandler events(*hub);
    Handler().SetTargetAvatarName("Bob");
    events.HandleInstanceFull();
    ASSERT_NE(FindCall("PopErrorMessage"), nullptr);
    const std::vector<std::string>& arguments = FindCall("PopErrorMessage")->arguments;
    ASSERT_EQ(arguments.size(), 3u);
    EXPECT_EQ(arguments[0], "We apologize but Bob instance is full. You've just been teleported in the same zone but "
                            "in another instance");
    EXPECT_EQ(arguments[1], "nil");
    EXPECT_EQ(arguments[2], "Teleport_error_instance_full_popup_title");
    EXPECT_FALSE(events.IsErrorShown());
}

TEST_F(ConnectionEventsTest, AgentPositionsComeFromTheLevel)
{
    OnlineFramework::ZMAgentManager agents(hub->GetAvatarClient());
    std::vector<std::string> asked;
    hub->GetAvatarClient().SetElementFinder([&](const std::string& name) -> LSD::Element* {
        asked.push_back(name);
        return name == "Avatar_12" ? agent : nullptr;
    });
    EXPECT_EQ(agents.GetAgentPosition(0), SPM::V3d(0, 0, 0));
    EXPECT_EQ(agents.GetAgentPosition(11), SPM::V3d(0, 0, 0));
    // An element without a physics body stands at the origin.
    EXPECT_EQ(agents.GetAgentPosition(12), SPM::V3d(0, 0, 0));
    EXPECT_EQ(asked, (std::vector<std::string>{"Avatar_11", "Avatar_12"}));
    hub->GetAvatarClient().SetElementFinder(nullptr);
}

// The stand-alone login against the fake server, its answers given by a
// pump of the test.
class StandAloneLoginTest : public ConnectionEventsTest
{
protected:
    void ConnectStandAlone()
    {
        ASSERT_TRUE(hub->Connect());
        standAlone.Connect(&hub->GetMainConnection(), hub->GetConnectionId());
        ASSERT_TRUE(standAlone.IsConnected());
        standAlone.SetAvatarSink([this](std::uint32_t id) { selected.push_back(id); });
    }
    // Each pass answers the request sent last with the next scripted step.
    void Answer(std::vector<std::function<void(unsigned int correlator)>> steps)
    {
        script = std::move(steps);
        standAlone.SetPump([this](const ACE_Time_Value&) {
            ++passes;
            const unsigned int last = standAlone.GetLoginClient().GetRequestCounter();
            if (last != answered && !script.empty()) {
                answered = last;
                const auto step = script.front();
                script.erase(script.begin());
                step(last);
            }
        });
    }

    OnlineFramework::LoginStandAlone standAlone;
    std::vector<std::function<void(unsigned int)>> script;
    unsigned int answered = 0;
    int passes = 0;
    std::vector<std::uint32_t> selected;
    OnlineFramework::LoginInfo info{"ann", "pw\xe9", 1001};
};

TEST_F(StandAloneLoginTest, NothingBeforeAValidConnect)
{
    EXPECT_FALSE(standAlone.Authenticate(info));
    EXPECT_TRUE(log.Contains("Call LoginStandAlone::Connect with valid streamId before Authenticate", "ERROR",
                             "Quarrow.OFW"));
    ASSERT_TRUE(hub->Connect());
    standAlone.Connect(&hub->GetMainConnection(), 0);
    EXPECT_FALSE(standAlone.IsConnected());
    EXPECT_FALSE(standAlone.Authenticate(info));
    EXPECT_EQ(log.Count("Call LoginStandAlone::Connect with valid streamId before Authenticate"), 2);
}

TEST_F(StandAloneLoginTest, ASelectedAvatarRegistersEveryService)
{
    ConnectStandAlone();
    EXPECT_EQ(standAlone.GetLoginClient().GetRequestTimeout(), 10000u);
    MESSAGE::LoginService::LoginInfos reply;
    reply.avatars[1001].name = "Ada";
    Answer({[&](unsigned int c) { standAlone.HandleLoginInfos(c, reply); },
            [&](unsigned int c) {
                standAlone.RequestError(c, 0);
                // A later answer of the same request keeps the first.
                standAlone.RequestError(c, 3);
            }});
    ASSERT_TRUE(standAlone.Authenticate(info));
    EXPECT_EQ(selected, std::vector<std::uint32_t>{1001});
    EXPECT_EQ(standAlone.GetAvatars().count(1001), 1u);
    EXPECT_EQ(standAlone.GetResults().at(2), 0);
    const std::vector<std::string> services = {"JPX", "AVA", "NOT", "GRP", "NPC", "INV", "MEW", "FRI",
                                               "ACH", "SSc", "SSd", "SSj", "SSl", "SSr", "SSw"};
    ASSERT_TRUE(server.WaitForCount(1, services.size(), 5000));
    std::vector<std::string> registered;
    for (const auto& packet : server.GetPackets())
        if (packet.type == 1)
            registered.push_back(packet.serviceCode);
    EXPECT_EQ(registered, services);
    EXPECT_EQ(log.Dump().find("pw\xe9"), std::string::npos);
}

TEST_F(StandAloneLoginTest, RefusalsAndSilenceEndTheLogin)
{
    ConnectStandAlone();
    // A refused selection registers nothing.
    Answer({[&](unsigned int c) { standAlone.HandleLoginInfos(c, {}); },
            [&](unsigned int c) { standAlone.RequestError(c, 3); }});
    EXPECT_FALSE(standAlone.Authenticate(info));
    EXPECT_TRUE(log.Contains("SetAvatar failed Code[3]", "ERROR", "Quarrow.OFW"));
    EXPECT_TRUE(selected.empty());

    // A login over 50 characters is refused when the challenge comes.
    OnlineFramework::LoginInfo longLogin = info;
    longLogin.account = std::string(51, 'a');
    Answer({[&](unsigned int c) { standAlone.GetLoginClient().HandleChallenge(c, "challenge"); }});
    EXPECT_FALSE(standAlone.Authenticate(longLogin));
    EXPECT_TRUE(log.Contains("Authentication failed Code[8]", "ERROR"));

    // No answer: the request's time-out ends it with 5.
    standAlone.SetPump(nullptr);
    standAlone.GetLoginClient().SetRequestTimeout(200);
    EXPECT_FALSE(standAlone.Authenticate(info));
    EXPECT_TRUE(log.Contains("Authentication failed Code[5]", "ERROR"));

    // A time-out that never fires: the wait's own limit ends it.
    standAlone.SetWaitLimit(300);
    Answer({[&](unsigned int) { standAlone.GetLoginClient().RemoveAllRequestTimers(); }});
    log.Clear();
    EXPECT_FALSE(standAlone.Authenticate(info));
    EXPECT_TRUE(log.Contains("Authentication failed Code[5]", "ERROR"));
    EXPECT_GT(passes, 1);
    EXPECT_TRUE(server.Count(1, "JPX") == 0);
}

} // namespace
