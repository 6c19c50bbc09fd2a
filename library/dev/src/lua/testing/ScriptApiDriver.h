#pragma once

// Calls every native function a script can reach, with arguments taken from
// fuzzer bytes: what a careless or hostile script can hand the engine.
//
// The walk starts at named globals, goes through tables (and the "__index"
// tables of their metatables) to a bounded depth and lists the C functions
// found, with the table that holds each (its self for colon calls) and every
// object table met on the way. Each call runs under pcall with an
// instruction ceiling, so a Lua error is an ordinary outcome; a crash, a hang
// in native code or a sanitizer report is a finding.
//
// Bytes, repeated up to kMaxCalls times: two bytes pick the function, one
// byte the form (bit 0: colon call; bits 1-3: argument count), then one or
// more bytes an argument each (see PushArgument). Arguments may be tables
// holding arguments, with metatables whose fields run code: what a script's
// table can hand a native reader of its fields.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <lua.hpp>

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaState.h"

namespace LUATEST {

class ScriptApiDriver
{
public:
    static constexpr int kMaxCalls = 8;
    static constexpr int kMaxDepth = 5;

    // `roots`: global names to walk; `skipped`: function names never called
    // (those that end the process on purpose).
    ScriptApiDriver(LuaPlus::LuaState* state, const std::vector<std::string>& roots,
                    const std::vector<std::string>& skipped = {})
        : state(state), skipped(skipped)
    {
        lua_State* L = state->GetCState();
        lua_newtable(L);
        lua_setfield(L, LUA_REGISTRYINDEX, kFunctions);
        lua_newtable(L);
        lua_setfield(L, LUA_REGISTRYINDEX, kObjects);
        lua_newtable(L); // visited
        const int visited = lua_gettop(L);
        for (const std::string& root : roots) {
            lua_getglobal(L, root.c_str());
            Walk(L, lua_gettop(L), visited, root, 0);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        MakeReleasedObject(L);
    }

    std::size_t FunctionCount() const { return names.size(); }
    const std::vector<std::string>& FunctionNames() const { return names; }
    std::size_t ObjectCount() const { return objects; }

    void Run(const std::uint8_t* data, std::size_t size)
    {
        if (names.empty())
            return;
        lua_State* L = state->GetCState();
        Bytes in{data, size};
        for (int call = 0; call < kMaxCalls && in.size > 0; ++call) {
            const std::size_t index = (std::size_t(in.Take()) | (std::size_t(in.Take()) << 8)) % names.size();
            const int form = in.Take();
            const int top = lua_gettop(L);
            PushEntry(L, index); // function, owner
            const int function = top + 1;
            const int owner = top + 2;
            lua_pushvalue(L, function);
            int count = 0;
            if (form & 1) {
                lua_pushvalue(L, owner);
                ++count;
            }
            const int arguments = (form >> 1) & 7;
            for (int i = 0; i < arguments; ++i, ++count)
                PushArgument(L, in, function, owner);
            lua_sethook(L, &Ceiling, LUA_MASKCOUNT, kInstructionCeiling);
            lua_pcall(L, count, 0, 0);
            lua_sethook(L, nullptr, 0, 0);
            lua_settop(L, top);
        }
        if (++runs % 64 == 0)
            lua_gc(L, LUA_GCCOLLECT, 0);
    }

private:
    static constexpr const char* kFunctions = "ScriptApiDriver.functions";
    static constexpr const char* kObjects = "ScriptApiDriver.objects";
    static constexpr const char* kReleased = "ScriptApiDriver.released";
    static constexpr int kInstructionCeiling = 1000000;
    // Tables inside tables inside an argument, at most.
    static constexpr int kMaxNesting = 2;
    static constexpr int kMaxElements = 4;

    struct Released
    {
    };

    struct Bytes
    {
        const std::uint8_t* data;
        std::size_t size;
        std::uint8_t Take()
        {
            if (size == 0)
                return 0;
            --size;
            return *data++;
        }
    };

    static void Ceiling(lua_State* L, lua_Debug*) { luaL_error(L, "instruction ceiling"); }

    bool Skipped(const std::string& name) const
    {
        return std::find(skipped.begin(), skipped.end(), name) != skipped.end();
    }

    // The table at `index`, its functions and, through them, deeper tables.
    void Walk(lua_State* L, int index, int visited, const std::string& path, int depth)
    {
        if (!lua_istable(L, index) || depth > kMaxDepth)
            return;
        lua_pushvalue(L, index);
        lua_rawget(L, visited);
        const bool seen = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (seen)
            return;
        lua_pushvalue(L, index);
        lua_pushboolean(L, 1);
        lua_rawset(L, visited);
        lua_pushliteral(L, "__object");
        lua_rawget(L, index);
        if (!lua_isnil(L, -1)) {
            lua_getfield(L, LUA_REGISTRYINDEX, kObjects);
            lua_pushvalue(L, index);
            lua_rawseti(L, -2, static_cast<int>(++objects));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        std::vector<std::pair<std::string, int>> found; // name, kind (0 function, 1 table)
        lua_pushnil(L);
        while (lua_next(L, index)) {
            if (lua_type(L, -2) == LUA_TSTRING) {
                if (lua_iscfunction(L, -1))
                    found.emplace_back(lua_tostring(L, -2), 0);
                else if (lua_istable(L, -1))
                    found.emplace_back(lua_tostring(L, -2), 1);
            }
            lua_pop(L, 1);
        }
        // Sorted, so that a byte picks the same function in every run.
        std::sort(found.begin(), found.end());
        for (const auto& [name, kind] : found) {
            lua_pushstring(L, name.c_str());
            lua_rawget(L, index);
            const std::string child = path + (kind == 0 ? ":" : ".") + name;
            if (kind == 0 && !Skipped(name))
                AddFunction(L, lua_gettop(L), index, child);
            else if (kind == 1)
                Walk(L, lua_gettop(L), visited, child, depth + 1);
            lua_pop(L, 1);
        }
        if (lua_getmetatable(L, index)) {
            lua_getfield(L, -1, "__index");
            Walk(L, lua_gettop(L), visited, path + "<meta>", depth + 1);
            lua_pop(L, 2);
        }
    }

    void AddFunction(lua_State* L, int function, int owner, const std::string& name)
    {
        lua_getfield(L, LUA_REGISTRYINDEX, kFunctions);
        lua_createtable(L, 2, 0);
        lua_pushvalue(L, function);
        lua_rawseti(L, -2, 1);
        lua_pushvalue(L, owner);
        lua_rawseti(L, -2, 2);
        lua_rawseti(L, -2, static_cast<int>(names.size() + 1));
        lua_pop(L, 1);
        names.push_back(name);
    }

    void PushEntry(lua_State* L, std::size_t index)
    {
        lua_getfield(L, LUA_REGISTRYINDEX, kFunctions);
        lua_rawgeti(L, -1, static_cast<int>(index + 1));
        lua_rawgeti(L, -1, 1);
        lua_rawgeti(L, -2, 2);
        lua_remove(L, -3);
        lua_remove(L, -3);
    }

    // A table that stood for an object the program let go of.
    void MakeReleasedObject(lua_State* L)
    {
        static Released gone;
        lua_newtable(L);
        LuaPlus::BindObject(L, -1, &gone);
        LuaPlus::ReleaseObject(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, kReleased);
    }

    // Calls the function again from inside the call (a callback that
    // re-enters), with its owner as self, a few levels deep at most.
    static int Reenter(lua_State* L)
    {
        static int depth = 0;
        if (depth >= 3)
            return 0;
        ++depth;
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_pushvalue(L, lua_upvalueindex(2));
        lua_pcall(L, 1, 0, 0);
        --depth;
        return 0;
    }

    static int RaiseFromMeta(lua_State* L) { return luaL_error(L, "metamethod error"); }
    static int NaNFromMeta(lua_State* L)
    {
        lua_pushnumber(L, std::numeric_limits<double>::quiet_NaN());
        return 1;
    }

    // A table of up to kMaxElements arguments (each a key byte, then the
    // argument): a key byte that is a multiple of 4 names a field the
    // readers look for, any other one takes the next array index.
    void PushContents(lua_State* L, Bytes& in, int function, int owner, int nesting)
    {
        static const char* const keys[] = {"x",    "y",      "z",     "id",    "name",    "type",
                                           "value", "__object", "table", "count", "avatarId", "pos"};
        const int count = in.Take() % (kMaxElements + 1);
        lua_createtable(L, count, 0);
        int next = 1;
        for (int i = 0; i < count; ++i) {
            const std::uint8_t key = in.Take();
            if (key % 4 == 0)
                lua_pushstring(L, keys[(key / 4) % (sizeof keys / sizeof *keys)]);
            else
                lua_pushinteger(L, next++);
            PushArgument(L, in, function, owner, nesting + 1);
            lua_rawset(L, -3);
        }
    }

    // The table on top gets a metatable whose __index is picked by a byte
    // (a raising function, one giving NaN, a table of arguments, a callback
    // that re-enters) and whose __newindex raises.
    void SetMetatable(lua_State* L, Bytes& in, int function, int owner, int nesting)
    {
        lua_createtable(L, 0, 2);
        switch (in.Take() % 4) {
        case 0: lua_pushcfunction(L, &RaiseFromMeta); break;
        case 1: lua_pushcfunction(L, &NaNFromMeta); break;
        case 2: PushContents(L, in, function, owner, nesting + 1); break;
        default:
            lua_pushvalue(L, function);
            lua_pushvalue(L, owner);
            lua_pushcclosure(L, &Reenter, 2);
            break;
        }
        lua_setfield(L, -2, "__index");
        lua_pushcfunction(L, &RaiseFromMeta);
        lua_setfield(L, -2, "__newindex");
        lua_setmetatable(L, -2);
    }

    void PushArgument(lua_State* L, Bytes& in, int function, int owner, int nesting = 0)
    {
        static const double limits[] = {0.0,
                                        -1.0,
                                        -5.0,
                                        42.0,
                                        127.0,
                                        255.0,
                                        256.0,
                                        65535.0,
                                        65536.0,
                                        2147483647.0,
                                        -2147483648.0,
                                        4294967295.0,
                                        4294967296.0,
                                        9007199254740992.0,
                                        -9007199254740992.0,
                                        9223372036854775808.0,
                                        1e300,
                                        -1e300,
                                        0.5,
                                        std::numeric_limits<double>::denorm_min()};
        const int selector = in.Take() % 18;
        switch (selector) {
        case 0: lua_pushnil(L); break;
        case 1: lua_pushboolean(L, 1); break;
        case 2: lua_pushboolean(L, 0); break;
        case 3: lua_pushnumber(L, limits[in.Take() % (sizeof limits / sizeof *limits)]); break;
        case 4: lua_pushnumber(L, std::numeric_limits<double>::quiet_NaN()); break;
        case 5: lua_pushnumber(L, std::numeric_limits<double>::infinity()); break;
        case 6: lua_pushnumber(L, -std::numeric_limits<double>::infinity()); break;
        case 7: lua_pushnumber(L, static_cast<std::int8_t>(in.Take())); break;
        case 8: {
            char text[32];
            const std::size_t length = in.Take() % sizeof text;
            for (std::size_t i = 0; i < length; ++i)
                text[i] = static_cast<char>(in.Take());
            lua_pushlstring(L, text, length);
            break;
        }
        case 9:
        case 10: {
            lua_getfield(L, LUA_REGISTRYINDEX, kObjects);
            const int count = static_cast<int>(lua_objlen(L, -1));
            if (count > 0)
                lua_rawgeti(L, -1, 1 + in.Take() % count);
            else
                lua_pushnil(L);
            lua_remove(L, -2);
            // 10: what rawget(object, "__object") hands a script, a real
            // object's address (or its userdata) outside its table.
            if (selector == 10 && lua_istable(L, -1)) {
                lua_pushliteral(L, "__object");
                lua_rawget(L, -2);
                lua_remove(L, -2);
            }
            break;
        }
        case 11: lua_getfield(L, LUA_REGISTRYINDEX, kReleased); break;
        case 12: {
            // A full userdata the kit never bound, with a pointer-sized block.
            void* block = lua_newuserdata(L, sizeof(void*));
            std::memset(block, 0x5A, sizeof(void*));
            break;
        }
        case 13: lua_newtable(L); break;
        case 14:
            lua_pushvalue(L, function);
            lua_pushvalue(L, owner);
            lua_pushcclosure(L, &Reenter, 2);
            break;
        case 15:
            // A table shaped like an object: a copied pointer.
            lua_newtable(L);
            lua_pushliteral(L, "__object");
            lua_pushlightuserdata(L, const_cast<double*>(limits));
            lua_rawset(L, -3);
            break;
        case 16:
            if (nesting < kMaxNesting)
                PushContents(L, in, function, owner, nesting);
            else
                lua_newtable(L);
            break;
        default:
            if (nesting < kMaxNesting) {
                PushContents(L, in, function, owner, nesting);
                SetMetatable(L, in, function, owner, nesting);
            } else {
                lua_newtable(L);
            }
            break;
        }
    }

    LuaPlus::LuaState* state;
    std::vector<std::string> skipped;
    std::vector<std::string> names;
    std::size_t objects = 0;
    unsigned runs = 0;
};

// Every global table but Lua's own libraries, sorted: what a module's start
// registered (the order of a table walk is not the order of the next run).
inline std::vector<std::string> RegisteredGlobalTables(lua_State* L)
{
    static const char* const libraries[] = {"_G", "coroutine", "debug", "io", "math", "os", "package", "string", "table"};
    std::vector<std::string> names;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX)) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1)) {
            const std::string name = lua_tostring(L, -2);
            if (std::find(std::begin(libraries), std::end(libraries), name) == std::end(libraries))
                names.push_back(name);
        }
        lua_pop(L, 1);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// What the driver reaches, printed when SCRIPT_API_FUZZ_LIST is set: the list
