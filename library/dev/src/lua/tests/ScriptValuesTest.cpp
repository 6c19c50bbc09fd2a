/*
 * Exercises the conversions between Lua values and C++ types: bound objects, vectors, matrices,
 * colours, table fields, symbols and objects that own a Lua-side table. Bad input is handled in
 * three ways, and much of the checking is about which one applies. GetV3d and GetMtx4x3 throw a
 * LuaException, the field readers with a default argument return that default, and GetTableField
 * and GetValue log the exception and leave the target as it was. Functions registered with
 * RegisterDirect turn a bad argument into a Lua error for the calling script.
 */
#include "library/dev/src/lua/ScriptValues.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/lua/GlobalState.h"
#include "library/dev/src/lua/ObjectWithLuaSide.h"
#include "platform/luaplus/LuaException.h"
#include "library/dev/src/lua/tests/support/ScriptTest.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using LuaPlus::LuaObject;
using LUATEST::ScriptTest;

class ScriptValuesTest : public ScriptTest
{
};

TEST_F(ScriptValuesTest, ObjectFromTable)
{
    struct Thing
    {
    };
    struct Other
    {
    };
    // Static storage keeps both objects alive longer than the Lua tables bound to them.
    static Thing object;
    static Other other;
    LuaObject table = state->GetGlobals().CreateTable("t");
    LuaPlus::BindObject(table, &object);
    LuaPlus::BindObject(state->GetGlobals().CreateTable("o"), &other);
    EXPECT_EQ(LUA::GetObjectFromTable<Thing>(table), &object);
    // Copies of the pointer and objects of another class are no Thing.
    const char* others[] = {"5", "{}", "{__object = 'x'}", "nil", "'text'", "{__object = t.__object}", "o"};
    for (const char* text : others) {
        SCOPED_TRACE(text);
        EXPECT_EQ(LUA::GetObjectFromTable<Thing>(Eval(text)), nullptr);
    }
    // A default-constructed LuaObject belongs to no Lua state, and the lookup must still answer
    // with null.
    EXPECT_EQ(LUA::GetObjectFromTable<Thing>(LuaObject()), nullptr);
}

TEST_F(ScriptValuesTest, VectorMetatableIsReadWhenDefined)
{
    LuaObject before = LUA::CreateVectorTable(state, SPM::V3d(1, 2, 3));
    EXPECT_TRUE(before.GetMetaTable().IsNil());
    // Components sit in the array slots 1 to 3; there is no field named x unless a metatable
    // supplies one.
    EXPECT_EQ(before.GetByIndex(1).GetNumber(), 1);
    EXPECT_EQ(before.GetByIndex(3).GetNumber(), 3);
    EXPECT_TRUE(before.GetByName("x").IsNil());

    Run("Vector_metatable = {kind = 'vector'} Vector_metatable.__index = Vector_metatable");
    LuaObject after = LUA::CreateVectorTable(state, SPM::V3d(4, 5, 6));
    EXPECT_TRUE(after.GetMetaTable() == state->GetGlobal("Vector_metatable"));
    // Building the table must leave the Lua stack as it was, or repeated calls from native code
    // would fill it.
    EXPECT_EQ(lua_gettop(state->GetCState()), 0);

    // A new global state brings its own metatable.
    LUA::DestroyGlobalState();
    // The new state goes back into the fixture's member, which the following calls and the
    // teardown use.
    state = LUA::CreateGlobalState();
    Run("Vector_metatable = {kind = 'second'}");
    LuaObject second = LUA::CreateVectorTable(state, SPM::V3d());
    // Getting the second kind proves that no metatable reference from the destroyed state is
    // reused.
    EXPECT_STREQ(second.GetMetaTable()["kind"].GetString(), "second");
}

TEST_F(ScriptValuesTest, MatrixTables)
{
    Run("Matrix_metatable = {}");
    SPM::Mtx4x3 m = SPM::Mtx4x3::Identity();
    m.pos = SPM::V3d(5, 6, 7);
    m.up = SPM::V3d(0, 0, 1);
    LuaObject table = LUA::CreateMatrixTable(state, m);
    EXPECT_TRUE(table.GetMetaTable() == state->GetGlobal("Matrix_metatable"));
    // Lua counts from 1, so element 2 of pos is y, which is 6.
    EXPECT_EQ(table["pos"][2].GetNumber(), 6);
    EXPECT_TRUE(table["pos"].GetMetaTable().IsNil());
    const SPM::Mtx4x3 back = LUA::GetMtx4x3(table);
    EXPECT_EQ(back.pos.z, 7);
    EXPECT_EQ(back.up.z, 1);
    EXPECT_EQ(back.right.x, 1);

    // The table has no pos, and a missing row is an error rather than a zero vector.
    EXPECT_THROW(LUA::GetMtx4x3(Eval("{right = {1, 0, 0}, up = {0, 1, 0}, at = {0, 0, 1}}")), LuaPlus::LuaException);
    EXPECT_THROW(LUA::GetV3d(Eval("{1, 2, 'x'}")), LuaPlus::LuaException);
    EXPECT_THROW(LUA::GetV3d(Eval("5")), LuaPlus::LuaException);
    const SPM::V3d v = LUA::ToV3d(Eval("{1, 2, 3}"));
    EXPECT_EQ(v.y, 2);
}

