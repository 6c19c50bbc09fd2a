#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaRelease.h"

#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"

namespace KindTest {

struct Named
{
    std::string name = "named";
};

// Polymorphic, with a second base at a non-zero offset so that a wrong
// conversion shows.
struct Shape
{
    virtual ~Shape() = default;
    virtual std::string What() const { return "shape"; }
    int sides = 0;
};

struct Square : Named, Shape
{
    std::string What() const override { return "square"; }
    int Grow(int by) { return side += by; }
    int side = 2;
};

struct Other
{
    int value = 5;
};

// Polymorphic and unrelated to the shapes: what a freed square's memory may
// hold next.
struct Gauge
{
    virtual ~Gauge() = default;
    virtual int Read() const { return level; }
    int level = 7;
};

int ReadGauge(Gauge& gauge) { return gauge.Read(); }

// A base that carries the bindings of the objects it is part of.
struct Dial : virtual LuaPlus::Bound
{
    std::string name = "dial";
};

std::string DialName(Dial& dial) { return dial.name; }

// An object that carries its bindings, bound also through a base at a
// non-zero offset.
struct Meter : Named, Dial
{
    int Add(int by) { return count += by; }
    int count = 1;
};

int AddToMeter(Meter& meter, int by) { return meter.Add(by); }

// Hand-written checks that find their object by other means than the kit.
int RawGaugeCheck(lua_State* L)
{
    if (!lua_istable(L, 1) || !LuaPlus::ToObject<Gauge>(L, 1))
        return LuaPlus::RaiseObjectExpected<Gauge>(L, 1);
    return 0;
}

int GuardedGaugeCheck(lua_State* L)
{
    if (!LuaPlus::ToObject<Gauge>(L, 1))
        LuaPlus::ThrowObjectExpected(L, 1, "a gauge of this test");
    return 0;
}

// A closure of a meter, made by the kit.
int MeterCount(lua_State* L)
{
    lua_pushinteger(L, LuaPlus::UpvalueObject<Meter>(L)->count);
    return 1;
}

int MeterCountOrNil(lua_State* L)
{
    if (const Meter* const meter = LuaPlus::FindUpvalueObject<Meter>(L))
        lua_pushinteger(L, meter->count);
    else
        lua_pushnil(L);
    return 1;
}

int Sides(Shape& shape) { return shape.sides; }
std::string NameOf(Named& named) { return named.name; }
int GrowSquare(Square& square, int by) { return square.Grow(by); }
bool SameShape(Shape& shape, Shape* other) { return &shape == other; }

} // namespace KindTest

namespace {

using LuaPlus::LuaObject;
using LuaPlus::LuaState;
using namespace KindTest;

class KindTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        state = LuaState::Create(true);
        globals = state->GetGlobals();
    }
    void TearDown() override
    {
        globals.Reset();
        LuaState::Destroy(state);
    }

    std::string Run(const char* chunk)
    {
        lua_State* L = state->GetCState();
        const int top = lua_gettop(L);
        std::string result;
        if (luaL_loadbuffer(L, chunk, std::strlen(chunk), "=test") || lua_pcall(L, 0, 1, 0))
            result = std::string("error: ") + lua_tostring(L, -1);
        else if (const char* text = lua_tostring(L, -1))
            result = text;
        lua_settop(L, top);
        return result;
    }

    // A table for `object` with every method of the family.
    template <class T>
    LuaObject Table(const char* name, T* object)
    {
        LuaObject table = globals.CreateTable(name);
        LuaPlus::BindObject(table, object);
        table.RegisterObjectDirect("Sides", static_cast<Shape*>(nullptr), &Sides);
        table.RegisterObjectDirect("NameOf", static_cast<Named*>(nullptr), &NameOf);
        table.RegisterObjectDirect("Grow", static_cast<Square*>(nullptr), &GrowSquare);
        table.RegisterObjectDirect("SameShape", static_cast<Shape*>(nullptr), &SameShape);
        return table;
    }

    LuaState* state = nullptr;
    LuaObject globals;
};

