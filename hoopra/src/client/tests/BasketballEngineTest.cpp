// The basketball engine started as a module: the agent names it puts in
// the dictionary, its statistics names in the network, and the basketballs
// its definitions loader makes.
#include <memory>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "hoopra/src/client/HoopraBall.h"
#include "hoopra/src/client/HoopraGameEngine.h"
#include "hoopra/src/client/HoopraInitializer.h"
#include "hoopra/src/client/HoopraStatisticsConverter.h"
#include "arbor/src/client/tests/support/ModuleFixture.h"
#include "library/dev/src/gaf/tests/support/ModuleStart.h"
#include "library/dev/src/hsm/Dictionary.h"
#include "library/dev/src/lsd/AttributeKeys.h"
#include "library/dev/src/lsd/DefinitionXmlLoader.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "zandor/src/AvatarMarkerComponent.h"
#include "zandor/src/Network.h"
#include "library/dev/src/testsupport/LuaChunk.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using BasketballFactory =
    ArborTest::BareModuleFactory<ArborTest::BareEngineModuleInitializer<Hoopra::Initializer, Hoopra::GameEngine>>;

// Starts the real basketball engine as a module for each test and keeps plain pointers to it and
// to its level engine. The helpers run Lua chunks in the global state, so the tests can compare
// what C++ and the scripts see.
class BasketballEngineTest : public ArborTest::ModuleFixture
{
protected:
    void SetUp() override
    {
        ArborTest::ModuleFixture::SetUp();
        // Static, so one factory serves all the tests of this process, while the configuration
        // path is set again for each test because the temporary directory belongs to the fixture
        // object.
        static BasketballFactory factory;
        factory.configuration =
            dir.WriteFile("brisk.cfg", "[Server]\nName=main.invalid\nPort=7000\nTimeServerPort=0\n");
        // The cast gives null if the module started some other engine; the fatal assertion then
        // keeps the test body from running.
        engine = dynamic_cast<Hoopra::GameEngine*>(GAFTest::StartModule("Hoopra", factory));
        ASSERT_NE(engine, nullptr);
        level = engine->GetLevelEngine();
        ASSERT_NE(level, nullptr);
    }

    LuaPlus::LuaState* State() { return LUA::GetGlobalState(); }
    // An empty string means that the chunk ran without error; otherwise the text is the Lua error.
    std::string Error(const std::string& code) { return TST::LuaChunkError(State(), code); }
    bool True(const std::string& expression)
    {
        // Comparing with true makes the result a real boolean: an expression that yields 1 or a
        // table counts as false here, although Lua would treat it as true. The global "v" is
        // overwritten by each call.
        EXPECT_EQ(Error("v = (" + expression + ") == true"), "") << expression;
        return State()->GetGlobal("v").GetBoolean();
    }

    TST::TempDir dir;
    Hoopra::GameEngine* engine = nullptr;
    LSD::LevelEngine* level = nullptr;
};

// Indexes start at 1 and follow the order of the AddName calls. After the two referees each letter
// takes two places, so letter number i, counted from 0, has "Mmax_" at 3 + 2i and "master_Mmax_"
// at 4 + 2i; for Z, i is 25, which gives 53 and 54.
TEST_F(BasketballEngineTest, TheRefereesComeFirstInTheDictionary)
{
    HSM::Dictionary* const dictionary = HSM::Dictionary::GetInstance();
    EXPECT_EQ(dictionary->GetIndex("Referee_LUA"), 1u);
    EXPECT_EQ(dictionary->GetIndex("Server_Referee_LUA"), 2u);
    EXPECT_EQ(dictionary->GetIndex("Mmax_A"), 3u);
    EXPECT_EQ(dictionary->GetIndex("master_Mmax_A"), 4u);
    EXPECT_EQ(dictionary->GetIndex("Mmax_Z"), 53u);
    EXPECT_EQ(dictionary->GetIndex("master_Mmax_Z"), 54u);
    // An unknown name gives 0, which is no valid index, and an index past the last name gives an
    // empty string.
    EXPECT_EQ(dictionary->GetIndex("GoalKeeper_A"), 0u);
    EXPECT_EQ(dictionary->GetName(55), "");
    // Gives back the instance taken at the top. The script check after it still expects version 1
    // and "Mmax_A" at 3, so the names must outlive this call.
    HSM::Dictionary::ReleaseInstance();
    EXPECT_TRUE(True("GameEngine:GetHsmDictionaryVersion() == 1 and GameEngine:GetDictionnaryIdxToString(3) == 'Mmax_A'"));

    const NFW::Common::GameStatisticsConverter* const converter = engine->GetNetwork().GetGameStatisticsConverter();
    ASSERT_NE(converter, nullptr);
    // typeid on the dereferenced pointer compares the exact dynamic type, so even a class derived
    // from StatisticsConverter would fail.
    EXPECT_EQ(typeid(*converter), typeid(Hoopra::StatisticsConverter));
}

