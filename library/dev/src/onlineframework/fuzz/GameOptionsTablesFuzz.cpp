// Scripts hand the lobby any table as game options. The bytes build one:
// each entry picks a key (the readers' own or a stray one) and a value of any
// kind, nested tables with holes included. Reading it never fails, and every
// key the table lacks keeps the sport's value.
#include <cstddef>
#include <cstdint>
#include <string>

#include <log4cxx/logger.h>

#include "platform/luaplus/LuaState.h"
#include "library/dev/src/onlineframework/GameServerLuaConverters.h"
#include "library/dev/src/sys/SystemInit.h"

namespace {

// Created once in LLVMFuzzerInitialize and used again for every input, so each run has to leave
// the Lua stack at the height it found.
LuaPlus::LuaState* state = nullptr;

// The 19 names are picked by remainder, so key bytes 0 and 19 both give "name". The last two,
// "stray" and "All", have no Check below.
const char* const kKeys[] = {"name", "numberOfTeams", "playersPerTeam", "minSportLevel", "maxSportLevel",
                             "maxPlayers", "matchType", "gameType", "map", "stake", "stakeInRealMoney",
                             "spectatorFee", "fixedLevel", "options", "id", "tournamentCurrentRound",
                             "tournamentTotalRounds", "stray", "All"};
const char* const kTexts[] = {"Friendly", "All", "all", "", "Practice", "x"};

class Bytes
{
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}
    bool Empty() const { return at >= size; }
    // Past the end this gives 0, which PushValue takes as nil, so a cut-off input still builds a
    // complete value.
    std::uint8_t Next() { return at < size ? data[at++] : 0; }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

void PushValue(lua_State* L, Bytes& bytes, int depth);

// Expects the table on top of the stack and leaves it there. A repeated key overwrites the earlier
// value and a nil value removes it, which is one way holes arise.
void FillTable(lua_State* L, Bytes& bytes, int depth)
{
    const int entries = bytes.Next() % 8;
    for (int i = 0; i < entries && !bytes.Empty(); ++i) {
        const std::uint8_t key = bytes.Next();
        // The top bit chooses a number key: 0x85 gives 5 and 0x86 wraps to 0. Key 0 lies outside
        // the usual 1-based list part, so the options reader meets that as well.
        if (key & 0x80)
            lua_pushnumber(L, (key & 0x7F) % 6);
        else
            lua_pushstring(L, kKeys[key % (sizeof kKeys / sizeof *kKeys)]);
        PushValue(L, bytes, depth + 1);
        // The stack holds table, key, value here, so the table is at -3. The call takes key and
        // value off, and the next entry starts from the same height.
        lua_rawset(L, -3);
    }
}

// Pushes exactly one value whatever the kind, which both lua_rawset in FillTable and the single
// lua_pop of the caller count on.
void PushValue(lua_State* L, Bytes& bytes, int depth)
{
    const std::uint8_t kind = bytes.Next();
    switch (kind % 6) {
    case 0:
        lua_pushnil(L);
        break;
    case 1: {
        const std::int32_t raw = static_cast<std::int32_t>(bytes.Next() << 24 | bytes.Next() << 16 | bytes.Next() << 8);
        // The low eight bits of raw are zero, so the quotient is a whole number: 65536 gives 256.
        // With bit 0x40 set the same bytes give 256000000, and larger ones go far beyond 32 bits.
        lua_pushnumber(L, raw / 256.0 * (kind & 0x40 ? 1e6 : 1));
        break;
    }
    case 2:
        lua_pushstring(L, kTexts[bytes.Next() % (sizeof kTexts / sizeof *kTexts)]);
        break;
    case 3:
        // Bit 0x80 of the kind byte is the truth value: 3 pushes false and 0x81, which is also 3
        // modulo 6, pushes true.
        lua_pushboolean(L, kind & 0x80);
        break;
    default:
        lua_newtable(L);
        // The outermost value has depth 0 and a table at depth 4 stays empty. This bounds the
        // recursion, and with a table and a key held per level no more than nine stack slots are
        // in use.
        if (depth < 4)
            FillTable(L, bytes, depth);
        break;
    }
}

// Values that stand in for the sport's own. Fields not set here keep what GameOptions gives them,
// and the list is filled so that the check on "options" can tell a cleared list from an untouched
// one.
MESSAGE::GameServerService::GameOptions SportDefaults()
{
    MESSAGE::GameServerService::GameOptions options;
    options.name = "sport";
    options.numberOfTeams = 2;
    options.playersPerTeam = 3;
    options.map = "park";
    options.minSportLevel = 4;
    options.matchType = 2;
    options.stake = 5;
    options.fixedLevel = 6;
    options.options = {1, 2, 3};
    return options;
}

// A value that is no table lacks every key, and the IsTable test comes first so that GetByName is
// not asked of a number or string.
bool Has(const LuaPlus::LuaObject& table, const char* key)
{
    return table.IsTable() && !table.GetByName(key).IsNil();
}

// Tests one direction only: a missing key must leave the sport's value. A key that is present,
// even with a value of the wrong kind, is not judged here.
template <class T> void Check(const LuaPlus::LuaObject& table, const char* key, const T& read, const T& sport)
{
    if (!Has(table, key) && !(read == sport))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SYS::Initialize();
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    state = LuaPlus::LuaState::Create(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes bytes(data, size);
    lua_State* const L = state->GetCState();
    PushValue(L, bytes, 0);
    // The object is made while the value is still on the stack, since -1 names the top. The pop
    // then restores the height for the next input.
    const LuaPlus::LuaObject table(state, -1);
    lua_pop(L, 1);

    const MESSAGE::GameServerService::GameOptions sport = SportDefaults();
    MESSAGE::GameServerService::GameDescription description;
    description.options = sport;
    description.id = 7;
    description.tournamentTotalRounds = 8;
    OnlineFramework::GameDescriptionFromLua(description, table);
    const MESSAGE::GameServerService::GameOptions& read = description.options;

    Check(table, "name", read.name, sport.name);
    Check(table, "numberOfTeams", read.numberOfTeams, sport.numberOfTeams);
    Check(table, "playersPerTeam", read.playersPerTeam, sport.playersPerTeam);
    Check(table, "minSportLevel", read.minSportLevel, sport.minSportLevel);
    Check(table, "maxSportLevel", read.maxSportLevel, sport.maxSportLevel);
    Check(table, "matchType", read.matchType, sport.matchType);
    Check(table, "gameType", read.gameType, sport.gameType);
    Check(table, "map", read.map, sport.map);
    Check(table, "stake", read.stake, sport.stake);
    Check(table, "stakeInRealMoney", read.stakeInRealMoney, sport.stakeInRealMoney);
    Check(table, "spectatorFee", read.spectatorFee, sport.spectatorFee);
    Check(table, "fixedLevel", read.fixedLevel, sport.fixedLevel);
    Check(table, "id", description.id, decltype(description.id)(7));
    Check(table, "tournamentTotalRounds", description.tournamentTotalRounds, decltype(description.tournamentTotalRounds)(8));
    // Without the key the limit is teams times players as read, not as the sport had them: 2 * 3 =
    // 6 for an empty table, or 12 if four teams were read.
    if (!Has(table, "maxPlayers") &&
        read.maxPlayers != std::uint32_t(read.numberOfTeams) * std::uint32_t(read.playersPerTeam))
        __builtin_trap();
    // The list is the exception to keeping the sport's value: without the key it must end up
    // empty, although the sport supplied {1, 2, 3}.
    if (!Has(table, "options") && !read.options.empty())
        __builtin_trap();
    if (OnlineFramework::MatchTypeToString(read.matchType).empty())
        __builtin_trap();

    // Whatever was read writes back as a table.
    LuaPlus::LuaObject written;
    written.AssignNewTable(state);
    OnlineFramework::ListedGameToLua(written, description);
    // A full collection per input keeps dead tables from piling up over a long run and makes the
    // collector walk what was just written.
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
