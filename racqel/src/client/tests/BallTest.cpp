// The tennis ball element: its shadow's look by height, its Lua methods and
// the "ball" definitions of the tennis loader.
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "racqel/src/client/Ball.h"
#include "racqel/src/client/DefinitionXmlLoader.h"
#include "racqel/src/common/BallConfig.h"
#include "library/dev/src/lsd/AttributeKeys.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lsd/tests/support/ElementFixtures.h"
#include "library/dev/src/lsd/tests/support/TestLoaderInformation.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Runs a tennis ball against a real level engine with fake computations and rendering, and checks
// the ball and its ground shadow. A test registers the shadow definition if it wants one, makes
// the ball, then moves, computes, shows or hides it and reads the attributes of both elements. No
// level is loaded, so the ball falls back to its default configuration. Configurations for the
// shadow formula are written as Lua files into a temporary directory that the shared file system
// searches.
class TennisBallTest : public testing::Test
{
protected:
    TennisBallTest()
    {
        information.state = lua;
        levelEngine = std::make_unique<LSD::LevelEngine>(information, &computations, &render, nullptr);
        ballDef.InitializeWithoutFile("Ball");
        ballDef.SetDefaultAttributes();
        SYS::MultiFileSystem::Instance().AddSearchRoot(dir.Path());
    }
    // Teardown runs from user to used: the ball was set up with the level engine, and the engine
    // was built on information, which points to the Lua state. The file system is one instance for
    // the whole process, so its search root is dropped and the disk default put back for later
    // tests.
    ~TennisBallTest() override
    {
        ball.reset();
        // Without a current level the shadow joined no level: it is the test's.
        delete shadow;
        levelEngine.reset();
        LuaPlus::LuaState::Destroy(lua);
        SYS::MultiFileSystem::Instance().Reset();
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
    }

    // Call this before MakeBall: the ball looks for the definition named BallShadow while it is
    // set up, and without it GetShadow returns null.
    void RegisterShadow()
    {
        auto* const definition = new LSD::ObjectDef(&information, &computations, &render);
        definition->InitializeWithoutFile("BallShadow");
        ASSERT_TRUE(levelEngine->RegisterObject(definition));
    }
    // The name is set before SetUp because the shadow's name is built from it: b1 gives
    // BallShadow_b1. The shadow pointer is kept apart from the ball because the destructor needs
    // it after the ball is gone.
    void MakeBall(const std::string& name)
    {
        ball = std::make_unique<Racqel::Ball>(information, &computations, &render);
        ball->SetElementName(name);
        ball->Initialize(ballDef);
        ball->SetUp(levelEngine.get());
        shadow = ball->GetShadow();
    }
    // A missing attribute reads as 0, so an expected 0.0 accepts both an absent key and a stored
    // zero.
    double Attribute(LSD::Element& element, SYS::Symbol key)
    {
        const double* const value = element.FindAttribute(key);
        return value ? *value : 0.0;
    }
    std::unique_ptr<Racqel::Common::BallConfig> Config(const std::string& text)
    {
        dir.WriteFile("Ball.lua", text);
        auto config = std::make_unique<Racqel::Common::BallConfig>();
        // A fatal ASSERT needs a function returning void, so a failed load is reported here
        // without stopping the test.
        EXPECT_TRUE(config->LoadFromFile("Ball.lua"));
        return config;
    }

    TST::LogCapture log;
    TST::TempDir dir;
    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
    LSDTest::TestLoaderInformation information;
    LSDTest::FakeComputations computations;
    LSDTest::FakeRender render;
    std::unique_ptr<LSD::LevelEngine> levelEngine;
    // Takes the addresses of the three members above it, so it must stay declared after them to be
    // built later and destroyed sooner.
    Racqel::BallDef ballDef{&information, &computations, &render};
    std::unique_ptr<Racqel::Ball> ball;
    LSD::Element* shadow = nullptr;
};

TEST_F(TennisBallTest, ShadowLookFollowsTheHeight)
{
    const Racqel::Common::BallConfig defaults;
    for (float height : {100.0f, 0.0f}) {
        const Racqel::BallShadowLook look = Racqel::ComputeBallShadowLook(defaults, height);
        EXPECT_FLOAT_EQ(look.scale, 0.1f);
        EXPECT_EQ(look.alpha, 255u);
    }
    // The expected alphas fit ShadowAlpha + ShadowAlphaHeight * height / 100: at 150 it is 200 -
    // 150 = 50, and at 300 it would be -100, which is held at 0.
    const auto fading = Config("return { ShadowScale = 1, ShadowAlpha = 200, ShadowAlphaHeight = -100 }");
    EXPECT_EQ(Racqel::ComputeBallShadowLook(*fading, 150.0f).alpha, 50u);
    EXPECT_EQ(Racqel::ComputeBallShadowLook(*fading, 300.0f).alpha, 0u);
    const auto growing =
        Config("return { ShadowScale = 1, ShadowScaleHeight = 0.5, ShadowAlpha = 120, ShadowAlphaHeight = 0 }");
    // The scale fits a tenth of ShadowScale + ShadowScaleHeight * height / 100: (1 + 0.5 * 2) / 10
    // = 0.2. A zero ShadowAlphaHeight leaves alpha at 120 at any height.
    EXPECT_FLOAT_EQ(Racqel::ComputeBallShadowLook(*growing, 200.0f).scale, 0.2f);
    EXPECT_EQ(Racqel::ComputeBallShadowLook(*growing, 200.0f).alpha, 120u);
}

