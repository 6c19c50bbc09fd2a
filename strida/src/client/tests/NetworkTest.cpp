// The race's match client and its action handler: what the server sends
// reaches GameEngine.Network, what the scripts send reaches the server.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "strida/src/client/StridaActionHandler.h"
#include "strida/src/client/StridaNetwork.h"
#include "strida/src/common/Records.h"
#include "library/dev/src/javanet/ClientToProxy.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/nfw/MatchMessages.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/sys/Window.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/WindowPumpHost.h"

namespace {

// Serializes a record into the byte body that the handler methods take, so a test feeds them the
// form in which a message would carry it.
template <class T>
NET::Data Encode(const T& value)
{
    NET::Data body;
    NET::Serializer::ToData(value, body);
    return body;
}

// Puts a Strida::Network on a recording connection and a fresh Lua state, with an action handler
// on top. The tests drive it from two sides. Handler calls stand for received messages and end in
// Lua callbacks, which append to the global heard. Lua Send calls end in packets that recording
// keeps. Heard and SentActions read those two ends.
class StridaNetworkTest : public testing::Test
{
protected:
    StridaNetworkTest()
    {
        // The table has to exist before the script below runs, because that script adds its
        // callbacks to GameEngine.Network.
        network.CreateLuaNetworkTable(lua);
        network.SetConnection(&recording, 1);
        recording.AddStream(1, NETTEST::LoopbackAddress(9));
        // Scripts do not name themselves when they send: the client fills in this id, and the
        // sending test expects 42 in the decoded records.
        network.SetAvatarId(42);
        // put joins its arguments with commas and closes each call with a semicolon, so the text
        // keeps the order and the number of calls. It walks select('#', ...) and turns each
        // argument into text, so a nil shows as "nil" instead of cutting the list short.
        Run("heard = ''\n"
            "local function put(...) local t = {} for i = 1, select('#', ...) do t[#t + 1] = tostring((select(i, ...))) end"
            " heard = heard .. table.concat(t, ',') .. ';' end\n"
            "local n = GameEngine.Network\n"
            "function n:OnPlayerEntry(id, count) put('entry', id, count) end\n"
            "function n:OnGameStart(date) put('start', date) end\n"
            "function n:OnPlayerInput(...) put('input', ...) end\n"
            "function n:OnPlayerEnduranceAction(...) put('endurance', ...) end\n"
            "function n:OnPlayerMoveAction(id, p, s, at, r, inputs, time) put('move', id, p[1], p[2], p[3], r[3], inputs,"
            " time) end\n"
            "function n:OnStartLoading(t) put('loading', self == GameEngine.Network, type(t.avatars),"
            " t.gameHighScore.GameScoreOwner) end\n"
            "function n:OnGameResult() put('result') end\n");
    }
    ~StridaNetworkTest() override
    {
        // The handler was built on network, so it goes while network still exists. The Lua state
        // is a plain pointer that no member frees, so it is destroyed by hand.
        handler.reset();
        LuaPlus::LuaState::Destroy(lua);
    }

    // ASSERT_EQ can only be used in a function that returns void. A failing chunk ends Run and is
    // printed with its code, but the calling test goes on.
    void Run(const std::string& code) { ASSERT_EQ(lua->DoString(code.c_str()), 0) << code; }
    // Reads the text and empties it, so each expectation covers only the callbacks since the last
    // call. An empty answer means that no callback wrote anything.
    std::string Heard()
    {
        const std::string text = lua->GetGlobal("heard").ToString();
        Run("heard = ''");
        return text;
    }
    // The action type and body of each Action message sent.
    std::vector<std::pair<int, NET::Data>> SentActions() const
    {
        // The first byte of an Action message is its type and the rest is the encoded record. An
        // empty message has no type byte and is passed over. The cast to unsigned char keeps a
        // type of 128 or more from turning negative.
        std::vector<std::pair<int, NET::Data>> actions;
        for (const NETTEST::SentPacket& packet : recording.GetSent())
            for (const auto& message : packet.messages)
                if (message.first == NFW::Client::kActionMessage && !message.second.empty())
                    actions.emplace_back(static_cast<unsigned char>(message.second[0]),
                                         NET::Data(static_cast<unsigned>(message.second.size() - 1),
                                                   message.second.data() + 1));
        return actions;
    }

