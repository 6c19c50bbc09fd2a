// The match network client of the ball games: events on the wire and back,
// the host's messages and the per-frame count of sent events.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "racqel/src/common/MatchResult.h"
#include "library/dev/src/gametools/EventMessage.h"
#include "library/dev/src/hsm/Dictionary.h"
#include "library/dev/src/hsm/EventDefManager.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "zandor/src/ActionHandler.h"
#include "library/dev/src/hsm/Dispatcher.h"
#include "library/dev/src/hsm/HsmAgent.h"
#include "zandor/src/Network.h"
#include "zandor/src/StartLoadGameHandler.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Keeps the bodies of the Action messages the network sends.
class SentRecorder : public NETTEST::RecordingClientInterface
{
public:
    void PushMessageToStream(std::uint32_t, NET::Message& message) override
    {
        // The size is passed along with the bytes because a body may contain zero bytes, at which
        // a plain C string would end.
        for (const auto& entry : message.GetApplicationLayer().GetMessages())
            sent.emplace_back(entry.first, std::string(entry.second.GetBytes(), entry.second.GetSize()));
    }

    // Each entry pairs the message's key with its full payload. The payload's first byte is the
    // action type, and the event follows it.
    std::vector<std::pair<int, std::string>> sent;
};

class BallNetworkTest : public testing::Test
{
protected:
    BallNetworkTest()
    {
        HSM::Dictionary* const dictionary = HSM::Dictionary::GetInstance();
        // The dictionary is shared by the whole process, so names left by another test would
        // change the indexes that events travel under.
        dictionary->Clear();
        dictionary->AddName("Pass");
        // Sources and targets go through the dictionary like event names, so the agents the
        // scripts mention need entries too.
        dictionary->AddName("Player1");
        dictionary->AddName("Ball");
        dictionary->AddName("Kick");
        dictionary->AddName("Stop");
        manager.RegisterEventDef("Pass", {}, 0, false, false);
        // "who" is listed before "high" here, yet the bytes come out with "high" first, so the
        // order in this list must not be taken for the order on the wire.
        manager.RegisterEventDef("Kick", {{"who", HSM::kAvatarIdType, {}}, {"high", HSM::kBooleanType, {}}}, 0,
                                 false, false);
        // The scripts build events with Event.Pass:New and Event.Kick:New, so the definitions must
        // be in the Lua state before any script runs.
        manager.RegisterLua(lua);
        network.SetEventDefinitions(&manager);
        network.CreateLuaNetworkTable(lua);
        // Binding the recorder as the connection lets everything sent be inspected without a
        // socket. The 1 is the stream id that GetStreamId returns.
        network.SetConnection(&recorder, 1);
        // The cast gives null if the handler has another type, which the first test asserts
        // against before it uses the handler.
        handler = dynamic_cast<Zandor::ActionHandler*>(network.GetActionHandler());
    }
    ~BallNetworkTest() override
    {
        // This body runs before the members are destroyed, so the connection is undone while both
        // network and recorder exist. The Lua state is a raw pointer and has to be destroyed by
        // hand.
        network.SetConnection(nullptr, 0);
        LuaPlus::LuaState::Destroy(lua);
    }

    // A failed ASSERT leaves only this helper, so the calling test carries on after a script
    // error, with the failure recorded.
    void Run(const std::string& code) { ASSERT_EQ(lua->DoString(code.c_str()), 0) << code; }
    // Runs the code in protected mode and returns its error message, or an empty string when it
    // succeeds.
    std::string Error(const std::string& code)
    {
        lua_State* const L = lua->GetCState();
        const int top = lua_gettop(L);
        std::string error;
        if (luaL_loadbuffer(L, code.data(), code.size(), "test") != 0 || lua_pcall(L, 0, 0, 0) != 0)
            error = lua_tostring(L, -1);
        // Restores the stack only after the message has been copied, because Lua may free the
        // string once it is off the stack.
        lua_settop(L, top);
        return error;
    }
    LuaPlus::LuaObject Global(const char* name) { return lua->GetGlobal(name); }
    // The body of the last event sent, after its action type byte.
    std::string LastBody() const
    {
        // EXPECT does not stop the function, so the line below checks again before it calls
        // back().
        EXPECT_FALSE(recorder.sent.empty());
        return recorder.sent.empty() ? std::string() : recorder.sent.back().second.substr(1);
    }
    // Copies the bytes instead of casting the pointer, since a word may start at an odd offset
    // such as 17. The caller must make sure that four bytes follow the offset.
    std::uint32_t Word(const std::string& body, std::size_t at) const
    {
        std::uint32_t value = 0;
        std::memcpy(&value, body.data() + at, 4);
        return value;
    }
    double Double(const std::string& body, std::size_t at) const
    {
        double value = 0;
        std::memcpy(&value, body.data() + at, 8);
        return value;
    }
    // Plays the receiving side. The type is passed apart from the body, which is why LastBody
    // drops the first byte: a sent event can then be fed straight back in.
    void Receive(std::uint8_t type, const std::string& body)
    {
        handler->HandlePlayerAction(type, NET::Data(static_cast<unsigned>(body.size()), body.data()), 1);
    }

    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
    HSM::EventDefManager manager{nullptr};
    SentRecorder recorder;
    Zandor::Network network{"Soccer"};
    Zandor::ActionHandler* handler = nullptr;
};

