// The race's action handler over a started module: the relocate timer on a
// manual reactor clock, the dropped and the applied records, and their
// script events.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sledra/src/client/Agent.h"
#include "sledra/src/client/LocatorsManager.h"
#include "sledra/src/client/LuaInterface.h"
#include "sledra/src/client/SledPhysics.h"
#include "sledra/src/client/GameEngineGameState.h"
#include "sledra/src/client/SledraActionHandler.h"
#include "sledra/src/client/SledraGameEngine.h"
#include "sledra/src/client/SledraInitializer.h"
#include "sledra/src/client/SledraNetwork.h"
#include "arbor/src/client/TimeTrialClient.h"
#include "sledra/src/client/tests/support/SledPhysicsWorld.h"
#include "sledra/src/client/tests/support/SledraModuleFixture.h"
#include "sledra/src/common/Actions.h"
#include "sledra/src/common/IngameStatus.h"
#include "sledra/src/common/StartLoadMessage.h"
#include "library/dev/src/ghostandreplay/Ghost.h"
#include "library/dev/src/phy/Element.h"
#include "library/dev/src/ghostandreplay/GhostAndReplayManager.h"
#include "library/dev/src/lsd/Level.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/net/testing/ManualTimerClock.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/nfw/ActionHandler.h"
#include "library/dev/src/nfw/MatchMessages.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/sys/Symbol.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Feeds serialized records to the race's action handler and checks what comes out: log lines,
// moves sent on a recording connection, sled state and script events. Each test starts the module,
// runs this script and loads its settings. The script's callbacks append to the global `events`,
// or to `replayedMoves` for replayed moves, so one string comparison shows which callbacks ran, in
// what order and with which values. Tests that need a sled must register its avatar as a pilot,
// reach its element through `SledElements` and add its physics to the engine's manager. They clear
// those sleds and detach the connection before they end.
const char* const kRaceScript =
    "Sledra.TricksConfig = { AerodynamismInfluence = 1, SuperCollision = 2 }\n"
    "Sledra.Sounds = { UpdateBorderAlert = print, OnBorderImpact = print }\n"
    "CollisionTriggerManager = { Compute = print } InterfaceHelper = { UpdateCollisionWidgets = print }\n"
    "GameDesigners = setmetatable({ Gravity = 9.81, RelocationPeriodicityInMs = 200 },"
    " { __index = function() return 1 end })\n"
    "local law = { solid = 1, semifluid = 1, fluid = 1 }\n"
    "GameSettings = { GetSledSet = function() return { lateralCollisionDistance = 1,"
    " lateralNearCollisionDistance = 2, friction = { frontal = law, lateral = law, wall = law } } end }\n"
    "events = ''\n"
    "function GameEngine.Network:OnResultReceived(t)"
    " events = events .. 'result:' .. t.avatarId .. ',' .. t.endTime .. ',' .. t.pilotId .. ';' end\n"
    "function GameEngine.Network:OnPowerUpdate(t)"
    " events = events .. 'power:' .. t.avatarId .. ',' .. t.normalizedValue .. ';' end\n"
    "function GameEngine.Network:OnStartLoadReceived(t) events = events .. 'startload;' end\n"
    "function GameEngine.Network:OnGameStartReceived(d) events = events .. 'start;' end\n"
    "function GetSledFromId(id) return SledElements and SledElements[id] end\n"
    "replayedMoves = {}\n"
    "function GameEngine.Network:OnReplayedMove(t)"
    " replayedMoves[#replayedMoves + 1] = string.format('%u %.3f %.3f %.3f', t.avatarId, t.x, t.y, t.z) end\n";

class SledraHandlerTest : public SledraTest::ModuleFixture
{
protected:
    // The script has to run before LoadFromLua, which takes the engine's settings from the Lua
    // state. Any GameDesigners value the script doesn't name reads as 1 through the metatable, so
    // a test that depends on another value sets it and calls LoadFromLua again. A script failure
    // throws because gtest's ASSERT macros can't be used in a function that returns a value.
    Sledra::GameEngine& Start()
    {
        Sledra::GameEngine& engine = StartModule("SledraHandlerTest");
        if (!Run(kRaceScript).empty())
            throw std::runtime_error("the race script did not run");
        Sledra::LuaInterface::PeekInstance()->LoadFromLua(&engine, LUA::GetGlobalState());
        return engine;
    }
    // Reads the string the callbacks have built since Start(). Nothing resets it between calls, so
    // an expected value holds the whole history of the test, each entry closed by a semicolon.
    std::string Events() const
    {
        return LUA::GetGlobalState()->GetGlobal("events").GetString();
    }
    // Gives the payload alone, without the leading action id, since HandlePlayerAction takes the
    // id as its own argument. In a sent packet the id is the first byte of the message and the
    // payload follows it.
    template <class Record>
    static NET::Data Body(const Record& record)
    {
        NET::Data data;
        NET::Serializer::ToData(record, data);
        return data;
    }
    // Counts the moves in everything sent so far, so the result only grows and tests compare
    // running totals. The emptiness check must come before the look at byte 0, which holds the
    // action id. `recording` must be set before the call.
    int SentMoves() const
    {
        int moves = 0;
        for (const NETTEST::SentPacket& packet : recording->GetSent())
            for (const auto& message : packet.messages)
                if (message.first == NFW::Client::kActionMessage && !message.second.empty() &&
                    message.second[0] == Sledra::Common::kMoveAction)
                    ++moves;
        return moves;
    }

