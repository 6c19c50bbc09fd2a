/*
 * Feeds hand-built reply bodies to a bound lobby and compares the listener calls it records, as
 * text, with the expected ones. Reply writes the version word and the fields, Receive hands the
 * bytes to the handler of a message code, and Take returns the recorded calls and empties the
 * list, so each check sees just the calls since the last one. Decoded records stay readable in the
 * lobby's members after Take. The current game id is the shared state to watch: some replies set
 * or clear it, and waiting room events are filtered by it.
 */
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gameserver/tests/LobbyTestSupport.h"
#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/net/NetworkInterface.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using namespace MESSAGE::GameServerService;
using GSTEST::BoundLobby;
using GSTEST::Reply;

using Calls = std::vector<std::string>;

// The owner id is 40 plus the game id, so game 6 must arrive with owner 46, which ties the nested
// owner to its own game.
GameDescription SampleGame(std::uint32_t id)
{
    GameDescription game;
    game.id = id;
    game.options.name = "Court " + std::to_string(id);
    game.options.options = {1, 2, 3, 4, 5, 6, 7, 8};
    game.state.owner = AvatarInfo();
    game.state.owner->id = 40 + id;
    return game;
}

std::vector<WaitingRoomPlayer> SamplePlayers()
{
    std::vector<WaitingRoomPlayer> players(2);
    players[0].id = 7;
    players[1].id = 8;
    players[1].team = 1;
    return players;
}

using LobbyRepliesTest = GSTEST::LobbyRepliesFixture;

TEST_F(LobbyRepliesTest, HandlersAreRegisteredWithTheirQueueFlags)
{
    // Pairs of message code and expected queue flag; just 148 and 154 have the flag set.
    const std::pair<int, int> table[] = {{139, 0}, {145, 0}, {146, 0}, {147, 0}, {148, 1}, {149, 0}, {150, 0},
                                         {151, 0}, {152, 0}, {153, 0}, {154, 1}, {157, 0}, {159, 0}, {160, 0},
                                         {161, 0}, {165, 0}, {166, 0}, {127, 0}, {192, 0}, {227, 0}, {239, 0}};
    GSTEST::ExpectRegistered(lobby, table);
    EXPECT_EQ(lobby.recording.GetMessageHandler(165)->GetDescription(), "[GS] Server Reply");
    EXPECT_EQ(lobby.recording.GetMessageHandler(154)->GetDescription(), "[GS] Connected");
}

TEST_F(LobbyRepliesTest, CreatingJoiningAndMovingSetTheCurrentGame)
{
    // The body carries 5, 1 and 2. The last 5 in the recorded call is not a field of its own; it
    // equals the current game id checked further down.
    lobby.Receive(145, Reply(2, std::int32_t(0), std::uint32_t(5), std::uint16_t(1), std::uint16_t(2)));
    EXPECT_EQ(Take(), Calls{"OnGameCreated(5,1,2,5)"});
    // At version 1 the two numbers after the result are not read, so the record stays {0,0}
    // although the bytes are there.
    lobby.Receive(145, Reply(1, std::int32_t(37), std::uint32_t(9), std::int32_t(4)));
    EXPECT_EQ(Take(), Calls{"OnGameCreationFailed(37){0,0}"});
    // From version 2 the record is read, but only for results that have one: 38 gives {9,4}, while
    // 33 ignores the same bytes and gives {0,0}.
    lobby.Receive(145, Reply(2, std::int32_t(38), std::uint32_t(9), std::int32_t(4)));
    lobby.Receive(145, Reply(2, std::int32_t(33), std::uint32_t(9), std::int32_t(4)));
    EXPECT_EQ(Take(), (Calls{"OnGameCreationFailed(38){9,4}", "OnGameCreationFailed(33){0,0}"}));
    // The three failures have left the game created above as the current one.
    EXPECT_EQ(lobby.GetCurrentGameId(), 5u);

    // Joining follows the same rule: 74 at version 2 yields {11,3}, and 73 at version 1 yields
    // {0,0}.
    lobby.Receive(147, Reply(2, std::int32_t(74), std::uint32_t(11), std::int32_t(3)));
    lobby.Receive(147, Reply(1, std::int32_t(73), std::uint32_t(11), std::int32_t(3)));
    EXPECT_EQ(Take(), (Calls{"OnGameJoinFailed(74){11,3}", "OnGameJoinFailed(73){0,0}"}));
    lobby.Receive(147, Reply(4, std::int32_t(0), SampleGame(6), SamplePlayers()));
    EXPECT_EQ(Take(), Calls{"OnGameJoined(6,2,6)"});
    EXPECT_EQ(lobby.games[0].options.options.size(), 8u);
    EXPECT_EQ(lobby.games[0].state.owner->id, 46u);
    EXPECT_EQ(lobby.players[1].team, 1);

    lobby.Receive(159, Reply(4, SampleGame(8), SamplePlayers()));
    EXPECT_EQ(Take(), Calls{"OnMoveToGame(8,2,8)"});
    // A tournament move brings players but no game, hence the 0 after the player count.
    lobby.Receive(160, Reply(4, SamplePlayers()));
    EXPECT_EQ(Take(), Calls{"OnMoveToTournament(2,0)"});

    lobby.Receive(148, Reply(1, std::vector<GameDescription>{SampleGame(1), SampleGame(2)}));
    EXPECT_EQ(Take(), Calls{"OnGameListed(2)"});
    EXPECT_EQ(lobby.games[1].id, 2u);

    // Three single characters, handed on as a 3-character code.
    lobby.Receive(146, Reply(0, 'M', 'S', 'x', std::uint32_t(9)));
    EXPECT_EQ(Take(), Calls{"OnGameStarted(MSx/3,9)"});
}

