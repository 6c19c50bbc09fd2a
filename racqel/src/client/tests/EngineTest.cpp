// The tennis module's plug-in: its name and loop clock, the event
// dictionary it shares with the match server, which levels are tennis, and
// the scripts' start of the game.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "racqel/src/client/RacqelGameEngine.h"
#include "racqel/src/client/RacqelInitializer.h"
#include "racqel/src/common/tests/LuaFixture.h"
#include "library/dev/src/gaf/TimeModifier.h"
#include "library/dev/src/hsm/Dictionary.h"
#include "library/dev/src/lsd/Level.h"
#include "platform/luaplus/LuaException.h"
#include "library/dev/src/sys/Symbol.h"

namespace {

// Checks the parts of the tennis plug-in that work without starting a whole engine: the
// initializer's name and loop clock, the reset of the event dictionary, the test for a tennis
// level and the call that starts the game in Lua. The dictionary is shared by the whole process,
// so its test first fills it with foreign content and releases it at the end. The game start runs
// against a fresh Lua state from the fixture.
TEST(TennisInitializerTest, NamesTheGameAndStepsThePhysicsClock)
{
    Racqel::Initializer initializer;
    EXPECT_EQ(initializer.GetGameName(), "Racqel");
    const std::unique_ptr<GAF::AbstractTimeModifier> modifier(initializer.CreateLoopTimeModifier());
    EXPECT_NE(dynamic_cast<GAF::PhysicLoopTimeModifier*>(modifier.get()), nullptr);
}

TEST(TennisDictionaryTest, EveryTennisEngineStartsFromTheServersTenNames)
{
    HSM::Dictionary* const dictionary = HSM::Dictionary::GetInstance();
    // Another game's names first.
    dictionary->Clear();
    dictionary->SetVersion(4);
    dictionary->AddName("Skier");
    for (int round = 0; round < 2; ++round) {
        Racqel::GameEngine::ResetDictionary();
        EXPECT_EQ(dictionary->GetVersion(), 1u);
        const char* const names[] = {"Referee",         "Server_Referee", "Avatar_1",        "master_Avatar_1",
                                     "Avatar_2",        "master_Avatar_2", "Avatar_3",        "master_Avatar_3",
                                     "Avatar_4",        "master_Avatar_4"};
        // Indexes start at 1 and follow the order of the list: Referee is 1 and master_Avatar_4 is
        // 10. Changing the order changes the indexes even if the names stay the same.
        for (unsigned int i = 0; i < 10; ++i)
            EXPECT_EQ(dictionary->GetIndex(names[i]), i + 1) << names[i];
        // Skier was the first name added after the clear; that first place must now belong to
        // Referee.
        EXPECT_NE(dictionary->GetIndex("Skier"), 1u);
        HSM::Dictionary::ReleaseInstance();
    }
    HSM::Dictionary::ReleaseInstance();
}

TEST(TennisLevelTest, OnlyALevelOfTypeTennisIsATennisLevel)
{
    const SYS::Symbol levelType = SYS::Symbol::FromCString("LevelType");
    LSD::Level untyped;
    EXPECT_FALSE(Racqel::GameEngine::IsTennisLevel(untyped));
    LSD::Level city;
    // The attribute stores the index of the type's symbol, not its text.
    city.SetAttribute(levelType, SYS::Symbol::FromCString("City").GetIndex());
    EXPECT_FALSE(Racqel::GameEngine::IsTennisLevel(city));
    LSD::Level court;
    court.SetAttribute(levelType, SYS::Symbol::FromCString("Tennis").GetIndex());
    EXPECT_TRUE(Racqel::GameEngine::IsTennisLevel(court));
}

class TennisStartGameTest : public RacqelTest::LuaFixture
{
};

TEST_F(TennisStartGameTest, TheScriptsStartTheGameWithTheirTableTheAvatarAndTheDate)
{
    // Nothing to call: nothing happens.
    Racqel::GameEngine::StartGame(lua, 7, 1000);
    // Now the table exists but has no StartGame function, which must be as harmless as having no
    // table.
    NewGlobalTable("Racqel");
    Racqel::GameEngine::StartGame(lua, 7, 1000);

    Run("function Racqel.StartGame(self, id, date) same = (self == Racqel); avatar = id; when = date end");
    Racqel::GameEngine::StartGame(lua, 7, 1000);
    EXPECT_TRUE(Boolean("same"));
    EXPECT_EQ(Number("avatar"), 7.0);
    EXPECT_EQ(Number("when"), 1000.0);
    // The largest 32-bit id would become -1 if it passed through a signed int, and the date does
    // not fit in 32 bits. Both lie below 2^53, so a double holds them exactly and EXPECT_EQ is
    // fair.
    Racqel::GameEngine::StartGame(lua, 4294967295u, 1700000000123ull);
    EXPECT_EQ(Number("avatar"), 4294967295.0);
    EXPECT_EQ(Number("when"), 1700000000123.0);

    Run("function Racqel.StartGame() error('no court') end");
    // A script's error is not swallowed: it reaches the caller as an exception.
    EXPECT_THROW(Racqel::GameEngine::StartGame(lua, 7, 1000), LuaPlus::LuaException);
}

} // namespace
