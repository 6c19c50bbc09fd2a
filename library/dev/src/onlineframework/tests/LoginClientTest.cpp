/*
 * Drives the hub's LoginClient through gtest cases against a fake real-time server and a Lua
 * state. Logins start from script through Client.Login:Authentication, while answers, errors and
 * time-outs are mostly handed straight to the client's handlers, so their effects can be checked
 * without waiting. Outcomes are read from the Lua "results" table, the recorded script calls, the
 * log and the packets that reached the server. Correlators tie these steps together: an answer
 * counts only if it carries the correlator of a request still pending. Packets travel to the
 * server on their own time, so tests wait for a packet count before relying on its arrival.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gaf/LoadingScreen.h"
#include "library/dev/src/gui/Label.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/onlineframework/LoginClient.h"
#include "library/dev/src/onlineframework/testing/FakeRealTimeServer.h"
#include "library/dev/src/onlineframework/tests/support/RunProtected.h"
#include "library/dev/src/onlineframework/tests/support/TeleportFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using OnlineFramework::LoginClient;
using AvatarInfo = MESSAGE::LoginService::AvatarInformations;

// Written to disk by the last test only. The other tests read the dialog's title and text from the
// client itself.
const char* const kLoadingDialog = R"(<?xml version="1.0"?>
<ui version="5.0">
 <widget class="QDialog" name="Popup_MRLLoadingDialog_Modal_Window">
  <widget class="QLabel" name="LoadingTitle"/>
  <widget class="QLabel" name="Label"/>
 </widget>
</ui>
)";

// The hub on the fake real-time server, the scripts' "Login" table with a
// login function that keeps every result table in "results".
class LoginClientTest : public OFWTEST::TeleportTest
{
protected:
    // The server member is already built when this body runs, so its port can go into the
    // configuration, which must be in place before Initialize. The checks here are EXPECT because
    // gtest's ASSERT macros cannot be used in a constructor.
    LoginClientTest()
    {
        // Zone 12 is the low half of the currentZone that Reply gives every avatar, so "Plaza" is
        // the name expected in the result tables.
        WriteCityZone("[Zone]\n12=Plaza\n");
        Configure(OFWTEST::ServerSection("127.0.0.1", server.GetPort(), "http://127.0.0.1:1/x"));
        hub->Initialize();
        // Results are appended from index 1, so the first outcome is results[1]. Arbor has to
        // exist as a table because the double-login test reads a field that the client sets in it.
        EXPECT_EQ(OFWTEST::RunProtected(state, "results = {}\n"
                                               "Client.Login:RegisterLoginCallback(function(t) results[#results + 1] = t end)\n"
                                               "Client.Login.ReplySelectAvatar = function(c) end\n"
                                               "Client.Login.ReplySelectAvatarError = function(c, e) end\n"
                                               "Client.Login.ReplyUpdateAvatarList = function(c, e) end\n"
                                               "Arbor = {}\n"),
                  "");
    }

    // A failed ASSERT returns from this helper only; the calling test carries on.
    void ConnectHub() { ASSERT_TRUE(hub->Connect()); }
    LoginClient& Login() { return hub->GetLoginClient(); }
    // GetN counts the consecutive entries from 1, which fits since the callback only ever appends.
    int ResultCount() { return static_cast<int>(state->GetGlobal("results").GetN()); }
    LuaPlus::LuaObject Result(int index) { return state->GetGlobal("results").GetByIndex(index); }
    int Status(int index) { return static_cast<int>(Result(index).GetByName("status").GetNumber()); }

    // "Authentication" from the scripts: the login request is out.
    void StartLogin()
    {
        // Needs a connection that is up. Without one the login is deferred or ends at once, and
        // the correlator stays 0, which the next check would report.
        ASSERT_EQ(OFWTEST::RunProtected(state, "Client.Login:Authentication('ann', 'secret-pw', 'extra')"), "");
        ASSERT_NE(Login().GetLoginCorrelator(), 0u);
    }

    // Builds a successful answer with values derived from the id, so a mix-up between avatars
    // shows: avatar 7 is "Avatar7" with banDate 70, avatar 3 has banDate 30.
    static MESSAGE::LoginService::LoginInfos Reply(const std::vector<std::uint32_t>& ids)
    {
        MESSAGE::LoginService::LoginInfos reply;
        for (const std::uint32_t id : ids) {
            AvatarInfo& info = reply.avatars[id];
            info.name = "Avatar" + std::to_string(id);
            info.banDate = id * 10;
            // A bit above the low 32 is set on purpose: the full value is 4294967308, yet the zone
            // must still be found as 12.
            info.currentZone = (std::int64_t(1) << 32) | 12;
        }
        reply.connectionTicket = "ticket";
        reply.serverDate = 99;
        return reply;
    }

    // Returns a copy in the order of the pending map. Answering or failing a request changes that
    // map, so tests keep these numbers rather than iterators.
    std::vector<unsigned int> PendingCorrelators()
    {
        std::vector<unsigned int> correlators;
        for (const auto& entry : Login().GetPendingCharacteristics())
            correlators.push_back(entry.first);
        return correlators;
    }

    // Keeps the order of the server's packet list, so a test can check the sequence of
    // registrations and not just their number. It sees only what has arrived; call WaitForCount
    // first.
    std::vector<std::string> PacketCodes(std::uint8_t type)
    {
        std::vector<std::string> codes;
        for (const auto& packet : server.GetPackets())
            if (packet.type == type)
                codes.push_back(packet.serviceCode);
        return codes;
    }

    // As a member of the derived fixture, it is destroyed before the base class members, the hub
    // among them.
    OnlineFramework::Testing::FakeRealTimeServer server;
};

TEST_F(LoginClientTest, TheResultTableComesOnceEveryAvatarHasAnswered)
{
    ConnectHub();
    EXPECT_EQ(Login().GetRequestTimeout(), 30000u);

    // With no avatars there are no characteristics to wait for, so the result is there as soon as
    // HandleAuthentication returns.
    StartLogin();
    Login().HandleAuthentication(Reply({}));
    ASSERT_EQ(ResultCount(), 1);
    EXPECT_EQ(Status(1), 0);
    LuaPlus::LuaObject infos = Result(1).GetByName("loginInfos");
    EXPECT_EQ(infos.GetByName("nbAvatars").GetNumber(), 0);
    // Scripts can index these tables even when there are no avatars. Emptiness is tested with next
    // because a length would miss entries keyed by avatar id.
    for (const char* key : {"avatarInfoList", "avatarsOf", "avatarsIdsList"}) {
        ASSERT_TRUE(infos.GetByName(key).IsTable()) << key;
        EXPECT_EQ(OFWTEST::RunProtected(state, std::string("assert(next(results[1].loginInfos.") + key + ") == nil)"), "");
    }

    StartLogin();
    // The ids are given out of order so that the ascending order of the requests and of
    // avatarsIdsList is really tested.
    Login().HandleAuthentication(Reply({7, 3}));
    const std::vector<unsigned int> pending = PendingCorrelators();
    ASSERT_EQ(pending.size(), 2u);
    // Asked in ascending avatar order.
    EXPECT_EQ(Login().GetPendingCharacteristics().at(pending[0]).avatarId, 3u);
    EXPECT_TRUE(server.WaitForCount(70, 2, 5000));
    // The second request is answered first, then an unknown correlator comes in; neither completes
    // the login while avatar 3 is open. Its answer does, and repeating that answer must not
    // deliver a second result.
    Login().AvatarCharacteristicsReceived(pending[1]);
    Login().AvatarCharacteristicsReceived(12345);
    EXPECT_EQ(ResultCount(), 1);
    Login().AvatarCharacteristicsReceived(pending[0]);
    ASSERT_EQ(ResultCount(), 2);
    Login().AvatarCharacteristicsReceived(pending[0]);
    EXPECT_EQ(ResultCount(), 2);
    // avatarsIdsList is a dense list from 1, whereas avatarInfoList and avatarsOf are keyed by
    // avatar id, hence index 7 for a login with two avatars.
    EXPECT_EQ(OFWTEST::RunProtected(state, "local i = results[2].loginInfos\n"
                                           "assert(i.nbAvatars == 2 and i.serverDate == 99 and i.connectionTicket == 'ticket')\n"
                                           "assert(i.avatarsIdsList[1] == 3 and i.avatarsIdsList[2] == 7)\n"
                                           "assert(i.avatarInfoList[7].name == 'Avatar7', 'name')\n"
                                           "assert(i.avatarInfoList[7].currentZone == 'Plaza', 'zone')\n"
                                           "assert(i.avatarsOf[3] == 30 and i.fakeLogin == 0)"),
              "");
    // A successful login registers its partition with the proxy service.
    EXPECT_TRUE(server.WaitForCount(1, 2, 5000));
    // Both logins of this test succeeded, each with one registration.
    EXPECT_EQ(server.Count(1, "JPX"), 2u);
    EXPECT_EQ(Login().GetDialogTitle(), "Entering game");
}

TEST_F(LoginClientTest, AReplayedLoginsTableReadsBackIntoTheRecord)
{
    const MESSAGE::LoginService::LoginInfos reply = Reply({7});
    const LuaPlus::LuaObject table = Login().ConstructLoginInfos(state, 0, reply.avatars, true, 5, "", 0, 0, false, {});
    EXPECT_EQ(table.GetByName("loginInfos").GetByName("fakeLogin").GetNumber(), 1);
    // Index 7 is the avatar id, not a position in the list.
    const AvatarInfo back =
        Login().GetAvatarInfosFromLua(table.GetByName("loginInfos").GetByName("avatarInfoList").GetByIndex(7));
    EXPECT_EQ(back.name, "Avatar7");
    // The round trip keeps the date but not the whole zone: 4294967308 goes out as "Plaza" and
    // comes back as plain 12.
    EXPECT_EQ(back.banDate, 70);
    // The zone goes by its name: the id of the map, without the high bits.
    EXPECT_EQ(back.currentZone, 12);
    // Anything that is not a table gives the defaults.
    EXPECT_EQ(Login().GetAvatarInfosFromLua(LuaPlus::LuaObject()).name, "");
    // So does a date no 64-bit count holds (NaN was undefined), reported.
    {
        // Hides the fixture's log inside this block, so the error looked for must come from this
        // conversion.
        const TST::LogCapture log;
        // In Lua 0/0 gives NaN, and 1e300 is far above the 64-bit limit of about 9.2e18. The name
        // is valid, yet it is dropped too: one bad date resets the whole record to its defaults.
        ASSERT_EQ(OFWTEST::RunProtected(state, "broken = {name = 'Eve', banDate = 0/0, lastConnectionDate = 1e300}"),
                  "");
        const AvatarInfo refused = Login().GetAvatarInfosFromLua(state->GetGlobal("broken"));
        EXPECT_EQ(refused.name, "");
        EXPECT_EQ(refused.banDate, 0);
        EXPECT_TRUE(log.Contains("banDate: number out of range", "ERROR")) << log.Dump();
    }
    // A reply no login waits for ends nothing.
    Login().HandleAuthentication(reply);
    EXPECT_EQ(ResultCount(), 0);
    EXPECT_FALSE(Login().IsLoginRunning());
}

TEST_F(LoginClientTest, ServiceCodesBecomeStatuses)
{
    ConnectHub();
    // Pairs of service code and script status. Codes 20 and 21 are shifted to 21 and 22, and 6
    // becomes -1; 3, 8 and 14 pass unchanged.
    const std::vector<std::pair<unsigned int, int>> cases = {{20, 21}, {21, 22}, {6, -1}, {3, 3}, {8, 8}, {14, 14}};
    int index = 0;
    for (const auto& [code, expected] : cases) {
        StartLogin();
        // The error must carry the running login's correlator. Ending the login sets that back to
        // 0, which lets the next round start a new one.
        Login().LoginError(Login().GetLoginCorrelator(), code);
        ASSERT_EQ(ResultCount(), ++index);
        EXPECT_EQ(Status(index), expected) << code;
        EXPECT_TRUE(Result(index).GetByName("loginInfos").IsNil());
        EXPECT_EQ(Login().GetLoginCorrelator(), 0u);
    }
    StartLogin();
    // A time-out is reported like an error, with status 5 and one more result.
    Login().HandleRequestTimeout(Login().GetLoginCorrelator());
    ASSERT_EQ(ResultCount(), ++index);
    EXPECT_EQ(Status(index), 5);
    // Correlator 0 or a foreign one ends nothing.
    StartLogin();
    Login().LoginError(0, 3);
    Login().LoginError(Login().GetLoginCorrelator() + 50, 3);
    EXPECT_EQ(ResultCount(), index);
    EXPECT_TRUE(Login().IsLoginRunning());
}

TEST_F(LoginClientTest, FailedCharacteristicsAreAskedAgainFiveTimesThenTheLoginTimesOut)
{
    ConnectHub();
    StartLogin();
    Login().HandleAuthentication(Reply({8}));
    // Each failure replaces the pending entry with a new request for the same avatar under a new
    // correlator, and attempts counts the repeats. The login stays open, so no result may appear
    // yet.
    for (unsigned int retry = 1; retry <= 5; ++retry) {
        // Read again in every round, since the correlator of the round before is no longer
        // pending.
        const unsigned int failed = PendingCorrelators().at(0);
        Login().AvatarCharacteristicsFailed(failed, 2);
        ASSERT_EQ(PendingCorrelators().size(), 1u);
        const auto& entry = *Login().GetPendingCharacteristics().begin();
        EXPECT_NE(entry.first, failed);
        EXPECT_EQ(entry.second.avatarId, 8u);
        EXPECT_EQ(entry.second.attempts, retry);
        EXPECT_EQ(ResultCount(), 0);
    }
    // The first request plus five repeats.
    EXPECT_TRUE(server.WaitForCount(70, 6, 5000));
    // A login-service error of the same number is another request's.
    Login().LoginError(PendingCorrelators().at(0), 2);
    EXPECT_EQ(ResultCount(), 0);
    // The sixth failure uses up the repeats. The script gets status 5 and not the service's code
    // 13.
    Login().AvatarCharacteristicsFailed(PendingCorrelators().at(0), 13);
    ASSERT_EQ(ResultCount(), 1);
    EXPECT_EQ(Status(1), 5);
    EXPECT_FALSE(Login().IsLoginRunning());
    // Still six: the last failure sent no further request.
    EXPECT_EQ(server.Count(70, "AVA"), 6u);
}

// No connection can even be begun (the name does not resolve): nothing
// would take the login up, it ends with status 7 at once.
TEST_F(LoginClientTest, AServerThatCannotBeReachedEndsTheLoginAtOnceWithStatus7)
{
    // ConnectHub is not called, so the login itself has to begin the connection. The empty address
    // list makes that fail within the script call, and the result is checked right after it.
    hub->SetResolver([](const std::string&, unsigned short) { return std::vector<ACE_INET_Addr>(); });
    ASSERT_EQ(OFWTEST::RunProtected(state, "Client.Login:Authentication('ann', 'secret-pw', 'extra')"), "");
    ASSERT_EQ(ResultCount(), 1);
    EXPECT_EQ(Status(1), 7);
    EXPECT_FALSE(Login().IsLoginRunning());
    EXPECT_FALSE(hub->HasDeferredLogin());
    EXPECT_FALSE(hub->IsConnected());
    EXPECT_TRUE(log.Contains("Authentication: no connection to the server can be made", "WARN"));
    EXPECT_EQ(server.Count(108, "LIS"), 0u);
}

// An answer that does not decode is a failed answer: asked again at once,
// and after the fifth the login ends, without waiting for any time-out.
TEST_F(LoginClientTest, UndecodableCharacteristicsAnswersFailAtOnce)
{
    ConnectHub();
    StartLogin();
    Login().HandleAuthentication(Reply({8}));
    // Six bad answers: one to the first request and one to each of the five repeats.
    for (unsigned int answer = 0; answer < 6; ++answer) {
        ASSERT_EQ(PendingCorrelators().size(), 1u) << answer;
        // The packet must name the request now pending, otherwise its failure could not be matched
        // to the avatar.
        const unsigned int pending = PendingCorrelators().at(0);
        // Version, then the correlator, then a name whose length runs past the end.
        NET::Message packet;
        // The lengths are passed explicitly because the strings contain zero bytes, at which a
        // std::string built from a bare literal would stop. The body is 4 + 4 + 8 = 16 bytes.
        const std::string body = std::string(4, '\0') + std::string(reinterpret_cast<const char*>(&pending), 4) +
                                 std::string("\x08\0\0\0\xff\xff\xff\x7f", 8);
        packet.GetApplicationLayer().AddMessage(70, NET::Data(static_cast<unsigned int>(body.size()), body.data()));
        // The packet goes straight to the handler registered for type 70, without passing through
        // the fake server, so the failure has been dealt with when the call returns.
        NET::MessageHandler* const handler = hub->GetMainConnection().GetMessageHandler(70);
        ASSERT_NE(handler, nullptr);
        handler->HandleMessage(hub->GetConnectionId(), NET::RefCountedMessage(packet, 0));
    }
    ASSERT_EQ(ResultCount(), 1);
    EXPECT_EQ(Status(1), 5);
    EXPECT_FALSE(Login().IsLoginRunning());
    int failures = 0;
    // Every undecodable answer must be logged as a failure with code 255; the comparison adds 1
    // for each matching entry.
    for (const auto& entry : log.Entries())
        failures += entry.message.find("failed, code[255]") != std::string::npos;
    EXPECT_EQ(failures, 6);
}

TEST_F(LoginClientTest, ALoginBeforeTheConnectionWaitsForIt)
{
    // The hub connects for real and is then marked as down, which lets the test trigger the
    // completion or the failure of the connection by hand.
    ConnectHub();
    hub->SetConnectionUp(false);
    ASSERT_EQ(OFWTEST::RunProtected(state, "Client.Login:Authentication('ann', 'secret-pw', 'extra')"), "");
    EXPECT_TRUE(hub->HasDeferredLogin());
    // Deferred means that no request has been sent, so there is no correlator yet.
    EXPECT_EQ(Login().GetLoginCorrelator(), 0u);
    EXPECT_EQ(Login().GetDialogTitle(), "Connecting");
    EXPECT_EQ(Login().GetDialogText(), "Please wait...");
    // Completing the connection sends the deferred login, which then gets its correlator.
    hub->GetConnectionHandler().ConnectionComplete(hub->GetConnectionId());
    EXPECT_FALSE(hub->HasDeferredLogin());
    EXPECT_NE(Login().GetLoginCorrelator(), 0u);
    EXPECT_TRUE(server.WaitForCount(108, 1, 5000));

    // The connection fails while the login waits for it: status 7 at once.
    hub->SetConnectionUp(false);
    ASSERT_EQ(OFWTEST::RunProtected(state, "Client.Login:Authentication('ann', 'secret-pw', 'extra')"), "");
    // Only the waiting login is reported, so this is the first entry in results.
    hub->GetConnectionHandler().ConnectionError(hub->GetConnectionId());
    ASSERT_EQ(ResultCount(), 1);
    EXPECT_EQ(Status(1), 7);
    EXPECT_FALSE(hub->HasDeferredLogin());
    EXPECT_EQ(Login().GetLastErrorText(),
              "An error occured while trying to connect to the server, try again later.");

    // Cancelled while it waits: only the deferred login goes.
    ASSERT_EQ(OFWTEST::RunProtected(state, "Client.Login:Authentication('ann', 'secret-pw', 'extra')"), "");
    // The connection is still down after the error, so this login is deferred like the one before.
    ASSERT_TRUE(hub->HasDeferredLogin());
    ASSERT_EQ(OFWTEST::RunProtected(state, "Client.Login:CancelLoginRequest()"), "");
    EXPECT_FALSE(hub->HasDeferredLogin());
    EXPECT_FALSE(Login().IsCancelled());
    // With the deferred login gone, a connection that completes later has nothing to send: the
    // server still holds the single login packet from the first part.
    hub->GetConnectionHandler().ConnectionComplete(hub->GetConnectionId());
    EXPECT_EQ(ResultCount(), 1);
    EXPECT_EQ(server.Count(108, "LIS"), 1u);
    // The password was handed over in each of the three logins and must not turn up in the log.
    EXPECT_EQ(log.Dump().find("secret-pw"), std::string::npos);
}

TEST_F(LoginClientTest, ATimeOutAfterAStoredDisconnectionShowsItsText)
{
    ConnectHub();
    StartLogin();
    // This stored text changes the outcome of the time-out. Without it the script receives a
    // result with status 5; with it the callback is not called, and the text goes to the dialog
    // while the status is still 5.
    Login().SetLastErrorText("Server went away");
    Login().HandleRequestTimeout(Login().GetLoginCorrelator());
    EXPECT_EQ(ResultCount(), 0);
    EXPECT_EQ(Login().GetDialogText(), "Server went away");
    EXPECT_EQ(Login().GetStatus(), 5);
    EXPECT_EQ(Login().GetLoginCorrelator(), 0u);
}

TEST_F(LoginClientTest, SelectionsRegisterTheSessionOnceConfirmed)
{
    ConnectHub();
    // Selecting the same avatar while its request is pending returns the same correlator and sends
    // no second packet.
    const unsigned int first = Login().RequestSelectAvatar(42);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(Login().RequestSelectAvatar(42), first);
    EXPECT_TRUE(server.WaitForCount(113, 1, 5000));
    // Code 0 is the confirmation: LoginError handles success as well as failure for a selection.
    Login().LoginError(first, 0);
    EXPECT_EQ(CallCount("ReplySelectAvatar"), 1);
    EXPECT_EQ(FindCall("ReplySelectAvatar")->arguments, std::vector<std::string>{std::to_string(first)});
    EXPECT_TRUE(hub->IsLoggedIn());
    // The order matters as well as the set. No login ran in this test, so the registration a login
    // makes does not appear in front of this list.
    const std::vector<std::string> registered = {"AVA", "NOT", "GRP", "NPC", "INV", "MEW", "FRI", "JPX", "ACH"};
    ASSERT_TRUE(server.WaitForCount(1, registered.size(), 5000));
    EXPECT_EQ(PacketCodes(1), registered);
    // The avatar, friend and black lists are asked again, the activity sent again.
    EXPECT_TRUE(server.WaitForCount(233, 1, 5000));
    EXPECT_TRUE(server.WaitForCount(26, 1, 5000));
    EXPECT_TRUE(server.WaitForCount(32, 1, 5000));
    // Avatar 42 is already selected, so the request is answered with 0 and no packet goes out.
    EXPECT_EQ(Login().RequestSelectAvatar(42), 0u);
    EXPECT_EQ(server.Count(113, "LIS"), 1u);

    // Refused, then timed out: each time the same avatar can be asked again.
    const unsigned int refused = Login().RequestSelectAvatar(43);
    Login().LoginError(refused, 3);
    ASSERT_NE(FindCall("ReplySelectAvatarError"), nullptr);
    EXPECT_EQ(FindCall("ReplySelectAvatarError")->arguments,
              (std::vector<std::string>{std::to_string(refused), "3"}));
    const unsigned int again = Login().RequestSelectAvatar(43);
    EXPECT_NE(again, refused);
    // A selection that times out reaches the same error callback as a refused one, with code 5.
    Login().HandleRequestTimeout(again);
    // The refusal has already recorded a call of this callback, so the latest call is looked at
    // here.
    EXPECT_EQ(calls.back().arguments, (std::vector<std::string>{std::to_string(again), "5"}));
    EXPECT_NE(Login().RequestSelectAvatar(43), again);
    // One packet for avatar 42 and three for 43: the refused one, the timed-out one and the last.
    EXPECT_TRUE(server.WaitForCount(113, 4, 5000));
}

TEST_F(LoginClientTest, ASelectionThatCannotBeSentIsRefusedAtOnce)
{
    // There is no ConnectHub here. The call returns 0, and the script is told at once through the
    // error callback with correlator 0 and code 7, the status a login gets without a connection.
    EXPECT_EQ(Login().RequestSelectAvatar(9), 0u);
    ASSERT_NE(FindCall("ReplySelectAvatarError"), nullptr);
    EXPECT_EQ(FindCall("ReplySelectAvatarError")->arguments, (std::vector<std::string>{"0", "7"}));
    // Not pending: asking again tries again.
    EXPECT_EQ(Login().RequestSelectAvatar(9), 0u);
    EXPECT_EQ(CallCount("ReplySelectAvatarError"), 2);
    // A stray code with correlator 0 reaches no other callback.
    Login().LoginError(0, 4);
    EXPECT_EQ(CallCount("ReplyUpdateAvatarList"), 0);
    EXPECT_EQ(CallCount("ReplySelectAvatarError"), 2);
}

TEST_F(LoginClientTest, ServerVersionsAreCheckedAndTheLoginGoesOn)
{
    ConnectHub();
    StartLogin();
    MESSAGE::LoginService::LoginInfos reply = Reply({});
    // One entry per case: MEW differs from the client's version 1, XYZ is unknown to the client,
    // and AVA agrees and must leave no log line.
    reply.serviceVersions = {{"MEW", 2}, {"XYZ", 1}, {"AVA", 1}};
    Login().HandleAuthentication(reply);
    EXPECT_TRUE(log.Contains("Version mismatched [Dest MEW][Server 2][Client 1]", "ERROR", "Quarrow.OFW"));
    EXPECT_TRUE(log.Contains("Version client not found [Dest XYZ][Server 1]", "ERROR", "Quarrow.OFW"));
    EXPECT_EQ(log.Dump().find("[Dest AVA]"), std::string::npos);
    ASSERT_EQ(ResultCount(), 1);
    EXPECT_EQ(Status(1), 0);
    // The script table is ordered by destination, not as listed above. A service the client does
    // not know gets clientVersion -1.
    EXPECT_EQ(OFWTEST::RunProtected(state, "local v = results[1].loginInfos.Versions\n"
                                           "assert(v[1].serverDestination == 'AVA' and v[1].clientVersion == 1)\n"
                                           "assert(v[2].serverDestination == 'MEW' and v[2].serverVersion == 2)\n"
                                           "assert(v[3].serverDestination == 'XYZ' and v[3].clientVersion == -1)"),
              "");
}

TEST_F(LoginClientTest, QueueTextAndTheAccountLoggedTwice)
{
    MESSAGE::LoginService::OnHoldInfo info;
    info.position = 3;
    info.queueSize = 10;
    // 3723 seconds are 1 hour, 2 minutes and 3 seconds, shown as 01:02:03.
    info.waitingTime = 3723;
    Login().HandleOnHold(info);
    EXPECT_EQ(Login().GetDialogTitle(), "Login queue");
    EXPECT_NE(Login().GetDialogText().find("Position in queue: 3/10"), std::string::npos);
    EXPECT_NE(Login().GetDialogText().find("01:02:03"), std::string::npos);
    // Hours are neither wrapped into days nor cut to two digits: 360005 seconds give 100:00:05.
    info.waitingTime = 100 * 3600 + 5;
    Login().HandleOnHold(info);
    EXPECT_NE(Login().GetDialogText().find("100:00:05"), std::string::npos);

    // Set first so that the check below can see it being cleared.
    hub->SetLoginInProgress(true);
    // Code 19 takes effect even with correlator 0, unlike the codes that need a matching request.
    Login().LoginError(0, 19);
    EXPECT_TRUE(state->GetGlobal("Arbor").GetByName("_accountLoggedTwice").GetBoolean());
    EXPECT_FALSE(hub->IsLoginInProgress());
    const std::string text = "Your account is logged from another computer.\nYou will be disconnected.";
    ASSERT_NE(FindCall("PopErrorMessage"), nullptr);
    EXPECT_EQ(FindCall("PopErrorMessage")->arguments.at(0), text);
    EXPECT_EQ(Login().GetLastErrorText(), text);
}

TEST_F(LoginClientTest, MatrixJailAndTheScriptTablesRelease)
{
    ConnectHub();
    ASSERT_EQ(OFWTEST::RunProtected(state, "Client.Login:RegisterMatrixCallback(function(m) matrix = m end)\n"
                                           "NotificationYouHaveBeenPutInJail = function(d) jailed = d end\n"
                                           "NotificationYouHaveBeenRemovedFromJail = function() jailed = 0 end"),
              "");
    StartLogin();
    // The matrix answers the login request, so the correlator is cleared although no login result
    // was delivered. The callback receives the third argument.
    Login().HandleMatrixInfo(Login().GetLoginCorrelator(), "m-1", "A1 B2");
    EXPECT_EQ(Login().GetLoginCorrelator(), 0u);
    EXPECT_EQ(std::string(state->GetGlobal("matrix").GetString()), "A1 B2");
    Login().HandlePutIntoJail(60);
    EXPECT_EQ(state->GetGlobal("jailed").GetNumber(), 60);
    Login().HandleRemovedFromJail();
    EXPECT_EQ(state->GetGlobal("jailed").GetNumber(), 0);
    // A string argument of another kind is the binding's error.
    EXPECT_NE(OFWTEST::RunProtected(state, "Client.Login:Authentication({}, 'p', 'e')").find("bad argument"),
              std::string::npos);
    // A positive return is the correlator of a request that was sent, which is why this test
    // connects first.
    EXPECT_EQ(OFWTEST::RunProtected(state, "assert(Client.Login:UpdateAvatarList() > 0)"), "");
}

TEST_F(LoginClientTest, TheDialogIsTheInterfacesAndLeavesTheFocusBelow)
{
    GUI::WindowHandler* const gui = GUI::WindowHandler::GetInstance();
    // The file and the directory setting must be in place before Authentication, which creates the
    // dialog.
    folder.WriteFile("Interface/Meridel/LoadingDialog.ui", kLoadingDialog);
    initializer.SetDirectory("Interface", folder.Join("Interface"));
    TST::LogCapture log;
    ASSERT_EQ(OFWTEST::RunProtected(state, "Client.Login:Authentication('ann', 'pw', '')"), "");
    GAF::LoadingScreen* const dialog = Login().GetDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->GetTitle(), nullptr);
    EXPECT_EQ(dialog->GetTitle()->GetText(), "Connecting");
    EXPECT_EQ(dialog->GetLabel()->GetText(), "Please wait...");
    // The dialog lies on top of the window stack yet leaves the keyboard focus with what is below
    // it.
    EXPECT_FALSE(dialog->GetDialog().TakesFocusWhenPushed());
    EXPECT_EQ(gui->GetRootHandler().GetTop(), &dialog->GetDialog());
    ASSERT_EQ(OFWTEST::RunProtected(state, "Client.Login:SetLoadingScreenTitle('Hold on')"), "");
    EXPECT_EQ(dialog->GetTitle()->GetText(), "Hold on");
    // The login is no loading coroutine: its texts force no render, whose
    // yield would only log that it is outside one.
    EXPECT_FALSE(log.Contains("Must be in a coroutine to yield")) << log.Dump();
    // Popping takes the dialog off the stack but does not destroy it: the client still holds it,
    // and its title is read again below.
    ASSERT_EQ(OFWTEST::RunProtected(state, "Client.Login:PopLoadingScreen()"), "");
    EXPECT_FALSE(gui->GetRootHandler().Contains(&dialog->GetDialog()));
    // Not shown: the title stays.
    ASSERT_EQ(OFWTEST::RunProtected(state, "Client.Login:SetLoadingScreenTitle('Later')"), "");
    EXPECT_EQ(dialog->GetTitle()->GetText(), "Hold on");
    // Ends the client's hold on the dialog, so the local dialog pointer must not be used after
    // this line.
    hub->ReleaseScriptReferences();
    EXPECT_EQ(Login().GetDialog(), nullptr);
    GUI::WindowHandler::ReleaseInstance();
}

} // namespace