    // The network gets only a raw pointer to this through SetConnection. A test therefore calls
    // SetConnection(nullptr, 0) before it resets the pointer, or the network would be left with a
    // dangling one.
    std::unique_ptr<NETTEST::RecordingClientInterface> recording;
};

// Four inputs that must end in the log or nowhere: an unknown action id, a move for an avatar that
// was never registered as a pilot, and unreadable start-load and status bodies.
TEST_F(SledraHandlerTest, DroppedRecordsAreLoggedAndCallNoScript)
{
    Sledra::GameEngine& engine = Start();
    Sledra::ActionHandler handler(engine.GetNetwork(), &engine);

    handler.HandlePlayerAction(9, NET::Data(), 5);
    EXPECT_TRUE(log.Contains(" ActionHandler received message of an unknown type ", "WARN"));

    Sledra::Common::MoveAction move;
    move.SetAvatarId(9);
    handler.HandlePlayerAction(Sledra::Common::kMoveAction, Body(move), 5);
    EXPECT_TRUE(log.Contains("Avatar 9 tried to send a Move message even though he is not a pilot.", "DEBUG"));

    const char junk[] = {1, 0, 0, 0, 7};
    handler.HandleStartLoadGame(NET::Data(sizeof junk, junk));
    bool logged = false;
    // rfind with position 0 is a starts-with test. Only the fixed beginning of the message is
    // compared, as the text after the bracket varies.
    for (const TST::LogEntry& entry : log.Entries())
        logged |= entry.message.rfind("Impossible to deserialize StartLoadMessage, check version (", 0) == 0;
    EXPECT_TRUE(logged);
    handler.HandleIngameStatus(NET::Data(sizeof junk, junk));
    // An empty string shows that none of the recording callbacks ran for any of the four records.
    EXPECT_EQ("", Events());
}

TEST_F(SledraHandlerTest, ResultsAndStartPowerReachTheScripts)
{
    Sledra::GameEngine& engine = Start();
    Sledra::ActionHandler handler(engine.GetNetwork(), &engine);
    // The event `result:7,61.5,3` pins the order of the constructor's arguments as the scripts see
    // them: avatar 7, end time 61.5, pilot 3.
    handler.HandleGameResult(Body(Sledra::Common::GameResult(7, 61.5, 3)), 5);
    EXPECT_TRUE(log.Contains("[Network] Game Result received from avatar 7", "INFO"));

    // The start power switches the sender's sled to interpolation, followed
    // or not.
    LSD::LevelEngine& levels = *engine.GetLevelEngine();
    levels.ClearLevel();
    auto* const element = new Sledra::Agent(engine.GetLoaderInformation(), nullptr, nullptr);
    levels.GetCurrentLevel()->AddAgent(element);
    LuaPlus::LuaObject sledTable = LUA::GetGlobalState()->GetGlobals().CreateTable("sledTable");
    // Binding ties the Lua table to the element, so that the table which GetSledFromId(7) returns
    // leads back to this element. The physics is then registered under the element's own name,
    // which links the avatar id to the sled.
    LuaPlus::BindObject(sledTable, element);
    EXPECT_EQ("", Run("SledElements = { [7] = sledTable }"));
    auto owned = std::make_unique<Sledra::SledPhysics>(LuaPlus::LuaObject(), false, element, false);
    // Taken before the move into AddSled, since `owned` is empty afterwards. The manager owns the
    // sled from then on, and the pointer is good only until ClearAllSleds.
    Sledra::SledPhysics* const sled = owned.get();
    engine.GetPhysicsManager().AddSled(SYS::Symbol::FromString(element->GetName()), std::move(owned), false);
    handler.HandlePlayerAction(Sledra::Common::kStartPowerAction, Body(Sledra::Common::SequenceAction(7, 10, 0.5f)), 5);
    EXPECT_TRUE(sled->IsInterpolationEnabled());
    EXPECT_EQ("result:7,61.5,3;power:7,0.5;", Events());
    engine.GetPhysicsManager().ClearAllSleds();
}

