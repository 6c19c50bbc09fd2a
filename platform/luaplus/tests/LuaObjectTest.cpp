/*
 * Drives the C++ wrappers around Lua values, calls, iteration and dumping against a live
 * interpreter. Most tests build their data with a Lua chunk, fetch it through a global as a
 * LuaObject, act on it from C++, then check the outcome from C++ or with an assert inside a
 * further chunk. Misuse and script errors are expected to surface as LuaException, while the load
 * and run methods of the state report failure by a nonzero result. Several tests end by checking
 * that the Lua stack is empty, because a wrapper that left a value behind would disturb whatever
 * native code runs next.
 */
#include "platform/luaplus/LuaObject.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaState.h"

namespace {

using LuaPlus::LuaException;
using LuaPlus::LuaFunction;
using LuaPlus::LuaObject;
using LuaPlus::LuaState;
using LuaPlus::LuaTableIterator;

// Gives each test its own state. Objects local to a test body are destroyed before TearDown runs,
// so they release their values while the state still exists.
class LuaObjectTest : public ::testing::Test
{
protected:
    void SetUp() override { state = LuaState::Create(true); }
    void TearDown() override { LuaState::Destroy(state); }

    // A failed assertion here leaves only this helper, and the test body goes on. Values returned
    // by the chunk would stay on the stack, so chunks passed in must not return any where a test
    // later expects an empty stack.
    void Run(const char* chunk)
    {
        ASSERT_EQ(luaL_dostring(state->GetCState(), chunk), 0) << lua_tostring(state->GetCState(), -1);
    }

