// The soccer layer over the ball game, through the soccer engine: the agent
// names of the dictionary, the statistics names, the "ball" definitions and
// the soccer ball's flags, the match, and the referee's corner kick that
// keeps the ghosts' aura off.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "golara/src/client/GolaraBall.h"
#include "golara/src/client/GolaraDefinitionXmlLoader.h"
#include "golara/src/client/GolaraGameEngine.h"
#include "golara/src/client/GolaraInitializer.h"
#include "golara/src/client/GolaraMatch.h"
#include "golara/src/client/GolaraNetwork.h"
#include "golara/src/client/GolaraStatisticsConverter.h"
#include "arbor/src/client/tests/support/ModuleFixture.h"
#include "golara/src/client/tests/support/SoccerModuleFixture.h"
#include "library/dev/src/gaf/tests/support/ModuleStart.h"
#include "library/dev/src/hsm/Dictionary.h"
#include "library/dev/src/hsm/HolderLua.h"
#include "library/dev/src/lsd/EltDef.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "zandor/src/Agent.h"
#include "zandor/src/AgentDispatcher.h"
#include "zandor/src/AvatarMarkerComponent.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/LuaChunk.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Fixture for the tests below. It keeps the elements a test creates in one list and gives short
// helpers to run Lua chunks, read their globals and get at their error text. A test adds each
// element to the list once it has it, so a later fatal assertion does not leave it behind.
class SoccerModuleTest : public GolaraTest::SoccerModuleFixture
{
protected:
    void SetUp() override
    {
        GolaraTest::SoccerModuleFixture::SetUp();
        if (HasFatalFailure())
            return;
    }
    void TearDown() override
    {
        // The elements go first, while the engine, level and Lua state that the base fixture takes
        // down are still there.
        for (LSD::Element* element : elements)
            delete element;
        ArborTest::ModuleFixture::TearDown();
    }

    LuaPlus::LuaState* State() { return LUA::GetGlobalState(); }
    // A fatal assertion in a helper leaves only the helper. A chunk that fails is reported with
    // its text, and the calling test then carries on with the next line.
    void Run(const std::string& code) { ASSERT_EQ(State()->DoString(code.c_str()), 0) << code; }
    // For chunks that are expected to fail: the tests search the returned text instead of stopping
    // on the error, as Run would.
    std::string Error(const std::string& code) { return TST::LuaChunkError(State(), code); }
    LuaPlus::LuaObject Global(const char* name) { return State()->GetGlobals()[name]; }
    // Asks the engine's own factory for the loader, so the test covers the type the soccer engine
    // really picks. The "Any" definition is made without a file and only supplies the three
    // arguments. The caller owns the result. The check is an EXPECT because a fatal assertion
    // cannot be used in a function that returns a value.
    std::unique_ptr<Golara::DefinitionXmlLoader> Loader()
    {
        const LSD::EltDef_ABC* const any = level->InitializeWithoutFile("Any");
        LSD::DefinitionXmlLoader* const loader = engine->GetFactory().CreateDefinitionXmlLoader(
            any->GetLoaderInformation(), any->GetComputations(), any->GetRender());
        auto* const soccer = dynamic_cast<Golara::DefinitionXmlLoader*>(loader);
        EXPECT_NE(soccer, nullptr);
        return std::unique_ptr<Golara::DefinitionXmlLoader>(soccer);
    }

    std::vector<LSD::Element*> elements;
};

TEST_F(SoccerModuleTest, TheDictionaryHoldsTheSoccerAgentsInMatchOrder)
{
    const HSM::Dictionary& dictionary = *HSM::Dictionary::GetInstance();
    EXPECT_EQ(dictionary.GetVersion(), 1u);
    struct Row
    {
        const char* name;
        unsigned index;
    };
    // The Mmax agents come in pairs, the plain name and then its master, so the letter at
    // zero-based place n has 2n + 1 and 2n + 2: A gives 1 and 2, Z (n = 25) gives 51 and 52. The
    // goalkeepers break that pattern: A and B stand together at 53 and 54, and B's master follows
    // at 56. An index moves if a name is inserted before it, so the rows sample both ends of each
    // group.
    for (const Row& row : {Row{"Mmax_A", 1}, Row{"master_Mmax_A", 2}, Row{"Mmax_B", 3}, Row{"Mmax_Z", 51},
                           Row{"master_Mmax_Z", 52}, Row{"GoalKeeper_A", 53}, Row{"GoalKeeper_B", 54},
                           Row{"master_GoalKeeper_B", 56}, Row{"Referee_LUA", 57}, Row{"Server_Referee_LUA", 58}}) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(dictionary.GetIndex(row.name), row.index);
        EXPECT_EQ(dictionary.GetName(row.index), row.name);
    }
    // The same dictionary seen from Lua: scripts must get the version and the names that the C++
    // side gets, counted from 1 as well.
    Run("version = GameEngine:GetHsmDictionaryVersion() first = GameEngine:GetDictionnaryIdxToString(1)");
    EXPECT_EQ(Global("version").GetNumber(), 1.0);
    EXPECT_EQ(Global("first").ToString(), "Mmax_A");
}