// Takes a vector and returns one, so a single call from Lua tests the conversion in both
// directions.
SPM::V3d Scale(const SPM::V3d& v, float factor)
{
    return v * factor;
}

// Exchanging the components makes the element order visible: a pair read or written in the wrong
// order would give a different first element.
SPM::V2d Swap(const SPM::V2d& v)
{
    return SPM::V2d(v.y, v.x);
}

SPM::Mtx4x3 Translate(const SPM::Mtx4x3& m, const SPM::V3d& by)
{
    SPM::Mtx4x3 moved = m;
    moved.pos += by;
    return moved;
}

TEST_F(ScriptValuesTest, ValuesThroughTheDispatchers)
{
    LuaObject globals = state->GetGlobals();
    globals.RegisterDirect("Scale", &Scale);
    globals.RegisterDirect("Swap", &Swap);
    globals.RegisterDirect("Translate", &Translate);
    Run("Vector_metatable = {}");
    EXPECT_EQ(Number("Scale({1, 2, 3}, 2)[3]"), 6);
    EXPECT_TRUE(Boolean("getmetatable(Scale({1, 2, 3}, 2)) == Vector_metatable"));
    // A numeric string is converted like a number, so '2' arrives as y and comes back first.
    EXPECT_EQ(Number("Swap({1, '2'})[1]"), 2);
    // A missing second element of a two-component vector reads as 0, while the three-component
    // Scale below fails on a short table.
    EXPECT_EQ(Number("Swap({1})[1]"), 0);
    EXPECT_TRUE(Eval("Swap({1, 2}).x").IsNil());
    // The z of pos is 1 and the offset adds 3, which gives 4.
    EXPECT_EQ(Number("Translate({right = {1, 0, 0}, up = {0, 1, 0}, at = {0, 0, 1}, pos = {1, 1, 1}}, {1, 2, 3}).pos[3]"),
              4);
    EXPECT_EQ(Run("Scale(5, 2)"), "test:1: bad argument #1 to 'Scale' (bad argument)");
    // The argument is a table and passes the type check, so the error arises while its elements
    // are read. That is why the text has neither a position nor an argument number.
    EXPECT_EQ(Run("Scale({1, 2}, 2)"), "number expected, got nil");
    EXPECT_EQ(Run("Translate({}, {1, 2, 3})"), "table expected, got nil");
}

TEST_F(ScriptValuesTest, Colours)
{
    float red, green, blue, alpha;
    // The bytes from high to low are alpha, red, green and blue: 0x80 is 128 for alpha and 0xFF is
    // full red.
    LUA::UnpackArgbColor(0x80FF0000u, red, green, blue, alpha);
    EXPECT_FLOAT_EQ(red, 1.0f);
    EXPECT_EQ(green, 0.0f);
    EXPECT_EQ(blue, 0.0f);
    EXPECT_FLOAT_EQ(alpha, 128.0f / 255.0f);
    // This is an exact comparison, unlike the one above it. The factor is slightly more than 1/255
    // and the product is formed in double before it is narrowed, so a plain division by 255 is not
    // a sure replacement.
    EXPECT_EQ(alpha, static_cast<float>(128 * 0.003921568859368563));

    LuaObject colour = LUA::CreateColorTable(state, 1.0f, 0.5f, 0.0f, 0.25f);
    EXPECT_EQ(colour["red"].GetNumber(), 255);
    // Channels are scaled by 255 and not rounded: 0.5 becomes 127.5 and 0.25 becomes 63.75.
    EXPECT_EQ(colour["green"].GetNumber(), 127.5);
    EXPECT_EQ(colour["alpha"].GetNumber(), 63.75);
    EXPECT_EQ(lua_gettop(state->GetCState()), 0);
}