TEST_F(BallNetworkTest, EventsTravelAsIndexesAndPackedParameters)
{
    ASSERT_NE(handler, nullptr);
    Run("GameEngine.Network:SendAvatarEvent(Event.Pass:New('Player1', 'Ball'))");
    ASSERT_EQ(recorder.sent.size(), 1u);
    EXPECT_EQ(recorder.sent[0].second[0], 9);
    std::string body = LastBody();
    // An event without parameters: 16 bytes up to the parameters, none of those, then 8 for the
    // time.
    ASSERT_EQ(body.size(), 24u);
    // The word at 4 holds two ids: the event in the low half and the source in the high half.
    EXPECT_EQ(Word(body, 4) & 0xffff, HSM::Dictionary::GetInstance()->GetIndex("Pass"));
    EXPECT_EQ(Word(body, 12), 0u);

    // "Nobody" was never added to the dictionary, but the event is sent all the same.
    Run("GameEngine.Network:SendServerEvent(Event.Kick:New('Nobody', 'Ball', {who = 7, high = true}))");
    EXPECT_EQ(recorder.sent.back().second[0], 8);
    body = LastBody();
    // The word at 12 is the size of the parameters: 1 byte for the boolean and 4 for the id.
    EXPECT_EQ(Word(body, 12), 5u);
    // Source unknown to the dictionary: id 0.
    EXPECT_EQ(Word(body, 4) >> 16, 0u);
    // The definition's order: "high", then "who"; the time at 16 + 5 -> 24.
    EXPECT_EQ(body[16], 1);
    EXPECT_EQ(Word(body, 17), 7u);
    // The parameters end at 21, the time is moved up to 24, and its 8 bytes bring the total to 32.
    ASSERT_EQ(body.size(), 32u);

    EXPECT_NE(Error("GameEngine.Network:SendAvatarEvent({})").find("bad argument"), std::string::npos);
    // The refused call was neither sent nor counted: the recorder and the network's own counter
    // both stay at 2.
    EXPECT_EQ(recorder.sent.size(), 2u);
    EXPECT_EQ(network.GetEventsSent(), 2u);
}

TEST_F(BallNetworkTest, ReceivedEventsReachTheirCallbacksAndDamagedOnesDoNot)
{
    Run("function GameEngine.Network:HandleRefereeEvent(e) referee = e:GetName() end"
        " function GameEngine.Network:HandleAvatarEvent(e) avatar = e:GetName() who = e:GetParameter('who') end");
    Run("GameEngine.Network:SendAvatarEvent(Event.Kick:New('Player1', 'Ball', {who = 7, high = false}))");
    const std::string kick = LastBody();
    // The same bytes go in under both types, so the type alone selects the callback: 9 is the
    // avatar's and 8 the referee's.
    Receive(9, kick);
    EXPECT_EQ(Global("avatar").ToString(), "Kick");
    EXPECT_EQ(Global("who").GetNumber(), 7.0);
    Receive(8, kick);
    EXPECT_EQ(Global("referee").ToString(), "Kick");

    // Event id 0: no name, no definition, no callback.
    Run("avatar = nil");
    std::string unnamed = kick;
    // Bytes 4 and 5 are the low half of the word at 4, so this clears the event's id and leaves
    // the source's alone.
    unnamed[4] = 0;
    unnamed[5] = 0;
    TST::LogCapture log;
    Receive(9, unnamed);
    EXPECT_TRUE(log.Contains("Can't find event name for id 0")) << log.Dump();
    EXPECT_TRUE(log.Contains("[HandlePlayerAction] Enable to deserialize event message : eventDefName =  not found in event def map"))
        << log.Dump();
    EXPECT_TRUE(Global("avatar").IsNil());

    // Cut in the length or in the time: the serializer's text, for the
    // match client's handler to log.
    for (const std::size_t size : {std::size_t{14}, kick.size() - 3}) {
        // The body is 32 bytes long. A cut at 14 falls inside the parameter size, which takes up
        // 12 to 15, and a cut at 29 falls inside the time, which starts at 24.
        try {
            Receive(9, kick.substr(0, size));
            ADD_FAILURE() << "a cut body must not decode";
        } catch (const NET::Serializer::Exception& exception) {
            // rfind with position 0 can only match at the start, so this asks whether the text
            // begins with the prefix.
            EXPECT_EQ(std::string(exception.what()).rfind("Read Failed: ", 0), 0u) << exception.what();
        }
    }

    // Types 7 and 10 lie on either side of the two known ones. The explicit length keeps the
    // control byte, which the log shows in its escaped form.
    Receive(7, std::string("ab\x01", 3));
    Receive(10, "x");
    EXPECT_TRUE(log.Contains("[Network] Unknown action received: ab\\x01")) << log.Dump();
    // 300 bytes give 256 characters, so a large payload cannot flood the log. The temporary string
    // lives until the whole expression ends, so its bytes stay valid during the call.
    EXPECT_EQ(Zandor::ActionHandler::PrintablePayload(NET::Data(300, std::string(300, 'z').data())).size(), 256u);

    // A null event is dropped with an error in the log, even though the callback named here
    // exists.
    network.OnHSMMessage(HSM::EventPtr(), "HandleAvatarEvent");
    EXPECT_TRUE(log.Contains("[OnHSMMessage] Discarded null event", "ERROR"));
}

