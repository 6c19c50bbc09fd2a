// The client's extensions of the math table.
#include <cmath>
#include <cstdint>

#include "library/dev/src/lua/FunctionGroups.h"
#include "platform/luaplus/LuaDispatch.h"
#include "library/dev/src/sys/Random.h"

namespace LUA {
namespace Functions {

namespace {

// A Lua number is a double, which holds integers of 52 bits exactly.
const uint64_t kLow52Bits = 0x000FFFFFFFFFFFFFull;

// Halves go up, not away from zero: 2.5 gives 3, -2.5 gives -2.
double Round(double x)
{
    return std::floor(x + 0.5);
}

// Rand(k) for 0 < k <= 2^32: the next output × 2^-32 × k, truncated.
int64_t RandBelow(uint64_t k)
{
    // The product fits 64 bits because k is at most 2^32, and the result lies in 0..k-1: output
    // 2^31 with k = 6 gives 3.
    return static_cast<int64_t>((static_cast<uint64_t>(SYS::GetRndGenerator().NextUInt32()) * k) >> 32);
}

// Without a number first it gives a fraction in [0, 1), with m alone an integer in 1..m, with m
// and n one in m..n. The type is tested strictly, so a numeric string counts as no number.
int Random(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TNUMBER) {
        lua_pushnumber(L, SYS::GetRndGenerator().NextUInt32() * (1.0 / 4294967296.0));
        return 1;
    }
    // Held in 64 bits so that n - m + 1 cannot overflow: the full 32-bit range gives 2^32, the
    // largest k RandBelow takes.
    const int64_t m = LuaPlus::NumberTo<int32_t>(lua_tonumber(L, 1));
    if (lua_type(L, 2) != LUA_TNUMBER) {
        // Lua's own generator refuses an empty interval too.
        if (m < 1)
            return luaL_argerror(L, 1, "interval is empty");
        lua_pushnumber(L, static_cast<lua_Number>(static_cast<int32_t>(RandBelow(static_cast<uint64_t>(m)) + 1)));
        return 1;
    }
    const int64_t n = LuaPlus::NumberTo<int32_t>(lua_tonumber(L, 2));
    if (m > n)
        return luaL_argerror(L, 2, "interval is empty");
    // For random(3, 7) k is 5; output 2^31 gives 2, so the result is 5.
    lua_pushnumber(L, static_cast<lua_Number>(static_cast<int32_t>(m + RandBelow(static_cast<uint64_t>(n - m + 1)))));
    return 1;
}

int RandomSeed(lua_State* L)
{
    const lua_Integer seed = luaL_checkinteger(L, 1);
    // Only the low 32 bits count: -1 seeds like 4294967295.
    SYS::GetRndGenerator().Seed(static_cast<uint32_t>(seed));
    return 0;
}

int64_t CheckInt64(lua_State* L, int arg)
{
    return LuaPlus::TruncateToInt64(luaL_checknumber(L, arg));
}

// The sign is lost with the upper bits: -1 comes out as 4503599627370495.
int PushLow52(lua_State* L, int64_t value)
{
    lua_pushnumber(L, static_cast<lua_Number>(static_cast<uint64_t>(value) & kLow52Bits));
    return 1;
}

template <int64_t (*Operation)(int64_t, int64_t)>
int Fold(lua_State* L)
{
    int64_t result = CheckInt64(L, 1);
    // Makes the second operand mandatory; with one argument the loop below would not run at all.
    CheckInt64(L, 2);
    const int count = lua_gettop(L);
    for (int arg = 2; arg <= count; ++arg)
        result = Operation(result, CheckInt64(L, arg));
    // The fold works on all 64 bits and only the final result is cut.
    return PushLow52(L, result);
}

int64_t Or(int64_t a, int64_t b) { return a | b; }
int64_t And(int64_t a, int64_t b) { return a & b; }
int64_t Xor(int64_t a, int64_t b) { return a ^ b; }

// Only the low 8 bits of the count are used.
unsigned ShiftCount(lua_State* L, int arg)
{
    return static_cast<unsigned>(CheckInt64(L, arg)) & 0xFFu;
}

int LeftShift(lua_State* L)
{
    const int64_t a = CheckInt64(L, 1);
    const unsigned count = ShiftCount(L, 2);
    // C++ leaves shifts by 64 or more undefined, so they are answered here. A count of 257 shifts
    // by 1, while -1 becomes 255 and gives 0.
    return PushLow52(L, count >= 64 ? 0 : static_cast<int64_t>(static_cast<uint64_t>(a) << count));
}

int RightShift(lua_State* L)
{
    const int64_t a = CheckInt64(L, 1);
    const unsigned count = ShiftCount(L, 2);
    // The sign is shifted in before the cut: -8 by 1 is -4, returned as 4503599627370492.
    return PushLow52(L, count >= 64 ? (a < 0 ? -1 : 0) : (a >> count));
}

int Not(lua_State* L)
{
    return PushLow52(L, ~CheckInt64(L, 1));
}

// Gives a table with true at bit + 1 for each set bit and no entry for clear ones: 5 gives keys 1
// and 3. All 64 bits are read, so -1 fills keys 1 to 64.
int UnpackBitField(lua_State* L)
{
    const uint64_t bits = static_cast<uint64_t>(CheckInt64(L, 1));
    lua_createtable(L, 0, 0);
    for (int bit = 0; bit < 64; ++bit) {
        if (bits & (uint64_t(1) << bit)) {
            lua_pushboolean(L, 1);
            lua_rawseti(L, -2, bit + 1);
        }
    }
    return 1;
}

} // namespace

void RegisterMath(LuaPlus::LuaObject& math)
{
    math.RegisterDirect("round", &Round);
    math.Register("random", &Random);
    math.Register("randomseed", &RandomSeed);
    math.Register("bitwiseor", &Fold<&Or>);
    math.Register("bitwiseand", &Fold<&And>);
    math.Register("bitwisexor", &Fold<&Xor>);
    math.Register("bitwiseleftshift", &LeftShift);
    math.Register("bitwiserightshift", &RightShift);
    math.Register("bitwisenot", &Not);
    math.Register("unpackbitfield", &UnpackBitField);
}

} // namespace Functions
} // namespace LUA