TEST_F(ScriptValuesTest, FieldReaders)
{
    LuaObject t = Eval("{s = 'text', five = 5, up = 2.9, down = -2.9, big = 2^40 + 3, flag = true, v = {1, 2, 3}}");
    EXPECT_EQ(LUA::GetStringField(t, "s", "d"), "text");
    // Lua would turn the number into a string by itself, but this reader insists on a real string
    // and falls back to the default.
    EXPECT_EQ(LUA::GetStringField(t, "five", "d"), "d");
    EXPECT_EQ(LUA::GetStringField(t, "none", "d"), "d");
    // Fractions are cut toward zero, so 2.9 gives 2 and -2.9 gives -2, not -3.
    EXPECT_EQ(LUA::GetIntegerField(t, "up", 0), 2);
    EXPECT_EQ(LUA::GetIntegerField(t, "down", 0), -2);
    EXPECT_EQ(LUA::GetIntegerField(t, "s", 9), 9);
    // 2^40 + 3 does not fit in 32 bits, so a detour through a narrower integer would show here.
    EXPECT_EQ(LUA::GetInt64Field(t, "big", 0), 1099511627779LL);
    EXPECT_EQ(LUA::GetInt64Field(t, "none", -1), -1);
    EXPECT_EQ(LUA::GetStringField(Eval("5"), "s", "d"), "d");

    LuaObject globals = state->GetGlobals();
    LuaObject created = LUA::GetOrCreateTable(globals, "Fresh");
    EXPECT_TRUE(created.IsTable());
    // The second call must find the existing table; a fresh one would not compare equal.
    EXPECT_TRUE(LUA::GetOrCreateTable(globals, "Fresh") == created);
}

TEST_F(ScriptValuesTest, TableFieldsKeepTheValueOnBadInput)
{
    LuaObject t = Eval("{flag = true, name = 'n', v = {1, 2, 3}, bad = 5}");
    bool flag = false;
    std::string name = "old";
    SPM::V3d v;
    LUA::GetTableField(flag, "flag", t);
    LUA::GetTableField(name, "name", t);
    LUA::GetTableField(v, "v", t);
    EXPECT_TRUE(flag);
    EXPECT_EQ(name, "n");
    EXPECT_EQ(v.z, 3);

    // Capturing starts after the good reads, so the counts below cover the bad ones.
    const TST::LogCapture capture;
    LUA::GetTableField(flag, "bad", t);
    LUA::GetTableField(name, "bad", t);
    LUA::GetTableField(v, "bad", t);
    EXPECT_TRUE(flag);
    EXPECT_EQ(name, "n");
    EXPECT_EQ(v.x, 1);
    EXPECT_EQ(capture.Count("Exception stack trace:", "ERROR"), 3);
    EXPECT_TRUE(capture.Contains("boolean expected, got number"));

    // A missing field is not an error: the target stays and the count remains at 3.
    LUA::GetTableField(name, "missing", t);
    EXPECT_EQ(name, "n");
    EXPECT_EQ(capture.Count("Exception stack trace:"), 3);
}

TEST_F(ScriptValuesTest, WidthTypedTableFields)
{
    LuaObject t = Eval("{minus = -1, up = 2.9, down = -2.9, big = 70000, huge = 2^40 + 3, text = 'x'}");
    uint32_t u32 = 0;
    uint16_t u16 = 0;
    uint8_t u8 = 0;
    int64_t i64 = 0;
    double real = 0;
    LUA::GetTableField(u32, "minus", t);
    LUA::GetTableField(u16, "big", t);
    LUA::GetTableField(u8, "up", t);
    LUA::GetTableField(i64, "huge", t);
    LUA::GetTableField(real, "down", t);
    // Unsigned targets wrap instead of clamping: -1 becomes the largest 32-bit value, and 70000 -
    // 65536 leaves 4464.
    EXPECT_EQ(u32, 0xFFFFFFFFu);
    EXPECT_EQ(u16, 4464);
    EXPECT_EQ(u8, 2);
    EXPECT_EQ(i64, 1099511627779LL);
    EXPECT_EQ(real, -2.9);
    LUA::GetTableField(i64, "down", t);
    EXPECT_EQ(i64, -2);

    const TST::LogCapture capture;
    LUA::GetTableField(u32, "text", t);
    LUA::GetTableField(u16, "text", t);
    LUA::GetTableField(u8, "text", t);
    LUA::GetTableField(i64, "text", t);
    LUA::GetTableField(real, "text", t);
    LUA::GetTableField(real, "missing", t);
    EXPECT_EQ(u32, 0xFFFFFFFFu);
    EXPECT_EQ(u16, 4464);
    EXPECT_EQ(u8, 2);
    EXPECT_EQ(i64, -2);
    EXPECT_EQ(real, -2.9);
    // The five reads of text log once each; the sixth, of a missing field, adds nothing.
    EXPECT_EQ(capture.Count("Exception stack trace:", "ERROR"), 5);
}

