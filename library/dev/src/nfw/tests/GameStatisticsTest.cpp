/*
 * Checks how match statistics move between a vector ordered by registration, a map by name, and
 * Lua tables. The converter registers its names on first use and then ties each place in the
 * vector to a name; the statistics records call it whenever they meet Lua. The cases cover
 * mismatched sizes, unknown names and a missing converter, where the result is empty and an error
 * is logged. The last case covers the keys that status records write.
 */
#include "library/dev/src/nfw/GameStatisticsConverter.h"

#include <gtest/gtest.h>

#include "library/dev/src/nfw/AfterMatchRecords.h"
#include "library/dev/src/nfw/MatchRecords.h"
#include "library/dev/src/nfw/testing/TestSport.h"
#include "library/dev/src/nfw/tests/support/LuaTables.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using Map = NFW::Common::GameStatisticsConverter::StatsMap;
using Vector = NFW::Common::GameStatisticsConverter::StatsVector;

const char kUnknownFound[] = "Unknown statistics were found. Add them to your GameStats converter, or verify "
                             "they're spelled correctly. An empty stat vector is returned for now.";
const char kNoConverter[] = "No game statistics converter was set! Do it now!";

TEST(GameStatisticsTest, ConverterTurnsVectorsAndMapsByRegistrationOrder)
{
    TST::LogCapture log;
    NFWTEST::GoalsAssistsConverter converter;
    EXPECT_EQ(converter.ConvertStatsVectorToMap({2, 5}), (Map{{"Goals", 2}, {"Assists", 5}}));
    // A known name missing from the map gets 0 in its place, so the vector keeps its full length.
    EXPECT_EQ(converter.ConvertStatsMapToVector({{"Assists", 5}}), (Vector{0, 5}));

    // Three values against two registered names: nothing is converted, not even the two that would
    // fit.
    EXPECT_TRUE(converter.ConvertStatsVectorToMap({1, 2, 3}).empty());
    EXPECT_TRUE(log.Contains("Vector size does not match the number of known statistics (3/2). Update your "
                             "GameStatisticsConverter.",
                             "ERROR", "Quarrow.NFW"));

    // Cleared so that the counts below cover the next conversion only.
    log.Clear();
    EXPECT_TRUE(converter.ConvertStatsMapToVector({{"Goals", 1}, {"Fouls", 2}, {"Saves", 3}}).empty());
    EXPECT_TRUE(log.Contains("Unknown statistic Fouls!", "ERROR"));
    EXPECT_TRUE(log.Contains("Unknown statistic Saves!", "ERROR"));
    // Each unknown name has its own line, but the summary comes once per conversion, here for
    // Fouls and Saves together. The known Goals does not save the result from being empty.
    EXPECT_EQ(log.Count(kUnknownFound, "ERROR"), 1);
    // Four conversions, two of them refused, have registered the names only once.
    EXPECT_EQ(converter.registrations, 1);
}

// The test above starts with a vector; this one starts with a map, and an empty one is enough to
// trigger the registration.
TEST(GameStatisticsTest, RegistrationRunsOnTheFirstConversionOfEitherKind)
{
    NFWTEST::GoalsAssistsConverter fromMap;
    EXPECT_EQ(fromMap.registrations, 0);
    EXPECT_EQ(fromMap.ConvertStatsMapToVector({}), (Vector{0, 0}));
    EXPECT_EQ(fromMap.registrations, 1);
    EXPECT_EQ(fromMap.GetNames(), (std::vector<std::string>{"Goals", "Assists"}));
}

