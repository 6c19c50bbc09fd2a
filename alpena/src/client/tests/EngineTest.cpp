// The ski module as the starter starts it (over the null renderer): the
// initializer, the engine's Lua face, the design parameters' reload rule and
// the sends of the local skier over a recording connection.
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "alpena/src/client/AlpenaActionHandler.h"
#include "alpena/src/client/AlpenaAgent.h"
#include "alpena/src/client/AlpenaGameEngine.h"
#include "alpena/src/client/AlpenaGameState.h"
#include "alpena/src/client/AlpenaInitializer.h"
#include "alpena/src/client/AlpenaPhysics.h"
#include "alpena/src/client/AlpenaNetworkClient.h"
#include "alpena/src/client/MultiplayerPhysics.h"
#include "alpena/src/client/RaceCameraController.h"
#include "alpena/src/client/tests/EngineFixture.h"
#include "alpena/src/common/Actions.h"
#include "alpena/src/common/IngameStatus.h"
#include "library/dev/src/gaf/GameModules.h"
#include "library/dev/src/ghostandreplay/GhostAndReplayManager.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/sys/Symbol.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

TEST(AlpenaInitializerTest, TheModuleIsAlpenaWithLongFrames)
{
    Alpena::Initializer initializer;
    EXPECT_EQ(initializer.GetGameName(), "Alpena");
    EXPECT_EQ(initializer.GetWindowIconComponent().GetIconResource(), 101);
    EXPECT_EQ(initializer.GetMaxFrameDuration(), 250);

    // The same duration must also hold for an initializer made through the factory, which is given
    // its own frame limit.
    GAF::GameFactory<Alpena::Initializer> factory(GAF::kLongMaxFrameDuration);
    std::unique_ptr<GAF::GameInitializer> made(factory.Create());
    ASSERT_NE(dynamic_cast<Alpena::Initializer*>(made.get()), nullptr);
    EXPECT_EQ(made->GetMaxFrameDuration(), 250);
}

// Checks by index, so inserting or moving a name in either list shows up here even when the set of
// names stays the same.
TEST(AlpenaPreloadTest, TheRaceEffectsAndSoundsInTheirOrder)
{
    const auto& effects = Alpena::GameEngine::kPreloadedEffects;
    EXPECT_STREQ(effects[0], "Checkpoint");
    EXPECT_STREQ(effects[17], "Tricks_SuperBoost_D");
    const char* const pairs[] = {"AA", "AB", "AC", "BA", "BB", "BC", "CA", "CB", "CC", "DA", "DB", "DC"};
    // Two runs of twelve pairs follow each other: control at 18 to 29, dynamism at 30 to 41. For i
    // = 5 the pair is BC, at 23 and 35.
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(std::string(effects[18 + i]), std::string("Tricks_SuperControl_") + pairs[i]);
        EXPECT_EQ(std::string(effects[30 + i]), std::string("Tricks_SuperDynamism_") + pairs[i]);
    }
    // A third full run from 42 would put BC at 47; its place at 45 shows that the stamina names do
    // not repeat the pattern.
    EXPECT_STREQ(effects[45], "Tricks_SuperStamina_BC");
    const auto& sounds = Alpena::GameEngine::kPreloadedSounds;
    EXPECT_STREQ(sounds[0], "Checkpoint_Missed");
    EXPECT_STREQ(sounds[12], "AudienceBeforeStart");
    EXPECT_STREQ(sounds[23], "Bounce");
}

// Adds a recording connection to the started module, so a test can read back the messages the
// engine sent. Without Connect there is no recording and Sent answers an empty list.
class AlpenaEngineTest : public AlpenaTest::EngineFixture
{
protected:
    // Call it after Start. The connection id 1 given to the client is the one the stream is added
    // under, and avatar 4242 is the id the decoded messages are later compared with.
    void Connect(Alpena::GameEngine& engine)
    {
        // Made once the network layer is up.
        recording = std::make_unique<NETTEST::RecordingClientInterface>();
        engine.GetNetworkClient().SetConnection(recording.get(), 1);
        recording->AddStream(1, NETTEST::LoopbackAddress(9));
        engine.GetNetworkClient().SetAvatarId(4242);
    }
    // Flattens the packets into one list of message code and body in sending order, so tests need
    // not care how messages were grouped into packets.
    std::vector<std::pair<std::uint8_t, std::string>> Sent() const
    {
        std::vector<std::pair<std::uint8_t, std::string>> all;
        if (!recording)
            return all;
        for (const NETTEST::SentPacket& packet : recording->GetSent())
            all.insert(all.end(), packet.messages.begin(), packet.messages.end());
        return all;
    }