TEST_F(BallNetworkTest, TheSentCountIsReportedOnlyOnceActivated)
{
    Run("for i = 1, 3 do GameEngine.Network:SendAvatarEvent(Event.Pass:New('Player1', 'Ball')) end");
    TST::LogCapture log;
    // Before activation this call neither reports nor resets, so the count is still 3 afterwards.
    Run("GameEngine.Network:LogEventSentThisFrame()");
    EXPECT_FALSE(log.Contains("Events sent : "));
    EXPECT_EQ(network.GetEventsSent(), 3u);
    // The three events sent before activation are part of the first report, and reporting sets the
    // count back to zero for the next frame.
    Run("GameEngine.Network:ActivateLogEventsSentByFrame() GameEngine.Network:LogEventSentThisFrame()");
    EXPECT_TRUE(log.Contains("Events sent : 3", "", "Quarrow.Zandor.Network")) << log.Dump();
    EXPECT_EQ(network.GetEventsSent(), 0u);
}

TEST_F(BallNetworkTest, TheHostsMessagesAreLoggedAndTheEndReachesTheScripts)
{
    // Adds 1 only when the callback is called as a method of the network table, so the final 1
    // proves both a single call and the right self.
    Run("ended = 0 function GameEngine.Network:OnMatchEnd() ended = ended + (self == GameEngine.Network and 1 or 0) end");
    TST::LogCapture log;
    handler->HandlePlayerEntry(5);
    // An empty result is only logged. This test defines no OnMatchResult, so nothing here depends
    // on the scripts taking one.
    handler->HandleGameResult(NET::Data(), 5);
    handler->HandleGameStart(3, 7);
    handler->HandleGameFinished();
    EXPECT_TRUE(log.Contains("Entry from: 5"));
    EXPECT_TRUE(log.Contains("[Network] Result"));
    EXPECT_TRUE(log.Contains("[Network] Start received for avatar: 3"));
    EXPECT_EQ(Global("ended").GetNumber(), 1.0);
}

// The host's copy of the result reaches the scripts with its winner; a
// damaged one is logged; the scripts' own result is checked before it goes.
TEST_F(BallNetworkTest, ResultsReachTheScriptsAndBadOnesAreRefused)
{
    Run("winner = -1 function GameEngine.Network:OnMatchResult(r) winner = r.winningTeamId from = r.avatarId end");
    TST::LogCapture log;
    Racqel::MatchResult result(1003);
    result.SetEndReason(1);
    result.SetWinningTeamId(2);
    NET::Data body;
    // Builds the body with the serializer itself, so the handler reads the format that a real
    // sender would write.
    NET::Serializer::ToData(result, body);
    handler->HandleGameResult(body, 5);
    EXPECT_TRUE(log.Contains("[Network] Match results: winning team 2, end reason 1"));
    EXPECT_EQ(Global("winner").GetNumber(), 2.0);
    // The id comes from the result's own data, not from the 5 passed beside the body.
    EXPECT_EQ(Global("from").GetNumber(), 1003.0);
    // Three bytes are too few even for the version that is read first, hence the text of the error
    // below.
    const char bytes[3] = {1, 2, 3};
    handler->HandleGameResult(NET::Data(3, bytes), 5);
    EXPECT_TRUE(log.Contains("[Network] Unreadable match result: Read Failed: Version not found", "ERROR"));
    // The winner from the good result is still there, as the damaged one brought no new value to
    // the scripts.
    EXPECT_EQ(Global("winner").GetNumber(), 2.0);
    // In turn: no argument, something other than a table, a field of the wrong type, a negative
    // team and a number far too large for an integer field.
    for (const char* call : {"GameEngine.Network:SendMatchResult()", "GameEngine.Network:SendMatchResult(1)",
                             "GameEngine.Network:SendMatchResult({endReason = 'win'})",
                             "GameEngine.Network:SendMatchResult({winningTeamId = -1})",
                             "GameEngine.Network:SendMatchResult({endReason = 1e300})"}) {
        // pcall keeps the error inside the script, so Run succeeds and the outcome is left in two
        // globals.
        Run(std::string("ok, message = pcall(function() ") + call + " end)");
        EXPECT_FALSE(Global("ok").GetBoolean()) << call;
        EXPECT_NE(std::string(Global("message").GetString()).find("bad argument"), std::string::npos) << call;
    }
}