    // Members are built in the order written here, so network exists before the handler that takes
    // it, and the log capture is there before all of them and goes last.
    TST::LogCapture log;
    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
    NETTEST::RecordingClientInterface recording;
    Strida::Network network;
    std::unique_ptr<Strida::ActionHandler> handler = std::make_unique<Strida::ActionHandler>(network);
};

TEST_F(StridaNetworkTest, EntriesAreNumberedAndStartsCarryTheirDate)
{
    // The second number is a running count of entries, not part of the message: avatar 5 is heard
    // with 1 and avatar 9 with 2.
    handler->HandlePlayerEntry(5);
    handler->HandlePlayerEntry(9);
    EXPECT_EQ(Heard(), "entry,5,1;entry,9,2;");
    EXPECT_EQ(log.Count("[Network] PlayerEntry from avatar: 9", "INFO", "Quarrow.Strida"), 1);
    // The date needs more than 32 bits: 0x100000007 is 4294967296 + 7. The script gets the full
    // value, while the log line shows only the low 32 bits, 7.
    handler->HandleGameStart(3, 0x100000007ull);
    EXPECT_EQ(Heard(), "start,4294967303;");
    EXPECT_EQ(log.Count("[Network] GameStart received for avatar: 3, dateToStart:7", "INFO"), 1);
}

TEST_F(StridaNetworkTest, ACompletedConnectionTellsTheScriptsThenLogs)
{
    // put is local to the fixture's chunk and cannot be seen from this one, so the callback writes
    // to heard directly.
    Run("function GameEngine.Network:OnConnectionCompleted() heard = heard .. 'completed;' end");
    network.OnConnectionCompleted();
    EXPECT_EQ(Heard(), "completed;");
    EXPECT_EQ(log.Count("[Network] Connection complete.", "INFO", "Quarrow.Strida"), 1);
}

TEST_F(StridaNetworkTest, ReceivedActionsReachTheirCallbacks)
{
    Strida::Common::InputAction input;
    input.SetAvatarId(7);
    input.SetTime(1234);
    input.SetInput("jump");
    input.SetSecondParameter("b");
    input.SetSortingOrder(-2);
    // The 99 passed beside the body does not reach the script: the time it hears is 1234, from the
    // record. The first parameter was never set and arrives as nil, not as empty text.
    handler->HandlePlayerAction(Strida::Common::kInputAction, Encode(input), 99);
    EXPECT_EQ(Heard(), "input,7,1234,jump,nil,b,-2;");
    const NET::Data inputBody = Encode(input);
    EXPECT_EQ(log.Count("[Network] Player Action Type: 3 Action: (" + std::to_string(inputBody.GetSize()) + " bytes)",
                        "DEBUG"),
              1);

    // Text fields left unset arrive here as empty strings, unlike the first parameter of an input
    // action. Four of them lie between kind and time, hence the five commas. The time is text and
    // goes through unparsed.
    Strida::Common::EnduranceAction endurance;
    endurance.SetAvatarId(8);
    endurance.SetKind("fast");
    endurance.SetTime("x");
    handler->HandlePlayerAction(Strida::Common::kEnduranceAction, Encode(endurance), 0);
    EXPECT_EQ(Heard(), "endurance,8,fast,,,,,x;");

    Strida::Common::MoveAction move;
    move.SetAvatarId(6);
    move.SetTime(77);
    // Vectors reach the script as tables counted from 1, so p[1] to p[3] read 1, 2, 3 and r[3]
    // reads -1. Speed and forward direction are left unset and show as zeros in the log.
    move.SetPosition(SPM::V3d(1, 2, 3));
    move.SetDirRight(SPM::V3d(0, 0, -1));
    move.SetInputs("LR");
    handler->HandlePlayerAction(Strida::Common::kMoveAction, Encode(move), 0);
    EXPECT_EQ(Heard(), "move,6,1,2,3,-1,LR,77;");
    EXPECT_EQ(log.Count("[Network] Network::OnPlayerMoveAction -> LUA call OnPlayerMoveAction(id=6, position=1 2 3, "
                        "speed=0 0 0, dirAt=0 0 0, dirRight=0 0 -1, inputs=LR, time=77)",
                        "DEBUG"),
              1);

    // The known types are 3, 4 and 5. For another one the body does not matter: the message is
    // logged and dropped without an exception.
    handler->HandlePlayerAction(6, Encode(move), 0);
    EXPECT_EQ(Heard(), "");
    EXPECT_EQ(log.Count("[Network] ActionHandler received message of an unknown type 6", "WARN"), 1);

    // A body that does not decode goes back to the message dispatch.
    EXPECT_THROW(handler->HandlePlayerAction(Strida::Common::kMoveAction, NET::Data(3, "abc"), 0), std::exception);
}

TEST_F(StridaNetworkTest, ResultsAreNotedAndStartLoadsClearThem)
{
    // Times keep their fraction: 12.2 and 12.9 stay apart.
    handler->HandleGameResult(Encode(Strida::Common::GameResult(7, 12.2)), 0);
    EXPECT_EQ(log.Count("[Network] HandleGameResult for avatar 7 ( result : 12.200 )", "INFO"), 1);
    handler->HandleGameResult(Encode(Strida::Common::GameResult(10, 12.9)), 0);
    EXPECT_EQ(log.Count("[Network] HandleGameResult for avatar 10 ( result : 12.900 )", "INFO"), 1);
    handler->HandleGameResult(Encode(Strida::Common::GameResult(8, 1e12)), 0);
    EXPECT_EQ(log.Count("[Network] HandleGameResult for avatar 8 ( result : 1000000000000.000 )", "INFO"), 1);
    // A NaN is logged as "invalid" even with its sign bit set, which some C libraries would print
    // as "-nan". It is kept from the script, so four messages give three calls, yet the avatar
    // still counts among the four finished ones.
    handler->HandleGameResult(Encode(Strida::Common::GameResult(9, -std::nan(""))), 0);
    EXPECT_EQ(log.Count("[Network] HandleGameResult for avatar 9 ( result : invalid )", "INFO"), 1);
    // The race script hears each time but the one that is none.
    EXPECT_EQ(Heard(), "result;result;result;");
    EXPECT_EQ(network.GetFinishedAvatars().size(), 4u);

    // A start load opens a new race: the script gets the record as a table and the list of
    // finished avatars is emptied. The owner field arrives nested, as
    // t.gameHighScore.GameScoreOwner.
    Strida::StartLoading record;
    record.gameScoreOwner = "owner";
    handler->HandleStartLoadGame(Encode(record));
    EXPECT_EQ(Heard(), "loading,true,table,owner;");
    EXPECT_TRUE(network.GetFinishedAvatars().empty());

    // One finished avatar is put back first, to show that a start load which cannot be decoded
    // changes nothing. The handler catches the exception and logs it, the script hears only the
    // result, and the list keeps its entry. HandlePlayerAction differs: it lets such an exception
    // out.
    handler->HandleGameResult(Encode(Strida::Common::GameResult(7, 1)), 0);
    handler->HandleStartLoadGame(NET::Data(2, "ab"));
    EXPECT_EQ(Heard(), "result;");
    EXPECT_EQ(log.Count("[Network] Exception [Read Failed: Version not found]", "ERROR"), 1);
    EXPECT_EQ(network.GetFinishedAvatars().size(), 1u);
}

// A race script learns the other racers' times with their fraction; one
// that is no time reaches no script.
TEST_F(StridaNetworkTest, ResultsReachTheRaceScriptWithTheirTime)
{
    // Replaces the fixture's callback, which ignored its arguments. 12.25 and 1.5 are exact in
    // binary, so their text carries no rounding digits. The NaN for avatar 9 leaves no trace
    // between the two.
    Run("function GameEngine.Network:OnGameResult(id, t) heard = heard .. 'result,' .. id .. ',' .. t .. ';' end");
    handler->HandleGameResult(Encode(Strida::Common::GameResult(7, 12.25)), 0);
    handler->HandleGameResult(Encode(Strida::Common::GameResult(9, std::nan(""))), 0);
    handler->HandleGameResult(Encode(Strida::Common::GameResult(8, 1.5)), 0);
    EXPECT_EQ(Heard(), "result,7,12.25;result,8,1.5;");
}

TEST_F(StridaNetworkTest, ScriptsSendTheirActionsAndResult)
{
    // Each Send method takes one table in which fields may be missing. The move has no position,
    // so a warning is logged and the last position is used, which is still the zero vector because
    // none was sent before.
    Run("GameEngine.Network:SendInputAction({ input = 'go', firstParameter = '' })\n"
        "GameEngine.Network:SendEnduranceAction({ kind = 'fast', lane = '3', time = 'x' })\n"
        "GameEngine.Network:SendMoveAction({ speed = {1, 2, 3} })");
    EXPECT_EQ(log.Count("[MoveAction] position parameter should be a table of dimension 3, last position will be used",
                        "WARN"),
              1);
    const auto actions = SentActions();
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0].first, 3);
    Strida::Common::InputAction input;
    NET::Serializer::FromData(actions[0].second, input);
    EXPECT_EQ(input.GetAvatarId(), 42u);
    EXPECT_EQ(input.GetInput(), "go");
    EXPECT_EQ(actions[1].first, 4);
    Strida::Common::EnduranceAction endurance;
    NET::Serializer::FromData(actions[1].second, endurance);
    EXPECT_EQ(endurance.GetKind(), "fast");
    EXPECT_EQ(endurance.GetLane(), "3");
    EXPECT_EQ(endurance.GetTime(), "x");
    EXPECT_EQ(actions[2].first, 5);
    Strida::Common::MoveAction move;
    NET::Serializer::FromData(actions[2].second, move);
    EXPECT_EQ(move.GetPosition(), SPM::V3d());
    EXPECT_EQ(move.GetSpeed(), SPM::V3d(1, 2, 3));
    EXPECT_EQ(move.GetAvatarId(), 42u);

    // Clearing keeps the three actions out of the next check, which expects one packet with one
    // message. A result has its own message type and no action byte in front, so the whole message
    // is decoded, where SentActions cuts off the first byte.
    recording.ClearSent();
    Run("GameEngine.Network:SendFinalResult(12.5)");
    const auto sent = recording.GetSent();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].messages.size(), 1u);
    EXPECT_EQ(sent[0].messages[0].first, NFW::Client::kResultMessage);
    Strida::Common::GameResult result;
    const std::string& bytes = sent[0].messages[0].second;
    NET::Serializer::FromData(NET::Data(static_cast<unsigned>(bytes.size()), bytes.data()), result);
    EXPECT_EQ(result.GetAvatarId(), 42u);
    EXPECT_EQ(result.GetResult(), 12.5);

    // Run would report a failing chunk as a test failure, so the raw call is used. The error text
    // lies on the Lua stack until it is popped.
    lua_State* const L = lua->GetCState();
    ASSERT_NE(luaL_dostring(L, "GameEngine.Network:SendFinalResult('a')"), 0);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("bad argument"), std::string::npos);
    lua_pop(L, 1);
}

