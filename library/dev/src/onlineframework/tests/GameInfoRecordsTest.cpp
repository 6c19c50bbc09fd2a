/*
 * Pins the rules of two small stores: the record of a game with its players, and the map from
 * sport names to info objects. The first answers lookups of unknown ids with a default record and
 * keeps its description over a reset. The second holds plain pointers to infos owned elsewhere, so
 * the tests compare addresses and read the infos after the map is gone.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/onlineframework/CityToGameInfo.h"
#include "library/dev/src/onlineframework/GameInfo.h"
#include "library/dev/src/onlineframework/InfoRepository.h"

namespace {

using MESSAGE::GameServerService::AvatarInfo;

// Overrides the two conversions with empty bodies, since these tests use just the name and the
// address of an info.
class NamedSport : public OnlineFramework::GameInfo
{
public:
    explicit NamedSport(const char* name) : GameInfo(name) {}
    void ConvertGameOptionsSpecificToLua(const std::vector<std::int32_t>&, LuaPlus::LuaObject&) const override {}
    void ConvertGameOptionsFromLua(LuaPlus::LuaObject, MESSAGE::GameServerService::GameOptions&) override {}
};

AvatarInfo PlayerRecord(std::uint32_t id, const char* name, std::int32_t level)
{
    AvatarInfo player;
    player.id = id;
    player.name = name;
    player.sportLevel = level;
    return player;
}

TEST(GameInfoRecords, CityToGameInfoPlayersAndReset)
{
    OnlineFramework::CityToGameInfo info;
    EXPECT_EQ(info.GetGameType(), "");
    EXPECT_EQ(info.GetGameTypeId(), 0u);
    EXPECT_EQ(info.GetGameDescription().tournamentTotalRounds, 0);

    // An unknown id gives a default record and no failure; the id 0 in it tells a miss from a hit.
    const AvatarInfo& missing = info.GetPlayer(42);
    EXPECT_EQ(missing.id, 0u);
    EXPECT_EQ(missing.sportLevel, 1);
    EXPECT_EQ(missing.name, "");
    EXPECT_TRUE(info.GetPlayers().empty()) << "a lookup adds nothing";

    // The id is the key: the second record for 42 replaces the first, so three calls leave two
    // players.
    info.SetPlayer(PlayerRecord(42, "first", 3));
    info.SetPlayer(PlayerRecord(42, "second", 4));
    info.SetPlayer(PlayerRecord(7, "other", 2));
    EXPECT_EQ(info.GetPlayers().size(), 2u);
    EXPECT_EQ(info.GetPlayer(42).name, "second");
    EXPECT_EQ(info.GetPlayer(42).sportLevel, 4);

    MESSAGE::GameServerService::GameDescription description;
    description.id = 99;
    description.options.map = "park";
    info.SetGameDescription(description);
    info.SetGameType("Tennis");
    info.SetGameTypeId(5);
    info.Reset();
    EXPECT_EQ(info.GetGameType(), "");
    EXPECT_EQ(info.GetGameTypeId(), 0u);
    EXPECT_TRUE(info.GetPlayers().empty());
    EXPECT_EQ(info.GetPlayer(42).id, 0u);
    EXPECT_EQ(info.GetGameDescription().id, 99u) << "the description stays";
    EXPECT_EQ(info.GetGameDescription().options.map, "park");
}

TEST(GameInfoRecords, RepositoryMapsExactNamesWithoutOwning)
{
    // Declared outside the inner block, the infos live longer than the repository. Two share a
    // name, so the address alone shows which one was found.
    NamedSport first("Tennis"), second("Tennis"), lower("tennis");
    {
        OnlineFramework::InfoRepository repository;
        EXPECT_EQ(repository.Find("Tennis"), nullptr);
        repository.Add(&first);
        EXPECT_EQ(repository.Find("Tennis"), &first);
        repository.Add(&second);
        EXPECT_EQ(repository.Find("Tennis"), &second) << "a second info of a name replaces the first";
        repository.Add(&lower);
        EXPECT_EQ(repository.Find("tennis"), &lower);
        EXPECT_EQ(repository.Find("Tennis"), &second) << "names differing in case are two entries";
        EXPECT_EQ(repository.Find("TENNIS"), nullptr);
    }
    EXPECT_EQ(first.GetName(), "Tennis") << "the infos outlive the repository";
    EXPECT_EQ(second.GetGameServerCode(), "");
    EXPECT_EQ(second.GetMonitoringCode(), "");
}

} // namespace
