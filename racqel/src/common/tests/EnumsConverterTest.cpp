// The tennis enum tables: texts by value with each table's default, values by
// exact text, the venue courts read from the configuration, players a side.
#include <gtest/gtest.h>

#include "racqel/src/common/RacqelNetworkEnumsConverter.h"
#include "library/dev/src/sys/Option.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using Arbor::Common::Racqel::RacqelNetworkEnumsConverter;

// The order carries meaning, because each name is tied to fixed ground values: entry 0 is ground
// 3, entry 1 is ground 4 and also the stem of ground 7, entry 2 is ground 5 and entry 3 is ground
// 8. Reordering the names breaks the rows below.
const RacqelNetworkEnumsConverter::Venues kVenues = {"Lakeside", "Harbour", "Summit", "Meadow"};

TEST(EnumsConverterTest, ValuesToTextsAndBack)
{
    const RacqelNetworkEnumsConverter converter(kVenues);
    struct Row
    {
        const char* table;
        std::int32_t value;
        const char* text;
    };
    // Each table has one row outside its known values to pin the default: game 5 gives "1v1", tie
    // -1 gives "yes" and ground 9 gives "Synthetic". Ground 7 has no configured name of its own;
    // its text is built from the second venue, "Harbour" plus "Training".
    const Row rows[] = {
        {"game", 0, "1v1"},         {"game", 1, "2v2"},          {"game", 10, "Instantiated"},
        {"game", 5, "1v1"},         {"tie", 0, "yes"},           {"tie", 1, "no min"},
        {"tie", 2, "2 games diff"}, {"tie", -1, "yes"},          {"ground", 0, "Synthetic"},
        {"ground", 1, "Clay"},      {"ground", 2, "Grass"},      {"ground", 3, "Lakeside"},
        {"ground", 4, "Harbour"},   {"ground", 5, "Summit"},     {"ground", 6, "Training"},
        {"ground", 7, "HarbourTraining"}, {"ground", 8, "Meadow"}, {"ground", 9, "Synthetic"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.table) + " " + std::to_string(row.value));
        // Held as std::string so that the comparisons below look at the text and not at the
        // pointers.
        const std::string table = row.table;
        if (table == "game")
            EXPECT_EQ(converter.GameTypeToString(row.value), row.text);
        else if (table == "tie")
            EXPECT_EQ(converter.TieBreakToString(row.value), row.text);
        else
            EXPECT_EQ(converter.GroundTypeToString(row.value), row.text);
    }
    EXPECT_EQ(converter.StringToGameType("2v2"), 1);
    // Matching is case-sensitive and a text that isn't in the table gives 0. That is also the
    // value of "1v1", so the result alone doesn't tell an unknown text from the first entry.
    EXPECT_EQ(converter.StringToGameType("2V2"), 0);
    EXPECT_EQ(converter.StringToGameType("Instantiated"), 10);
    EXPECT_EQ(converter.StringToTieBreak("no min"), 1);
    EXPECT_EQ(converter.TieBreakToString(converter.StringToTieBreak("no min")), "no min");
    // The trailing space is enough to miss the entry with value 2, as texts aren't trimmed before
    // the look-up.
    EXPECT_EQ(converter.StringToTieBreak("2 games diff "), 0);
    EXPECT_EQ(converter.StringToGroundType("HarbourTraining"), 7);
    EXPECT_EQ(converter.StringToGroundType("Meadow"), 8);
    EXPECT_EQ(converter.StringToGroundType("clay"), 0);
}

TEST(EnumsConverterTest, PlayersPerSide)
{
    const RacqelNetworkEnumsConverter converter(kVenues);
    EXPECT_EQ(converter.GetPlayersPerSide(0), 1);
    EXPECT_EQ(converter.GetPlayersPerSide(1), 2);
    EXPECT_EQ(converter.GetPlayersPerSide(10), 1);
    // Only value 1 gives two players. The unknown 7 falls back to one, in line with its text
    // falling back to "1v1".
    EXPECT_EQ(converter.GetPlayersPerSide(7), 1);
}

TEST(EnumsConverterTest, VenuesComeFromTheConfiguration)
{
    TST::TempDir dir;
    const std::string path = dir.WriteFile("brisk.cfg", "[General]\nTitle = Brisk\n\n"
                                                        "[RacqelGrounds]\nVenue1 = North\nVenue2 = East\n"
                                                        "Venue3 = South\n");
    SYS_Option options;
    ASSERT_TRUE(options.Load(path));
    // Another section is selected on purpose before the venues are read, so the checks below can
    // tell whether ReadVenues puts the caller's section back.
    ASSERT_TRUE(options.SetSection("General"));
    // The capture has to exist before ReadVenues runs, since the warning checked below is logged
    // during that call.
    TST::LogCapture log;
    const RacqelNetworkEnumsConverter converter(RacqelNetworkEnumsConverter::ReadVenues(&options));
    EXPECT_EQ(options.GetSectionName(), "General");
    // Title exists only in [General], so reading it shows that the restored section works for
    // look-ups and not just by name.
    EXPECT_EQ(options.GetString("Title", std::string()), "Brisk");
    EXPECT_EQ(converter.GroundTypeToString(3), "North");
    EXPECT_EQ(converter.GroundTypeToString(7), "EastTraining");
    EXPECT_EQ(converter.GroundTypeToString(5), "South");
    // A venue left out keeps a name of its own, so no two courts share a text.
    EXPECT_EQ(converter.GroundTypeToString(8), "Venue4");
    EXPECT_TRUE(log.Contains("No Venue4 in [RacqelGrounds]", "WARN", "Quarrow.Racqel"));

    // Null options are accepted and give the four fallback names, Venue1 to Venue4. They work in
    // both directions: ground 4 reads "Venue2", and "Venue3" maps back to 5.
    const RacqelNetworkEnumsConverter none(RacqelNetworkEnumsConverter::ReadVenues(nullptr));
    EXPECT_EQ(none.GroundTypeToString(4), "Venue2");
    EXPECT_EQ(none.StringToGroundType("Venue3"), 5);
}

TEST(EnumsConverterTest, TheDeliveredConfigurationNamesEveryVenue)
{
    SYS_Option options;
    ASSERT_TRUE(options.Load(RACQEL_DELIVERED_CONFIGURATION));
    const RacqelNetworkEnumsConverter::Venues venues = RacqelNetworkEnumsConverter::ReadVenues(&options);
    for (std::size_t i = 0; i < venues.size(); ++i) {
        SCOPED_TRACE(i);
        // A missing key would come back as "Venue" and its number, counted from 1, so index 0 is
        // compared with "Venue1". Being different shows that the file really names the venue.
        EXPECT_NE(venues[i], "Venue" + std::to_string(i + 1));
        EXPECT_EQ(venues[i].find_first_of(" \t"), std::string::npos);
    }
}

TEST(EnumsConverterTest, TheProcessWideConverterIsOne)
{
    // Comparing addresses shows that both calls return the same object and not two equal ones.
    EXPECT_EQ(&RacqelNetworkEnumsConverter::GetInstance(), &RacqelNetworkEnumsConverter::GetInstance());
    EXPECT_EQ(RacqelNetworkEnumsConverter::GetInstance().GameTypeToString(10), "Instantiated");
}

} // namespace