TEST_F(ScriptValuesTest, SignedValuesSaturateAndNilOrBadKindsKeepTheTarget)
{
    int8_t i8 = 5;
    int16_t i16 = 5;
    LUA::GetValue(i8, LuaObject());
    EXPECT_EQ(i8, 5);
    // Signed targets clamp to their range, so -300.7 ends at -128 and 40000 at 32767, where the
    // unsigned ones would wrap.
    LUA::GetValue(i8, Eval("-300.7"));
    LUA::GetValue(i16, Eval("40000"));
    EXPECT_EQ(i8, -128);
    EXPECT_EQ(i16, 32767);

    const TST::LogCapture capture;
    LUA::GetValue(i16, Eval("'x'"));
    EXPECT_EQ(i16, 32767);
    int32_t i32 = 4;
    // The source is the number 7, so the lookup of the field itself fails. That error is logged as
    // well and brings the count to 2.
    LUA::GetTableField(i32, "k", Eval("7"));
    EXPECT_EQ(i32, 4) << "a number cannot be indexed";
    EXPECT_EQ(capture.Count("Exception stack trace:", "ERROR"), 2);
}

// Its Lua table offers Poke, and pokes counts the calls that really reached the C++ object.
class Widget : public LUA::ObjectWithLuaSide
{
public:
    // The inherited name becomes the key under which SetInTable stores the Lua side, here the
    // global widget.
    Widget() { name = "widget"; }
    void FillLuaSide(LuaPlus::LuaObject& table) override
    {
        // The null pointer ties the method to no instance. The object is looked up from the table
        // on each call, which lets a released table be refused.
        table.RegisterObjectDirect("Poke", static_cast<Widget*>(nullptr), &Widget::Poke);
    }
    int Poke() { return ++pokes; }
    int pokes = 0;
};

TEST_F(ScriptValuesTest, ObjectsWithALuaSide)
{
    Widget widget;
    EXPECT_FALSE(widget.IsLuaSideCreated());
    widget.CreateLuaSide(&widget, state);
    EXPECT_TRUE(widget.IsLuaSideCreated());
    LuaObject side = LUA::ObjectWithLuaSide::GetLuaSide(state, &widget);
    ASSERT_TRUE(side.IsTable());
    EXPECT_EQ(LUA::GetObjectFromTable<Widget>(side), &widget);

    LuaObject globals = state->GetGlobals();
    widget.SetInTable(globals, &widget);
    EXPECT_EQ(Number("widget:Poke()"), 1);
    // This second reference keeps the table alive after it is removed from the globals and after
    // its C++ side is destroyed.
    Run("kept = widget");
    widget.RemoveFromTable(&widget, globals);
    EXPECT_TRUE(Eval("widget").IsNil());

    widget.DestroyLuaSide(state, &widget);
    EXPECT_FALSE(widget.IsLuaSideCreated());
    EXPECT_TRUE(LUA::ObjectWithLuaSide::GetLuaSide(state, &widget).IsNil());
    // A script that kept the table gets an error, not the object.
    const std::string released = Run("kept:Poke()");
    EXPECT_NE(released.find("bad argument #1 to 'Poke'"), std::string::npos) << released;
    EXPECT_NE(released.find("released"), std::string::npos) << released;
    EXPECT_NE(released.find("(no __object)"), std::string::npos) << released;
    // The count is still 1, so the refused call did not get as far as the object.
    EXPECT_EQ(widget.pokes, 1);

    widget.CreateLuaSide(&widget, state);
    EXPECT_TRUE(LUA::ObjectWithLuaSide::GetLuaSide(state, &widget).IsTable());
    // The widget lives on the C++ stack, so its Lua side is taken down before it goes out of
    // scope.
    widget.DestroyLuaSide(state, &widget);
}

TEST_F(ScriptValuesTest, SymbolsCrossAsTheirText)
{
    struct Probe
    {
        // A static member of a local struct, because C++ does not allow a function to be defined
        // inside another.
        static SYS::Symbol Echo(SYS::Symbol s) { return s; }
    };
    state->GetGlobals().RegisterDirect("EchoSymbol", &Probe::Echo);
    EXPECT_EQ(Text("EchoSymbol('walk')"), "walk");
    EXPECT_EQ(Run("EchoSymbol(5)"), "test:1: bad argument #1 to 'EchoSymbol' (bad argument)");
    // Scripts and native code must agree on the index of a text, since either side may store it.
    EXPECT_EQ(Number("SymbolStringToIndex('walk')"), SYS::Symbol::FromString("walk").GetIndex());
    EXPECT_EQ(Text("SymbolIndexToString(SymbolStringToIndex('a new symbol'))"), "a new symbol");
    // An index that belongs to no symbol gives an empty string and no error.
    EXPECT_EQ(Text("SymbolIndexToString(4000000000)"), "");
}

} // namespace