TEST_F(SoccerModuleTest, TheNetworkConvertsTheSoccerStatistics)
{
    auto* const converter =
        dynamic_cast<Golara::StatisticsConverter*>(engine->GetNetwork().GetGameStatisticsConverter());
    ASSERT_NE(converter, nullptr);
    // Each value equals its own position, so looking up a name in the map shows which slot it was
    // read from: "Total_Foul_BallOut" holding 9 means slot 9.
    std::vector<float> values(35);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(i);
    const auto stats = converter->ConvertStatsVectorToMap(values);
    EXPECT_EQ(stats.size(), 35u);
    EXPECT_EQ(stats.at("PossessionTimeInSecs"), 0.0f);
    EXPECT_EQ(stats.at("Total_Foul_BallOut"), 9.0f);
    EXPECT_EQ(stats.at("Total_PenaltyShootouts"), 18.0f);
    EXPECT_EQ(stats.at("Total_Preloaded_Pass"), 34.0f);
    // The way back must restore all 35 slots in order, which also covers the names not looked up
    // one by one above.
    EXPECT_EQ(converter->ConvertStatsMapToVector(stats), values);

    TST::LogCapture log;
    // A vector of the wrong length is refused whole: the map is empty, not partly filled, and the
    // log gives the received size before the known one, 40/35.
    EXPECT_TRUE(converter->ConvertStatsVectorToMap(std::vector<float>(40)).empty());
    EXPECT_TRUE(log.Contains("Vector size does not match the number of known statistics (40/35). Update your "
                             "GameStatisticsConverter."));
    // One unknown name is enough to get an empty vector back.
    EXPECT_TRUE(converter->ConvertStatsMapToVector({{"Total_Points", 1.0f}}).empty());
    EXPECT_TRUE(log.Contains("Unknown statistic Total_Points!"));
}

TEST_F(SoccerModuleTest, OnlyTheExactTypeBallMakesASoccerBallWithItsShadow)
{
    const std::unique_ptr<Golara::DefinitionXmlLoader> loader = Loader();
    // The type name is compared with its case, so "Ball" must not give the soccer definition,
    // while "ball" below does.
    const std::unique_ptr<LSD::EltDef_ABC> capital(loader->CreateElementDef("Ball"));
    EXPECT_EQ(dynamic_cast<Golara::BallDef*>(capital.get()), nullptr);
    // A type the soccer loader does not claim still gets a definition from the layers beneath it.
    const std::unique_ptr<LSD::EltDef_ABC> object(loader->CreateElementDef("object"));
    EXPECT_NE(dynamic_cast<LSD::ObjectDef*>(object.get()), nullptr);
    EXPECT_EQ(dynamic_cast<Golara::BallDef*>(object.get()), nullptr);

    const std::unique_ptr<LSD::EltDef_ABC> made(loader->CreateElementDef("ball"));
    auto* const def = dynamic_cast<Golara::BallDef*>(made.get());
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->GetTypeName(), "ball");
    LSD::Element* const element = def->CreateElement("Ball1");
    // Listed before the cast is checked, so TearDown deletes the element even if the assertion
    // stops the test.
    elements.push_back(element);
    auto* const ball = dynamic_cast<Golara::Ball*>(element);
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->GetName(), "Ball1");
    // The shadow component is there straight after creation: the test adds none itself.
    EXPECT_NE(dynamic_cast<Zandor::BallShadowComponent*>(ball->GetComponent("BallShadow")), nullptr);
    // The four flags are joined by "or", so this one check fails if any of them starts as true.
    EXPECT_FALSE(ball->isTeleporting || ball->isInPenaltyShot || ball->isInThrowIn || ball->hasEnteredGoalZone);
}