// seeds are written from.
inline void ListWhenAsked(const ScriptApiDriver& driver)
{
    if (!std::getenv("SCRIPT_API_FUZZ_LIST"))
        return;
    for (const auto& name : driver.FunctionNames())
        std::printf("%s\n", name.c_str());
    std::printf("%zu functions, %zu object tables\n", driver.FunctionCount(), driver.ObjectCount());
}

// A seed corpus that reaches every function the driver lists, in as few
// inputs as the call limit allows (each input costs the sanitizers a leak
// check): every function called twice, once as a method with plain
// arguments (a number, an object table, a string), once as a function with
// hostile ones (NaN, a table holding NaN, 1e300 and -5, a released object, a
// re-entering callback; or a small negative number, a table of an id and a
// name whose metatable raises, a copied pointer, a table).
inline std::vector<std::vector<std::uint8_t>> SeedsReachingEveryFunction(const ScriptApiDriver& driver)
{
    constexpr std::size_t perSeed = ScriptApiDriver::kMaxCalls / 2;
    std::vector<std::vector<std::uint8_t>> seeds;
    for (std::size_t index = 0; index < driver.FunctionCount(); ++index) {
        if (index % perSeed == 0)
            seeds.emplace_back();
        const std::uint8_t low = static_cast<std::uint8_t>(index & 0xFF);
        const std::uint8_t high = static_cast<std::uint8_t>((index >> 8) & 0xFF);
        const std::vector<std::uint8_t> calls =
            index % 2 == 0
                ? std::vector<std::uint8_t>{low, high, 7, 3, 3, 9, 0, 8, 2, 'A', 'B', low, high, 8, 4,
                                            16, 3, 1, 4, 1, 3, 16, 1, 7, 0xFB, 11, 14}
                : std::vector<std::uint8_t>{low, high, 9, 4, 5, 11, 14, low, high, 8, 7, 0xFB,
                                            17, 2, 12, 3, 11, 16, 8, 2, 'A', 'B', 0, 15, 13};
        seeds.back().insert(seeds.back().end(), calls.begin(), calls.end());
    }
    return seeds;
}