TEST_F(BallNetworkTest, ConnectingABoundClientDoesNothing)
{
    // PeekInstance does not create the hub, so it can show that none exists. GetInstance would
    // create one and spoil the check.
    ASSERT_EQ(OnlineFramework::OnlineClient::PeekInstance(), nullptr);
    Run("GameEngine.Network:Connect() GameEngine.Network:Connect()");
    // Bound already: neither the hub nor the match client is touched.
    EXPECT_EQ(OnlineFramework::OnlineClient::PeekInstance(), nullptr);
    // Still the id the fixture bound, so neither call replaced the connection.
    EXPECT_EQ(network.GetStreamId(), 1u);
}

// The hub Connect takes is given back with the client, whether the hub could
// connect or not: a hub kept for the process kept its "Network" thread past
// the end of main.
TEST(BallNetworkHubTest, TheHubAConnectTookIsGivenBackWithTheClient)
{
    ASSERT_EQ(OnlineFramework::OnlineClient::PeekInstance(), nullptr);
    // The test holds a reference of its own, which keeps the hub alive after the client has gone
    // and lets the count be read.
    OnlineFramework::OnlineClient* const hub = OnlineFramework::OnlineClient::GetInstance();
    {
        Zandor::Network network("Soccer");
        network.Connect();
        // The second call takes no further reference: one for the test and one for the client make
        // 2.
        network.Connect();
        EXPECT_EQ(hub->GetReferenceCount(), 2);
    }
    // The closing brace has destroyed the client, which gave back exactly the one reference it
    // took.
    EXPECT_EQ(hub->GetReferenceCount(), 1);
    OnlineFramework::OnlineClient::ReleaseInstance();
    EXPECT_EQ(OnlineFramework::OnlineClient::PeekInstance(), nullptr);

    // The client's own hub goes with it.
    {
        Zandor::Network network("Soccer");
        network.Connect();
        // The client is the only holder this time, so the hub has to vanish when the block ends.
        EXPECT_NE(OnlineFramework::OnlineClient::PeekInstance(), nullptr);
    }
    EXPECT_EQ(OnlineFramework::OnlineClient::PeekInstance(), nullptr);
}

class CountingStartLoad : public Zandor::StartLoadGameHandler
{
public:
    // The counter is held by reference, so it must stay alive for as long as Handle can be called.
    explicit CountingStartLoad(int& count) : count(count) {}
    void Handle(Zandor::ActionHandler&, const NET::Data&) override { ++count; }

private:
    int& count;
};

TEST_F(BallNetworkTest, WithTheRefereeRegisteredOnlyTheSportsStartLoadRuns)
{
    int handled = 0;
    network.SetStartLoadGameHandler(new CountingStartLoad(handled));
    Run("received = 0 function GameEngine.Network:OnStartLoadGameReceived() received = received + 1 end");
    HSM::Dispatcher dispatcher;
    network.SetEngine(nullptr, &dispatcher, nullptr, nullptr);
    // No referee is registered yet, so the script's callback and the sport's handler both run,
    // once each.
    handler->HandleStartLoadGame(NET::Data());
    EXPECT_EQ(Global("received").GetNumber(), 1.0);
    EXPECT_EQ(handled, 1);

    // The agent's name is what matters: once one called "Referee_LUA" is in the dispatcher, the
    // script's callback is skipped and only the sport's handler runs.
    HSM::AbstractHsmAgentInitializer initializer("Referee_LUA", &dispatcher);
    HSM::HsmAgent referee(initializer);
    dispatcher.AddAgent(&referee);
    handler->HandleStartLoadGame(NET::Data());
    EXPECT_EQ(Global("received").GetNumber(), 1.0);
    EXPECT_EQ(handled, 2);
    // The agent and the dispatcher are locals while the network belongs to the fixture and
    // outlives them, so the agent is taken out and the network's pointer cleared before they go.
    dispatcher.RemoveAgent(&referee);
    network.SetEngine(nullptr, nullptr, nullptr, nullptr);
}

} // namespace