TEST_F(KindTest, BasesAndDerivedClassesReachTheirSubobject)
{
    Square square;
    square.sides = 4;
    Table("sq", &square);
    EXPECT_EQ(Run("return sq:Sides()"), "4");
    EXPECT_EQ(Run("return sq:NameOf()"), "named");
    EXPECT_EQ(Run("return sq:Grow(3)"), "5");
    EXPECT_EQ(Run("return tostring(sq:SameShape(sq))"), "true");

    // Bound as its polymorphic base, the object still reaches derived methods.
    Table("asShape", static_cast<Shape*>(&square));
    EXPECT_EQ(Run("return asShape:Grow(1)"), "6");
    EXPECT_EQ(Run("return asShape:Sides()"), "4");
    EXPECT_EQ(LuaPlus::ToObject<Named>(globals["asShape"]), static_cast<Named*>(&square));
    EXPECT_EQ(LuaPlus::ToObject<Square>(globals["sq"]), &square);
}

TEST_F(KindTest, ObjectsOfAnotherKindAreRefused)
{
    Square square;
    Other other;
    Shape plain;
    Table("sq", &square);
    Table("other", &other);
    Table("plain", &plain);
    const std::pair<const char*, const char*> rows[] = {
        {"return other:Sides()", "bad argument #1 to 'Sides' (KindTest::Shape expected, got KindTest::Other)"},
        {"return sq.Sides(other)", "bad argument #1 to 'Sides' (KindTest::Shape expected, got KindTest::Other)"},
        // A shape that is no square is not taken for one.
        {"return plain:Grow(1)", "bad argument #1 to 'Grow' (KindTest::Square expected, got KindTest::Shape)"},
        {"return plain:NameOf()", "bad argument #1 to 'NameOf' (KindTest::Named expected, got KindTest::Shape)"},
        // Object arguments are numbered on the stack as self is.
        {"return sq:SameShape(other)",
         "bad argument #2 to 'SameShape' (KindTest::Shape expected, got KindTest::Other)"},
        {"return sq:SameShape({__object = sq.__object})",
         "bad argument #2 to 'SameShape' (KindTest::Shape expected, got table with a foreign __object)"},
        {"return sq:SameShape(5)", "bad argument #2 to 'SameShape' (KindTest::Shape expected, got number)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        EXPECT_EQ(Run(row.first), std::string("error: test:1: ") + row.second);
    }
    EXPECT_EQ(square.side, 2);
    EXPECT_EQ(Run("return tostring(sq:SameShape(nil))"), "false");
    EXPECT_EQ(LuaPlus::ToObject<Shape>(globals["other"]), nullptr);
}

TEST_F(KindTest, ReleasedTablesAndCopiesAreRefused)
{
    Square square;
    LuaObject table = Table("sq", &square);
    EXPECT_EQ(Run("copy = {} for k, v in pairs(sq) do copy[k] = v end return sq:Grow(1)"), "3");
    EXPECT_EQ(Run("return copy:Grow(1)"),
              "error: test:1: bad argument #1 to 'Grow' (KindTest::Square expected, got table with a foreign __object)");
    LuaPlus::BindObject(table, nullptr);
    EXPECT_EQ(Run("return sq:Grow(1)"),
              "error: test:1: bad argument #1 to 'Grow' (KindTest::Square expected, got released KindTest::Square "
              "(no __object))");
    // A script cannot put the pointer back.
    EXPECT_NE(Run("sq.__object = copy.__object return sq:Grow(1)").find("released"), std::string::npos);
    EXPECT_EQ(LuaPlus::ToObject<Square>(table), nullptr);
    // Bound again, it works again.
    LuaPlus::BindObject(table, &square);
    EXPECT_EQ(Run("return sq:Grow(1)"), "4");
}

// An owner that freed its object without releasing the table, the memory
// then holding an object of another class bound in turn: the stale table is
// taken neither for the old class nor for the new one.
TEST_F(KindTest, AStaleTableIsRefusedOnceAnotherClassIsBoundAtItsAddress)
{
    alignas(Square) alignas(Gauge) unsigned char memory[sizeof(Square) > sizeof(Gauge) ? sizeof(Square) : sizeof(Gauge)];
    Square* const square = new (memory) Square;
    Table("old", square);
    EXPECT_EQ(Run("return old:Grow(1)"), "3");
    square->~Square();
    Gauge* const gauge = new (memory) Gauge;
    LuaObject fresh = globals.CreateTable("fresh");
    LuaPlus::BindObject(fresh, gauge);
    fresh.RegisterObjectDirect("Read", static_cast<Gauge*>(nullptr), &ReadGauge);
    EXPECT_EQ(Run("return fresh:Read()"), "7");
    EXPECT_EQ(Run("return old:Grow(1)"),
              "error: test:1: bad argument #1 to 'Grow' (KindTest::Square expected, got released KindTest::Square "
              "(no __object))");
    EXPECT_EQ(Run("return fresh.Read(old)"),
              "error: test:1: bad argument #1 to 'Read' (KindTest::Gauge expected, got released KindTest::Square "
              "(no __object))");
    EXPECT_EQ(LuaPlus::ToObject<Gauge>(globals["old"]), nullptr);
    EXPECT_EQ(gauge->level, 7);
    gauge->~Gauge();
}

// An owner that deletes its object without releasing anything, the memory
// then holding a new object of the same class (which no rebinding can tell
// from the old one): the object's own destructor released its tables, its
// base's tables and its closures.
TEST_F(KindTest, ABoundObjectsValuesGoWithIt)
{
    alignas(Meter) unsigned char memory[sizeof(Meter)];
    Meter* const meter = new (memory) Meter;
    LuaObject table = globals.CreateTable("meter");
    LuaPlus::BindObject(table, meter);
    table.RegisterObjectDirect("Add", static_cast<Meter*>(nullptr), &AddToMeter);
    LuaObject dial = globals.CreateTable("dial");
    LuaPlus::BindObject(dial, static_cast<Dial*>(meter));
    dial.RegisterObjectDirect("Name", static_cast<Dial*>(nullptr), &DialName);
    lua_State* const L = state->GetCState();
    LuaPlus::PushObjectClosure(L, &LuaPlus::Guarded<&MeterCount>, meter);
    lua_setglobal(L, "count");
    LuaPlus::PushObjectClosure(L, &MeterCountOrNil, meter);
    lua_setglobal(L, "countOrNil");
    EXPECT_EQ(Run("return meter:Add(2)"), "3");
    EXPECT_EQ(Run("return dial:Name()"), "dial");
    EXPECT_EQ(Run("return count()"), "3");
    {
        // A copy is another object: it goes without releasing the first.
        Meter copy(*meter);
        LuaObject other = globals.CreateTable("other");
        LuaPlus::BindObject(other, &copy);
    }
    EXPECT_EQ(Run("return meter:Add(1)"), "4");

    meter->~Meter();
    Meter* const next = new (memory) Meter;
    const std::pair<const char*, const char*> rows[] = {
        {"return meter:Add(1)", "bad argument #1 to 'Add' (KindTest::Meter expected, got released KindTest::Meter"},
        {"return dial:Name()", "bad argument #1 to 'Name' (KindTest::Dial expected, got released KindTest::Dial"},
        {"return count()", "released KindTest::Meter: its object is gone"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        EXPECT_NE(Run(row.first).find(row.second), std::string::npos) << Run(row.first);
    }
    EXPECT_EQ(Run("return tostring(countOrNil())"), "nil");
    EXPECT_EQ(LuaPlus::ToObject<Meter>(table), nullptr);
    EXPECT_EQ(next->count, 1);
    next->~Meter();
}

// A state gone first leaves its objects nothing to release.
TEST(KindLifeTest, AnObjectOutlivingItsStateGoesQuietly)
{
    Meter meter;
    LuaState* const state = LuaState::Create(true);
    LuaObject table = state->GetGlobals().CreateTable("meter");
    LuaPlus::BindObject(table, &meter);
    table.Reset();
    LuaState::Destroy(state);
    meter.ReleaseBindings();
    EXPECT_EQ(meter.count, 1);
}

TEST_F(KindTest, ReleasingEverywhereReachesTheObjectsValuesOnly)
{
    Square first, second;
    LuaObject a = Table("a", &first);
    LuaObject b = Table("b", &first);
    LuaObject moved = Table("moved", &first);
    LuaObject other = Table("other", &second);
    // Bound to the second square since: it stays the second's.
    LuaPlus::BindObject(moved, &second);
    LuaPlus::ReleaseObjectEverywhere(state->GetCState(), &first);
    EXPECT_NE(Run("return a:Grow(1)").find("released KindTest::Square"), std::string::npos);
    EXPECT_NE(Run("return b:Grow(1)").find("released KindTest::Square"), std::string::npos);
    EXPECT_EQ(Run("return moved:Grow(1)"), "3");
    EXPECT_EQ(Run("return other:Grow(1)"), "4");
    // Released twice, or an object never bound: nothing happens.
    LuaPlus::ReleaseObjectEverywhere(state->GetCState(), &first);
    Other never;
    LuaPlus::ReleaseObjectEverywhere(state->GetCState(), &never);
    // Bound again after the release, the first is found again.
    LuaPlus::BindObject(a, &first);
    EXPECT_EQ(Run("return a:Grow(1)"), "3");
    LuaPlus::ReleaseObjectEverywhere(state->GetCState(), &first);
    EXPECT_NE(Run("return a:Grow(1)").find("released"), std::string::npos);
    EXPECT_EQ(Run("return other:Grow(1)"), "5");
}

// The index that release walks keeps an object while a value bound to it
// lives, through collections, and lets it go with its last value: objects
// bound and gone at ever new addresses do not pile up in it.
TEST_F(KindTest, TheBindingsIndexKeepsOnlyObjectsWithLiveValues)
{
    lua_State* const L = state->GetCState();
    Square kept;
    LuaObject held = Table("held", &kept);
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    LuaPlus::ReleaseObjectEverywhere(L, &kept);
    EXPECT_NE(Run("return held:Grow(1)").find("released KindTest::Square"), std::string::npos);

    // Two rounds, each at addresses of its own: the second finds the first's
    // room in the tables again, unless the first's entries are still there.
    std::vector<Other> first(20000), second(20000);
    const auto bindRound = [&](std::vector<Other>& objects) {
        for (Other& object : objects) {
            LuaObject table;
            table.AssignNewTable(state);
            LuaPlus::BindObject(table, &object);
        }
        lua_gc(L, LUA_GCCOLLECT, 0);
        lua_gc(L, LUA_GCCOLLECT, 0);
        return lua_gc(L, LUA_GCCOUNT, 0);
    };
    const int afterFirst = bindRound(first);
    const int afterSecond = bindRound(second);
    // The first round's 20000 entries left in would be some 6 MB more; the
    // tables' room may still grow a little.
    EXPECT_LT(afterSecond - afterFirst, 1024);
}

int WhatOfArgument2(lua_State* L)
{
    Shape* const shape = LuaPlus::GetObjectArgument<Shape>(L, 2);
    const std::string what = shape->What();
    lua_pushstring(L, what.c_str());
    return 1;
}

// Raised in place or thrown from guarded code, a hand-written check names
// the kind it wanted and what came.
TEST_F(KindTest, HandWrittenChecksNameTheKindExpected)
{
    Square square;
    Table("sq", &square);
    globals.Register("Raw", &RawGaugeCheck);
    globals.Register("Checked", &LuaPlus::Guarded<&GuardedGaugeCheck>);
    const std::pair<const char*, const char*> rows[] = {
        {"return Raw(5)", "bad argument #1 to 'Raw' (KindTest::Gauge expected, got number)"},
        {"return Raw(sq)", "bad argument #1 to 'Raw' (KindTest::Gauge expected, got KindTest::Square)"},
        {"return Checked({})", "bad argument #1 to 'Checked' (a gauge of this test expected, got table without __object)"},
        {"return Checked()", "bad argument #1 to 'Checked' (a gauge of this test expected, got no value)"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Run(row.first), std::string("error: test:1: ") + row.second);
}

TEST_F(KindTest, CheckedReadsInsideGuardedCode)
{
    Square square;
    Table("sq", &square);
    globals.Register("Guarded", &LuaPlus::Guarded<&WhatOfArgument2>);
    EXPECT_EQ(Run("return Guarded(1, sq)"), "square");
    EXPECT_EQ(Run("return Guarded(1, {})"),
              "error: test:1: bad argument #2 to 'Guarded' (KindTest::Shape expected, got table without __object)");
}

} // namespace