TEST_F(SoccerModuleTest, TheSoccerBallFlagsTakeBooleansOnly)
{
    const LSD::EltDef_ABC* const any = level->InitializeWithoutFile("SoccerBall");
    // The definition is built directly here, without the loader, because only the Lua methods of
    // the ball matter in this test.
    Golara::BallDef def(any->GetLoaderInformation(), any->GetComputations(), any->GetRender());
    auto* const ball = dynamic_cast<Golara::Ball*>(def.CreateElement("Ball2"));
    ASSERT_NE(ball, nullptr);
    elements.push_back(ball);
    LuaPlus::LuaObject table;
    table.AssignNewTable(State());
    // The ball is bound to the table as its LSD::Element base, then its methods are registered on
    // that same table. The table becomes the global "ball" that the chunks below call.
    LuaPlus::BindObject(table, static_cast<LSD::Element*>(ball));
    ball->RegisterLuaMethods(table);
    State()->GetGlobals().SetObject("ball", table);

    struct Row
    {
        const char* getter;
        const char* setter;
        // A pointer to member, so each row can check the C++ field itself and not just what the
        // Lua getter answers.
        bool Golara::Ball::*flag;
    };
    for (const Row& row : {Row{"IsTeleporting", "SetIsTeleporting", &Golara::Ball::isTeleporting},
                           Row{"IsInPenaltyShot", "SetInPenaltyShot", &Golara::Ball::isInPenaltyShot},
                           Row{"IsInThrowIn", "SetIsInThrowIn", &Golara::Ball::isInThrowIn},
                           Row{"HasEnteredGoalZone", "SetHasEnteredGoalZone", &Golara::Ball::hasEnteredGoalZone}}) {
        SCOPED_TRACE(row.setter);
        const std::string set = std::string("ball:") + row.setter;
        // Lua treats both 1 and 'yes' as true in a condition, yet the setters must refuse them
        // with an argument error.
        EXPECT_NE(Error(set + "(1)").find("bad argument"), std::string::npos);
        EXPECT_NE(Error(set + "('yes')").find("bad argument"), std::string::npos);
        // The two refused calls must not have changed the flag on their way out.
        EXPECT_FALSE(ball->*row.flag);
        Run(set + "(true) got = ball:" + row.getter + "()");
        EXPECT_TRUE(Global("got").GetBoolean());
        // Checked on the field too: a getter and setter that agreed on some other field would pass
        // the Lua check alone.
        EXPECT_TRUE(ball->*row.flag);
        Run(set + "(false) got = ball:" + row.getter + "()");
        EXPECT_FALSE(Global("got").GetBoolean());
    }
    // The ball games' own methods stay.
    Run("visible = ball:IsVisible()");
    EXPECT_TRUE(Global("visible").GetBoolean());
}

TEST_F(SoccerModuleTest, TheRefereesCornerKickKeepsTheGhostsAuraOff)
{
    // The engine's running match and a fresh one from the factory must both be the soccer type.
    EXPECT_NE(dynamic_cast<Golara::Match*>(engine->GetMatch()), nullptr);
    const std::unique_ptr<Zandor::Match> made(engine->GetFactory().CreateMatch());
    EXPECT_NE(dynamic_cast<Golara::Match*>(made.get()), nullptr);

    LSD::EltDef_ABC* const playerDef = level->InitializeWithoutFile("Player");
    // The ghost needs a player agent, so one is built by hand from a definition without a file. It
    // gets its name before Initialize, and it goes in the list for TearDown to delete.
    auto* const player = new Zandor::Agent(*playerDef->GetLoaderInformation(), playerDef->GetComputations(),
                                           playerDef->GetRender());
    player->SetElementName("Mmax_A");
    player->Initialize(*playerDef);
    elements.push_back(player);
    // The ghost is created through the dispatcher under a name from the dictionary, and the
    // factory passed in decides its type, which the cast below checks.
    HSM::HsmAgentHolderLua* const holder = engine->GetDispatcher().CreateAgent(
        Zandor::AgentDispatcher::Kind::kGhost, "Mmax_A", player, engine->GetFactory(), State());
    auto* const ghost = dynamic_cast<Golara::HsmGhost*>(holder->GetAgent());
    ASSERT_NE(ghost, nullptr);
    // No referee yet: allowed.
    EXPECT_TRUE(ghost->IsAuraAllowed());

    // A ZandorInst table with a SetReferee method is in place before the referee is created. The
    // referee then starts outside a corner kick.
    Run("ZandorInst = {SetReferee = function(self, r) self.referee = r end}"
        " referee = GameEngine:CreateReferee('Referee_LUA') corner = referee:IsInCornerKick()");
    EXPECT_FALSE(Global("corner").GetBoolean());
    ASSERT_NE(dynamic_cast<Golara::HsmReferee*>(engine->GetMatch()->GetReferee()), nullptr);
    // Having a referee is not enough to turn the aura off; only the corner kick does that.
    EXPECT_TRUE(ghost->IsAuraAllowed());
    Run("referee:SetInCornerKick(true) corner = referee:IsInCornerKick()");
    EXPECT_TRUE(Global("corner").GetBoolean());
    EXPECT_FALSE(ghost->IsAuraAllowed());
    EXPECT_NE(Error("referee:SetInCornerKick(1)").find("bad argument"), std::string::npos);
    Run("referee:SetInCornerKick(false)");
    EXPECT_TRUE(ghost->IsAuraAllowed());

    // The referee is deleted with its corner kick still on. The match must forget it, and the
    // ghost must be allowed its aura again instead of going by the last answer.
    Run("referee:SetInCornerKick(true) GameEngine:DeleteHsmAgent(referee)");
    EXPECT_EQ(engine->GetMatch()->GetReferee(), nullptr);
    EXPECT_TRUE(ghost->IsAuraAllowed());
    // The ghost's holder goes while the player it was created with still exists, as TearDown
    // deletes that player later.
    engine->DeleteHsmAgent(holder, true);
}

} // namespace