// With SCRIPT_API_FUZZ_SEEDS naming a folder: writes those seeds there (s000,
// s001, ...) and ends the program, successfully when all were written.
inline void WriteSeedsWhenAsked(const ScriptApiDriver& driver)
{
    const char* const folder = std::getenv("SCRIPT_API_FUZZ_SEEDS");
    if (!folder)
        return;
    const auto seeds = SeedsReachingEveryFunction(driver);
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/s%03zu", i);
        std::FILE* const file = std::fopen((std::string(folder) + name).c_str(), "wb");
        if (!file || std::fwrite(seeds[i].data(), 1, seeds[i].size(), file) != seeds[i].size() ||
            std::fclose(file) != 0) {
            std::fprintf(stderr, "cannot write the seed %s%s\n", folder, name);
            std::exit(1);
        }
    }
    std::printf("%zu seeds for %zu functions in %s\n", seeds.size(), driver.FunctionCount(), folder);
    std::exit(0);
}

// A sport module's "GameEngine.Network" table as its network registers it,
// unbound: what the scripts send goes nowhere.
template <class Network>
struct NetworkTableFixture
{
    NetworkTableFixture()
    {
        network.CreateLuaNetworkTable(lua);
        driver = new ScriptApiDriver(lua, {"GameEngine"});
        ListWhenAsked(*driver);
        WriteSeedsWhenAsked(*driver);
    }

    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
    Network network;
    ScriptApiDriver* driver = nullptr;
};

} // namespace LUATEST

// The libFuzzer entry points of a script-API target whose fixture (holding a
// `driver`) FIXTURE() returns. The fixture is made before any input: writing
// the seeds ends the program there.
#define LUATEST_SCRIPT_API_FUZZ_ENTRIES(FIXTURE)                                   \
    extern "C" int LLVMFuzzerInitialize(int*, char***)                             \
    {                                                                              \
        FIXTURE();                                                                 \
        return 0;                                                                  \
    }                                                                              \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) \
    {                                                                              \
        FIXTURE().driver->Run(data, size);                                         \
        return 0;                                                                  \
    }