    // Outlives the module, whose client it is bound to.
    std::unique_ptr<NETTEST::RecordingClientInterface> recording;
};

TEST_F(AlpenaEngineTest, TheLuaFaceOfTheRace)
{
    // Taken before the module starts, to see the setting Start leaves on the shared manager. The
    // ReleaseInstance below gives back this one GetInstance.
    SND::SoundManager* const sounds = SND::SoundManager::GetInstance();
    Alpena::GameEngine& engine = Start();
    EXPECT_TRUE(sounds->ShouldReferenceSounds());
    SND::SoundManager::ReleaseInstance();

    EXPECT_EQ(Eval("Alpena == GameEngine"), "true");
    EXPECT_EQ(Eval("type(GameEngine.GhostAndReplayManager)"), "table");
    EXPECT_EQ(Eval("type(GameEngine.Network)"), "table");
    EXPECT_EQ(Eval("type(Alpena.PhysicsManager.ClearAllPlayers)"), "function");
    // The id is held in single precision and widened to Lua's double: 0.2 as a float becomes
    // 0.20000000298023224, so comparing with the double 0.2 is false.
    EXPECT_EQ(Eval("Alpena:GetStartTriggerId() == 0.20000000298023224"), "true");
    EXPECT_EQ(Eval("Alpena:GetStartTriggerId() == 0.2"), "false");
    EXPECT_EQ(Eval("Alpena:GetFinishTriggerId()"), "0");
    EXPECT_EQ(Eval("Alpena:GetWaypointCount()"), "0");
    EXPECT_EQ(Eval("Alpena:GetNextWaypoint()"), "nil");
    EXPECT_EQ(Eval("Alpena:GetLastWaypointPassed()"), "nil");
    // Wrong or absent arguments must raise a Lua error that a script can catch, not reach the
    // engine.
    EXPECT_NE(Error("Alpena:ManageWaypoint(5, true)").find("bad argument"), std::string::npos);
    EXPECT_NE(Error("Alpena:CreateCameraManager(3)").find("bad argument"), std::string::npos);
    EXPECT_NE(Error("Alpena:SendMove('x')").find("bad argument"), std::string::npos);
    EXPECT_NE(Error("Alpena:ResumeSendingPositionUpdates()").find("bad argument"), std::string::npos);

    ASSERT_NE(engine.GetAlpenaGameState(), nullptr);
    EXPECT_EQ(engine.GetAlpenaGameState()->GetGameEngine(), &engine);
    // The engine and its network client must share one action handler. The cast to the base makes
    // the two pointers comparable.
    EXPECT_EQ(static_cast<NFW::Client::ActionHandler*>(engine.GetActionHandler()), engine.GetNetworkClient().GetActionHandler());
    EXPECT_EQ(engine.GetNetworkClient().GetSportName(), "Ski");
    EXPECT_EQ(GhostAndReplay::GhostAndReplayManager::PeekInstance()->GetGameName(), "Ski");

    // Two controllers asked for: one lives.
    const int before = Alpena::RaceCameraController::GetLiveCount();
    // The live count rises by one, not two, so the second call replaces the first controller; the
    // key second proves that the survivor has the later configuration.
    Run("Alpena:CreateCameraManager({}) Alpena:CreateCameraManager({ second = true })");
    EXPECT_EQ(Alpena::RaceCameraController::GetLiveCount(), before + 1);
    EXPECT_TRUE(engine.GetRaceCameraController()->GetConfiguration().GetByName("second").GetBoolean());

    Run("Alpena.PhysicsManager:ResumeComputing()");
    EXPECT_TRUE(engine.GetMultiplayerPhysics().IsComputing());
    // Computing is switched on first, so that the false below is the work of ActivateGame and not
    // just the initial state.
    Run("Alpena:ActivateGame()");
    EXPECT_FALSE(engine.GetMultiplayerPhysics().IsComputing());

    Run("Alpena:ResumeSendingPositionUpdates(5000)");
    EXPECT_TRUE(engine.GetActionHandler()->IsRelocationScheduled());
    Run("Alpena:StopSendingPositionUpdates()");
    EXPECT_FALSE(engine.GetActionHandler()->IsRelocationScheduled());
}

