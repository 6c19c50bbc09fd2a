// The tennis network object and its action handler: what the match server
// sends reaches the scripts, what they report reaches the server.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "racqel/src/client/ActionHandler.h"
#include "racqel/src/client/Match.h"
#include "racqel/src/client/Network.h"
#include "racqel/src/client/RacqelInitializer.h"
#include "racqel/src/common/IngameStatus.h"
#include "racqel/src/common/MatchResult.h"
#include "racqel/src/common/StartLoading.h"
#include "racqel/src/common/tests/LuaFixture.h"
#include "library/dev/src/gametools/EventMessage.h"
#include "library/dev/src/hsm/Dictionary.h"
#include "library/dev/src/hsm/EventDefManager.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/onlineframework/testing/FakeRealTimeServer.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Writes each byte as two lowercase digits with one space between bytes, so the bytes 7 and 0 give
// "07 00". An empty body gives an empty string.
std::string Hex(const NET::Data& data)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < data.GetSize(); ++i) {
        // Plain char may be signed. Without the cast a byte from 0x80 up would be negative, and
        // the shift below would index before the digits.
        const auto byte = static_cast<unsigned char>(data.GetBytes()[i]);
        if (i)
            text += ' ';
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// Keeps what the network object sends, as code and hex body.
class SentRecorder : public NETTEST::RecordingClientInterface
{
public:
    // One pushed message can hold several application messages, and each gets its own entry in
    // order. Nothing leaves the process.
    void PushMessageToStream(std::uint32_t, NET::Message& message) override
    {
        for (const auto& entry : message.GetApplicationLayer().GetMessages())
            sent.emplace_back(entry.first, Hex(entry.second));
    }

    std::vector<std::pair<int, std::string>> sent;
};

// Serializes a record into the kind of body the handler receives from the server, so a test can
// play the server's part with plain C++ objects.
template <class T>
NET::Data Encode(const T& value)
{
    NET::Data body;
    NET::Serializer::ToData(value, body);
    return body;
}

// Joins a network object, its action handler and a match, with a recorder in place of the
// connection. Tests play the server by passing encoded bodies to the handler, and play the scripts
// by running Lua that defines callbacks or sends. What goes out is read from "sent".
class NetworkTest : public RacqelTest::LuaFixture
{
protected:
    NetworkTest()
    {
        // The dictionary is shared by the whole process, so names added by an earlier test are
        // removed first. Version 1 is the one a StartLoading message must carry to be accepted.
        HSM::Dictionary::GetInstance()->Clear();
        HSM::Dictionary::GetInstance()->AddName("Referee");
        HSM::Dictionary::GetInstance()->SetVersion(1);
        // "Serve" has a single number parameter, which matches the one double that ServeAction
        // packs.
        manager.RegisterEventDef("Serve", {{"power", HSM::kNumberType, {}}}, 0, false, false);
        network.CreateLuaNetworkTable(lua);
        network.SetConnection(&recorder, 1);
        // The network object asks for the match through this function, and the rules of a
        // StartLoading message then reach it.
        network.SetMatchSource([this] { return &match; });
        LuaPlus::LuaObject matchTable;
        matchTable.AssignNewTable(lua);
        match.SetLuaTable(matchTable);
        lua->GetGlobals().SetObject("Match", matchTable);
    }

    // Height of the Lua stack, compared before and after a callback to find values left behind.
    int Top() const { return lua_gettop(lua->GetCState()); }

    // Builds the body of a referee event by hand. The name is a parameter so that a test can also
    // send an event that has no definition.
    NET::Data ServeAction(const std::string& eventName)
    {
        GameTools::EventMessage message;
        message.SetName(eventName);
        message.SetSource("Referee");
        const double power = 3.0;
        // The parameters travel as raw bytes: 8 for the one double, copied in the machine's own
        // byte order.
        message.GetParams().resize(8);
        std::memcpy(message.GetParams().data(), &power, 8);
        return Encode(message);
    }

    // Members are destroyed from the bottom up, so the definitions outlive the network object that
    // was given their address.
    HSM::EventDefManager manager{nullptr};
    // Outlives the network object, which unregisters its handlers from it.
    SentRecorder recorder;
    std::vector<std::pair<int, std::string>>& sent = recorder.sent;
    Racqel::Network network{&manager};
    Racqel::ActionHandler handler{network};
    Racqel::Match match;
};

TEST_F(NetworkTest, PlayerEntryKeepsTheUnsignedAvatarId)
{
    Run("function GameEngine.Network:OnPlayerEntry(id) entered = id end");
    // 4294967295 is the largest unsigned 32-bit value. Passed through a signed integer it would
    // reach the script as -1, while a double holds it exactly.
    handler.HandlePlayerEntry(4294967295u);
    EXPECT_EQ(Global("entered").GetNumber(), 4294967295.0);
    EXPECT_TRUE(log.Contains("[Network] Entry from avatar: 4294967295", "INFO", "Quarrow.Racqel"));
}

TEST_F(NetworkTest, MissionEndSendsTheResultOfTheClientsAvatar)
{
    // A connected client refuses ForceAvatarId.
    network.SetAvatarId(7);
    Run("GameEngine.Network:SendMissionEnd()");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, 21);
    // The body is five little-endian 32-bit words, the second being avatar 7. With the argument
    // used further down, endReason = 1 changes the third word from 0 to 1 and winningTeamId = 2
    // changes the last from 0 to 2, while the fourth stays 3.
    EXPECT_EQ(sent[0].second, "00 00 00 00 07 00 00 00 00 00 00 00 03 00 00 00 00 00 00 00");
    Run("id = GameEngine.Network:GetAvatarId()");
    EXPECT_EQ(Global("id").GetNumber(), 7.0);

    // The match's own end names its reason and the winning team.
    Run("GameEngine.Network:SendMissionEnd({ endReason = 1, winningTeamId = 2 })");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].second, "00 00 00 00 07 00 00 00 01 00 00 00 03 00 00 00 02 00 00 00");
    // Covers an argument that is no table, text for a number, a negative id, NaN and a value
    // beyond 32 bits. NaN compares false with any bound, so a check for "too small or too large"
    // alone would let it through.
    for (const char* bad : {"'win'", "{ endReason = 'win' }", "{ winningTeamId = -1 }", "{ endReason = 0/0 }",
                            "{ winningTeamId = 2^40 }"}) {
        EXPECT_NE(Error(std::string("GameEngine.Network:SendMissionEnd(") + bad + ")").find("bad argument"),
                  std::string::npos)
            << bad;
    }
    // The arguments are checked before anything is sent, so the five refused calls leave the count
    // at 2.
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(NetworkTest, MatchResultInLua)
{
    Run("function GameEngine.Network:OnMatchResult(r) result = r end");
    struct Row
    {
        std::int32_t endReason;
        std::int32_t timeLimitReason;
        const char* endText;
        const char* limitText; // null: absent
    };
    // The time-limit reason is given to the script only when the end reason is 4. In row {1, 2}
    // the 2 would read "service", but the end is a "win" and the field stays absent. Numbers
    // without a name, such as limit 7 or end 9, read "unknown".
    const Row rows[] = {
        {4, 7, "timeUp", "unknown"}, {4, 0, "timeUp", "score"}, {4, 1, "timeUp", "xp"}, {4, 2, "timeUp", "service"},
        {1, 2, "win", nullptr},      {2, 0, "playerExit", nullptr}, {3, 0, "missionEnd", nullptr},
        {0, 3, "unknown", nullptr},  {9, 3, "unknown", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.endText);
        Racqel::MatchResult result(3);
        result.SetEndReason(row.endReason);
        result.SetTimeLimitReason(row.timeLimitReason);
        result.SetWinningTeamId(2);
        handler.HandleGameResult(Encode(result), 3);
        const LuaPlus::LuaObject table = Global("result");
        ASSERT_TRUE(table.IsTable());
        EXPECT_EQ(table["winningTeamId"].GetNumber(), 2.0);
        EXPECT_EQ(table["isTimeUp"].GetBoolean(), row.endReason == 4);
        EXPECT_EQ(table["endReason"].ToString(), row.endText);
        if (row.limitText)
            EXPECT_EQ(table["timeLimitReason"].ToString(), row.limitText);
        else
            EXPECT_TRUE(table["timeLimitReason"].IsNil());
    }
    EXPECT_TRUE(log.Contains("[Network] Match results", "INFO"));
}