TEST_F(BasketballEngineTest, TheLoaderMakesBasketballsWithTheirFlagsAndShadow)
{
    LSD::DefinitionXmlLoader* const loader = level->GetDefinitionLoader();
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(typeid(*loader), typeid(Hoopra::DefinitionXmlLoader));
    const std::unique_ptr<LSD::EltDef_ABC> upper(loader->CreateElementDef("Ball"));
    // The type name is case-sensitive: "Ball" must not give a basketball definition. The cast is
    // null both for no definition and for one of another class.
    EXPECT_EQ(dynamic_cast<Hoopra::BallDef*>(upper.get()), nullptr);
    const std::unique_ptr<LSD::EltDef_ABC> definition(loader->CreateElementDef("ball"));
    auto* const ballDef = dynamic_cast<Hoopra::BallDef*>(definition.get());
    ASSERT_NE(ballDef, nullptr);
    EXPECT_EQ(ballDef->GetTypeName(), "ball");
    ASSERT_NE(level->InitializeWithoutFile("BallShadow"), nullptr);

    // The test owns both; the ball goes first.
    std::unique_ptr<LSD::Element> shadowElement;
    // Declared after shadowElement, so it is destroyed first, as locals go in reverse order.
    const std::unique_ptr<LSD::Element> element(ballDef->CreateElement("Ball"));
    auto* const ball = dynamic_cast<Hoopra::Ball*>(element.get());
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->GetName(), "Ball");
    auto* const shadow = dynamic_cast<Zandor::BallShadowComponent*>(ball->GetComponent("BallShadow"));
    ASSERT_NE(shadow, nullptr);
    // The shadow can only be reached through the ball's component, so ownership is taken here; if
    // an assertion above fails, shadowElement is still null.
    shadowElement.reset(shadow->GetShadow());
    ASSERT_NE(shadowElement, nullptr);
    // The shadow's name is "BallShadow" followed by the ball's own name, "Ball".
    EXPECT_EQ(shadowElement->GetName(), "BallShadowBall");
    EXPECT_EQ(ball->GetAttribute(LSD::Key::CastShadow), 0.0);
    EXPECT_FALSE(ball->isPassTrajectory || ball->isInShootTrajectory || ball->hasBeenReceived);

    LuaPlus::LuaObject methods;
    methods.AssignNewTable(State());
    // The table is bound to the ball before its methods are added, and then published as the
    // global "ball" that the chunks below call.
    LuaPlus::BindObject(methods, ball);
    ball->RegisterLuaMethods(methods);
    State()->GetGlobals().SetObject("ball", methods);
    // IsShooting is not one of the three basketball flags, so finding it shows that the base
    // class's methods were registered too.
    EXPECT_TRUE(True("type(ball.IsPassTrajectory) == 'function' and ball.IsTeleporting == nil"
                     " and type(ball.IsShooting) == 'function'"));
    // The setters take booleans only: a string raises a Lua error and leaves the flag as it was.
    EXPECT_NE(Error("ball:SetHasBeenReceived('yes')").find("bad argument"), std::string::npos);
    EXPECT_FALSE(ball->hasBeenReceived);
    EXPECT_EQ(Error("ball:SetHasBeenReceived(true) ball:SetIsInShootTrajectory(true)"), "");
    // Two flags were set and the third must still be false, which would catch two names bound to
    // the same member.
    EXPECT_TRUE(True("ball:HasBeenReceived() and ball:IsInShootTrajectory() and not ball:IsPassTrajectory()"));
    EXPECT_TRUE(ball->hasBeenReceived);
    EXPECT_EQ(Error("ball:SetIsPassTrajectory(true) ball:SetHasBeenReceived(false)"), "");
    EXPECT_TRUE(ball->isPassTrajectory);
    EXPECT_FALSE(ball->hasBeenReceived);
    // A number is refused as well, with no conversion to true.
    EXPECT_NE(Error("ball:SetIsPassTrajectory(1)").find("bad argument"), std::string::npos);
}

} // namespace