// Follows one value through the cache: 12 is read, the script changes it to 2, the engine still
// answers 12, and only ClearAllPlayers makes the next access read 2. The squared value must follow
// in step, from 144 to 4.
TEST_F(AlpenaEngineTest, TheDesignParametersAreReadAgainOnlyAfterClearingThePlayers)
{
    Alpena::GameEngine& engine = Start();
    // The table has to exist before the first GetLuaAccessor that the test checks.
    Run("GameDesigners = { Physics = { MaximumBounceSpeed = 12 } }");
    EXPECT_EQ(engine.GetLuaAccessor().maximumBounceSpeedSquared, 144.0f);
    Run("GameDesigners.Physics.MaximumBounceSpeed = 2");
    EXPECT_EQ(engine.GetLuaAccessor().maximumBounceSpeed, 12.0f);
    Run("Alpena.PhysicsManager:ClearAllPlayers()");
    EXPECT_EQ(engine.GetLuaAccessor().maximumBounceSpeed, 2.0f);
    EXPECT_EQ(engine.GetLuaAccessor().maximumBounceSpeedSquared, 4.0f);
}

// Goes through the conditions one at a time, not connected, no player, all met, then spectator,
// and decodes what was sent while all were met.
TEST_F(AlpenaEngineTest, TheLocalSkiersSendsNeedAConnectionAPlayerAndNoSpectator)
{
    Alpena::GameEngine& engine = Start();
    // Not connected: nothing.
    Run("Alpena:SendMove(3) Alpena:SendFinish(83.25, 12, 1)");
    EXPECT_TRUE(Sent().empty());

    Connect(engine);
    // No local player: the move waits, the finish goes.
    Run("Alpena:SendMove(3)");
    EXPECT_TRUE(Sent().empty());
    auto* const skier =
        dynamic_cast<Alpena::Agent*>(engine.GetFactory().CreateAgent(engine.GetLoaderInformation(), nullptr, nullptr));
    ASSERT_NE(skier, nullptr);
    LSD::LevelEngine& levels = *engine.GetLevelEngine();
    levels.SetPlayerAgent(skier);

    // This move, the fall and the finish make up the three messages expected below. The earlier
    // SendMove(3) is not among them: the first message carries flags 255.
    Run("Alpena:SendMove(255)");
    // Set after the move was sent, so the decoded move still has 0 for both ratios.
    skier->SetAttribute(SYS::Symbol::FromCString("armsPowerRatio"), 0.5);
    engine.SendFall(Alpena::Common::FallAction::KindOfReason("Barrier"));
    Run("Alpena:SendFinish(83.25, 12, 1)");
    // 0/0 is NaN in Lua, -1 is negative and 2^32 is one more than 32 unsigned bits hold. Each is
    // refused with an error and adds no message, which the count of three confirms.
    EXPECT_NE(Error("Alpena:SendFinish(0/0, 12, 1)").find("bad argument"), std::string::npos);
    EXPECT_NE(Error("Alpena:SendFinish(1, -1, 1)").find("bad argument"), std::string::npos);
    EXPECT_NE(Error("Alpena:SendFinish(1, 2, 2^32)").find("bad argument"), std::string::npos);

    const auto sent = Sent();
    // ASSERT, because the indexing below would run past the end of a shorter list.
    ASSERT_EQ(sent.size(), 3u);
    // Actions: code 65, the type byte, then the body.
    ASSERT_EQ(sent[0].first, 65);
    // One type byte and a body of 73 bytes. The decoding skips the type byte with data() + 1 and
    // passes only the body's length.
    ASSERT_EQ(sent[0].second.size(), 1u + 73u);
    EXPECT_EQ(static_cast<std::uint8_t>(sent[0].second[0]), 2);
    Alpena::Common::MoveAction move;
    NET::Serializer::FromData(NET::Data(73, sent[0].second.data() + 1), move);
    EXPECT_EQ(move.GetAvatarId(), 4242u);
    EXPECT_EQ(move.flags, 255u);
    EXPECT_EQ(move.armsPowerRatio, 0.0f);
    EXPECT_EQ(move.legsPowerRatio, 0.0f);

    ASSERT_EQ(sent[1].first, 65);
    ASSERT_EQ(sent[1].second.size(), 1u + 68u);
    EXPECT_EQ(static_cast<std::uint8_t>(sent[1].second[0]), 3);
    Alpena::Common::FallAction fall;
    NET::Serializer::FromData(NET::Data(68, sent[1].second.data() + 1), fall);
    // KindOfReason turned "Barrier" into 2, and the message carries the kind as a float.
    EXPECT_EQ(fall.fallKind, 2.0f);

    // The result is a Result message, not an action.
    ASSERT_EQ(sent[2].first, 21);
    Alpena::Common::GameResult result;
    // No type byte here: the whole message is the body, so it is decoded from its first byte.
    NET::Serializer::FromData(NET::Data(static_cast<unsigned int>(sent[2].second.size()), sent[2].second.data()),
                              result);
    // 83.25 has an exact binary form, so the time can be compared for equality after the round
    // trip.
    EXPECT_TRUE(result == Alpena::Common::GameResult(4242, 83.25, 12, 1));

    // A spectator sends nothing.
    recording->ClearSent();
    // Connection and player are both still in place, so the spectator flag alone accounts for the
    // silence.
    engine.GetNetworkClient().SetSpectator(true);
    Run("Alpena:SendMove(1) Alpena:SendFinish(1, 1, 1)");
    engine.SendFall(1);
    EXPECT_TRUE(Sent().empty());
    // The level engine must let go of the skier before the delete, or it would keep a dangling
    // pointer.
    levels.SetPlayerAgent(nullptr);
    delete skier;
}