TEST_F(NetworkTest, MissingCallbacksAreSkippedButTheRulesStillReachTheMatch)
{
    // Messages logged during setup are dropped, so the loop below sees only what this result
    // causes. A missing callback must not add an entry of its own.
    log.Clear();
    handler.HandleGameResult(Encode(Racqel::MatchResult(3)), 3);
    for (const TST::LogEntry& entry : log.Entries())
        EXPECT_EQ(entry.message, "[Network] Match results");

    Racqel::StartLoading startLoading;
    // The version has to equal the one the fixture set in the dictionary, or the rules would not
    // be taken over.
    startLoading.SetDictionaryVersion(1);
    startLoading.GetRules().SetWinningSets(3);
    Racqel::GameRules::TeamComposition teams(2);
    teams[0].members = {{7, 0, false}, {8, 1, false}};
    teams[1].members = {{9, 0, false}};
    teams[1].clubId = 4;
    startLoading.GetRules().SetTeamComposition(teams);
    // No OnStartLoading exists yet, so the rules can reach the match only through the match source
    // and not through a script.
    handler.HandleStartLoadGame(Encode(startLoading));
    EXPECT_EQ(match.GetRules().GetWinningSets(), 3u);
    EXPECT_EQ(match.GetScore().GetRules(), &match.GetRules());
    ASSERT_EQ(match.GetRules().GetTeamComposition().size(), 2u);
    EXPECT_EQ(match.GetRules().GetTeamComposition()[0].members[1].avatarId, 8u);
    EXPECT_EQ(match.GetRules().GetTeamComposition()[1].clubId, 4u);
    Run("sets = Match.GameRules:GetWinningSets()");
    EXPECT_EQ(Global("sets").GetNumber(), 3.0);

    Run("function GameEngine.Network:OnStartLoading(s) loaded = s end");
    handler.HandleStartLoadGame(Encode(startLoading));
    EXPECT_EQ(Global("loaded")["dictionaryVersion"].GetNumber(), 1.0);
    // The record goes with the call: its rules reach the scripts through the match only.
    EXPECT_TRUE(Global("loaded")["GameRules"].IsNil());
}