// The same move, for unregistered avatar 12, is handled twice with a different last argument. With
// 5 it is refused as coming from no pilot; with 0 it counts as replayed and is applied to the
// ghost's sled.
TEST_F(SledraHandlerTest, OnlyReplayedMovesGetTheGhostsIds)
{
    Sledra::GameEngine& engine = Start();
    Sledra::ActionHandler handler(engine.GetNetwork(), &engine);
    const std::uint32_t ghost = GhostAndReplay::GhostAndReplayManager::kFirstGhostAvatarId;
    // The ghost's id is the only pilot registered and the only key in SledElements. A move marked
    // 12 can reach a sled only if the handler swaps in the ghost's id.
    engine.RegisterPilotLUA(ghost);
    LSD::LevelEngine& levels = *engine.GetLevelEngine();
    levels.ClearLevel();
    auto* const element = new Sledra::Agent(engine.GetLoaderInformation(), nullptr, nullptr);
    levels.GetCurrentLevel()->AddAgent(element);
    LuaPlus::LuaObject sledTable = LUA::GetGlobalState()->GetGlobals().CreateTable("sledTable");
    LuaPlus::BindObject(sledTable, element);
    EXPECT_EQ("", Run("SledElements = { [" + std::to_string(ghost) + "] = sledTable }"));
    engine.GetPhysicsManager().AddSled(SYS::Symbol::FromString(element->GetName()),
                                       std::make_unique<Sledra::SledPhysics>(LuaPlus::LuaObject(), false, element, false),
                                       false);
    Sledra::Common::MoveAction move;
    move.SetAvatarId(12);
    move.SetDate(1000);
    handler.HandlePlayerAction(Sledra::Common::kMoveAction, Body(move), 5);
    EXPECT_TRUE(log.Contains("Avatar 12 tried to send a Move message even though he is not a pilot.", "DEBUG"));
    // Without this the refusal logged for the first call would still be there and the check for
    // its absence would fail.
    log.Clear();
    handler.HandlePlayerAction(Sledra::Common::kMoveAction, Body(move), 0);
    EXPECT_FALSE(log.Contains("Avatar 12 tried to send a Move message even though he is not a pilot."));
    bool applied = false;
    // The date set on the move, 1000, comes back in this log line, which shows that it was this
    // move that got past the pilot check.
    for (const TST::LogEntry& entry : log.Entries())
        applied |= entry.message.rfind("Time of emission : 1000 ", 0) == 0;
    EXPECT_TRUE(applied) << log.Dump();
    EXPECT_TRUE(log.Contains("Teleport!", "INFO"));
    engine.GetPhysicsManager().ClearAllSleds();
}