TEST(GameStatisticsTest, StatisticsReachLuaByNameAndComeBackFromIt)
{
    NFWTEST::LuaTables lua;
    NFWTEST::GoalsAssistsConverter converter;
    NFW::Common::AfterMatchGameStatistics all;
    all.statistics[42].avatarId = 42;
    all.statistics[42].values = {2, 5};
    all.statistics[7].avatarId = 7;
    all.statistics[7].values = {1, 0};
    all.statistics[7].isFromTimeOut = true;
    LuaPlus::LuaObject table = lua.NewTable();
    // Each avatar's table goes under its id, so 7 and 42 become keys of the outer table.
    all.ToLua(table, &converter);
    lua.Publish("t", table);
    EXPECT_EQ(lua.Eval("t[42].statsMap.Assists").GetNumber(), 5);
    EXPECT_EQ(lua.Eval("t[42].id").GetNumber(), 42);
    EXPECT_FALSE(lua.Eval("t[42].isFromTimeOut").GetBoolean());
    EXPECT_TRUE(lua.Eval("t[7].isFromTimeOut").GetBoolean());
    EXPECT_EQ(lua.Eval("t[7].statsMap.Goals").GetNumber(), 1);
    // Counted with pairs because the keys 7 and 42 are no sequence that the length operator could
    // measure.
    EXPECT_EQ(lua.Eval("(function() local n = 0 for _ in pairs(t) do n = n + 1 end return n end)()").GetNumber(), 2);

    NFW::Common::GameStatistics sent;
    sent.isFromTimeOut = true;
    // The numeric key 3 is skipped, and Goals, being a text, counts as 0. What comes out is {0,
    // 5}, in registration order and not in that of the table.
    sent.FromLua(lua.Eval("{ Assists = 5, [3] = 1, Goals = 'x' }"), &converter);
    EXPECT_EQ(sent.values, (Vector{0, 5}));
    EXPECT_EQ(sent.GetStatsMap(&converter), (Map{{"Goals", 0}, {"Assists", 5}}));
    NFW::Common::GameStatistics fromLua;
    fromLua.FromLua(lua.Eval("{ Goals = 1 }"), &converter);
    EXPECT_FALSE(fromLua.isFromTimeOut);
}

TEST(GameStatisticsTest, WithoutAConverterTheIdAndFlagStillReachLua)
{
    TST::LogCapture log;
    NFWTEST::LuaTables lua;
    NFW::Common::GameStatistics statistics;
    statistics.avatarId = 42;
    statistics.values = {1, 2};
    statistics.isFromTimeOut = true;
    LuaPlus::LuaObject table = lua.NewTable();
    statistics.ToLua(table, nullptr);
    lua.Publish("t", table);
    EXPECT_EQ(lua.Eval("t.id").GetNumber(), 42);
    EXPECT_TRUE(lua.Eval("t.isFromTimeOut").GetBoolean());
    // The statsMap table exists even without a converter; next would raise an error on nil.
    EXPECT_TRUE(lua.Eval("next(t.statsMap) == nil").GetBoolean());
    EXPECT_TRUE(statistics.GetStatsMap(nullptr).empty());
    statistics.FromLua(lua.Eval("{ Goals = 1 }"), nullptr);
    // Reading without a converter empties the values {1, 2} held before.
    EXPECT_TRUE(statistics.values.empty());
    // One error each from ToLua, GetStatsMap and FromLua.
    EXPECT_EQ(log.Count(kNoConverter, "ERROR", "Quarrow.NFW"), 3);
}

TEST(GameStatisticsTest, StatusRecordsWriteTheirKeys)
{
    NFWTEST::LuaTables lua;
    NFW::Common::AbstractIngameStatus status;
    status.SetInAftermatch(true);
    LuaPlus::LuaObject table = lua.NewTable();
    status.ToLua(table);
    EXPECT_TRUE(table["isInAftermatch"].GetBoolean());

    NFW::Common::StartingStatus starting;
    starting.numWantedPlayers = 4;
    starting.numSpectators = 1;
    starting.timeoutDate = 123456789012ULL;
    // Written into the table that already holds the first status, since the keys of the two do not
    // clash.
    starting.ToLua(table);
    EXPECT_EQ(table["_numWantedPlayers"].GetNumber(), 4);
    // Not set above, yet still written, as 0.
    EXPECT_EQ(table["_numPlayers"].GetNumber(), 0);
    EXPECT_EQ(table["_numSpectators"].GetNumber(), 1);
    // The date needs more than 32 bits; as a double it is exact, being far below 2^53.
    EXPECT_EQ(table["_timeoutDate"].GetNumber(), 123456789012.0);
}

} // namespace