TEST_F(LobbyRepliesTest, WaitingRoomEventsOfTheCurrentRoomOnly)
{
    TST::LogCapture log;
    // Version 0 carries no room: acted on while in no game.
    lobby.Receive(150, Reply(0, std::int32_t(3), std::uint32_t(8), true));
    EXPECT_EQ(Take(), Calls{"OnAvatarReady(8,1)"});
    // The room id follows the event's fields from version 1 on. Room 5 does not match the current
    // 0, so the event is logged and dropped.
    lobby.Receive(150, Reply(1, std::int32_t(3), std::uint32_t(8), false, std::uint32_t(5)));
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(log.Count("Receive Event[3] from another waiting room[5] current is [0] discarded", "WARN",
                        "Quarrow.GameServer"),
              1)
        << log.Dump();
    EXPECT_EQ(log.Count("Avatar[7] Event on waiting room[5]", "DEBUG"), 1);
    lobby.SetCurrentGameId(5);
    lobby.Receive(150, Reply(1, std::int32_t(3), std::uint32_t(8), false, std::uint32_t(5)));
    // This event has no room and so counts as room 0, which no longer matches once the current
    // game is 5. It leaves no call.
    lobby.Receive(150, Reply(0, std::int32_t(2), std::uint32_t(8)));
    EXPECT_EQ(Take(), Calls{"OnAvatarReady(8,0)"});

    WaitingRoomPlayer joined;
    joined.id = 9;
    joined.team = 1;
    joined.position = 2;
    const std::uint32_t room = 5;
    // One event of each kind from 1 to 8 except 3, which was covered above, all for the current
    // room.
    lobby.Receive(150, Reply(4, std::int32_t(1), std::int32_t(3), room));
    lobby.Receive(150, Reply(4, std::int32_t(2), std::uint32_t(9), room));
    lobby.Receive(150, Reply(4, std::int32_t(4), joined, room));
    lobby.Receive(150, Reply(4, std::int32_t(5), std::uint32_t(9), std::string("bye"), room));
    lobby.Receive(150, Reply(4, std::int32_t(6), std::uint32_t(9), std::uint8_t(2), room));
    lobby.Receive(150, Reply(4, std::int32_t(7), std::uint32_t(9), std::uint8_t(3), room));
    lobby.Receive(150, Reply(4, std::int32_t(8), std::uint16_t(4), room));
    // An unknown kind is silent even when its room matches.
    lobby.Receive(150, Reply(4, std::int32_t(77), room));
    EXPECT_EQ(Take(), (Calls{"OnGameStateChanged(3)", "OnNewRoomMaster(9)", "OnAvatarJoined(9,1,2)", "OnAvatarLeft(9)bye",
                             "OnPlayerChangedTeam(9,2)", "OnPlayerChangedPosition(9,3)",
                             "OnNumberOfSpectatorsChanged(4)"}));
}

