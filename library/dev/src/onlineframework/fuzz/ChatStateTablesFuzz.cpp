// Scripts hand the chat state serializer any table. The bytes describe a
// nested table (the serializer's own keys, small integers and stray strings
// as keys; values of every kind, holes included); it is built in, handed
// back, built in again and handed back again: the two tables must be equal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <log4cxx/logger.h>
#include <lua.hpp>

#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/onlineframework/ChatManagerSerializer.h"
#include "library/dev/src/sys/SystemInit.h"

namespace {

// Created once in LLVMFuzzerInitialize and shared by all later inputs, so a global that one input
// leaves behind is still there for the next.
LuaPlus::LuaState* state = nullptr;

const char* const kKeys[] = {
    "enableWhisper",  "enableEmotes",       "hasGroup",           "currentTabName",      "clubId",
    "townId",         "GMTownId",           "tabHistories",       "scrollValuesList",    "chatMessages",
    "chatTabInfos",   "whisperDataManager", "whisperDataList",    "whisperDataCount",    "cityDataSourceForGM",
    "avatarId",       "channelId",          "message",            "name",                "timeStamp",
    "color",          "isLocal",            "isFriend",           "gamemaster",          "defaultChannelId",
    "maxHistorySize", "displayedName",      "hasCloseButton",     "isCustomTab",         "displayedChannels",
    "blinkTabOnReceive", "usedChannelsHistory", "usedChannelHistory", "panelName",      "recipientName",
    "wasTabCreated"};
constexpr std::size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];
constexpr int kMaxDepth = 5;

// A cursor over the fuzzer's input. The Push functions call each other and share one instance by
// reference, so a nested table goes on reading where its parent stopped.
struct Bytes
{
    const std::uint8_t* data;
    std::size_t size;

    std::uint8_t Next()
    {
        // Running out of input is no error: the zeros end the recursion quickly. A nested table
        // then has count 0, and a loop already under way keeps choosing key kKeys[0] with a nil
        // value, which also erases an "enableWhisper" set earlier in that table.
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }
};

void PushString(lua_State* L, Bytes& bytes)
{
    char text[8];
    // The length is 0 to 7 and the bytes may include zeros, hence lua_pushlstring below, which
    // takes the length instead of looking for a terminator.
    const std::size_t length = bytes.Next() % sizeof text;
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>(bytes.Next());
    lua_pushlstring(L, text, length);
}

void PushTable(lua_State* L, Bytes& bytes, int depth);

// Pushes exactly one value whichever case is taken; the lua_rawset in PushTable relies on that.
void PushValue(lua_State* L, Bytes& bytes, int depth)
{
    switch (bytes.Next() % 7) {
    case 0:
        lua_pushnil(L);
        break;
    case 1:
        lua_pushboolean(L, bytes.Next() & 1);
        break;
    case 2:
        // The cast gives negative numbers too: byte 0xFF becomes -1 and 0x80 becomes -128.
        lua_pushnumber(L, static_cast<std::int8_t>(bytes.Next()));
        break;
    case 3: {
        double value = 0;
        unsigned char raw[sizeof value];
        // Eight raw bytes can form any double, including infinities and NaN, which is why
        // chatStateSame treats two NaNs as equal.
        for (unsigned char& b : raw)
            b = bytes.Next();
        std::memcpy(&value, raw, sizeof value);
        lua_pushnumber(L, value);
        break;
    }
    case 4:
        PushString(L, bytes);
        break;
    case 5:
        lua_pushstring(L, kKeys[bytes.Next() % kKeyCount]);
        break;
    default:
        // Tables exist at depths 0 to 5. Each open level holds its table and a key on the Lua
        // stack, so the deepest point needs 6 * 2 + 1 = 13 slots, within the 20 Lua provides by
        // default. Check this sum before raising kMaxDepth.
        if (depth < kMaxDepth)
            PushTable(L, bytes, depth + 1);
        else
            lua_pushnil(L);
        break;
    }
}

void PushTable(lua_State* L, Bytes& bytes, int depth)
{
    lua_newtable(L);
    const int count = bytes.Next() % 10;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t kind = bytes.Next();
        switch (kind % 3) {
        case 0:
            lua_pushstring(L, kKeys[bytes.Next() % kKeyCount]);
            break;
        case 1:
            // Indices run from 1 to 5. A repeated index overwrites the earlier value, and skipped
            // or nil ones leave holes. NaN is never used as a key, which Lua would reject with an
            // error.
            lua_pushnumber(L, 1 + bytes.Next() % 5);
            break;
        default:
            PushString(L, bytes);
            break;
        }
        PushValue(L, bytes, depth);
        // The table is at -3, the key at -2 and the value at -1. The call pops the last two,
        // leaving the table on top for the next entry.
        lua_rawset(L, -3);
    }
}

// The first loop compares values and finds keys absent from b; the second finds keys only b has.
// The function must be global because it calls itself by name.
constexpr char kSame[] = "function chatStateSame(a, b)\n"
                         "  if a ~= a and b ~= b then return true end\n"
                         "  if type(a) ~= 'table' or type(b) ~= 'table' then return a == b end\n"
                         "  for k, v in pairs(a) do if not chatStateSame(v, rawget(b, k)) then return false end end\n"
                         "  for k in pairs(b) do if rawget(a, k) == nil then return false end end\n"
                         "  return true\n"
                         "end";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SYS::Initialize();
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    state = LuaPlus::LuaState::Create(true);
    if (state->DoString(kSame) != 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    lua_State* L = state->GetCState();
    Bytes bytes{data, size};
    PushTable(L, bytes, 0);
    // Takes hold of the table before the pop, which leaves the stack level for the next input.
    const LuaPlus::LuaObject input(state, -1);
    lua_pop(L, 1);

    OnlineFramework::ChatManagerSerializer serializer;
    serializer.BuildFromLua(input);
    LuaPlus::LuaObject first = serializer.BuildLuaTable(state);
    // The input itself is not compared, since stray keys need not survive the first build. Reusing
    // one serializer also shows whether the second build replaces the first or adds to it.
    serializer.BuildFromLua(first);
    LuaPlus::LuaObject second = serializer.BuildLuaTable(state);

    LuaPlus::LuaObject globals = state->GetGlobals();
    globals.SetObject("chatStateFirst", first);
    globals.SetObject("chatStateSecond", second);
    // A script error counts as a failure, just like a false result.
    if (state->DoString("chatStateEqual = chatStateSame(chatStateFirst, chatStateSecond)") != 0 ||
        !globals.GetByName("chatStateEqual").GetBoolean())
        std::abort();
    // Globals would keep both tables reachable, so they are cleared before the collector gets its
    // step.
    globals.SetNil("chatStateFirst");
    globals.SetNil("chatStateSecond");
    lua_gc(L, LUA_GCSTEP, 0);
    return 0;
}
