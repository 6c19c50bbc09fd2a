/*
 * Checks how zone names are turned into city and level paths, and how the two configuration files
 * fill the maps behind that. The fixture writes the files first; a test that changes one calls the
 * matching Initialize method again, as the maps are not reread by themselves.
 */
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/onlineframework/tests/support/TeleportFixture.h"

namespace {

using OFWTEST::TeleportTest;

class ZoneNamesTest : public TeleportTest
{
protected:
    ZoneNamesTest()
    {
        // The restricted section holds two odd cases on purpose: a key that is not a number, which
        // ends up as zone 0, and key 12 given twice, where the later value wins.
        WriteNameFiles("[World]\nABCD=CityA\nEFGH=CityB\n",
                       "[Zone]\n1=Decor_ABCD_Out_1\n[RestrictedZones]\n9=Jail\nabc=Nowhere\n12=First\n12=Last\n");
    }
};

TEST_F(ZoneNamesTest, NamesFollowTheLazyAndGreedyPatterns)
{
    struct Case
    {
        const char* zone;
        const char* city;
        const char* level;
        bool outdoor;
    };
    const std::string nul(2, '\0');
    // A zone is outdoor when Out is the part just before the last one, so Out_Center_1 is not.
    // ABCDE still resolves to CityA, while AB_CD and WXYZ find no city and leave an empty folder,
    // "Decor//". A name without a part after Out is malformed and gives empty strings.
    const Case cases[] = {
        {"Decor_ABCD_Out_1", "Decor/CityA/CityA", "Decor/CityA/Decor_ABCD_Out_1", true},
        {"Decor_ABCD_Out_Center_1", "Decor/CityA/CityA", "Decor/CityA/Decor_ABCD_Out_Center_1", false},
        {"Decor_AB_CD_Out_1", "Decor//", "Decor//Decor_AB_CD_Out_1", true},
        {"Decor_ABCDE_Out_x", "Decor/CityA/CityA", "Decor/CityA/Decor_ABCDE_Out_x", true},
        {"Decor_EFGH_Shop_1", "Decor/CityB/CityB", "Decor/CityB/Decor_EFGH_Shop_1", false},
        {"Decor_ABCD_Out", "", "", false},
        {"Decor_WXYZ_Out_1", "Decor//", "Decor//Decor_WXYZ_Out_1", true},
        {"", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        EXPECT_EQ(Handler().GetLuaCityNameFromZoneName(c.zone), c.city);
        EXPECT_EQ(Handler().GetLuaLevelNameFromZoneName(c.zone), c.level);
        EXPECT_EQ(Handler().LevelNameContainsOut(c.zone), c.outdoor);
    }
}

TEST_F(ZoneNamesTest, MalformedAndUnknownNamesLogTheirLines)
{
    log.Clear();
    EXPECT_EQ(Handler().GetLuaCityNameFromZoneName("Decor_ABCD_Out"), "");
    EXPECT_FALSE(Handler().LevelNameContainsOut("Decor_ABCD_Out"));
    // One line from each of the two calls above. A malformed name yields an empty path, whereas a
    // well-formed name with an unknown city yields "Decor//" and a different error.
    EXPECT_EQ(log.Count("levelName Decor_ABCD_Out seems wrong", "ERROR", "Quarrow.OFW"), 2);

    log.Clear();
    EXPECT_EQ(Handler().GetLuaCityNameFromZoneName("Decor_WXYZ_Out_1"), "Decor//");
    EXPECT_TRUE(log.Contains(" shortName WXYZ is not in the map !!", "ERROR")) << log.Dump();
    EXPECT_EQ(Handler().GetCityNameFromShortName("EFGH"), "CityB");
}

TEST_F(ZoneNamesTest, RestrictedZonesAndCities)
{
    EXPECT_EQ(Handler().GetRestrictedAreaName(9), "Jail");
    EXPECT_EQ(Handler().GetRestrictedAreaName(0), "Nowhere");
    EXPECT_EQ(Handler().GetRestrictedAreaName(12), "Last");
    EXPECT_EQ(Handler().GetRestrictedAreaName(1), "");

    EXPECT_FALSE(Handler().IsInOtherCity("Decor_ABCD_Out_1", "Decor_ABCD_Shop_2"));
    EXPECT_TRUE(Handler().IsInOtherCity("Decor_ABCD_Out_1", "Decor_EFGH_Out_1"));
    // Neither name yields a city, so the two count as the same one; a malformed name against a
    // valid one counts as different.
    EXPECT_FALSE(Handler().IsInOtherCity("bad", "worse"));
    EXPECT_TRUE(Handler().IsInOtherCity("bad", "Decor_ABCD_Out_1"));
}

TEST_F(ZoneNamesTest, MissingFilesAndSectionsLeaveEmptyMaps)
{
    folder.WriteFile("CityZone.cfg", "[Zone]\n1=Decor_ABCD_Out_1\n");
    log.Clear();
    // Loading again must also drop the old entries, 9 and 12 among them. A missing restricted
    // section is logged as information, while a missing World section is an error.
    Handler().InitializeRestrictedAreaMap();
    EXPECT_TRUE(log.Contains("Unable to find section RestrictedZones in cfg file CityZone.cfg", "INFO")) << log.Dump();
    EXPECT_TRUE(Handler().GetRestrictedZones().empty());

    folder.WriteFile("CityShortNameMap.cfg", "[Other]\nABCD=CityA\n");
    Handler().InitializeCityShortnameMap();
    EXPECT_TRUE(log.Contains("Unable to find section World in cfg file CityShortNameMap.cfg", "ERROR"));
    EXPECT_TRUE(Handler().GetCityShortNames().empty());
    // With the map empty, even a well-formed name resolves to no city.
    EXPECT_EQ(Handler().GetLuaCityNameFromZoneName("Decor_ABCD_Out_1"), "Decor//");

    std::remove((folder.Path() + "/CityShortNameMap.cfg").c_str());
    Handler().InitializeCityShortnameMap();
    EXPECT_TRUE(log.Contains("Unable to find configuration file CityShortNameMap.cfg", "ERROR"));
}

} // namespace