TEST_F(LobbyRepliesTest, KicksResetTheGameAndNameTheirReason)
{
    TST::LogCapture log;
    lobby.SetCurrentGameId(5);
    // Version 1 stops after the reason, so the numbers 3 and 2 are not read and the listener gets
    // {0,0}.
    lobby.Receive(153, Reply(1, std::int32_t(7), std::uint32_t(3), std::int32_t(2)));
    EXPECT_EQ(lobby.GetCurrentGameId(), 0u);
    lobby.Receive(153, Reply(2, std::int32_t(7), std::uint32_t(3), std::int32_t(2)));
    // For reason 3 the body continues with a list instead of a record. A count of zero is valid
    // and still reaches the listener, with an empty list.
    lobby.Receive(153, Reply(2, std::int32_t(3), std::uint32_t(0)));
    lobby.Receive(153, Reply(2, std::int32_t(3), std::vector<MissingRequirement>(1)));
    // An invalid reason is logged as an error but still reported, with an empty record.
    lobby.Receive(153, Reply(2, std::int32_t(255)));
    EXPECT_EQ(Take(), (Calls{"OnKicked(7){0,0}", "OnKicked(7){3,2}", "OnKickedForMissingRequirements()",
                             "OnKickedForMissingRequirements({0,0,0})", "OnKicked(255){0,0}"}));
    EXPECT_EQ(log.Count("Kick Message: Invalid Kick Reason.", "ERROR", "Quarrow.GameServer"), 1);
    // A cut kick still takes the player out of the game.
    lobby.SetCurrentGameId(5);
    // The count promises two requirements and none follow, so decoding fails and no call is made.
    lobby.Receive(153, Reply(2, std::int32_t(3), std::uint32_t(2)));
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(lobby.GetCurrentGameId(), 0u);
    lobby.SetCurrentGameId(6);
    lobby.Receive(160, Reply(4, std::uint32_t(1)));
    EXPECT_EQ(lobby.GetCurrentGameId(), 0u);
    // Not even a whole version: out all the same.
    for (const int code : {153, 160}) {
        lobby.SetCurrentGameId(6);
        // The explicit length gives a body of exactly one byte, too short for the version word.
        lobby.Receive(static_cast<std::uint8_t>(code), std::string("\x02", 1));
        EXPECT_EQ(lobby.GetCurrentGameId(), 0u) << code;
    }
    EXPECT_TRUE(Take().empty());
}

TEST_F(LobbyRepliesTest, ListChangesStartsUsersInstantMatchTeamsAndReplies)
{
    GameState state;
    state.state = GameStateKind::Playing;
    state.numberOfPlayers = 3;
    state.passwordRequired = true;
    state.numberOfSpectators = 2;
    lobby.Receive(149, Reply(1, std::int32_t(1), SampleGame(4)));
    lobby.Receive(149, Reply(1, std::int32_t(2), std::uint32_t(4)));
    lobby.Receive(149, Reply(1, std::int32_t(3), std::uint32_t(4), state));
    // Change kind 9 is unknown and makes no call, even with a complete body.
    lobby.Receive(149, Reply(1, std::int32_t(9), std::uint32_t(4), state));
    EXPECT_EQ(Take(), (Calls{"OnGameAdded(4)", "OnGameRemoved(4)", "OnGameUpdated(4,3,3,2)"}));
    // The state was sent without an owner, and the update must not invent one.
    EXPECT_FALSE(lobby.update.owner.has_value());

    lobby.Receive(151, Reply(0, std::int32_t(0)));
    lobby.Receive(151, Reply(0, std::int32_t(98)));
    lobby.Receive(152, Reply(0, std::uint32_t(140)));
    lobby.Receive(161, Reply(0, std::uint32_t(21)));
    // Result 0 is a success. For failures the record depends on result and version: 150 has none,
    // 152 at version 2 gives {8,1}, and 151 at version 1 leaves {0,0}.
    lobby.Receive(139, Reply(2, std::uint32_t(21), std::int32_t(0)));
    lobby.Receive(139, Reply(2, std::uint32_t(21), std::int32_t(150)));
    lobby.Receive(139, Reply(2, std::uint32_t(21), std::int32_t(152), std::uint32_t(8), std::int32_t(1)));
    lobby.Receive(139, Reply(1, std::uint32_t(21), std::int32_t(151), std::uint32_t(8), std::int32_t(1)));
    // From version 2 a denied result without its record is a cut body.
    lobby.Receive(139, Reply(2, std::uint32_t(21), std::int32_t(151)));
    // The third argument is the correlator, which the listener receives as its first value. Left
    // out, as in the second 165 below, it arrives as 0.
    lobby.Receive(166, Reply(0, std::uint32_t(2)), 12);
    lobby.Receive(165, Reply(0, std::uint32_t(6)), 13);
    lobby.Receive(165, Reply(0, std::uint32_t(6)));
    lobby.Receive(192, Reply(0));
    lobby.Receive(127, Reply(0));
    EXPECT_EQ(Take(), (Calls{"OnStartGameSucceeded()", "OnStartGameFailed(98)", "OnNumberOfUsersUpdated(140)",
                             "OnInstantMatchTicketReceived(21)", "OnInstantMatchSucceeded(21)",
                             "OnInstantMatchFailed(21,150){0,0}", "OnInstantMatchFailed(21,152){8,1}",
                             "OnInstantMatchFailed(21,151){0,0}", "OnSelectedTeamId(12,2)", "OnReply(13,6)",
                             "OnReply(0,6)", "OnSearchAbort()", "OnSearchCancel()"}));
}