TEST_F(NetworkTest, DictionaryMismatchReachesNoScriptAndLeavesTheRules)
{
    Run("function GameEngine.Network:OnStartLoading(s) loaded = s end\n"
        "function GameEngine.Network:OnStartLoadGameReceived() received = true end");
    // The 2 winning sets serve as a marker: the refused message carries 5, so any change to the
    // match would show.
    Racqel::GameRules scripted;
    scripted.SetWinningSets(2);
    match.SetRules(scripted);
    Racqel::StartLoading startLoading;
    startLoading.SetDictionaryVersion(2);
    startLoading.GetRules().SetWinningSets(5);
    handler.HandleStartLoadGame(Encode(startLoading));
    EXPECT_TRUE(log.Contains("Event dictionary mismatch: server version is 2", "ERROR"));
    EXPECT_TRUE(Global("loaded").IsNil());
    // OnStartLoadGameReceived is called even when the version is refused. Only OnStartLoading and
    // the rules depend on the match of versions.
    EXPECT_TRUE(Global("received").GetBoolean());
    EXPECT_EQ(match.GetRules().GetWinningSets(), 2u);
    // The client's version replaces them.
    startLoading.SetDictionaryVersion(1);
    handler.HandleStartLoadGame(Encode(startLoading));
    EXPECT_EQ(match.GetRules().GetWinningSets(), 5u);
    EXPECT_TRUE(Global("loaded").IsTable());
}