// Each bad row goes in by three ways: as a player action, straight to the sled, and inside an
// in-game status. All three must name the same fault, and the sled's own position and speed must
// stay finite.
TEST_F(SledraHandlerTest, MovesAndStatusesWithUnusableValuesAreDroppedWithAWarning)
{
    Sledra::GameEngine& engine = Start();
    Sledra::ActionHandler handler(engine.GetNetwork(), &engine);
    const std::uint32_t pilot = 12;
    engine.RegisterPilotLUA(pilot);
    LSD::LevelEngine& levels = *engine.GetLevelEngine();
    levels.ClearLevel();
    auto* const element = new Sledra::Agent(engine.GetLoaderInformation(), nullptr, nullptr);
    levels.GetCurrentLevel()->AddAgent(element);
    LuaPlus::LuaObject sledTable = LUA::GetGlobalState()->GetGlobals().CreateTable("sledTable");
    LuaPlus::BindObject(sledTable, element);
    EXPECT_EQ("", Run("SledElements = { [12] = sledTable }"));
    auto owned = std::make_unique<Sledra::SledPhysics>(LuaPlus::LuaObject(), false, element, false);
    Sledra::SledPhysics& sled = *owned;
    engine.GetPhysicsManager().AddSled(SYS::Symbol::FromString(element->GetName()), std::move(owned), false);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Row
    {
        const char* name;
        SPM::V3d pos, speed, dirUp, dirAt;
        const char* fault;
    };
    // `still` is a default vector, all zeros. It is a valid position or speed but not a valid
    // axis, which is what the last row relies on.
    const SPM::V3d up(0, 1, 0), at(0, 0, 1), still;
    // 3e38 is below the float maximum of about 3.4e38, so it passes a finiteness test, yet its
    // square overflows to infinity as soon as a length is taken. That is why range is a separate
    // fault from not being finite.
    const Row rows[] = {
        {"NaN speed", still, SPM::V3d(0, 0, nan), up, at, "a component is not finite"},
        {"infinite position", SPM::V3d(inf, 0, 0), still, up, at, "a component is not finite"},
        {"NaN axis", still, still, SPM::V3d(nan, 1, 0), at, "a component is not finite"},
        {"3e38 everywhere", SPM::V3d(3e38f, 3e38f, 3e38f), SPM::V3d(3e38f, 0, 0), up, at,
         "a component is out of range"},
        {"zero forward axis", still, still, up, still, "an axis is zero"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Three rows share the same fault text, so a warning left from an earlier row would make a
        // later one pass wrongly.
        log.Clear();
        Sledra::Common::MoveAction move;
        move.SetAvatarId(pilot);
        move.pos = row.pos;
        move.speed = row.speed;
        move.dirUp = row.dirUp;
        move.dirAt = row.dirAt;
        handler.HandlePlayerAction(Sledra::Common::kMoveAction, Body(move), 5);
        EXPECT_TRUE(log.Contains(std::string("Move of avatar 12 dropped: ") + row.fault, "WARN")) << log.Dump();
        EXPECT_FALSE(log.Contains("Teleport!"));
        // Handed to the sled directly, the move is dropped there too.
        sled.OnMoveReceivedFromNetwork(move, 0);
        EXPECT_TRUE(log.Contains(std::string("Move dropped: ") + row.fault, "WARN"));
        // A single NaN or infinity stored in the sled would spread through its later steps, so the
        // lengths are checked after every row and not just at the end.
        EXPECT_TRUE(std::isfinite(sled.GetPosition().GetLength()));
        EXPECT_TRUE(std::isfinite(sled.GetVelocity().GetLength()));

        Sledra::Common::IngameStatus status;
        status.AddAvatar(pilot);
        Sledra::Common::AvatarIngameStatus& avatar = *status.GetAvatarStatus(pilot);
        avatar.pos = row.pos;
        avatar.speed = row.speed;
        avatar.dirUp = row.dirUp;
        avatar.dirAt = row.dirAt;
        handler.HandleIngameStatus(Body(status));
        EXPECT_TRUE(log.Contains(std::string("In-game status dropped: avatar 12: ") + row.fault, "WARN"));
    }
    // A usable move still reaches the sled.
    log.Clear();
    Sledra::Common::MoveAction move;
    move.SetAvatarId(pilot);
    // Moves carry centimetres, so this is 9 m ahead, well beyond the teleport distance of 1 that
    // the script's fallback gives. The axes keep their defaults, which pass the check.
    move.pos = SPM::V3d(0, 0, 900);
    handler.HandlePlayerAction(Sledra::Common::kMoveAction, Body(move), 5);
    EXPECT_TRUE(log.Contains("Teleport!", "INFO"));
    EXPECT_FALSE(log.Contains("dropped"));
    engine.GetPhysicsManager().ClearAllSleds();
}

// Follows the relocate timer with running totals at a period of 200 ms. The start lies 1000 ms in
// the past, so the first pass sends move 1; 200 ms more gives 2 and another 400 ms gives 4. After
// the cancel a further 400 ms adds nothing.
TEST_F(SledraHandlerTest, ALateStartSendsTheFirstMoveAtOnceThenEveryPeriod)
{
    Sledra::GameEngine& engine = Start();
    // Timers run only when the test moves this clock, which makes the counts exact. It is created
    // before the handler that schedules on it.
    NETTEST::ManualTimerClock clock{true};
    recording = std::make_unique<NETTEST::RecordingClientInterface>();
    engine.GetNetwork().SetConnection(recording.get(), 1);
    recording->AddStream(1, NETTEST::LoopbackAddress(9));
    engine.GetNetwork().SetAvatarId(42);
    engine.RegisterPilotLUA(42);
    LSD::LevelEngine& levels = *engine.GetLevelEngine();
    levels.ClearLevel();
    auto* const element = new Sledra::Agent(engine.GetLoaderInformation(), nullptr, nullptr);
    levels.GetCurrentLevel()->AddAgent(element);
    engine.GetPhysicsManager().AddSled(
        SYS::Symbol::FromCString("Sled_42"),
        std::make_unique<Sledra::SledPhysics>(LuaPlus::LuaObject(), true, element, false), true);
    {
        // The inner scope ends the handler's life before the sleds are cleared and the connection
        // is detached, both of which it works with.
        Sledra::ActionHandler handler(engine.GetNetwork(), &engine);
        handler.HandleGameStart(42, engine.GetTimeInMs() - 1000);
        EXPECT_TRUE(handler.IsRelocating());
        clock.RunPass();
        EXPECT_EQ(1, SentMoves());
        clock.RunFor(200, 50);
        EXPECT_EQ(2, SentMoves());
        clock.RunFor(400, 50);
        EXPECT_EQ(4, SentMoves());
        handler.CancelRelocateTimer();
        clock.RunFor(400, 50);
        EXPECT_EQ(4, SentMoves());
        EXPECT_FALSE(handler.IsRelocating());
    }
    engine.GetPhysicsManager().ClearAllSleds();
    engine.GetNetwork().SetConnection(nullptr, 0);
    // Its timers live on the manual reactor: it goes first.
    recording.reset();
}

// Takes a ghost the whole way round: 40 moves recorded as they are sent, written to a file, loaded
// back and injected one at a time into the client. The ghost's sled must then stand at exactly the
// recorded position after each step.
TEST_F(SledraHandlerTest, ARecordedRaceReplaysItsGhostAtTheRecordedPositions)
{
    Sledra::GameEngine& engine = Start();
    recording = std::make_unique<NETTEST::RecordingClientInterface>();
    Sledra::Network& network = engine.GetNetwork();
    network.SetConnection(recording.get(), 1);
    recording->AddStream(1, NETTEST::LoopbackAddress(9));
    network.SetAvatarId(42);
    engine.RegisterPilotLUA(42);
    // Sleds with bodies, as their ".phy" definitions give them.
    SledraTest::SledPhysicsWorld world;
    LSD::Object* const local = world.MakeSled(SPM::V3d(0, 1000, 0));
    local->SetElementName("Sled_42");
    engine.GetPhysicsManager().AddSled(SYS::Symbol::FromCString("Sled_42"),
                                       std::make_unique<Sledra::SledPhysics>(LuaPlus::LuaObject(), true, local, false),
                                       true);
    ASSERT_NE(GhostAndReplay::GhostAndReplayManager::PeekInstance(), nullptr);
    GhostAndReplay::GhostAndReplayManager& manager = *GhostAndReplay::GhostAndReplayManager::PeekInstance();

    // The race records its ghost: every move the relocation sends.
    manager.RecordNewGhost();
    manager.InitGhostContext("Best", "Ada", "today", "Track01", "TimeTrial", "");
    std::vector<SPM::V3d> sent;
    for (int i = 0; i < 40; ++i) {
        ASSERT_NE(local->GetBody(), nullptr);
        // Step 39 gives x 126.75, y 317.5 and z about 9779.35 cm. The 0.1 in z has no exact float
        // form, so the round trip is also tried on rounded values.
        local->GetBody()->SetPosition(SPM::V3d(3.25f * i, 1000.0f - 17.5f * i, 0.1f + 250.75f * i));
        engine.SendMove(1);
        // The body's position is read back instead of repeating the formula, so the later
        // comparison is against the very floats the body held when the move went out.
        sent.push_back(local->GetPhysicPos());
    }
    EXPECT_EQ(40, SentMoves());
    // The run is a time trial: its ready message is recorded with the moves.
    EXPECT_EQ("", Run("GameEngine.Network.TimeTrial:SendReadyForTrial()"));
    ASSERT_NE(manager.GetRecordingGhost(), nullptr);
    int readyMessages = 0;
    for (const GhostAndReplay::GhostMessage& message : manager.GetRecordingGhost()->messages)
        readyMessages += static_cast<std::uint8_t>(message.second.first) == Arbor::Client::kReadyForTrialMessage;
    EXPECT_EQ(1, readyMessages);

    // Saved, then loaded back for the time trial, which replays it on the
    // ghost's sled under the ghost's id.
    manager.SetGameName("Sledra");
    const std::string file = manager.MakeFileName();
    ASSERT_TRUE(manager.WriteCurrentGhostToFile(file)) << log.Dump();
    // The ghost in memory is cleared before the load, so what is replayed below has to come from
    // the file.
    manager.Clear(true);
    ASSERT_TRUE(manager.LoadGhostFromFile(file));
    ASSERT_TRUE(manager.IsReplaying());
    // The client owns its action handler.
    network.SetActionHandler(new Sledra::ActionHandler(network, &engine));
    network.RegisterActionHandler(*recording);
    // Recorded moves are applied under this id and not under 42, so it needs its own pilot
    // registration, its own entry in SledElements and its own sled.
    const std::uint32_t ghostId = manager.RegisterGhostAvatar(42);
    engine.RegisterPilotLUA(ghostId);
    // This start matches none of the recorded positions, so a move that was not applied can't pass
    // as a match.
    LSD::Object* const ghostSled = world.MakeSled(SPM::V3d(500, 0, -500));
    ghostSled->SetElementName("Ghost_42");
    LUA::GetGlobalState()->GetGlobals().SetObject("ghostTable", ghostSled->GetLuaObject(LUA::GetGlobalState()));
    EXPECT_EQ("", Run("SledElements = { [" + std::to_string(ghostId) + "] = ghostTable }"));
    engine.GetPhysicsManager().AddSled(
        SYS::Symbol::FromCString("Ghost_42"),
        std::make_unique<Sledra::SledPhysics>(LuaPlus::LuaObject(), false, ghostSled, false), false);

    const GhostAndReplay::Ghost* const ghost = manager.GetPlayingGhost();
    ASSERT_NE(ghost, nullptr);
    std::size_t replayed = 0;
    std::uint64_t hash = 1469598103934665603ull; // FNV-1a over the replayed positions
    for (const GhostAndReplay::GhostMessage& message : ghost->messages) {
        // The ghost also holds messages of other kinds, such as the ready message, which have no
        // position to compare. `replayed` counts action messages alone and so stays in step with
        // `sent`.
        if (static_cast<std::uint8_t>(message.second.first) != NFW::Client::kActionMessage)
            continue;
        // Stops the test before `sent` is read past its end, should the ghost hold more actions
        // than were sent. The equality check after the loop covers the opposite case, a ghost with
        // too few.
        ASSERT_LT(replayed, sent.size());
        ASSERT_TRUE(network.InjectMessage(NFW::Client::kActionMessage, message.second.second));
        const SPM::V3d at = ghostSled->GetPhysicPos();
        const float got[] = {at.x, at.y, at.z};
        const float want[] = {sent[replayed].x, sent[replayed].y, sent[replayed].z};
        // Compares the bytes, with no tolerance. Unlike ==, it also tells 0 from -0.
        EXPECT_EQ(0, std::memcmp(got, want, sizeof got)) << "replayed step " << replayed << ": " << at.ToString()
                                                          << " against " << sent[replayed].ToString();
        for (const float value : got) {
            unsigned char bytes[sizeof value];
            std::memcpy(bytes, &value, sizeof value);
            for (const unsigned char b : bytes)
                hash = (hash ^ b) * 1099511628211ull;
        }
        ++replayed;
    }
    EXPECT_EQ(replayed, sent.size());
    // Each replayed move told the scripts where the ghost's sled is, and its
    // element shows it there.
    EXPECT_EQ("", Run("assert(#replayedMoves == " + std::to_string(sent.size()) + ", #replayedMoves)"));
    char last[96];
    // The format has to stay the same as the one in the script's OnReplayedMove, since the two
    // strings are compared whole.
    std::snprintf(last, sizeof last, "%u %.3f %.3f %.3f", ghostId, sent.back().x, sent.back().y, sent.back().z);
    EXPECT_EQ("", Run("assert(replayedMoves[#replayedMoves] == '" + std::string(last) +
                      "', replayedMoves[#replayedMoves])"));
    const SPM::V3d shown = ghostSled->GetWorldPosition();
    EXPECT_EQ(shown.x, sent.back().x);
    EXPECT_EQ(shown.z, sent.back().z);
    std::printf("replayed ghost states hash %016llx over %zu steps\n", static_cast<unsigned long long>(hash), replayed);

    network.SetActionHandler(nullptr);
    engine.GetPhysicsManager().ClearAllSleds();
    network.SetConnection(nullptr, 0);
    // The manager belongs to the engine and is reached through a shared instance. Its ghost and
    // its replay flag are put back so that they don't carry over.
    manager.Clear(false);
    manager.SetReplaying(false);
    recording.reset();
}

// A sent move carries the speed the sled physics gives the element, so that
// the other pilots' copies of the sled move on between its moves.
TEST_F(SledraHandlerTest, ASentMoveCarriesTheSledsSpeedAndTheOtherSideFollowsIt)
{
    Sledra::GameEngine& engine = Start();
    // A straight track along +z; a copy within 10 m of a move is pulled, not teleported.
    EXPECT_EQ("", Run("GameDesigners.MaxDistanceBeforeTeleportInMeters = 10 GameDesigners.InterpolationTimeMs = 200\n"
                      "function RetrieveTrackInfo() return { locators = { { pos = { 0, 1000, -1000 } },"
                      " { pos = { 0, 1000, 1000 } }, { pos = { 0, 1000, 3000 } } } } end"));
    // Start() has already loaded the settings, so the two values changed just above need a second
    // load to reach the engine.
    Sledra::LuaInterface::PeekInstance()->LoadFromLua(&engine, LUA::GetGlobalState());
    ASSERT_NE(Sledra::LocatorsManager::PeekInstance(), nullptr);
    Sledra::LocatorsManager::PeekInstance()->RetrieveTrackInfo(LUA::GetGlobalState(), "Track");
    recording = std::make_unique<NETTEST::RecordingClientInterface>();
    Sledra::Network& network = engine.GetNetwork();
    network.SetConnection(recording.get(), 1);
    recording->AddStream(1, NETTEST::LoopbackAddress(9));
    network.SetAvatarId(42);
    engine.RegisterPilotLUA(42);
    SledraTest::SledPhysicsWorld world;
    LSD::Object* const local = world.MakeSled(SPM::V3d(0, 1000, 0));
    local->SetElementName("Sled_42");
    auto owned = std::make_unique<Sledra::SledPhysics>(LuaPlus::LuaObject(), true, local, false);
    Sledra::SledPhysics& sled = *owned;
    engine.GetPhysicsManager().AddSled(SYS::Symbol::FromCString("Sled_42"), std::move(owned), true);
    // Launched down the track, then a few steps of its own physics.
    sled.ForcePhysic(SPM::V3d(0, 1000, 0), SPM::V3d(0, 0, 1), SPM::V3d(0, 1, 0), SPM::V3d(0, 0, 1500), 0);
    engine.GetPhysicsManager().ResumeComputing();
    // 0.1 s runs five fixed steps of 1/60 s, as the clock keeps the last 1/60 s for the next
    // update.
    engine.GetPhysicsManager().Update(0.1f);
    // The model works in m/s and a move carries cm/s, hence the factor of 100. The check below
    // asks for over 1 m/s, so that matching zeros can't pass for a carried speed.
    const SPM::V3d moving = sled.GetVelocity() * 100.0f;
    ASSERT_GT(moving.GetLength(), 100.0f);

    engine.SendMove(1);
    std::string sent;
    // Each match overwrites the last one, which leaves the most recent move in `sent`.
    for (const NETTEST::SentPacket& packet : recording->GetSent())
        for (const auto& message : packet.messages)
            if (message.first == NFW::Client::kActionMessage && !message.second.empty() &&
                message.second[0] == Sledra::Common::kMoveAction)
                sent = message.second;
    ASSERT_FALSE(sent.empty());
    Sledra::Common::MoveAction move;
    // Skips the action id in the first byte and reads the rest as the record. With an empty string
    // the size would wrap around, so the assertion above has to come first.
    NET::Serializer::FromData(NET::Data(static_cast<unsigned>(sent.size() - 1), sent.data() + 1), move);
    EXPECT_EQ(move.speed.x, moving.x);
    EXPECT_EQ(move.speed.y, moving.y);
    EXPECT_EQ(move.speed.z, moving.z);

    // The other client's copy, where the sled was a moment ago: pulled on by
    // the move's speed, not teleported, and moving on between moves.
    Sledra::ActionHandler handler(network, &engine);
    engine.RegisterPilotLUA(43);
    LSD::Object* const remoteElement = world.MakeSled(SPM::V3d(0, 1000, 0));
    remoteElement->SetElementName("Sled_43");
    LUA::GetGlobalState()->GetGlobals().SetObject("remoteTable", remoteElement->GetLuaObject(LUA::GetGlobalState()));
    EXPECT_EQ("", Run("SledElements = { [43] = remoteTable }"));
    auto remoteOwned = std::make_unique<Sledra::SledPhysics>(LuaPlus::LuaObject(), false, remoteElement, false);
    Sledra::SledPhysics& remote = *remoteOwned;
    engine.GetPhysicsManager().AddSled(SYS::Symbol::FromCString("Sled_43"), std::move(remoteOwned), false);
    // The copy starts 100 cm behind the move, inside the 10 m limit, and at only 1 m/s. A target
    // speed above 10 can therefore only come from the move and not from the copy's own motion.
    remote.ForcePhysic(move.pos - SPM::V3d(0, 0, 100), SPM::V3d(0, 0, 1), SPM::V3d(0, 1, 0), SPM::V3d(0, 0, 100), 0);
    remote.SetInterpolationEnabled(true);
    log.Clear();
    move.SetAvatarId(43);
    handler.HandlePlayerAction(Sledra::Common::kMoveAction, Body(move), 5);
    EXPECT_FALSE(log.Contains("Teleport!")) << log.Dump();
    EXPECT_GT(remote.GetTargetSpeed(), 10.0f);
    const float before = remote.GetPosition().z;
    engine.GetPhysicsManager().Update(0.1f);
    // No move arrives between the two readings. Going more than 0.5 m in 0.1 s means over 5 m/s,
    // five times the speed the copy was given at first.
    EXPECT_GT(remote.GetPosition().z, before + 0.5f);

    engine.GetPhysicsManager().ClearAllSleds();
    // The locators sit in a shared manager, so the track would otherwise still be there for later
    // tests.
    Sledra::LocatorsManager::PeekInstance()->Clear();
    network.SetConnection(nullptr, 0);
    recording.reset();
}

// A period of 0 must not start a timer. The handler logs an error and is not relocating, but the
// game start still reaches the scripts.
TEST_F(SledraHandlerTest, ARelocationPeriodOfZeroSchedulesNothing)
{
    Sledra::GameEngine& engine = Start();
    NETTEST::ManualTimerClock clock{true};
    ASSERT_EQ("", Run("GameDesigners.RelocationPeriodicityInMs = 0"));
    Sledra::LuaInterface::PeekInstance()->LoadFromLua(&engine, LUA::GetGlobalState());
    Sledra::ActionHandler handler(engine.GetNetwork(), &engine);
    handler.HandleGameStart(42, engine.GetTimeInMs() + 1000);
    EXPECT_FALSE(handler.IsRelocating());
    EXPECT_TRUE(log.Contains("RelocationPeriodicityInMs 0: no position updates scheduled", "ERROR")) << log.Dump();
    EXPECT_EQ("start;", Events());
}

TEST_F(SledraHandlerTest, TheAccelerationSequenceCallsTheNetworkScripts)
{
    Start();
    ASSERT_EQ("", Run("function GameEngine.Network:OnBeginAcceleration() events = events .. 'begin;' end\n"
                      "function GameEngine.Network:OnNewStep(dt) events = events .. string.format('step:%.4f;', dt) end"));
    // The sled has no element and is not added to the physics manager, so no clock drives it and
    // the test calls each stage of the sequence by hand.
    Sledra::SledPhysics sled(LuaPlus::LuaObject(), true, nullptr, false);
    sled.BeginAccelerationSequence();
    sled.OnBeginAcceleration();
    EXPECT_TRUE(sled.IsAccelerationRunning());
    EXPECT_FALSE(sled.IsAccelerationPending());
    // No "OnStopAcceleration" in the scripts: skipped, the sequence stops.
    sled.OnStopAcceleration();
    EXPECT_FALSE(sled.IsAccelerationRunning());
    sled.OnNewStep();
    // 0.0167 is the fixed step of 1/60 s to four places. There is no entry for the stop, since the
    // scripts define no callback for it.
    EXPECT_EQ("begin;step:0.0167;", Events());

    // A failing callback is reported and the sequence goes on.
    ASSERT_EQ("", Run("function GameEngine.Network:OnBeginAcceleration() error('broken start') end"));
    sled.OnBeginAcceleration();
    EXPECT_TRUE(sled.IsAccelerationRunning());
    bool reported = false;
    // Searches anywhere in the message, because Lua puts the place of the error in front of the
    // text given to error().
    for (const TST::LogEntry& entry : log.Entries())
        reported |= entry.message.find("broken start") != std::string::npos;
    EXPECT_TRUE(reported) << log.Dump();
}

TEST_F(SledraHandlerTest, AReplayMergesTheGhostsStartLoadOrSaysItCannot)
{
    Sledra::GameEngine& engine = Start();
    Sledra::ActionHandler handler(engine.GetNetwork(), &engine);
    // Replaces the callback from the shared script with one that writes the first AI id, or `none`
    // for an empty list. The `%.0f` keeps the number free of decimals.
    ASSERT_EQ("", Run("function GameEngine.Network:OnStartLoadReceived(t)"
                      " local ai = t.AiList[1] events = events .. 'ai:' .. (ai and string.format('%.0f', ai) or 'none') .. ';' end"));
    Sledra::StartLoadMessage live;
    live.aiList = {5};
    Sledra::StartLoadMessage recorded;
    recorded.aiList = {7};

    // The engine's own: a reference of the test's would keep it, and its
    // ghost numbering, alive into later tests.
    ASSERT_NE(GhostAndReplay::GhostAndReplayManager::PeekInstance(), nullptr);
    GhostAndReplay::GhostAndReplayManager& manager = *GhostAndReplay::GhostAndReplayManager::PeekInstance();
    // Replaying without a stored message: the live one goes to the scripts.
    manager.SetReplaying(true);
    handler.HandleStartLoadGame(Body(live));
    EXPECT_TRUE(log.Contains("Unable to merge StartLoadMessage", "ERROR"));

    // A replayed ghost's message replaces the live avatars, under ghost ids.
    manager.SetReplaying(false);
    manager.RecordNewGhost();
    manager.SetStartLoadMessage(0, Body(recorded));
    ASSERT_TRUE(manager.SwitchFromRecordToReplay());
    handler.HandleStartLoadGame(Body(live));
    // The first entry is the live id 5, passed on because there was nothing to merge. The second
    // is the first ghost id: neither the live 5 nor the recorded 7 reaches the scripts.
    EXPECT_EQ("ai:5;ai:" + std::to_string(GhostAndReplay::GhostAndReplayManager::kFirstGhostAvatarId) + ";", Events());
    manager.Clear(false);
    manager.SetReplaying(false);
}

TEST_F(SledraHandlerTest, ConnectingLogsFirstAndReportsTheBobsleighActivity)
{
    Start();
    OnlineFramework::OnlineClient* const hub = OnlineFramework::OnlineClient::GetInstance();
    // No address answers: nothing leaves the machine.
    hub->SetResolver([](const std::string&, unsigned short) { return std::vector<ACE_INET_Addr>(); });
    log.Clear();
    // Other holders may already have references to the hub, so the test compares with this count
    // and not with a fixed number: one more while the network lives, the same again once it is
    // gone.
    const int references = hub->GetReferenceCount();
    {
        Sledra::Network network;
        network.Connect();
        EXPECT_EQ(9, network.GetActivity());
        // Given back with the client: kept, it kept the hub's "Network"
        // thread past the end of main.
        EXPECT_EQ(hub->GetReferenceCount(), references + 1);
    }
    EXPECT_EQ(hub->GetReferenceCount(), references);
    const std::vector<TST::LogEntry> entries = log.Entries();
    // -1 means not seen, and only the first match of each message is kept. `requested` is asserted
    // before it is used as an index. If the failure line never came, `offline` stays -1 and the
    // final comparison fails too.
    int requested = -1;
    int offline = -1;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        if (entries[i].message == "[Network] Connection requested..." && entries[i].level == "INFO")
            requested = requested < 0 ? i : requested;
        if (entries[i].message.rfind("[Network] Connection to platform failed", 0) == 0)
            offline = offline < 0 ? i : offline;
    }
    ASSERT_GE(requested, 0) << log.Dump();
    EXPECT_EQ("Quarrow.Sledra", entries[requested].logger);
    EXPECT_LT(requested, offline);
}

// The engine's stop and the script's stop call act on the handler the match client holds. Here
// that is a plain NFW handler, so both must cope with one that is not Sledra's and leave the
// separate, relocating handler as it was.
TEST_F(SledraHandlerTest, AnotherSportsHandlerLeavesTheRelocationAlone)
{
    Sledra::GameEngine& engine = Start();
    Sledra::LuaInterface::PeekInstance()->LoadFromLua(&engine, LUA::GetGlobalState());
    // A bobsleigh handler relocating, but not the one the match client holds.
    Sledra::ActionHandler aside(engine.GetNetwork(), &engine);
    aside.HandleGameStart(42, engine.GetTimeInMs() + 1000);
    ASSERT_TRUE(aside.IsRelocating());
    engine.GetNetwork().SetActionHandler(new NFW::Client::ActionHandler);
    engine.GetIngameState()->Stop();
    EXPECT_EQ("", Run("Sledra:StopSendingPositionUpdates()"));
    EXPECT_TRUE(aside.IsRelocating());
    // `aside` is still relocating at this point, so its timer is cancelled by hand before the test
    // ends.
    aside.CancelRelocateTimer();
}

} // namespace