TEST_F(LobbyRepliesTest, CutBodiesAndFailingListenersAreDropped)
{
    AvatarInfo avatar;
    avatar.name = "Mia";
    EnterReply entered;
    // Complete bodies, each of which must lead to at least one call. The loop below cuts them at
    // every length.
    const std::pair<int, std::string> replies[] = {
        {145, Reply(2, std::int32_t(0), std::uint32_t(5), std::uint16_t(1), std::uint16_t(2))},
        {145, Reply(2, std::int32_t(37), std::uint32_t(9), std::int32_t(4))},
        {146, Reply(0, 'M', 'S', 'x', std::uint32_t(9))},
        {147, Reply(4, std::int32_t(0), SampleGame(6), SamplePlayers())},
        {148, Reply(1, std::vector<GameDescription>{SampleGame(1)})},
        {149, Reply(1, std::int32_t(3), std::uint32_t(4), GameState())},
        {150, Reply(1, std::int32_t(5), std::uint32_t(9), std::string("bye"), std::uint32_t(0))},
        {151, Reply(0, std::int32_t(98))},
        {152, Reply(0, std::uint32_t(140))},
        {153, Reply(2, std::int32_t(7), std::uint32_t(3), std::int32_t(2))},
        {153, Reply(2, std::int32_t(3), std::vector<MissingRequirement>(2))},
        {154, Reply(0)},
        {157, Reply(0, avatar)},
        {159, Reply(4, SampleGame(8), SamplePlayers())},
        {160, Reply(4, SamplePlayers())},
        {161, Reply(0, std::uint32_t(21))},
        {139, Reply(2, std::uint32_t(21), std::int32_t(152), std::uint32_t(8), std::int32_t(1))},
        {165, Reply(0, std::uint32_t(6))},
        {166, Reply(0, std::uint32_t(2))},
        {192, Reply(0)},
        {239, Reply(0, entered)},
    };
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply.first);
        // Runs from the empty body up to one byte short of the whole, so each field is cut both at
        // its border and inside it.
        for (std::size_t length = 0; length < reply.second.size(); ++length) {
            // Set again for each cut, because some of these messages clear the current game even
            // when they cannot be decoded.
            lobby.SetCurrentGameId(3);
            lobby.Receive(static_cast<std::uint8_t>(reply.first), reply.second.substr(0, length));
            // The streamed text is evaluated only on failure, so front() is not called on an empty
            // list.
            ASSERT_TRUE(lobby.calls.empty()) << "cut at " << length << ": " << lobby.calls.front();
        }
        // The waiting room event in the table names room 0 and would be discarded under any other
        // current game.
        lobby.SetCurrentGameId(0);
        // Bytes after the last known field are ignored, so a longer body still decodes.
        lobby.Receive(static_cast<std::uint8_t>(reply.first), reply.second + "trailing");
        EXPECT_FALSE(Take().empty());
    }
    // A listener that throws ends its message only.
    lobby.throwing = true;
    lobby.Receive(152, Reply(0, std::uint32_t(1)));
    lobby.throwing = false;
    lobby.Receive(152, Reply(0, std::uint32_t(2)));
    EXPECT_EQ(Take(), (Calls{"OnNumberOfUsersUpdated(1)", "OnNumberOfUsersUpdated(2)"}));
}

} // namespace
