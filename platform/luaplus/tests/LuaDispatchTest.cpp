/*
 * Drives the binding kit from Lua chunks and compares the results, or the exact error texts, with
 * what native functions and methods should give. The fixture makes a fresh state for each test,
 * native code is registered in its globals or in a table bound to a Counter, and small helpers
 * load a chunk, run it protected and hand back a number, a text or the error. Counter's total
 * shows from the C++ side whether a call reached the object, and Tracked's instance count shows
 * whether C++ objects were destroyed when an error left a call. The last test needs no state and
 * checks number saturation alone.
 */
#include "platform/luaplus/LuaDispatch.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"

namespace {

// The class name as the kit's error texts spell it. Being a literal, it joins with its neighbours
// into one expected string at compile time.
#define COUNTER "(anonymous namespace)::Counter"

using LuaPlus::LuaObject;
using LuaPlus::LuaState;

// Counts live instances, to show that nothing is skipped when errors unwind.
struct Tracked
{
    // Goes up in both constructors and down in the destructor. The declared copy constructor and
    // destructor keep the compiler from adding a move constructor, so a move is a counted copy too
    // and the balance holds.
    static int alive;
    explicit Tracked(std::string text) : text(std::move(text)) { ++alive; }
    Tracked(const Tracked& other) : text(other.text) { ++alive; }
    ~Tracked() { --alive; }
    std::string text;
};
int Tracked::alive = 0;

} // namespace

namespace LPCD {
// Lets Tracked be used as a parameter and a result of registered functions. It has to be declared
// before the first registration that converts a Tracked.
template <>
struct Type<Tracked>
{
    // Takes real strings alone, not numbers, so lua_tostring in Get neither returns null nor
    // rewrites a number on the stack.
    static bool Match(lua_State* L, int index) { return lua_type(L, index) == LUA_TSTRING; }
    static Tracked Get(lua_State* L, int index) { return Tracked(lua_tostring(L, index)); }
    static void Push(lua_State* L, const Tracked& value) { lua_pushstring(L, value.text.c_str()); }
};
} // namespace LPCD

namespace {

class Counter
{
public:
    int Add(int amount)
    {
        total += amount;
        return total;
    }
    bool Flip(bool value) { return !value; }
    std::string Name() const { return name; }
    void Fail(const Tracked& what) { throw std::runtime_error("failed: " + what.text); }
    // Gives the total plus the number of stack slots, which tells whether self was on the stack:
    // with a total of 5, two plain arguments give 7, and a colon call without arguments gives 6.
    int Raw(lua_State* L)
    {
        lua_pushinteger(L, total + static_cast<int>(lua_gettop(L)));
        return 1;
    }