TEST_F(NetworkTest, TheAIListReachesTheScriptsOnlyWhenThereIsOne)
{
    Run("function GameEngine.Network:OnStartLoading(s) loaded = s end");
    Racqel::StartLoading startLoading;
    startLoading.SetDictionaryVersion(1);
    // With an empty list the field is absent, not an empty table, so a script has to test for nil
    // before it walks the list.
    handler.HandleStartLoadGame(Encode(startLoading));
    ASSERT_TRUE(Global("loaded").IsTable());
    EXPECT_TRUE(Global("loaded")["aiList"].IsNil());

    // Two entries for key 3: the first value stays.
    startLoading.GetAIList()[3] = 11;
    startLoading.GetAIList()[4] = 12;
    // The list in the record cannot hold the same key twice, so the duplicate is made by changing
    // the encoded bytes.
    NET::Data body = Encode(startLoading);
    const std::string bytes(body.GetBytes(), body.GetSize());
    // Count 2, then (3, 11) and (4, 12): key 4 becomes 3.
    const std::string list("\x02\0\0\0\x03\0\0\0\x0b\0\0\0\x04\0\0\0\x0c\0\0\0", 20);
    // The list is found by its content, so the test does not depend on what is written before it.
    // The explicit length 20 is needed because the text contains zero bytes.
    const std::size_t at = bytes.find(list);
    ASSERT_NE(at, std::string::npos);
    std::string twice = bytes;
    // Bytes 0-3 are the count, 4-7 the key 3, 8-11 the value 11, and 12-15 the key 4. Byte 12 is
    // the low byte of that second key, so writing 3 there gives the pairs (3, 11) and (3, 12).
    twice[at + 12] = '\x03';
    handler.HandleStartLoadGame(NET::Data(static_cast<unsigned int>(twice.size()), twice.data()));
    // The entries are counted with pairs because the length operator is not reliable for a table
    // whose only key is 3.
    Run("first = loaded.aiList[3]; count = 0; for _ in pairs(loaded.aiList) do count = count + 1 end");
    EXPECT_EQ(Global("first").GetNumber(), 11.0);
    EXPECT_EQ(Global("count").GetNumber(), 1.0);
}

TEST_F(NetworkTest, GameStartLogsAndStartsTheScriptsGame)
{
    // The start of the game calls the global Racqel table and not GameEngine.Network, unlike the
    // other callbacks here.
    Run("Racqel = {}; function Racqel:StartGame(id, date) started = id .. ' ' .. date end");
    handler.HandleGameStart(7, 1000);
    EXPECT_TRUE(log.Contains("[Network] Start received for avatar: 7", "INFO", "Quarrow.Racqel"));
    EXPECT_EQ(Global("started").ToString(), "7 1000");
    handler.HandlePlayerEntry(7);
    EXPECT_TRUE(log.Contains("[Network] Entry from avatar: 7", "INFO", "Quarrow.Racqel"));
    Run("function GameEngine.Network:OnMatchResult(r) result = r end");
    handler.HandleGameResult(Encode(Racqel::MatchResult(7)), 0);
    EXPECT_TRUE(log.Contains("[Network] Match results", "INFO", "Quarrow.Racqel"));
    EXPECT_TRUE(Global("result").IsTable());
    // Version and avatar only.
    Run("result = nil");
    // The global was cleared just before, so a callback run with a half-read result would show.
    // The body ends after two 32-bit words and reading the third one fails.
    handler.HandleGameResult(NET::Data(8, Encode(Racqel::MatchResult(7)).GetBytes()), 0);
    EXPECT_TRUE(log.Contains("Exception [Read Failed: S32]", "ERROR"));
    EXPECT_TRUE(Global("result").IsNil());
}

TEST_F(NetworkTest, ConnectWithoutAServerLeavesTheClientUnconnected)
{
    // A second network object beside the fixture's. Creating its Lua table makes the script calls
    // below reach this one, which has no recorder.
    Racqel::Network alone(&manager);
    alone.CreateLuaNetworkTable(lua);
    // Connecting twice shows that a failed attempt raises no script error and can be repeated.
    Run("GameEngine.Network:Connect(); GameEngine.Network:Connect(); connected = GameEngine.Network:IsConnected()");
    EXPECT_FALSE(Global("connected").GetBoolean());
    EXPECT_EQ(alone.GetActivity(), 1);
    EXPECT_EQ(alone.GetActionHandler(), nullptr);
}

// Without the recording connection of the other tests: the hub's network
// layer is the real one here.
class TennisConnectTest : public RacqelTest::LuaFixture
{
protected:
    HSM::EventDefManager manager{nullptr};
};