    LuaState* state = nullptr;
};

TEST_F(LuaObjectTest, AccessorsAndTheirTypeChecks)
{
    Run("t = {1.5, 'two', true, n = 42, s = 'text', sub = {x = 1}}");
    LuaObject t = state->GetGlobal("t");
    ASSERT_TRUE(t.IsTable());
    EXPECT_EQ(t.GetByIndex(1).GetNumber(), 1.5);
    EXPECT_STREQ(t.GetByIndex(2).GetString(), "two");
    EXPECT_TRUE(t.GetByIndex(3).GetBoolean());
    EXPECT_EQ(t["n"].GetInteger(), 42);
    EXPECT_EQ(t["sub"]["x"].GetNumber(), 1);
    EXPECT_TRUE(t["missing"].IsNil());
    // Only the array part counts: the named fields n, s and sub do not add to the length.
    EXPECT_EQ(t.GetN(), 3u);

    EXPECT_THROW(t["s"].GetNumber(), LuaException);
    EXPECT_THROW(t["missing"].GetNumber(), LuaException);
    // The getters are strict about the stored type: a number is refused as a string here, although
    // ToString below converts the same field to "42".
    EXPECT_THROW(t["n"].GetString(), LuaException);
    EXPECT_THROW(t["n"].GetBoolean(), LuaException);
    EXPECT_THROW(t["n"].GetByName("x"), LuaException);
    EXPECT_THROW(t["missing"].GetByIndex(1), LuaException);
    try {
        t["s"].GetNumber();
    } catch (const LuaException& e) {
        EXPECT_STREQ(e.what(), "number expected, got string");
        EXPECT_EQ(e.GetState(), state);
    }

    // Lua's conversions do not throw.
    EXPECT_EQ(t["s"].ToNumber(), 0);
    EXPECT_EQ(t["n"].ToString(), "42");
    EXPECT_TRUE(t["n"].IsConvertibleToString());
    EXPECT_EQ(lua_gettop(state->GetCState()), 0);
}

TEST_F(LuaObjectTest, ReadsThroughMetamethodsAreProtected)
{
    // The handler answers 'ok' with "ok!" and raises for 'bad', so one table covers both a
    // computed read and a failing one. The error must arrive as an exception, since a Lua error
    // outside a protected call would end in the panic handler.
    Run("proxy = setmetatable({}, {__index = function(t, k) if k == 'bad' then error('no such key') end "
        "return k .. '!' end})");
    LuaObject proxy = state->GetGlobal("proxy");
    EXPECT_STREQ(proxy["ok"].GetString(), "ok!");
    try {
        proxy.GetByName("bad");
        FAIL() << "no exception";
    } catch (const LuaException& e) {
        EXPECT_NE(std::string(e.what()).find("no such key"), std::string::npos) << e.what();
    }
    // A metatable without __index leaves reads raw.
    Run("plain = setmetatable({x = 3}, {__add = function() end})");
    EXPECT_EQ(state->GetGlobal("plain")["x"].GetNumber(), 3);
    EXPECT_EQ(lua_gettop(state->GetCState()), 0);
}

TEST_F(LuaObjectTest, InsertAppendsAtTheLength)
{
    ASSERT_EQ(state->DoString("t = {10, 20}"), 0);
    LuaObject t = state->GetGlobal("t");
    LuaObject value;
    value.AssignString(state, "x");
    // Each insertion goes to length + 1: with two elements present, the first lands at index 3 and
    // the second at 4. Insert returns the table, which is what permits the chain.
    t.Insert(value).Insert(value);
    EXPECT_EQ(t.GetN(), 4u);
    EXPECT_EQ(std::string(t[3].GetString()), "x");
    EXPECT_EQ(t[1].GetNumber(), 10);
}

TEST_F(LuaObjectTest, SettersAreRawAndNeedATable)
{
    LuaObject globals = state->GetGlobals();
    LuaObject t = globals.CreateTable("t");
    t.SetNumber("n", 2.5).SetString("s", "abc").SetBoolean("b", false).SetInteger(1, 7);
    // The explicit length keeps the zero byte inside the string; measured as a C string it would
    // end after "x".
    t.SetString(2, "x\0y", 3);
    t.CreateTable("child").SetNumber(1, 9);
    Run("assert(t.n == 2.5 and t.s == 'abc' and t.b == false and t[1] == 7 and t[2] == 'x\\0y' and t.child[1] == 9)");
    t.SetNil("s");
    Run("assert(t.s == nil)");

    // An assignment honouring metamethods would call this handler and raise; the raw setter stores
    // the key without consulting it, which rawget then confirms.
    Run("guarded = setmetatable({}, {__newindex = function() error('guarded') end})");
    state->GetGlobal("guarded").SetNumber("k", 1);
    Run("assert(rawget(guarded, 'k') == 1)");

    EXPECT_THROW(t["n"].SetNumber("x", 1), LuaException);
    EXPECT_THROW(LuaObject().SetNumber("x", 1), LuaException);
    // Built from a state alone, the object is nil but still belongs to that state, so it is the
    // nil key that gets refused here, not a lack of state as in the line above.
    LuaObject nilKey(state);
    EXPECT_THROW(t.SetObject(nilKey, t), LuaException);
}

TEST_F(LuaObjectTest, MetaTables)
{
    LuaObject globals = state->GetGlobals();
    LuaObject meta = globals.CreateTable("meta");
    meta.SetString("kind", "vector");
    // Fields missing from v are looked up in meta itself, which is how v.kind finds 'vector'
    // without v holding it.
    Run("meta.__index = meta");
    LuaObject v = globals.CreateTable("v");
    EXPECT_TRUE(v.GetMetaTable().IsNil());
    v.SetMetaTable(meta);
    EXPECT_TRUE(v.GetMetaTable() == meta);
    Run("assert(v.kind == 'vector')");
    // A nil object removes the metatable, whereas the string "vector" is refused further down:
    // only a table or nil is accepted.
    v.SetMetaTable(LuaObject(state));
    EXPECT_TRUE(v.GetMetaTable().IsNil());
    EXPECT_THROW(v["missing"].SetMetaTable(meta), LuaException);
    EXPECT_THROW(v.SetMetaTable(globals["meta"]["kind"]), LuaException);
}

TEST_F(LuaObjectTest, CopiesMovesAndStateDestruction)
{
    Run("t = {1}");
    LuaObject a = state->GetGlobal("t");
    LuaObject b = a;
    LuaObject c = std::move(b);
    EXPECT_TRUE(b.IsNil());
    EXPECT_EQ(b.GetState(), nullptr);
    EXPECT_TRUE(a == c);
    std::vector<LuaObject> many(100, a);
    // Erasing from the middle makes the vector move later elements over earlier ones, which
    // exercises move assignment onto objects that already hold a reference. 51 objects remain
    // after the append, and all must still read 1.
    many.erase(many.begin() + 10, many.begin() + 60);
    many.emplace_back(state->GetGlobal("t"));
    for (const LuaObject& o : many)
        EXPECT_EQ(o.GetByIndex(1).GetNumber(), 1);

    // Registry references are given back.
    lua_State* L = state->GetCState();
    // The count is in kilobytes. One is allowed as slack, while 10000 registry slots not given
    // back would take far more.
    const int before = lua_gc(L, LUA_GCCOUNT, 0);
    for (int i = 0; i < 10000; ++i) {
        LuaObject copy = a;
        LuaObject moved = std::move(copy);
    }
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_LE(lua_gc(L, LUA_GCCOUNT, 0), before + 1);

    // Objects outliving their state become nil without a state.
    LuaState* other = LuaState::Create(true);
    // Both objects go out of scope only after their state is closed, so destroying the state has
    // to detach them; otherwise their destructors would reach into freed memory.
    LuaObject held = other->GetGlobals();
    LuaObject heldCopy = held["print"];
    LuaState::Destroy(other);
    EXPECT_EQ(held.GetState(), nullptr);
    EXPECT_TRUE(heldCopy.IsNil());
    EXPECT_THROW(held.GetByName("print"), LuaException);
}

TEST_F(LuaObjectTest, ProtectedCallsThroughLuaFunction)
{
    Run("function add(a, b) return a + b end\n"
        "function fail(x) error('failed with ' .. x) end\n"
        "function text() return 'abc' end\n"
        "function echo(t) return t end");
    lua_State* L = state->GetCState();
    EXPECT_EQ(LuaFunction<double>(state, "add")(2, 3.5), 5.5);
    EXPECT_EQ(LuaFunction<std::string>(state, "text")(), "abc");
    LuaObject table = state->GetGlobals().CreateTable("t");
    EXPECT_TRUE(LuaFunction<LuaObject>(state, "echo")(table) == table);
    EXPECT_EQ(lua_gettop(L), 0);

    try {
        LuaFunction<void>(state, "fail")("x");
        FAIL() << "no exception";
    } catch (const LuaException& e) {
        const std::string text = e.what();
        EXPECT_EQ(text.rfind("[string \"function add(a, b) return a + b end...\"]:2: failed with x", 0), 0u) << text;
        EXPECT_NE(text.find("\nstack traceback:\n\t[C]: in function 'error'"), std::string::npos) << text;
        EXPECT_EQ(e.GetState(), state);
    }
    EXPECT_EQ(lua_gettop(L), 0);

    try {
        LuaFunction<void>(state, "nothing")();
        FAIL() << "no exception";
    } catch (const LuaException& e) {
        // A global that does not exist is caught by the wrapper's own check, so the text is that
        // condition and has no traceback.
        EXPECT_STREQ(e.what(), "m_functionObj.IsFunction()");
    }
    EXPECT_THROW(LuaFunction<void>{LuaObject()}(), LuaException);
    EXPECT_EQ(lua_gettop(L), 0);

    Run("function failWithTable() error({}) end");
    try {
        LuaFunction<void>(state, "failWithTable")();
    } catch (const LuaException& e) {
        // An error value that is not a string has no text to show, so its type is named instead
        // and the traceback still follows.
        EXPECT_EQ(std::string(e.what()).rfind("(error object is a table value)\nstack traceback:", 0), 0u) << e.what();
    }
}

// Expands the index pack into that many int arguments: a sequence of 60 calls count(0, 1, ...,
// 59).
template <std::size_t... I>
int CountArguments(const LuaFunction<int>& count, std::index_sequence<I...>)
{
    return count(static_cast<int>(I)...);
}

// The call grows the stack only when its caller already holds more than Lua
// guarantees a frame: callers holding nothing, just under that, just over it
// and far past it, with few arguments and with more than a fresh stack holds,
// all get their result and their stack back.
TEST_F(LuaObjectTest, CallsMadeWithAFullStackStillFit)
{
    Run("function count(...) return select('#', ...) end");
    lua_State* L = state->GetCState();
    const LuaFunction<int> count(state, "count");
    // LUA_MINSTACK is 20 in stock Lua, so the middle rows hold 16 and 17 values and leave four and
    // three guaranteed slots free.
    for (const int held : {0, LUA_MINSTACK - 4, LUA_MINSTACK - 3, 1000}) {
        SCOPED_TRACE(held);
        // The pushes below need room of their own; going past the guaranteed slots without asking
        // would corrupt the stack before the call under test is made.
        ASSERT_TRUE(lua_checkstack(L, held));
        for (int i = 0; i < held; ++i)
            lua_pushinteger(L, i);
        EXPECT_EQ(count(1, 2), 2);
        EXPECT_EQ(count(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24), 24);
        EXPECT_EQ(CountArguments(count, std::make_index_sequence<60>()), 60);
        ASSERT_EQ(lua_gettop(L), held);
        // The last value pushed was held - 1, so finding it on top shows that the caller's values
        // survived the calls. With nothing held there is no top to read.
        if (held)
            EXPECT_EQ(lua_tointeger(L, -1), held - 1);
        lua_settop(L, 0);
    }
}

TEST_F(LuaObjectTest, DeepTracebacksAreShortened)
{
    // The parentheses around the inner call prevent a tail call, so all 101 levels, from n = 100
    // down to 0, keep a frame for the traceback.
    Run("function deep(n) if n == 0 then error('bottom') end return (deep(n - 1)) end");
    try {
        LuaFunction<void>(state, "deep")(100);
        FAIL() << "no exception";
    } catch (const LuaException& e) {
        const std::string text = e.what();
        std::size_t lines = 0;
        for (char c : text)
            lines += c == '\n';
        // Counts the line breaks: one before the "stack traceback:" heading, 12 innermost frames,
        // one for the "..." line and 10 outermost frames, 24 in all.
        EXPECT_EQ(lines, 1u + 12u + 1u + 10u) << text;
        EXPECT_NE(text.find("\n\t...\n"), std::string::npos);
    }
}

TEST_F(LuaObjectTest, TableIteration)
{
    Run("t = {10, 20, a = 30}");
    LuaObject t = state->GetGlobal("t");
    double sum = 0;
    int count = 0;
    // Lua permits changing or clearing existing fields during a traversal, but assigning to a new
    // key would make the next step undefined.
    for (LuaTableIterator it(t); it; ++it) {
        sum += it.GetValue().GetNumber();
        ++count;
        // Clearing the visited field is allowed while walking.
        t.SetObject(it.GetKey(), LuaObject(state));
    }
    EXPECT_EQ(sum, 60);
    EXPECT_EQ(count, 3);
    Run("assert(next(t) == nil)");
    EXPECT_THROW(LuaTableIterator(t.GetByName("missing")), LuaException);

    LuaObject empty = state->GetGlobals().CreateTable("empty");
    // With no first entry the iterator starts out invalid, and advancing it reports false instead
    // of raising.
    LuaTableIterator it(empty);
    EXPECT_FALSE(it.IsValid());
    EXPECT_FALSE(it.Next());
}

// Collects dump output in memory in place of a file. The text accumulates across dumps, so it has
// to be cleared between them.
class StringSink : public LuaPlus::LuaStateOutFile
{
public:
    bool Open(const char*) override { return true; }
    void Close() override {}
    void Print(const char* format, ...) override
    {
        va_list args;
        va_start(args, format);
        // One call contributes at most 4095 characters, as the terminating zero takes the last
        // place; anything longer is cut by vsnprintf.
        char buffer[4096];
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        text += buffer;
    }
    std::string text;
};

TEST_F(LuaObjectTest, DumpObjectWritesAReadableConstructor)
{
    // Mixes key kinds to pin the order: numbers ascending, then strings alphabetically, then the
    // boolean. Keys that are not identifiers need brackets, and a function has no source form, so
    // it is written as nil with a comment to keep the text loadable.
    Run("t = {1, 'two', [2.5] = true, name = 'a\\nb\"', ['not id'] = {x = 1, y = {}}, [true] = 0.1, "
        "f = print}");
    StringSink sink;
    ASSERT_TRUE(state->DumpObject(sink, "t", state->GetGlobal("t"), LuaPlus::kDumpAlphabetical));
    EXPECT_EQ(sink.text,
              "t = {\n"
              "\t[1] = 1,\n"
              "\t[2] = \"two\",\n"
              "\t[2.5] = true,\n"
              "\tf = nil --[[function]],\n"
              "\tname = \"a\\nb\\\"\",\n"
              "\t[\"not id\"] = {\n"
              "\t\tx = 1,\n"
              "\t\ty = {},\n"
              "\t},\n"
              "\t[true] = 0.1,\n"
              "}\n");
    // The text is Lua again.
    Run(("do local " + sink.text + " assert(t[2] == 'two' and t['not id'].x == 1 and t.name == 'a\\nb\"') end").c_str());

    sink.text.clear();
    // The table contains itself, so following the field would never end; the dump writes nil and a
    // marker in its place.
    Run("c = {} c.self = c");
    state->DumpObject(sink, "c", state->GetGlobal("c"), 1);
    EXPECT_EQ(sink.text, "c = {\n\tself = nil --[[cycle]],\n}\n");

    sink.text.clear();
    Run("d = {a = {b = {}}}");
    // With the two extra arguments the fields of d are still written, but the table one level down
    // is collapsed to a marker, and b never appears.
    state->DumpObject(sink, "d", state->GetGlobal("d"), 1, 0, 1);
    EXPECT_EQ(sink.text, "d = {\n\ta = { --[[...]] },\n}\n");

    sink.text.clear();
    state->DumpObject(sink, "", state->GetGlobal("nothing"), 1);
    EXPECT_EQ(sink.text, "nil\n");
    EXPECT_EQ(lua_gettop(state->GetCState()), 0);
}

TEST_F(LuaObjectTest, DumpObjectSurvivesVeryDeepNesting)
{
    // The chain is built in a loop, so only the dump has to cope with 5000 levels. It must cut the
    // nesting off with the marker and still report success, even though no limit is passed.
    Run("deep = {} local t = deep for i = 1, 5000 do t.next = {} t = t.next end");
    StringSink sink;
    EXPECT_TRUE(state->DumpObject(sink, "deep", state->GetGlobal("deep"), 1));
    EXPECT_NE(sink.text.find("{ --[[...]] }"), std::string::npos);
}

TEST_F(LuaObjectTest, LoadAndDoString)
{
    lua_State* L = state->GetCState();
    // Loading leaves one value on the stack either way, the compiled function or the error
    // message, so each load is followed by a pop. DoString leaves nothing, even after an error.
    EXPECT_EQ(state->LoadString("return 1"), 0);
    EXPECT_TRUE(lua_isfunction(L, -1));
    lua_pop(L, 1);
    EXPECT_NE(state->LoadString("return +"), 0);
    EXPECT_TRUE(lua_isstring(L, -1));
    lua_pop(L, 1);
    EXPECT_EQ(state->LoadBuffer("x = 5", 5, "=chunk"), 0);
    lua_pop(L, 1);
    EXPECT_EQ(state->DoString("y = 6"), 0);
    EXPECT_EQ(state->GetGlobal("y").GetNumber(), 6);
    EXPECT_NE(state->DoString("error('x')"), 0);
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(LuaState::CastState(L), state);
    // A coroutine has a lua_State pointer of its own, yet must map to the same owner. It stays on
    // the stack during the check, which keeps it from being collected.
    lua_State* thread = lua_newthread(L);
    EXPECT_EQ(LuaState::CastState(thread), state);
    lua_pop(L, 1);
}

} // namespace