    int total = 0;
    std::string name = "counter";
};

// Four parameters of different types, so each position goes through a conversion of its own.
std::string Concat(const std::string& a, const char* b, double c, bool d)
{
    return a + b + std::to_string(static_cast<int>(c)) + (d ? "T" : "F");
}

// This function and the next two return their argument untouched, so a changed value in a test
// comes from the conversion between Lua and C++.
int Truncate(int value) { return value; }
int64_t Wide(int64_t value) { return value; }
uint64_t WideUnsigned(uint64_t value) { return value; }
// Passing and returning by value makes temporaries on both sides of the call; all of them must be
// gone when it ends.
Tracked Echo(Tracked value) { return value; }

void ThrowKit(const std::string& text) { throw LuaPlus::LuaException(text); }

int OptionalAndInt(lua_State* L)
{
    // The operands of + may be evaluated in either order, so a call with both arguments bad could
    // report either one. The tests keep to one bad argument per call.
    lua_pushnumber(L, LuaPlus::OptNumber(L, 1, 7.5) + LuaPlus::CheckInt(L, 2) * 1000);
    return 1;
}

int RawArgument(lua_State* L)
{
    // Alive while the argument is checked: if CheckString fails, this destructor runs only when
    // the error leaves as a C++ exception, not as a jump over the frame.
    Tracked held("held");
    const char* text = LuaPlus::CheckString(L, 1);
    lua_pushstring(L, (held.text + text).c_str());
    return 1;
}

class DispatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        state = LuaState::Create(true);
        globals = state->GetGlobals();
        // The count is static and outlives a test, so each one starts from zero.
        Tracked::alive = 0;
    }
    void TearDown() override
    {
        // The handle belongs to the state and has to let go while the state still exists.
        globals.Reset();
        LuaState::Destroy(state);
    }

    // The error text of a chunk, or "" when it ran.
    std::string Error(const char* chunk)
    {
        lua_State* L = state->GetCState();
        const int top = lua_gettop(L);
        std::string result;
        // The '=' makes Lua use the rest of the chunk name as it stands, hence the "test:1:" in
        // expected messages. A failed load skips the call, and either failure leaves its message
        // on top of the stack.
        if (luaL_loadbuffer(L, chunk, std::strlen(chunk), "=test") || lua_pcall(L, 0, 0, 0))
            result = lua_tostring(L, -1);
        // Drops the message, if there is one; the text was copied first because Lua may collect
        // the string once it is off the stack.
        lua_settop(L, top);
        return result;
    }

    // Evaluates one expression. A result that is no number reads as 0, so a row expecting 0 relies
    // on the two status checks to notice an error. Numeric strings are converted, so the result's
    // Lua type is not proved.
    double Number(const char* expression)
    {
        const std::string chunk = std::string("return ") + expression;
        lua_State* L = state->GetCState();
        EXPECT_EQ(luaL_loadstring(L, chunk.c_str()), 0);
        EXPECT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
        const double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }

    std::string Text(const char* expression)
    {
        const std::string chunk = std::string("return ") + expression;
        lua_State* L = state->GetCState();
        EXPECT_EQ(luaL_loadstring(L, chunk.c_str()), 0);
        EXPECT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
        const char* value = lua_tostring(L, -1);
        // Values that are neither string nor number, booleans included, come out as "<nil>", which
        // keeps them apart from an empty string.
        std::string result = value ? value : "<nil>";
        lua_pop(L, 1);
        return result;
    }

    // Makes a global table bound to the counter and gives it the methods. The typed null pointers
    // only name the class; the object is found from self at each call. Nothing in Counter releases
    // the binding when it is destroyed, so no chunk may call through the table after the counter's
    // scope ends.
    LuaObject MakeObjectTable(const char* name, Counter& counter)
    {
        LuaObject table = globals.CreateTable(name);
        LuaPlus::BindObject(table, &counter);
        table.RegisterObjectDirect("Add", static_cast<Counter*>(nullptr), &Counter::Add);
        table.RegisterObjectDirect("Flip", static_cast<Counter*>(nullptr), &Counter::Flip);
        table.RegisterObjectDirect("Name", static_cast<Counter*>(nullptr), &Counter::Name);
        table.RegisterObjectDirect("Fail", static_cast<Counter*>(nullptr), &Counter::Fail);
        table.RegisterObjectFunctor("Raw", &Counter::Raw);
        return table;
    }

    LuaState* state = nullptr;
    LuaObject globals;
};