TEST_F(TennisConnectTest, ConnectedOnceConnectDoesNothingMore)
{
    // The static local runs the initialization once per process, also when the test is repeated.
    static const bool networkStarted = [] {
        NET::Initialize();
        return true;
    }();
    (void)networkStarted;
    OnlineFramework::Testing::FakeRealTimeServer server;
    TST::TempDir dir;
    // Names ending in ".invalid" are reserved and never resolve, so the connection can succeed
    // only through the resolver set below. The port is the one the fake server listens on.
    const std::string path = dir.WriteFile(
        "hub.cfg", "[Server]\nName=tennis-main.invalid\nPort=" + std::to_string(server.GetPort()) + "\n");
    Racqel::Initializer configuration;
    // The options are loaded first because the server configuration is then initialized from the
    // same object, and the hub gets it before anything connects.
    ASSERT_TRUE(configuration.GetOptions().Load(path));
    ASSERT_TRUE(configuration.GetServerConfig().Initialize(configuration));
    OnlineFramework::OnlineClient* const hub = OnlineFramework::OnlineClient::GetInstance();
    hub->SetConfiguration(&configuration);
    // Ignores the name and returns the local machine with the requested port, so no name lookup
    // takes place.
    hub->SetResolver([](const std::string&, unsigned short port) {
        return std::vector<ACE_INET_Addr>{ACE_INET_Addr(port, "127.0.0.1")};
    });
    {
        // The inner block destroys the network object before the hub loses its configuration and
        // is released, since the hub's connection is in use until then.
        Racqel::Network connecting(&manager);
        connecting.CreateLuaNetworkTable(lua);
        connecting.SetConnectionSettings(nullptr, &configuration.GetOptions());
        Run("GameEngine.Network:Connect(); connected = GameEngine.Network:IsConnected()");
        EXPECT_TRUE(Global("connected").GetBoolean()) << log.Dump();
        EXPECT_EQ(connecting.GetActivity(), Racqel::Network::kTennisActivity);
        // The client's connect returns before the server's thread accepts it.
        EXPECT_TRUE(server.WaitForConnections(1, 30000));
        NFW::Client::ActionHandler* const handler = connecting.GetActionHandler();
        EXPECT_NE(dynamic_cast<Racqel::ActionHandler*>(handler), nullptr);
        Run("GameEngine.Network:Connect()");
        // The same handler and still one accepted connection: the second Connect neither opens
        // another nor replaces the handler.
        EXPECT_EQ(connecting.GetActionHandler(), handler);
        EXPECT_EQ(server.CountConnections(), 1u);
    }
    hub->SetConfiguration(nullptr);
    OnlineFramework::OnlineClient::ReleaseInstance();
}

TEST_F(NetworkTest, TheTennisClientNamesItsSportAndStatistics)
{
    EXPECT_EQ(network.GetSportName(), "Tennis");
    auto* const converter = network.GetGameStatisticsConverter();
    ASSERT_NE(converter, nullptr);
    // Values and names are paired by position. Marking the first and the last of the 48 places
    // would reveal a list of names that is shifted or cut short.
    NFW::Common::GameStatisticsConverter::StatsVector values(48, 0.0f);
    values[0] = 3.0f;
    values[47] = 9.0f;
    const auto stats = converter->ConvertStatsVectorToMap(values);
    // 48 entries in the map also mean that no name occurs twice, since equal keys would fall
    // together.
    EXPECT_EQ(stats.size(), 48u);
    EXPECT_EQ(stats.at("Total_1stServes"), 3.0f);
    EXPECT_EQ(stats.at("Total_ReflexHitstrokes"), 9.0f);
    EXPECT_EQ(converter->GetNames()[16], "Total_Match_Length_TimeSec");
}