TEST(StridaOfflineTest, WithoutAServerTheClientStartsOffline)
{
    TST::LogCapture log;
    NET::Initialize();
    OnlineFramework::OnlineClient* const hub = OnlineFramework::OnlineClient::GetInstance();
    // No address answers: nothing leaves the machine.
    hub->SetResolver([](const std::string&, unsigned short) { return std::vector<ACE_INET_Addr>(); });
    LuaPlus::LuaState* const lua = LuaPlus::LuaState::Create(true, false);
    lua->DoString("failed = false GameEngine = { Network = { OnConnectionFailed = function() failed = true end } }");
    {
        // The inner block ends the client's life before the hub is checked again: the count is 2
        // while the client holds its reference and 1 after it.
        Strida::Network network;
        network.CreateLuaNetworkTable(lua);
        network.Connect();
        // The hub reference Connect takes goes with the client: kept, it
        // kept the hub's "Network" thread past the end of main.
        EXPECT_EQ(hub->GetReferenceCount(), 2);
        EXPECT_EQ(log.Count("[Network] Connection to platform failed, initializing client anyway (for use in offline "
                            "mode)",
                            "ERROR", "Quarrow.Strida"),
                  1);
        EXPECT_EQ(log.Count("[Network] Connection failed.", "INFO", "Quarrow.Strida"), 1);
        // A failed connection does not run the script function above, which would have set the
        // flag; it shows in the log instead.
        EXPECT_FALSE(lua->GetGlobal("failed").GetBoolean());
        EXPECT_EQ(network.GetActivity(), 11);
        EXPECT_EQ(network.GetSportName(), "Athletics");
        EXPECT_NE(dynamic_cast<Strida::ActionHandler*>(network.GetActionHandler()), nullptr);
    }
    EXPECT_EQ(hub->GetReferenceCount(), 1);
    LuaPlus::LuaState::Destroy(lua);
    // The hub and the proxy are shared by the whole process, so they are released here, once the
    // client is gone, to leave nothing to the next test.
    OnlineFramework::OnlineClient::ReleaseInstance();
    JavaNET::ClientToProxy::ReleaseInstance();
}

