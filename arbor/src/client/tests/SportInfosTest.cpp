/*
 * Checks how the sport infos turn a Lua options table into GameOptions, and a plain vector of
 * numbers back into named Lua fields. Each test gets a fresh Lua state; Table builds its input
 * from script text, and FromLua and ToLua run the two conversions on it. The meaning of a number
 * depends on its position in the sport's vector, so the expected vectors here fix that order.
 * Missing or unusable values fall back to the sport's defaults, and some sports log a warning when
 * the whole vector is unusable.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "arbor/src/client/SportInfos.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/onlineframework/InfoRepository.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using MESSAGE::GameServerService::GameOptions;

// Compared with the captured log, so it has to match the logged text exactly. Tennis, basket and
// soccer are counted against it; ski must not log it.
const char kNoOptionsLine[] = "No options vector received, using default ones";

// The tables the helpers return are held in locals of the test bodies, so they are gone before the
// destructor destroys the state they belong to.
class SportInfosTest : public ::testing::Test
{
protected:
    SportInfosTest() : state(LuaPlus::LuaState::Create(true)) {}
    ~SportInfosTest() override { LuaPlus::LuaState::Destroy(state); }

    // The table a script expression builds.
    LuaPlus::LuaObject Table(const std::string& expression)
    {
        // Each call replaces the global built, but a table handed out earlier stays usable: the
        // tennis test reads shown after a later call has put another table there.
        EXPECT_EQ(state->DoString(("built = " + expression).c_str()), 0) << expression;
        return state->GetGlobal("built");
    }
    GameOptions FromLua(OnlineFramework::GameInfo& info, const std::string& expression)
    {
        // Starts from default GameOptions, so a field the table does not mention shows what the
        // conversion or the default gives it.
        GameOptions options;
        info.ConvertGameOptionsFromLua(Table(expression), options);
        return options;
    }
    LuaPlus::LuaObject ToLua(const OnlineFramework::GameInfo& info, const std::vector<std::int32_t>& values)
    {
        // The conversion fills the empty table it is passed, so a field it does not write reads as
        // nil afterwards.
        LuaPlus::LuaObject table = Table("{}");
        info.ConvertGameOptionsSpecificToLua(values, table);
        return table;
    }

    LuaPlus::LuaState* state;
};

TEST_F(SportInfosTest, NamesAndCodes)
{
    Arbor::Client::RacqelInfo tennis;
    Arbor::Client::HoopraInfo basket;
    Arbor::Client::AlpenaInfo ski;
    Arbor::Client::SledraInfo bobsleigh;
    Arbor::Client::StridaInfo athletics;
    Arbor::Client::GolaraInfo soccer;
    const struct
    {
        // A reference, not a copy: the info objects above must live as long as the table.
        const OnlineFramework::GameInfo& info;
        const char* name;
        const char* lobby;
        const char* monitoring;
    } table[] = {{tennis, "Tennis", "SSc", "MSc"},       {basket, "Basket", "SSd", "MSd"},
                 {ski, "Ski", "SSw", "MSw"},             {bobsleigh, "Bobsleigh", "SSj", "MSj"},
                 {athletics, "Athletics", "SSl", "MSl"}, {soccer, "Soccer", "SSr", "MSr"}};
    for (const auto& row : table) {
        EXPECT_EQ(row.info.GetName(), row.name);
        EXPECT_EQ(row.info.GetGameServerCode(), row.lobby);
        EXPECT_EQ(row.info.GetMonitoringCode(), row.monitoring);
    }

    OnlineFramework::InfoRepository repository;
    Arbor::Client::RegisterSportInfos(repository);
    OnlineFramework::GameInfo* const first = repository.Find("Tennis");
    // Registering again must keep the objects already there. The unchanged pointer shows that one
    // obtained earlier from Find stays valid.
    Arbor::Client::RegisterSportInfos(repository);
    EXPECT_EQ(repository.Find("Tennis"), first);
    for (const auto& row : table) {
        ASSERT_NE(repository.Find(row.name), nullptr) << row.name;
        EXPECT_EQ(repository.Find(row.name)->GetGameServerCode(), row.lobby);
    }
    // The lookup is case-sensitive and gives null for an unknown name.
    EXPECT_EQ(repository.Find("tennis"), nullptr);
}

TEST_F(SportInfosTest, TennisOptions)
{
    Arbor::Client::RacqelInfo tennis;
    TST::LogCapture log;
    // Tennis takes eight values. Nine here and seven below are both refused as a whole: a warning
    // is logged and the defaults are shown, so games is 1 and not the 3 given first.
    LuaPlus::LuaObject shown = ToLua(tennis, {3, 2, 1, 6, 4, 5, 6, 7, 8});
    EXPECT_EQ(log.Count(kNoOptionsLine, "WARN", "Quarrow.Arbor.Client"), 1) << log.Dump();
    ToLua(tennis, {3, 2, 1, 6, 4, 5, 6});
    EXPECT_EQ(log.Count(kNoOptionsLine), 2);
    EXPECT_EQ(std::string(shown["tieBreak"].GetString()), "yes");
    EXPECT_EQ(std::string(shown["groundType"].GetString()), "Synthetic");
    EXPECT_EQ(shown["games"].GetNumber(), 1);
    EXPECT_EQ(shown["aiLevel"].GetNumber(), 1);

    log.Clear();
    // Eight values are read by position: games 6, sets 3, tie break 1, ground 6, AI level 2,
    // mission 11, time limit 90 and AI pool 4. The tie break and the ground are shown as names.
    shown = ToLua(tennis, {6, 3, 1, 6, 2, 11, 90, 4});
    EXPECT_EQ(log.Count(kNoOptionsLine), 0);
    EXPECT_EQ(std::string(shown["tieBreak"].GetString()), "no min");
    EXPECT_EQ(std::string(shown["groundType"].GetString()), "Training");
    EXPECT_EQ(shown["sets"].GetNumber(), 3);
    EXPECT_EQ(shown["missionId"].GetNumber(), 11);
    EXPECT_EQ(shown["aiPoolId"].GetNumber(), 4);
    // 9 is no known tie break or ground, so just these two fall back to their default names.
    shown = ToLua(tennis, {6, 3, 9, 9, 2, 11, 90, 4});
    EXPECT_EQ(std::string(shown["tieBreak"].GetString()), "yes");
    EXPECT_EQ(std::string(shown["groundType"].GetString()), "Synthetic");

    // "options" given directly is replaced by the sport's values.
    GameOptions options = FromLua(tennis, "{name = 'Court', options = {9, 9}, stake = 5, maxSportLevel = 40}");
    EXPECT_EQ(options.name, "Court");
    EXPECT_EQ(options.numberOfTeams, 2);
    EXPECT_EQ(options.playersPerTeam, 1);
    EXPECT_EQ(options.maxPlayers, 2u);
    EXPECT_EQ(options.stake, 5u);
    EXPECT_EQ(options.maxSportLevel, 40u);
    // The given {9, 9} is gone. In its place stand the tennis defaults: one game, one set, AI
    // level 1 and zeros elsewhere.
    EXPECT_EQ(options.options, (std::vector<std::int32_t>{1, 1, 0, 0, 1, 0, 0, 0}));
    // The script names sets before games, but the vector keeps its own order, 6 then 3. The
    // fraction of 3.7 is cut off, and 'high' is not a number, so the AI level keeps its default 1.
    options = FromLua(tennis, "{GameOptions = {sets = 3.7, games = 6, tieBreak = '2 games diff', groundType = 'Clay', "
                              "aiLevel = 'high', timeLimit = 60, missionId = 2, aiPoolId = 5}}");
    EXPECT_EQ(options.options, (std::vector<std::int32_t>{6, 3, 2, 1, 1, 2, 60, 5}));
    // Unknown names are no error: both become 0, the same as when they are left out.
    options = FromLua(tennis, "{GameOptions = {tieBreak = 'maybe', groundType = 'Moon'}}");
    EXPECT_EQ(options.options[2], 0);
    EXPECT_EQ(options.options[3], 0);
}

TEST_F(SportInfosTest, BasketAndSoccerPlayersAndOptions)
{
    Arbor::Client::HoopraInfo basket;
    Arbor::Client::GolaraInfo soccer;
    EXPECT_EQ(FromLua(basket, "{gameType = 4}").playersPerTeam, 5);
    EXPECT_EQ(FromLua(basket, "{gameType = 0}").playersPerTeam, 1);
    // Type 4 gives five players a side, but 9 is out of range and falls back to one.
    EXPECT_EQ(FromLua(basket, "{gameType = 9}").playersPerTeam, 1);
    GameOptions options = FromLua(basket, "{options = {1, 2, 3}, GameOptions = {quarterDuration = 120, aiLevel = 2}}");
    EXPECT_EQ(options.name, "Basket");
    // Only the duration and the AI level are named, so the other positions stay 0 and the given
    // {1, 2, 3} is discarded. The name, also left out, becomes the sport's.
    EXPECT_EQ(options.options, (std::vector<std::int32_t>{120, 0, 0, 2, 0, 0}));
    EXPECT_EQ(FromLua(basket, "{name = 'Mine'}").name, "Mine");

    // Pairs of game type and players per team. Types 0, 1 and 5 give the type plus one, 6 and 7
    // have sizes of their own, 10 and 3, and the unknown 8 falls back to 1.
    const int soccerPlayers[][2] = {{0, 1}, {1, 2}, {5, 6}, {6, 10}, {7, 3}, {8, 1}};
    for (const auto& row : soccerPlayers)
        EXPECT_EQ(FromLua(soccer, "{gameType = " + std::to_string(row[0]) + "}").playersPerTeam, row[1]) << row[0];
    options = FromLua(soccer, "{options = {4, 4}, GameOptions = {periodDuration = 240, isTeamManagerMode = 1}}");
    EXPECT_EQ(options.name, "Soccer");
    // The goalkeeper at position 6 is on by default, while the team manager mode at position 7 is
    // 1 only because the script sets it.
    EXPECT_EQ(options.options, (std::vector<std::int32_t>{240, 0, 0, 0, 0, 0, 1, 1}));
    options = FromLua(soccer, "{GameOptions = {useGoalKeeper = 0}}");
    EXPECT_EQ(options.options[6], 0);
    EXPECT_EQ(options.options[7], 0);
    // A string is not a number, so the default 1 stays; only a numeric 0, as above, switches the
    // goalkeeper off.
    options = FromLua(soccer, "{GameOptions = {useGoalKeeper = 'no'}}");
    EXPECT_EQ(options.options[6], 1);

    TST::LogCapture log;
    LuaPlus::LuaObject shown = ToLua(basket, {100, 1, 2, 3, 4, 5});
    EXPECT_EQ(shown["quarterDuration"].GetNumber(), 100);
    EXPECT_EQ(shown["aiPoolId"].GetNumber(), 5);
    shown = ToLua(soccer, {});
    EXPECT_EQ(shown["periodDuration"].GetNumber(), 180);
    EXPECT_EQ(shown["useGoalKeeper"].GetNumber(), 1);
    // The one warning comes from soccer's empty vector; basket's six values are accepted without
    // one.
    EXPECT_EQ(log.Count(kNoOptionsLine, "WARN"), 1);
}

TEST_F(SportInfosTest, SkiAndTheUninterpretedSports)
{
    Arbor::Client::AlpenaInfo ski;
    // The name decides the game type, which is written both to gameType and to the first option.
    // The negative duration is raised to 0.
    GameOptions options = FromLua(ski, "{GameOptions = {gameTypeName = 'TimeChallenge', timeTrialDuration = -30}}");
    EXPECT_EQ(options.gameType, 7);
    EXPECT_EQ(options.options, (std::vector<std::int32_t>{7, 0}));
    // The name wins over the table's gameType: 'Slalom' gives 0 in spite of the 2. The duration
    // 45.9 is cut to 45.
    options = FromLua(ski, "{gameType = 2, GameOptions = {gameTypeName = 'Slalom', timeTrialDuration = 45.9}}");
    EXPECT_EQ(options.gameType, 0);
    EXPECT_EQ(options.options, (std::vector<std::int32_t>{0, 45}));
    // Without "GameOptions" the game type is the table's.
    EXPECT_EQ(FromLua(ski, "{gameType = 2}").gameType, 2);

    TST::LogCapture log;
    LuaPlus::LuaObject shown = ToLua(ski, {1, 30});
    EXPECT_EQ(std::string(shown["gameTypeName"].GetString()), "Downhill");
    EXPECT_EQ(shown["timeTrialDuration"].GetNumber(), 30);
    // An empty vector shows SuperG and 0, and unlike the other sports' conversions this one logs
    // no warning.
    shown = ToLua(ski, {});
    EXPECT_EQ(std::string(shown["gameTypeName"].GetString()), "SuperG");
    EXPECT_EQ(shown["timeTrialDuration"].GetNumber(), 0);
    EXPECT_EQ(log.Count(kNoOptionsLine), 0);

    Arbor::Client::SledraInfo bobsleigh;
    Arbor::Client::StridaInfo athletics;
    GameOptions given;
    // Set before the conversion, which is called directly because FromLua would start from a new
    // GameOptions. The table has no stake, so 70 must survive.
    given.stake = 70;
    bobsleigh.ConvertGameOptionsFromLua(Table("{options = {4, 5, 6}, GameOptions = {x = 1}}"), given);
    // Bobsleigh passes the options on as given and ignores GameOptions, the reverse of what
    // tennis, basket and soccer do.
    EXPECT_EQ(given.options, (std::vector<std::int32_t>{4, 5, 6}));
    EXPECT_EQ(given.stake, 70u);
    options = FromLua(athletics, "{options = {8}}");
    EXPECT_EQ(options.options, (std::vector<std::int32_t>{8}));
    shown = ToLua(athletics, {1, 2});
    // Athletics adds no options field to the table, although two values were given.
    EXPECT_TRUE(shown["options"].IsNil());
}

} // namespace