TEST_F(NetworkTest, StackHeightIsKeptAfterEveryCallbackAlsoOnErrors)
{
    // Two callbacks raise errors, one only reads a field and one returns three values. An error
    // message or an unused result left on the stack would raise its height with each call.
    Run("function GameEngine.Network:OnMatchResult(r) error('result broke') end\n"
        "function GameEngine.Network:OnPlayerEntry(id) error('entry broke') end\n"
        "function GameEngine.Network:OnIngameStatus(s) status = s.isInAftermatch end\n"
        "function GameEngine.Network:OnStartLoading(s) return 1, 2, 3 end");
    const int top = Top();
    handler.HandleGameResult(Encode(Racqel::MatchResult(1)), 1);
    EXPECT_EQ(Top(), top);
    handler.HandlePlayerEntry(1);
    EXPECT_EQ(Top(), top);
    Racqel::IngameStatus status;
    status.SetInAftermatch(true);
    handler.HandleIngameStatus(Encode(status));
    EXPECT_EQ(Top(), top);
    EXPECT_TRUE(Global("status").GetBoolean());
    Racqel::StartLoading startLoading;
    startLoading.SetDictionaryVersion(1);
    handler.HandleStartLoadGame(Encode(startLoading));
    EXPECT_EQ(Top(), top);
    // Only the two callbacks that raise are reported. The other two must add no stack trace.
    EXPECT_EQ(log.Count("Exception stack trace:", "ERROR"), 2);
}

TEST_F(NetworkTest, DamagedBodiesAreLoggedAndReachNoScript)
{
    Run("function GameEngine.Network:OnMatchResult(r) called = true end\n"
        "function GameEngine.Network:OnStartLoading(s) called = true end\n"
        "function GameEngine.Network:OnIngameStatus(s) called = true end\n"
        "function GameEngine.Network:HandleRefereeEvent(e) called = true end");
    // All the damaged bodies are cut from this one, since only their lengths matter. 10 bytes end
    // in the middle of the third 32-bit word, 3 are too few for the version, and 4 hold the
    // version but not the boolean after it.
    const NET::Data result = Encode(Racqel::MatchResult(1));
    handler.HandleGameResult(NET::Data(10, result.GetBytes()), 1);
    EXPECT_TRUE(log.Contains("Exception [Read Failed: S32]", "ERROR"));
    handler.HandleStartLoadGame(NET::Data(3, result.GetBytes()));
    EXPECT_TRUE(log.Contains("Exception [Read Failed: Version not found]", "ERROR"));
    handler.HandleIngameStatus(NET::Data(4, result.GetBytes()));
    EXPECT_TRUE(log.Contains("Exception [Read Failed: boolean]", "ERROR"));
    handler.HandlePlayerAction(6, NET::Data(7, result.GetBytes()), 1);
    EXPECT_TRUE(log.Contains("Exception [Read Failed: U16]", "ERROR"));
    // All four callbacks set the same global, so one check covers every damaged body.
    EXPECT_TRUE(Global("called").IsNil());
}

TEST_F(NetworkTest, EventActionsReachTheirLuaFunctions)
{
    Run("function GameEngine.Network:HandleRefereeEvent(e) referee = e:GetName() end\n"
        "function GameEngine.Network:HandleAvatarEvent(e) avatar = e:GetName() end");
    // The empty body comes first to show that it does not keep the next action from being handled.
    handler.HandlePlayerAction(6, NET::Data(), 1);
    const NET::Data serve = ServeAction("Serve");
    handler.HandlePlayerAction(6, serve, 1);
    EXPECT_EQ(Global("referee").ToString(), "Serve");
    // The body is the same as before, so the action type alone picks the function: 6 the referee's
    // and 7 the avatar's.
    handler.HandlePlayerAction(7, serve, 1);
    EXPECT_EQ(Global("avatar").ToString(), "Serve");

    // A body that is not text is never printed as one.
    Run("avatar = nil; referee = nil");
    log.Clear();
    handler.HandlePlayerAction(5, serve, 4);
    EXPECT_TRUE(log.Contains("[Network] Unknown action received: type 5, " + std::to_string(serve.GetSize()) + " bytes",
                             "INFO", "Quarrow.Racqel"));
    EXPECT_TRUE(Global("avatar").IsNil());
    EXPECT_TRUE(Global("referee").IsNil());
}