// Lets the physics itself fall, where the test above calls SendFall directly, and checks that the
// reason text arrives as the right kind.
TEST_F(AlpenaEngineTest, TheLocalSkiersFallsAreSentWithTheirKindAndARemoteSkiersAreNot)
{
    Alpena::GameEngine& engine = Start();
    Connect(engine);
    auto* const agent =
        dynamic_cast<Alpena::Agent*>(engine.GetFactory().CreateAgent(engine.GetLoaderInformation(), nullptr, nullptr));
    ASSERT_NE(agent, nullptr);
    engine.GetLevelEngine()->SetPlayerAgent(agent);
    // What a fall calls in the scripts; the design is read again with them.
    Run("GameDesigners = { Physics = { MaximumBounceSpeed = 12 } }\n"
        "function GetRecoveryTime() return 1 end\n"
        "Alpena.OnPlayerFall = function() return true end\n"
        "Alpena.Sound = { OnFrontFall = function() end, OnBackFall = function() end,"
        "  OnLowSpeedFall = function() end }\n"
        "Alpena.PhysicsManager:ClearAllPlayers()");

    // The wall's reason is "Barrier" (kind 2), a missed gate's "Gate" (kind 1).
    const struct
    {
        const char* skier;
        const char* reason;
        int kind; // -1: nothing sent
    } cases[] = {{"Player", "Barrier", 2}, {"Player", "Gate", 1}, {"Player", "Crash", 0}, {"Ghost_7", "Barrier", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.skier) + " " + c.reason);
        // Empties the record, so that the count below covers this case alone.
        recording->ClearSent();
        // The name decides: with the same reason "Barrier", "Player" sends kind 2 and "Ghost_7"
        // sends nothing.
        Alpena::Physics skier(c.skier, 3);
        skier.Initialize(engine.GetLuaAccessor(), LUA::GetGlobalState(), &engine);
        skier.StartstateFalling(c.reason);
        // Shows that the skier did fall; without it the empty list for "Ghost_7" could just mean
        // that no fall took place.
        ASSERT_TRUE(skier.IsFalling());
        const auto sent = Sent();
        if (c.kind < 0) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        ASSERT_EQ(sent[0].first, 65);
        ASSERT_EQ(sent[0].second.size(), 1u + 68u);
        Alpena::Common::FallAction fall;
        NET::Serializer::FromData(NET::Data(68, sent[0].second.data() + 1), fall);
        // Kinds 0, 1 and 2 are exact as floats, so equality is enough.
        EXPECT_EQ(fall.fallKind, float(c.kind));
    }
    engine.GetLevelEngine()->SetPlayerAgent(nullptr);
    delete agent;
}

// Ends the module by hand, so that the log and the ghost manager can be looked at while the test
// is still running.
TEST_F(AlpenaEngineTest, UnloadingCallsTheScriptsUnloadLevelAndSurvivesItsError)
{
    Start();
    Run("function UnloadLevel() error('no slope') end");
    // The script's error must end up in the log and not escape from here; the second Start then
    // shows that a new module can follow.
    GAFTest::EndModule();
    EXPECT_NE(log.Dump().find("no slope"), std::string::npos) << log.Dump();

    // Without "UnloadLevel": nothing to call, no error.
    Start();
    Run("UnloadLevel = nil");
    GAFTest::EndModule();
    // Ending the module also takes down the ghost and replay manager.
    EXPECT_EQ(GhostAndReplay::GhostAndReplayManager::PeekInstance(), nullptr);
}

} // namespace
