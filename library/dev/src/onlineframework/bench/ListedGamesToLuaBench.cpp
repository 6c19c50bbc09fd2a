// A lobby list of 1000 games (options with eight values, advanced dynamic
// information with two teams of five) turned into Lua tables by the
// converters, against the same keys written by hand with lua_createtable and
// lua_setfield, side by side: ours may cost at most 2.5 x the plain form.
// Each figure is the best of the iterations of a repetition, the two sides
// timed in turn; the ratio is ours over plain.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/luaplus/LuaState.h"
#include "library/dev/src/onlineframework/GameServerLuaConverters.h"

namespace {

namespace GS = MESSAGE::GameServerService;

// Sets the number of games built and the size hint both sides give their outer table, so neither
// side pays for growing the list while it is timed.
const int kGames = 1000;

// One entry of the list, holding the two records the converters take. The advanced part ends up in
// the entry's "advanced" subtable.
struct ListedGame
{
    GS::GameListedMainInformation main;
    GS::GameListedAdvancedDynamicInformation advanced;
};

// Builds the same list on each call, with nothing random in it. Game ids run from 1 to 1000 and
// positions from 0 to 999. Avatar ids start at 1000 and ten are used up per game, so the last
// member of the last game has id 10999. Fields not set here keep the defaults of their types and
// are still converted by both sides.
std::vector<ListedGame> MakeGames()
{
    std::vector<ListedGame> games(kGames);
    std::uint32_t avatar = 1000;
    for (int i = 0; i < kGames; ++i) {
        ListedGame& game = games[i];
        game.main.id = static_cast<std::uint32_t>(i + 1);
        game.main.position = static_cast<std::uint32_t>(i);
        // True for i = 0, 3, 6 up to 999, which is 334 of the 1000 games, so both boolean values
        // occur.
        game.main.passwordRequired = i % 3 == 0;
        game.main.dynamic.state = GS::GameStateKind::WaitingRoom;
        game.main.dynamic.numberOfPlayers = 7;
        game.main.dynamic.averageLevel = 12;
        GS::GameOptions& options = game.main.dynamic.options;
        options.name = "Game " + std::to_string(i);
        options.numberOfTeams = 2;
        options.playersPerTeam = 5;
        options.maxPlayers = 10;
        options.map = "Stadium";
        options.matchType = 2;
        options.options = {1, 2, 3, 4, 5, 6, 7, 8};
        // Lua receives this as a double. Values near 1.7e12 are far below 2^53, so each date
        // survives the conversion exactly and the comparison of the two tables stays meaningful.
        game.advanced.launchingDate = 1700000000000ULL + static_cast<std::uint64_t>(i);
        game.advanced.spectatorsCount = 2;
        GS::AvatarInfo owner;
        // The owner takes the current avatar id without advancing it, so the first member of the
        // first team gets the same id: in the first game both are 1000.
        owner.id = avatar;
        owner.name = "Owner";
        owner.sportLevel = 3;
        // Must be set for every game, because Plain dereferences the owner without testing it.
        game.advanced.owner = owner;
        game.advanced.teams.resize(2);
        for (auto& team : game.advanced.teams)
            for (int m = 0; m < 5; ++m) {
                GS::TeamMember member;
                member.id = avatar++;
                member.name = "Player " + std::to_string(member.id);
                member.level = 10;
                member.rank = 3;
                team.push_back(member);
            }
    }
    return games;
}

// The measured side. Entries are numbered from 1 as Lua arrays are, and each subtable is created
// inside its parent before the converter fills it.
LuaPlus::LuaObject Ours(LuaPlus::LuaState* state, const std::vector<ListedGame>& games)
{
    LuaPlus::LuaObject list;
    list.AssignNewTable(state, kGames);
    int index = 1;
    for (const ListedGame& game : games) {
        LuaPlus::LuaObject entry = list.CreateTable(index++);
        OnlineFramework::GameMainInformationToLua(entry, game.main);
        LuaPlus::LuaObject advanced = entry.CreateTable("advanced");
        OnlineFramework::GameAdvancedDynamicInformationToLua(advanced, game.advanced);
    }
    return list;
}

// Expects the table to fill on top of the stack. After the push the table sits at -2, and
// lua_setfield pops the value, so the stack height is the same before and after.
void SetNumber(lua_State* L, const char* key, double value)
{
    lua_pushnumber(L, value);
    lua_setfield(L, -2, key);
}

// Same stack rule as SetNumber. The length is passed explicitly, so the text need not be scanned
// for its end and may hold zero bytes.
void SetText(lua_State* L, const char* key, const std::string& text)
{
    lua_pushlstring(L, text.data(), text.size());
    lua_setfield(L, -2, key);
}

// The same keys and values, written straight onto the stack; the list is
// left on top.
void Plain(lua_State* L, const std::vector<ListedGame>& games)
{
    lua_createtable(L, kGames, 0);
    int index = 1;
    for (const ListedGame& game : games) {
        const GS::GameListedMainDynamicInformation& dynamic = game.main.dynamic;
        const GS::GameOptions& options = dynamic.options;
        // The entry receives 21 keys in the end, counting "options" and "advanced". Lua rounds the
        // hash part up to a power of two, so a hint of 20 already gives 32 slots and no rehash
        // happens while the entry is filled.
        lua_createtable(L, 0, 20);
        SetNumber(L, "id", game.main.id);
        SetNumber(L, "position", game.main.position);
        lua_pushboolean(L, game.main.passwordRequired);
        lua_setfield(L, -2, "passwordRequired");
        SetText(L, "state", OnlineFramework::GameStateToString(dynamic.state));
        SetNumber(L, "numberOfPlayers", dynamic.numberOfPlayers);
        SetNumber(L, "averageLevel", dynamic.averageLevel);
        SetText(L, "name", options.name);
        SetNumber(L, "numberOfTeams", options.numberOfTeams);
        SetNumber(L, "playersPerTeam", options.playersPerTeam);
        SetNumber(L, "minSportLevel", options.minSportLevel);
        SetNumber(L, "maxSportLevel", options.maxSportLevel);
        SetNumber(L, "maxPlayers", options.maxPlayers);
        SetNumber(L, "gameType", options.gameType);
        SetText(L, "matchType", OnlineFramework::MatchTypeToString(options.matchType));
        SetText(L, "map", options.map);
        SetNumber(L, "stake", options.stake);
        SetNumber(L, "spectatorFee", options.spectatorFee);
        SetNumber(L, "stakeInRealMoney", options.stakeInRealMoney);
        SetNumber(L, "fixedLevel", options.fixedLevel);
        // The array part is sized exactly. The loop shifts the C++ index by one, so options[0]
        // becomes element 1 and the eighth value element 8.
        lua_createtable(L, static_cast<int>(options.options.size()), 0);
        for (std::size_t i = 0; i < options.options.size(); ++i) {
            lua_pushnumber(L, options.options[i]);
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        lua_setfield(L, -2, "options");

        const GS::GameListedAdvancedDynamicInformation& advanced = game.advanced;
        lua_createtable(L, 0, 5);
        SetNumber(L, "launchingDate", static_cast<double>(advanced.launchingDate));
        SetNumber(L, "spectatorsCount", advanced.spectatorsCount);
        lua_createtable(L, 0, 8);
        const GS::AvatarInfo& owner = *advanced.owner;
        SetNumber(L, "id", owner.id);
        SetText(L, "name", owner.name);
        // A level of 0 is written as 1, and other levels pass unchanged. The owners from MakeGames
        // have level 3, so 3 is what lands in the table.
        SetNumber(L, "sportLevel", owner.sportLevel == 0 ? 1 : owner.sportLevel);
        SetNumber(L, "sportProgression", owner.sportProgression);
        SetNumber(L, "sportRankingPoints", owner.sportRankingPoints);
        SetText(L, "grade", owner.grade);
        SetNumber(L, "clubId", owner.clubId);
        SetText(L, "clubName", owner.clubName);
        lua_setfield(L, -2, "owner");
        // Two lists are filled in parallel. The lower one becomes "teams", where a team maps
        // member id to name; the upper one becomes "newTeams", where a team maps member id to a
        // table with Name, Level and Rank.
        lua_createtable(L, static_cast<int>(advanced.teams.size()), 0);
        lua_createtable(L, static_cast<int>(advanced.teams.size()), 0);
        int team = 1;
        for (const auto& members : advanced.teams) {
            lua_createtable(L, 0, static_cast<int>(members.size()));
            lua_createtable(L, 0, static_cast<int>(members.size()));
            for (const GS::TeamMember& member : members) {
                // Below the id and the name lie the two tables of this team, the names at -4 and
                // the details at -3 once both are pushed. The rawset at -4 therefore writes the
                // name table, and the later one at -3 the detail table.
                lua_pushnumber(L, member.id);
                lua_pushlstring(L, member.name.data(), member.name.size());
                lua_rawset(L, -4);
                lua_pushnumber(L, member.id);
                lua_createtable(L, 0, 3);
                SetText(L, "Name", member.name);
                SetNumber(L, "Level", member.level);
                SetNumber(L, "Rank", member.rank);
                lua_rawset(L, -3);
            }
            // The details are on top and go into the upper list at -3. That pops them, so the same
            // index in the next line then means the lower list and stores the names. Swapping the
            // two lines would exchange the contents of "teams" and "newTeams".
            lua_rawseti(L, -3, team);
            lua_rawseti(L, -3, team);
            ++team;
        }
        // The upper list is on top and its parent at -3. Once it is popped, the lower list is on
        // top with the parent at -2, hence the different indices.
        lua_setfield(L, -3, "newTeams");
        lua_setfield(L, -2, "teams");
        lua_setfield(L, -2, "advanced");
        lua_rawseti(L, -2, index++);
    }
}

// Both sides must build the same tables for the figure to mean anything.
bool SameTables(LuaPlus::LuaState* state, const std::vector<ListedGame>& games)
{
    // Compares in Lua with a recursive function. The first loop finds keys whose values differ or
    // that b lacks, the second finds keys that only b has; without the second, extra keys on the
    // plain side would go unnoticed.
    lua_State* const L = state->GetCState();
    luaL_dostring(L, "function same(a, b)\n"
                     "  if type(a) ~= 'table' or type(b) ~= 'table' then return a == b end\n"
                     "  for k, v in pairs(a) do if not same(v, b[k]) then return false end end\n"
                     "  for k in pairs(b) do if a[k] == nil then return false end end\n"
                     "  return true end");
    lua_getglobal(L, "same");
    Ours(state, games).Push(L);
    Plain(L, games);
    // On success and on error alike, lua_pcall replaces the function and its two arguments with
    // one value, so a single pop restores the stack. A Lua error counts as a difference.
    const bool same = lua_pcall(L, 2, 1, 0) == 0 && lua_toboolean(L, -1);
    lua_pop(L, 1);
    return same;
}

// Times a single call. The steady clock does not jump when the system time is changed.
template <class Work> double SecondsOf(Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Checks first that both sides agree, then times them in turn inside each iteration, so a slow
// phase of the machine tends to hit both. Keeping the minimum drops iterations disturbed by other
// work.
void ListedGamesVersusPlainLua(benchmark::State& bench)
{
    LuaPlus::LuaState* const state = LuaPlus::LuaState::Create(true);
    lua_State* const L = state->GetCState();
    const std::vector<ListedGame> games = MakeGames();
    if (!SameTables(state, games)) {
        LuaPlus::LuaState::Destroy(state);
        bench.SkipWithError("the two conversions differ");
        return;
    }
    // Larger than any real measurement, so the first iteration replaces both values.
    double bestOurs = 1e30, bestPlain = 1e30;
    for (auto _ : bench) {
        bestOurs = std::min(bestOurs, SecondsOf([&] { Ours(state, games); }));
        // A full collection between the timings, outside the clock, removes the tables just built.
        // Without it one side would pay for collecting the garbage of the other.
        lua_gc(L, LUA_GCCOLLECT, 0);
        bestPlain = std::min(bestPlain, SecondsOf([&] {
            Plain(L, games);
            // Plain leaves its list on the stack. Popping it makes the list collectable and keeps
            // the stack from growing by one slot per iteration.
            lua_pop(L, 1);
        }));
        lua_gc(L, LUA_GCCOLLECT, 0);
    }
    LuaPlus::LuaState::Destroy(state);
    bench.SetLabel("lua_createtable/lua_setfield");
    // Seconds become microseconds. With 3 ms for ours and 1.5 ms for plain, the counters read
    // 3000, 1500 and a ratio of 2. The limit is only published beside the ratio; no comparison is
    // made here.
    bench.counters["ours_us"] = bestOurs * 1e6;
    bench.counters["plain_us"] = bestPlain * 1e6;
    bench.counters["ratio"] = bestOurs / bestPlain;
    bench.counters["max_ratio"] = 2.5;
}

} // namespace

// A fixed 50 iterations, so each minimum is taken over 50 samples. The library's own time per
// iteration covers both sides and both collections; the counters carry the separate figures.
BENCHMARK(ListedGamesVersusPlainLua)->Iterations(50)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