TEST_F(NetworkTest, UnknownEventNameIsLoggedAndCallsNoScript)
{
    Run("function GameEngine.Network:HandleRefereeEvent(e) called = true end");
    // The name is put in the dictionary but no event is registered for it, so what fails is the
    // search for the definition.
    HSM::Dictionary::GetInstance()->AddName("Volley");
    handler.HandlePlayerAction(6, ServeAction("Volley"), 1);
    bool found = false;
    // rfind with position 0 tests whether the message starts with the prefix. The rest of the text
    // is left open except for the event's name.
    for (const TST::LogEntry& entry : log.Entries())
        found = found || (entry.message.rfind("Exception [", 0) == 0 &&
                          entry.message.find("eventDefName = Volley") != std::string::npos);
    EXPECT_TRUE(found) << log.Dump();
    EXPECT_TRUE(Global("called").IsNil());
}

TEST_F(NetworkTest, ScriptsSendEventsAsActions)
{
    // The event is built from the registered definition and handed to Lua as a global, because the
    // send functions accept only a table that stands for a native event.
    HSM::EventPtr event = manager.GetEventDef("Serve")->CreateEventPtr({{"power", 3.0}}, "Referee", "");
    lua->GetGlobals().SetObject("serve", event->ToLua(lua));
    Run("GameEngine.Network:SendServerEvent(serve) GameEngine.Network:SendAvatarEvent(serve)");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].first, 65);
    // Both go out under the same message code. The first byte of the body is the action type, 6
    // for the server's event and 7 for the avatar's, and the remaining bytes are equal.
    EXPECT_EQ(sent[0].second.substr(0, 2), "06");
    EXPECT_EQ(sent[1].second.substr(0, 2), "07");
    EXPECT_EQ(sent[0].second.substr(2), sent[1].second.substr(2));

    const std::string error = Error("GameEngine.Network:SendServerEvent({})");
    EXPECT_NE(error.find("bad argument #1 to 'SendServerEvent' (HSM::Event expected, got table without __object)"),
              std::string::npos)
        << error;
    // The refused table sends nothing: the two earlier messages are still the only ones.
    EXPECT_EQ(sent.size(), 2u);
}

} // namespace

TEST_F(NetworkTest, AStatusScoreForcesTheMatchDuringItsCallbackOnly)
{
    // Done before the scripts use Match:ForceScore and Match.Score.
    match.BindLua();
    Run("function GameEngine.Network:OnIngameStatus(s)\n"
        "  kept = s.score games = s.score:GetScore().game[1] Match:ForceScore(s.score)\n"
        "end");
    Racqel::IngameStatus status;
    Racqel::GameRules rules;
    status.GetScore().SetRules(&rules);
    status.GetScore().AddPoint(0);
    status.GetScore().AddPoint(0);
    // The handler decodes a status of its own from the bytes. The table given to the script stands
    // for that record, not for the local one, and is usable only during the call.
    handler.HandleIngameStatus(Encode(status));
    EXPECT_EQ(Global("games").GetNumber(), 2.0);
    EXPECT_EQ(match.GetScore().GetPoints().game, Racqel::Score::ScoreAtom(2, 0));

    // The status is gone: the kept table reaches no score any more.
    Run("Match.Score:ResetPoints() Match:ForceScore(kept)");
    EXPECT_EQ(match.GetScore().GetPoints().game, Racqel::Score::ScoreAtom(0, 0));
    EXPECT_NE(Error("kept:GetScore()"), "");
}

namespace {

// The client's event-message initializer fills the message-initializer slot
// while it lives; the plain one comes back with its destruction.
TEST(TennisMessageInitializerTest, InstalledForTheClientsLifeThenThePlainOne)
{
    // Declared outside the block so that the definitions outlive the network object that uses
    // them.
    HSM::EventDefManager definitions(nullptr);
    {
        Racqel::Network network(&definitions);
        // The cast is made on a pointer, so another type of initializer gives null, which the
        // checks can test, instead of an exception.
        auto* const installed = dynamic_cast<GameTools::EventMessageInitializer*>(&GameTools::GetMessageInitializer());
        ASSERT_NE(installed, nullptr);
        EXPECT_EQ(installed, &network.GetEventMessageInitializer());
        EXPECT_EQ(installed->GetManager(), &definitions);
    }
    // Null here means that the slot holds an initializer of another type again once the network
    // object is gone.
    EXPECT_EQ(dynamic_cast<GameTools::EventMessageInitializer*>(&GameTools::GetMessageInitializer()), nullptr);
}

} // namespace
