/*
 * Converts the game options of six sports between the tables scripts use and the number vectors
 * sent on the wire. For tennis, basket and soccer a key array fixes the vector's length, order and
 * defaults, and both directions walk it. Reading from Lua goes in layers, later ones overwriting
 * earlier ones: shared start values, the table's general fields, the sport's defaults, then the
 * "GameOptions" subtable. Ski handles its two values by hand, while bobsleigh and athletics add
 * none of their own. RegisterSportInfos hands one shared object per sport to the repository.
 */
#include "arbor/src/client/SportInfos.h"

#include <array>
#include <cstddef>
#include <string>

#include "arbor/src/client/ClientLog.h"
#include "arbor/src/client/AlpenaNetworkEnumsConverter.h"
#include "racqel/src/common/RacqelNetworkEnumsConverter.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "library/dev/src/onlineframework/GameServerLuaConverters.h"
#include "library/dev/src/onlineframework/InfoRepository.h"
#include "library/dev/src/onlineframework/OnlineClient.h"

namespace Arbor {
namespace Client {

namespace {

using MESSAGE::GameServerService::GameOptions;
using Arbor::Common::Alpena::AlpenaNetworkEnumsConverter;
using Arbor::Common::Racqel::RacqelNetworkEnumsConverter;

// One option: its field name in Lua and the value used when none is given. Its place in the array
// is its index in the vector, so an entry inserted in the middle shifts all that follow.
struct OptionKey
{
    const char* key;
    std::int32_t defaultValue;
};

// Index order is wire order.
const std::array<OptionKey, 8> kTennisKeys = {{{"games", 1},
                                               {"sets", 1},
                                               {"tieBreak", 0},
                                               {"groundType", 0},
                                               {"aiLevel", 1},
                                               {"missionId", 0},
                                               {"timeLimit", 0},
                                               {"aiPoolId", 0}}};
// An index is valid only with its own array: aiPoolId is at 5 here but at 7 for tennis.
const std::array<OptionKey, 6> kBasketKeys = {{{"quarterDuration", 90},
                                               {"fastWinnerDecision", 0},
                                               {"teamEquipment", 0},
                                               {"aiLevel", 0},
                                               {"missionId", 0},
                                               {"aiPoolId", 0}}};
const std::array<OptionKey, 8> kSoccerKeys = {{{"periodDuration", 180},
                                               {"fastWinnerDecision", 0},
                                               {"teamEquipment", 0},
                                               {"aiLevel", 0},
                                               {"missionId", 0},
                                               {"aiPoolId", 0},
                                               {"useGoalKeeper", 1},
                                               {"isTeamManagerMode", 0}}};
// These indexes must follow their entries when an array is reordered. The first two belong to
// kTennisKeys, the last two to kSoccerKeys; 2 in the soccer array would be teamEquipment.
constexpr std::size_t kTieBreak = 2;
constexpr std::size_t kGroundType = 3;
constexpr std::size_t kUseGoalKeeper = 6;
constexpr std::size_t kTeamManagerMode = 7;

template <std::size_t N>
std::vector<std::int32_t> Defaults(const std::array<OptionKey, N>& keys)
{
    std::vector<std::int32_t> values;
    for (const OptionKey& entry : keys)
        values.push_back(entry.defaultValue);
    return values;
}

// The received values when there are as many as the sport has, else its
// defaults with a WARN.
template <std::size_t N>
std::vector<std::int32_t> ReceivedOrDefaults(const std::vector<std::int32_t>& options,
                                             const std::array<OptionKey, N>& keys)
{
    // Only the length is tested, not the values. A tennis vector of 7 or 9 numbers is replaced as
    // a whole, neither padded nor cut, so callers can rely on exactly N entries.
    if (options.size() == N)
        return options;
    SYS_LOG_WARN(GetLogger(), "SportInfos", "No options vector received, using default ones");
    return Defaults(keys);
}

template <std::size_t N>
void NumbersToLua(const std::vector<std::int32_t>& values, const std::array<OptionKey, N>& keys,
                  LuaPlus::LuaObject& table)
{
    // values must hold at least N entries; the callers get that from ReceivedOrDefaults.
    for (std::size_t i = 0; i < N; ++i)
        table.SetNumber(keys[i].key, values[i]);
}

// Each key present as a number replaces its value (cut toward zero).
template <std::size_t N>
void NumbersFromLua(const LuaPlus::LuaObject& table, const std::array<OptionKey, N>& keys,
                    std::vector<std::int32_t>& values)
{
    // The present value is the fallback, so values must already be filled to N entries. A basket
    // table with only quarterDuration = 120 turns the defaults into 120, 0, 0, 0, 0, 0.
    for (std::size_t i = 0; i < N; ++i)
        values[i] = LUA::GetIntegerField(table, keys[i].key, values[i]);
}

// The start values every sport shares before the table is read.
void StartValues(GameOptions& options, const char* name, bool resetGameType = true, bool resetStake = true)
{
    // The two flags let a caller keep what it was passed: ski keeps the game type, bobsleigh the
    // stake. The options vector is not touched here.
    options.name = name;
    if (resetGameType)
        options.gameType = 0;
    options.map.clear();
    options.numberOfTeams = 2;
    options.playersPerTeam = 1;
    options.minSportLevel = 0;
    options.maxSportLevel = 0;
    if (resetStake)
        options.stake = 0;
}

// The table's "GameOptions", or nil.
LuaPlus::LuaObject SportOptions(const LuaPlus::LuaObject& table)
{
    // A value that is no table gives nil just as a missing field does, so callers need a single
    // test.
    if (!table.IsTable())
        return LuaPlus::LuaObject();
    return table.GetByName("GameOptions");
}

} // namespace

RacqelInfo::RacqelInfo() : GameInfo("Tennis")
{
    gameServerCode = "SSc";
    monitoringCode = "MSc";
}

void RacqelInfo::ConvertGameOptionsSpecificToLua(const std::vector<std::int32_t>& options,
                                                 LuaPlus::LuaObject& table) const
{
    const std::vector<std::int32_t> values = ReceivedOrDefaults(options, kTennisKeys);
    NumbersToLua(values, kTennisKeys, table);
    const RacqelNetworkEnumsConverter& converter = RacqelNetworkEnumsConverter::GetInstance();
    // NumbersToLua has just stored numbers under these two keys and the names now replace them. In
    // the other order the scripts would see the numbers.
    table.SetString("tieBreak", converter.TieBreakToString(values[kTieBreak]).c_str());
    table.SetString("groundType", converter.GroundTypeToString(values[kGroundType]).c_str());
}

void RacqelInfo::ConvertGameOptionsFromLua(LuaPlus::LuaObject table, GameOptions& options)
{
    StartValues(options, "");
    OnlineFramework::GameOptionsFromLua(options, table);
    // Set before the early return, so a table without "GameOptions" still yields a full vector: 1,
    // 1, 0, 0, 1, 0, 0, 0.
    options.options = Defaults(kTennisKeys);
    const LuaPlus::LuaObject sport = SportOptions(table);
    if (sport.IsNil())
        return;
    // NumbersFromLua walks the whole array and would also take a number given for tieBreak or
    // groundType, so the defaults are kept aside to put those two back.
    const std::vector<std::int32_t> before = options.options;
    NumbersFromLua(sport, kTennisKeys, options.options);
    // The two named values are looked up, not read as numbers.
    options.options[kTieBreak] = before[kTieBreak];
    options.options[kGroundType] = before[kGroundType];
    const RacqelNetworkEnumsConverter& converter = RacqelNetworkEnumsConverter::GetInstance();
    const LuaPlus::LuaObject tieBreak = sport.GetByName("tieBreak");
    // A missing field is not a string and leaves the default in place.
    if (tieBreak.IsString())
        options.options[kTieBreak] = converter.StringToTieBreak(tieBreak.GetString());
    const LuaPlus::LuaObject ground = sport.GetByName("groundType");
    if (ground.IsString())
        options.options[kGroundType] = converter.StringToGroundType(ground.GetString());
}

HoopraInfo::HoopraInfo() : GameInfo("Basket")
{
    gameServerCode = "SSd";
    monitoringCode = "MSd";
}

void HoopraInfo::ConvertGameOptionsSpecificToLua(const std::vector<std::int32_t>& options,
                                                 LuaPlus::LuaObject& table) const
{
    NumbersToLua(ReceivedOrDefaults(options, kBasketKeys), kBasketKeys, table);
}

void HoopraInfo::ConvertGameOptionsFromLua(LuaPlus::LuaObject table, GameOptions& options)
{
    StartValues(options, "Basket");
    OnlineFramework::GameOptionsFromLua(options, table);
    options.options = Defaults(kBasketKeys);
    // Types 0 to 4 mean one to five players: type 2 gives 3, type 4 gives 5, and type 5 or above
    // gives 1. This has to follow GameOptionsFromLua, since StartValues left the type at 0, and it
    // overrides any team size set before.
    options.playersPerTeam = options.gameType <= 4 ? static_cast<std::uint16_t>(options.gameType + 1) : 1;
    const LuaPlus::LuaObject sport = SportOptions(table);
    if (!sport.IsNil())
        NumbersFromLua(sport, kBasketKeys, options.options);
}

AlpenaInfo::AlpenaInfo() : GameInfo("Ski")
{
    gameServerCode = "SSw";
    monitoringCode = "MSw";
}

void AlpenaInfo::ConvertGameOptionsSpecificToLua(const std::vector<std::int32_t>& options,
                                                 LuaPlus::LuaObject& table) const
{
    // Ski accepts short vectors without a warning. An empty one gives 0 for both values, a single
    // entry gives the game type with duration 0, and entries past the second are ignored.
    const std::int32_t gameType = options.empty() ? 0 : options[0];
    const std::int32_t duration = options.size() < 2 ? 0 : options[1];
    table.SetString("gameTypeName", AlpenaNetworkEnumsConverter::GetInstance().GameTypeToString(gameType).c_str());
    table.SetNumber("timeTrialDuration", duration);
}

void AlpenaInfo::ConvertGameOptionsFromLua(LuaPlus::LuaObject table, GameOptions& options)
{
    // The false keeps the caller's game type, which matters when the table has no "GameOptions"
    // and the function returns early.
    StartValues(options, "", false);
    OnlineFramework::GameOptionsFromLua(options, table);
    const LuaPlus::LuaObject sport = SportOptions(table);
    if (sport.IsNil())
        return;
    // From here the type comes from the name alone; without a gameTypeName it is 0, whatever was
    // set before.
    options.gameType = 0;
    const LuaPlus::LuaObject name = sport.GetByName("gameTypeName");
    if (name.IsString())
        options.gameType =
            static_cast<std::uint8_t>(AlpenaNetworkEnumsConverter::GetInstance().StringToGameType(name.GetString()));
    // A missing duration becomes 0 and a negative one is raised to 0: -30 gives 0, 45 stays 45.
    std::int32_t duration = LUA::GetIntegerField(sport, "timeTrialDuration", 0);
    if (duration < 0)
        duration = 0;
    // The type is held both in its own field and at index 0, where ConvertGameOptionsSpecificToLua
    // reads it back, so the vector is built once the type is final. Type 2 with duration 60 gives
    // {2, 60}.
    options.options = {static_cast<std::int32_t>(options.gameType), duration};
}

SledraInfo::SledraInfo() : GameInfo("Bobsleigh")
{
    gameServerCode = "SSj";
    monitoringCode = "MSj";
}

void SledraInfo::ConvertGameOptionsSpecificToLua(const std::vector<std::int32_t>&, LuaPlus::LuaObject&) const {}

void SledraInfo::ConvertGameOptionsFromLua(LuaPlus::LuaObject table, GameOptions& options)
{
    // The last false leaves the caller's stake as the start value, while the game type starts from
    // 0.
    StartValues(options, "", true, false);
    OnlineFramework::GameOptionsFromLua(options, table);
}

StridaInfo::StridaInfo() : GameInfo("Athletics")
{
    gameServerCode = "SSl";
    monitoringCode = "MSl";
}

void StridaInfo::ConvertGameOptionsSpecificToLua(const std::vector<std::int32_t>&, LuaPlus::LuaObject&) const {}

void StridaInfo::ConvertGameOptionsFromLua(LuaPlus::LuaObject table, GameOptions& options)
{
    // Unlike bobsleigh, the stake starts from 0 here too.
    StartValues(options, "");
    OnlineFramework::GameOptionsFromLua(options, table);
}

GolaraInfo::GolaraInfo() : GameInfo("Soccer")
{
    gameServerCode = "SSr";
    monitoringCode = "MSr";
}

void GolaraInfo::ConvertGameOptionsSpecificToLua(const std::vector<std::int32_t>& options,
                                                 LuaPlus::LuaObject& table) const
{
    NumbersToLua(ReceivedOrDefaults(options, kSoccerKeys), kSoccerKeys, table);
}

void GolaraInfo::ConvertGameOptionsFromLua(LuaPlus::LuaObject table, GameOptions& options)
{
    StartValues(options, "Soccer");
    OnlineFramework::GameOptionsFromLua(options, table);
    options.options = Defaults(kSoccerKeys);
    // Indexed by game type: 0 to 5 give one to six players, 6 gives 10 and 7 gives 3. The bound
    // comes from the array's size, so type 8 and above fall back to 1, and an added entry is
    // picked up by itself.
    static const std::uint16_t kPlayersByGameType[] = {1, 2, 3, 4, 5, 6, 10, 3};
    options.playersPerTeam = options.gameType < std::size(kPlayersByGameType) ? kPlayersByGameType[options.gameType] : 1;
    const LuaPlus::LuaObject sport = SportOptions(table);
    if (sport.IsNil())
        return;
    // Keys the table leaves out keep the defaults set above, such as 180 for periodDuration.
    NumbersFromLua(sport, kSoccerKeys, options.options);
    // These two have fixed values when the table does not give them.
    options.options[kUseGoalKeeper] = LUA::GetIntegerField(sport, "useGoalKeeper", 1);
    options.options[kTeamManagerMode] = LUA::GetIntegerField(sport, "isTeamManagerMode", 0);
}

void RegisterSportInfos(OnlineFramework::InfoRepository& repository)
{
    // The repository is given bare pointers, so the objects are static and outlive this call. They
    // are made on the first call, and later calls add the same ones.
    static RacqelInfo tennis;
    static HoopraInfo basket;
    static AlpenaInfo ski;
    static SledraInfo bobsleigh;
    static StridaInfo athletics;
    static GolaraInfo soccer;
    OnlineFramework::GameInfo* const infos[] = {&tennis, &basket, &ski, &bobsleigh, &athletics, &soccer};
    for (OnlineFramework::GameInfo* const info : infos)
        repository.Add(info);
}

void RegisterSportInfos()
{
    OnlineFramework::OnlineClient* const hub = OnlineFramework::OnlineClient::PeekInstance();
    // Without a hub there is no repository to fill. SportClient::InitializeConnection tests the
    // hub itself and calls the other overload, so this warning does not come from there.
    if (!hub) {
        SYS_LOG_WARN(GetLogger(), "SportInfos", "No online hub: sport infos not registered");
        return;
    }
    RegisterSportInfos(hub->GetGameServerClient().GetSportInfos());
}

} // namespace Client
} // namespace Arbor