TEST_F(DispatchTest, FunctionArgumentsAreCheckedInOrder)
{
    globals.RegisterDirect("Concat", &Concat);
    EXPECT_EQ(Text("Concat('a', 'b', 3.9, true)"), "ab3T");
    // Strings and numbers do not stand in for each other, and a missing boolean fails as nil does.
    // In the last row arguments 1, 2 and 4 are all wrong, and the first is the one reported.
    const std::pair<const char*, const char*> rows[] = {
        {"Concat(42, 'b', 1, true)", "test:1: bad argument #1 to 'Concat' (bad argument)"},
        {"Concat('a', 7, 1, true)", "test:1: bad argument #2 to 'Concat' (bad argument)"},
        {"Concat('a', 'b', '1', true)", "test:1: bad argument #3 to 'Concat' (bad argument)"},
        {"Concat('a', 'b', 1, nil)", "test:1: bad argument #4 to 'Concat' (bad argument)"},
        {"Concat('a', 'b', 1)", "test:1: bad argument #4 to 'Concat' (bad argument)"},
        {"Concat(1, 2, 3, 4)", "test:1: bad argument #1 to 'Concat' (bad argument)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        EXPECT_EQ(Error(row.first), row.second);
    }
}

// The range applies to the truncated value: 2^31 - 0.5 becomes 2147483647 and passes, while 2^31
// is refused. Likewise -0.5 becomes 0 and is a valid unsigned argument, but -1 is not.
TEST_F(DispatchTest, NumbersAreTruncatedAfterTheTest)
{
    globals.RegisterDirect("Truncate", &Truncate);
    globals.RegisterDirect("Wide", &Wide);
    globals.RegisterDirect("WideUnsigned", &WideUnsigned);
    EXPECT_EQ(Number("Truncate(2.9)"), 2);
    EXPECT_EQ(Number("Truncate(-2.9)"), -2);
    EXPECT_EQ(Number("Wide(2^40 + 0.5)"), 1099511627776.0);
    EXPECT_EQ(Number("Wide(-2^52)"), -4503599627370496.0);
    // The sum is above INT64_MAX, so a conversion by way of a signed 64-bit integer would not give
    // it back. It is a double without rounding, which makes the exact comparison valid.
    EXPECT_EQ(Number("WideUnsigned(2^63 + 2^62)"), 13835058055282163712.0);
    EXPECT_EQ(Number("Truncate(2^31 - 0.5)"), INT32_MAX);
    EXPECT_EQ(Number("Truncate(-2^31 - 0.5)"), INT32_MIN);
    // The unary plus turns the lambda into a plain function pointer, the form the other
    // registrations here pass.
    globals.RegisterDirect("Unsigned", +[](uint32_t value) { return value; });
    globals.RegisterDirect("Short", +[](uint16_t value) { return value; });
    EXPECT_EQ(Number("Unsigned(4278190080)"), 4278190080.0);
    EXPECT_EQ(Number("Unsigned(-0.5)"), 0);
    EXPECT_EQ(Number("Short(65535)"), 65535);
    // Out of range and NaN are refused, never wrapped or saturated.
    const std::pair<const char*, const char*> refused[] = {
        {"Truncate(0/0)", "Truncate"},   {"Truncate(-1e12)", "Truncate"},  {"Truncate(2^31)", "Truncate"},
        {"Truncate(1/0)", "Truncate"},   {"Unsigned(-1)", "Unsigned"},     {"Unsigned(-5)", "Unsigned"},
        {"Unsigned(2^32)", "Unsigned"},  {"Short(65536)", "Short"},        {"Short(-1)", "Short"},
        {"Wide(2^63)", "Wide"},          {"WideUnsigned(-1)", "WideUnsigned"},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.first);
        EXPECT_EQ(Error(row.first), std::string("test:1: bad argument #1 to '") + row.second + "' (number out of range)");
    }
}