// A module initializer that makes no engine.
class TitleInitializer : public GAF::GameInitializer
{
public:
    // The title test asks this class only for its title bar text, so a null engine is enough.
    GAF::GameEngine* CreateGameEngine() override { return nullptr; }
};

TEST(StridaOfflineTest, AFailedConnectionSaysOfflineInTheWindowTitle)
{
    TST::LogCapture log;
    TST::WindowPumpHost::Install();
    SYS::Window window("Race", 64, 48);
    // The client finds the window through this process-wide pointer, not through an argument. It
    // has to be set before the failure and reset to null before the local window goes out of
    // scope.
    SYS::Window::SetGameWindow(&window);
    TitleInitializer initializer;
    LuaPlus::LuaState* const lua = LuaPlus::LuaState::Create(true, false);
    lua->DoString("failed = false GameEngine = { Network = { OnConnectionFailed = function() failed = true end } }");
    {
        Strida::Network network;
        // The owner supplies the title bar text to which " - Offline" is added, so it is set
        // before the connection fails.
        network.SetOwner(&initializer, nullptr);
        network.CreateLuaNetworkTable(lua);
        network.OnConnectionFailed();
    }
    EXPECT_EQ(window.GetTitle(), initializer.GetTitleBar() + " - Offline");
    EXPECT_EQ(log.Count("[Network] Connection failed.", "INFO", "Quarrow.Strida"), 1);
    EXPECT_FALSE(lua->GetGlobal("failed").GetBoolean());
    SYS::Window::SetGameWindow(nullptr);
    LuaPlus::LuaState::Destroy(lua);
}

} // namespace