TEST_F(TennisBallTest, OutsideATennisLevelTheDefaultsAndTheNamedShadow)
{
    RegisterShadow();
    MakeBall("b1");
    // Checked before Compute as well, to show that the message comes from the first computation
    // and not from the set-up.
    EXPECT_FALSE(log.Contains("Ball b1 is not in a tennis level: the default ball configuration is used"));
    ball->Compute();
    EXPECT_TRUE(log.Contains("Ball b1 is not in a tennis level: the default ball configuration is used", "ERROR"));
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->GetName(), "BallShadow_b1");
    EXPECT_FLOAT_EQ(ball->GetRadius(), 3.335f);
    // The mask drops the top byte, which holds alpha, and leaves a black colour.
    EXPECT_EQ(ball->GetShadowColor() & 0x00FFFFFFu, 0u);
    ball->SetPos(SPM::V3d(10, 100, 20));
    ball->Compute();
    EXPECT_EQ(shadow->GetRenderColor() >> 24, 255u);
    // The shadow keeps the ball's x and z but lies at height 0, so a ball at (10, 100, 20) puts it
    // at (10, 0, 20).
    const SPM::V3d at = shadow->GetWorldPosition();
    EXPECT_FLOAT_EQ(at.x, 10.0f);
    EXPECT_FLOAT_EQ(at.y, 0.0f);
    EXPECT_FLOAT_EQ(at.z, 20.0f);
}

TEST_F(TennisBallTest, VerticalShadowModeHidesTheShadowThroughShow)
{
    RegisterShadow();
    MakeBall("b2");
    ASSERT_NE(shadow, nullptr);
    // With the vertical shadow off, the ball casts its own shadow and the separate element is
    // hidden. Show must respect that mode: it brings back the ball alone.
    ball->UseVerticalShadowMode(false);
    EXPECT_EQ(Attribute(*shadow, LSD::Key::IsInvisible), 1.0);
    EXPECT_EQ(Attribute(*ball, LSD::Key::CastShadow), 1.0);
    ball->Show();
    EXPECT_EQ(Attribute(*ball, LSD::Key::IsInvisible), 0.0);
    EXPECT_EQ(Attribute(*shadow, LSD::Key::IsInvisible), 1.0);
    ball->UseVerticalShadowMode(true);
    ball->Hide();
    EXPECT_EQ(Attribute(*shadow, LSD::Key::IsInvisible), 1.0);
    EXPECT_EQ(Attribute(*ball, LSD::Key::IsInvisible), 1.0);
    ball->Show();
    EXPECT_EQ(Attribute(*shadow, LSD::Key::IsInvisible), 0.0);
    EXPECT_EQ(Attribute(*ball, LSD::Key::CastShadow), 0.0);
}

// With no definition registered the shadow is null, and each call below has to work on the ball
// alone.
TEST_F(TennisBallTest, WithoutAShadowDefinitionNothingIsUpdated)
{
    MakeBall("b3");
    EXPECT_EQ(shadow, nullptr);
    ball->SetPos(SPM::V3d(0, 100, 0));
    ball->Compute();
    ball->UseVerticalShadowMode(false);
    ball->Show();
    ball->Hide();
    EXPECT_EQ(Attribute(*ball, LSD::Key::IsInvisible), 1.0);
}

TEST_F(TennisBallTest, DefinitionsOfTheTypeBallOnly)
{
    EXPECT_EQ(ballDef.GetTypeName(), "ball");
    // 0 leaves no key: the definition casts no shadow.
    const double* const castShadow = ballDef.FindAttribute(LSD::Key::CastShadow);
    EXPECT_TRUE(!castShadow || *castShadow == 0.0);
    Racqel::DefinitionXmlLoader loader(&information, &computations, &render);
    std::unique_ptr<LSD::EltDef_ABC> made(loader.CreateElementDef("ball"));
    EXPECT_NE(dynamic_cast<Racqel::BallDef*>(made.get()), nullptr);
    // The type name is case-sensitive. A null result would pass this check too, since a
    // dynamic_cast of null gives null.
    std::unique_ptr<LSD::EltDef_ABC> base(loader.CreateElementDef("Ball"));
    EXPECT_EQ(dynamic_cast<Racqel::BallDef*>(base.get()), nullptr);
    std::unique_ptr<LSD::EltDef_ABC> object(loader.CreateElementDef("object"));
    EXPECT_NE(dynamic_cast<LSD::ObjectDef*>(object.get()), nullptr);
    EXPECT_EQ(dynamic_cast<Racqel::BallDef*>(object.get()), nullptr);
}

TEST_F(TennisBallTest, LuaMethodsOfTheBall)
{
    RegisterShadow();
    MakeBall("b4");
    LuaPlus::LuaObject table;
    table.AssignNewTable(lua);
    LuaPlus::BindObject(table, static_cast<LSD::Element*>(ball.get()));
    ball->RegisterLuaMethods(table);
    lua->GetGlobals().SetObject("ball", table);
    ASSERT_EQ(lua->DoString("radius = ball:GetRadius(); ball:UseVerticalShadowMode(false); ball:Show()"), 0);
    EXPECT_FLOAT_EQ(float(lua->GetGlobal("radius").GetNumber()), 3.335f);
    EXPECT_EQ(Attribute(*shadow, LSD::Key::IsInvisible), 1.0);
    lua_State* const L = lua->GetCState();
    // The raw Lua call leaves the error message on top of the stack, where it is read and then
    // popped to keep the stack balanced.
    ASSERT_NE(luaL_dostring(L, "ball:UseVerticalShadowMode('x')"), 0);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("bad argument"), std::string::npos);
    lua_pop(L, 1);
}

} // namespace