TEST_F(DispatchTest, MethodSelfRule)
{
    Counter counter;
    MakeObjectTable("obj", counter);
    EXPECT_EQ(Number("obj:Add(3)"), 3);
    EXPECT_EQ(Number("obj.Add(obj, 4)"), 7);
    EXPECT_EQ(counter.total, 7);
    EXPECT_EQ(Text("obj:Name()"), "counter");

    // Ordinary arguments are counted as the script wrote them: the same nil is #1 after a colon
    // and #2 after a dot with obj passed. The row with string.Add works because strings look up
    // methods in the string table, so 'x' arrives as self. Copying __object into another table
    // does not make that table an object.
    const std::pair<const char*, const char*> rows[] = {
        {"obj:Flip(nil)", "test:1: bad argument #1 to 'Flip' (bad argument)"},
        {"obj.Flip(obj, nil)", "test:1: bad argument #2 to 'Flip' (bad argument)"},
        // Self errors are numbered on the stack: self is #1 in colon calls too.
        {"obj.Add(5, 'x')", "test:1: bad argument #1 to 'Add' (" COUNTER " expected, got number)"},
        {"string.Add = obj.Add; ('x'):Add(1)", "test:1: bad argument #1 to 'Add' (" COUNTER " expected, got string)"},
        {"obj.Add({}, 1)", "test:1: bad argument #1 to 'Add' (" COUNTER " expected, got table without __object)"},
        {"obj.Add({__object = 'x'}, 1)",
         "test:1: bad argument #1 to 'Add' (" COUNTER " expected, got table with a foreign __object)"},
        {"obj.Add({__object = obj.__object}, 1)",
         "test:1: bad argument #1 to 'Add' (" COUNTER " expected, got table with a foreign __object)"},
        {"obj.Add(io.stdout, 1)", "test:1: bad argument #1 to 'Add' (" COUNTER " expected, got userdata)"},
        {"obj.Add()", "test:1: bad argument #1 to 'Add' (" COUNTER " expected, got no value)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        EXPECT_EQ(Error(row.first), row.second);
    }
    // Still 3 + 4: no refused call got as far as the method.
    EXPECT_EQ(counter.total, 7);
}

TEST_F(DispatchTest, SelfFromFullUserdataAndClearedObject)
{
    Counter counter;
    LuaObject table = MakeObjectTable("obj", counter);
    lua_State* L = state->GetCState();
    // A full userdata stands for an object only when the kit bound it.
    void* block = lua_newuserdata(L, sizeof(Counter*));
    Counter* pointer = &counter;
    std::memcpy(block, &pointer, sizeof pointer);
    // The copy is used up by lua_setglobal; the block itself stays on the stack until the lua_pop
    // below.
    lua_pushvalue(L, -1);
    lua_setglobal(L, "forged");
    // One byte cannot hold a pointer, so the bound object is evidently not read from the block's
    // contents.
    lua_newuserdata(L, 1);
    LuaPlus::BindObject(L, -1, &counter);
    lua_setglobal(L, "boxed");
    lua_pop(L, 1);
    EXPECT_EQ(Number("obj.Add(boxed, 2)"), 2);
    EXPECT_EQ(Error("obj.Add(forged, 2)"), "test:1: bad argument #1 to 'Add' (" COUNTER " expected, got userdata)");
    EXPECT_NE(Error("obj.Add({__object = boxed}, 2)").find("foreign __object"), std::string::npos);

    // A table whose object went away must not reach it.
    table.SetNil("__object");
    const std::string released = "test:1: bad argument #1 to 'Add' (" COUNTER " expected, got released " COUNTER " (no __object))";
    EXPECT_EQ(Error("obj:Add(1)"), released);
    LuaPlus::BindObject(table, nullptr);
    EXPECT_EQ(Error("obj:Add(1)"), released);
    EXPECT_EQ(counter.total, 2);
}

TEST_F(DispatchTest, NativeExceptionsBecomeLuaErrorsAfterUnwinding)
{
    Counter counter;
    MakeObjectTable("obj", counter);
    globals.RegisterDirect("ThrowKit", &ThrowKit);
    globals.RegisterDirect("Echo", &Echo);
    globals.Register("RawArgument", &LuaPlus::Guarded<&RawArgument>);

    // The text of a native exception arrives as thrown, with no "test:1:" in front, whereas the
    // argument error from RawArgument below carries the position and the function's name.
    EXPECT_EQ(Error("obj:Fail('x')"), "failed: x");
    EXPECT_EQ(Error("ThrowKit('kit text')"), "kit text");
    EXPECT_EQ(Text("Echo('y')"), "y");
    EXPECT_EQ(Text("RawArgument('z')"), "heldz");
    EXPECT_EQ(Error("RawArgument({})"), "test:1: bad argument #1 to 'RawArgument' (string expected, got table)");
    // Covers Fail's converted argument, Echo's copies and the object held in RawArgument, on the
    // calls that returned and on those that failed.
    EXPECT_EQ(Tracked::alive, 0);
    // The state is still usable afterwards.
    EXPECT_EQ(Number("obj:Add(1)"), 1);
}

TEST_F(DispatchTest, OptNumberAndCheckInt)
{
    globals.Register("OptInt", &LuaPlus::Guarded<&OptionalAndInt>);
    // 12.9 is cut to 12, then 7.5 + 12 * 1000 = 12007.5. In the next line -3.7 is cut toward zero
    // to -3.
    EXPECT_EQ(Number("OptInt(nil, 12.9)"), 7.5 + 12000);
    EXPECT_EQ(Number("OptInt(2, -3.7)"), 2 - 3000);
    // The default replaces an absent or nil argument, not one of the wrong type.
    EXPECT_NE(Error("OptInt('x', 1)").find("bad argument #1"), std::string::npos);
    EXPECT_NE(Error("OptInt(1)").find("bad argument #2"), std::string::npos);
    EXPECT_EQ(Error("OptInt(1, 2^40)"), "test:1: bad argument #2 to 'OptInt' (number out of range)");
    EXPECT_EQ(Error("OptInt(1, 0/0)"), "test:1: bad argument #2 to 'OptInt' (number out of range)");
    // None at position 1 as well as nil gives the default: a lone call fails only on argument 2.
    EXPECT_NE(Error("OptInt()").find("bad argument #2"), std::string::npos);
}

// With the object fixed at registration there is no self on the stack and arguments start at 1.
TEST_F(DispatchTest, BoundCalleeAndRawMethods)
{
    Counter counter;
    globals.RegisterDirect("AddToCounter", counter, &Counter::Add);
    globals.RegisterDirect("CounterName", static_cast<const Counter&>(counter), &Counter::Name);
    globals.Register("RawCounter", counter, &Counter::Raw);
    EXPECT_EQ(Number("AddToCounter(5)"), 5);
    EXPECT_EQ(Text("CounterName()"), "counter");
    // 5 + 2 slots. The 5 was added through AddToCounter, so both registrations reach the same
    // counter and not copies of it.
    EXPECT_EQ(Number("RawCounter(1, 2)"), 7);
    MakeObjectTable("obj", counter);
    EXPECT_EQ(Number("obj:Raw()"), 6);
}

namespace {

int AddTwice(Counter& counter, int amount)
{
    return counter.Add(2 * amount);
}

// The object comes as a reference, yet self keeps its slot on the stack, so the first argument
// proper is at index 2.
int RawSelf(Counter& counter, lua_State* L)
{
    const char* text = LuaPlus::CheckString(L, 2);
    lua_pushstring(L, (counter.name + text).c_str());
    return 1;
}

} // namespace

// Glue written as free functions takes the object by the method-self rule and
// checks its arguments from 2 on, as member methods do.
TEST_F(DispatchTest, FreeFunctionsGivenTheObject)
{
    Counter counter;
    LuaObject table = MakeObjectTable("obj", counter);
    table.RegisterObjectDirect("AddTwice", static_cast<Counter*>(nullptr), &AddTwice);
    table.RegisterObjectFunctor("RawSelf", static_cast<Counter*>(nullptr), &RawSelf);
    EXPECT_EQ(Number("obj:AddTwice(3)"), 6);
    EXPECT_EQ(Text("obj:RawSelf('!')"), "counter!");

    const std::pair<const char*, const char*> rows[] = {
        {"obj.AddTwice(obj, 'x')", "test:1: bad argument #2 to 'AddTwice' (bad argument)"},
        {"obj.AddTwice({}, 1)", "test:1: bad argument #1 to 'AddTwice' (" COUNTER " expected, got table without __object)"},
        {"obj.RawSelf(obj, {})", "test:1: bad argument #2 to 'RawSelf' (string expected, got table)"},
        {"obj.RawSelf(1, 'x')", "test:1: bad argument #1 to 'RawSelf' (" COUNTER " expected, got number)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        EXPECT_EQ(Error(row.first), row.second);
    }
    // 2 * 3 from the one call that succeeded; the refused rows added nothing.
    EXPECT_EQ(counter.total, 6);
}

// For a pointer parameter nil is a valid argument and arrives as a null pointer, while a table
// without an object or a number is an error.
TEST_F(DispatchTest, ObjectPointerArguments)
{
    Counter counter;
    MakeObjectTable("obj", counter);
    struct Probe
    {
        static bool IsCounter(Counter* c) { return c != nullptr && c->name == "counter"; }
    };
    globals.RegisterDirect("IsCounter", &Probe::IsCounter);
    lua_State* L = state->GetCState();
    EXPECT_EQ(luaL_dostring(L, "a = IsCounter(obj) b = IsCounter(nil)"), 0);
    EXPECT_TRUE(state->GetGlobal("a").GetBoolean());
    EXPECT_FALSE(state->GetGlobal("b").GetBoolean());
    EXPECT_EQ(Error("IsCounter({})"),
              "test:1: bad argument #1 to 'IsCounter' (" COUNTER " expected, got table without __object)");
    EXPECT_EQ(Error("IsCounter(1)"), "test:1: bad argument #1 to 'IsCounter' (" COUNTER " expected, got number)");
}

} // namespace

// Unlike the argument conversion tested above, this one refuses nothing: NaN and negative values
// give 0, fractions are cut, and values too large give the type's maximum. So 65536 stays 65536 in
// 32 and 64 bits but becomes 65535 in 16.
TEST(SaturatingCountTest, AnyNumberBecomesACountOfItsType)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double value;
        uint32_t count32;
        uint16_t count16;
        uint64_t count64;
    };
    // UINT64_MAX has no exact double and rounds up to 2^64. The 64-bit edge therefore lies between
    // 2^64 - 2048, which converts exactly, and 2^64, which saturates.
    const Case cases[] = {
        {nan, 0, 0, 0},
        {-nan, 0, 0, 0},
        {-inf, 0, 0, 0},
        {-1e300, 0, 0, 0},
        {-1.0, 0, 0, 0},
        {-0.5, 0, 0, 0},
        {-0.0, 0, 0, 0},
        {0.0, 0, 0, 0},
        {0.25, 0, 0, 0},
        {1.0, 1, 1, 1},
        {1.999, 1, 1, 1},
        {65535.5, 65535, 65535, 65535},
        {65536.0, 65536, 65535, 65536},
        {4294967040.0, 4294967040u, 65535, 4294967040u},
        {4294967295.0, 4294967295u, 65535, 4294967295u},
        {4294967295.9, 4294967295u, 65535, 4294967295u},
        {4294967296.0, 4294967295u, 65535, 4294967296u},
        {18446744073709549568.0, 4294967295u, 65535, 18446744073709549568u}, // largest double below 2^64
        {18446744073709551616.0, 4294967295u, 65535, UINT64_MAX},
        {1e300, 4294967295u, 65535, UINT64_MAX},
        {inf, 4294967295u, 65535, UINT64_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(LuaPlus::SaturatingCount<uint32_t>(c.value), c.count32);
        EXPECT_EQ(LuaPlus::SaturatingCount<uint16_t>(c.value), c.count16);
        EXPECT_EQ(LuaPlus::SaturatingCount<uint64_t>(c.value), c.count64);
    }
    // Floats widen exactly: the largest float below 2^32 is still a count.
    EXPECT_EQ(LuaPlus::SaturatingCount<uint32_t>(4294967040.0f), 4294967040u);
    EXPECT_EQ(LuaPlus::SaturatingCount<uint32_t>(std::numeric_limits<float>::max()), 4294967295u);
}
