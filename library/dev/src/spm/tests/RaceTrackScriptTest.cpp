#include "library/dev/src/spm/RaceTrackScript.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"

using SPM::Mtx4x3;
using SPM::V3d;

namespace {

// Returns fixed or argument-derived values so a test can tell which call produced them. GetCenter
// and the two matrix getters leave no entry in calls, so they are checked through their results
// alone.
class RecordingTrack : public SPM::RaceTrackScript_ABC
{
public:
    float GetTagDistance(const std::string& tag) override
    {
        calls.push_back("GetTagDistance " + tag);
        return 42.5f;
    }
    V3d GetCenter() override { return V3d(1, 2, 3); }
    void AddTrackPoint(const std::string& name, float value) override
    {
        // The cast to int keeps the text short, 7 rather than 7.000000, but drops any fraction, so
        // tests should pass whole numbers here.
        calls.push_back("AddTrackPoint " + name + " " + std::to_string(int(value)));
    }
    void AddSegmentLinear(const V3d& from, const V3d& to) override
    {
        calls.push_back("AddSegmentLinear " + from.ToString() + " / " + to.ToString());
    }
    void AddSegmentArc(const V3d& from, const V3d& to, float value) override
    {
        calls.push_back("AddSegmentArc " + from.ToString() + " / " + to.ToString() + " " + std::to_string(int(value)));
    }
    Mtx4x3 GetMatrixAtDistance(float distance) override
    {
        // Gives the tests a native exception to provoke: a negative distance must surface in the
        // script as an error carrying this text.
        if (distance < 0)
            throw std::runtime_error("no such distance");
        return Mtx4x3(V3d(distance, 0, 0));
    }
    Mtx4x3 GetMatrixAtRelativeTrackPosition(float position, float offset) override
    {
        // The two arguments go to different components, so a script reading pos[2] sees the offset
        // and would notice swapped arguments.
        return Mtx4x3(V3d(position, offset, 0));
    }

    std::vector<std::string> calls;
};

class RaceTrackScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        state = LuaPlus::LuaState::Create(true);
        LuaPlus::LuaObject globals = state->GetGlobals();
        LuaPlus::LuaObject table = globals.CreateTable("track");
        // The table refers to the track member by address. TearDown destroys the Lua state before
        // the fixture's members go away, so the binding does not outlive the track.
        LuaPlus::BindObject(table, &track);
        SPM::RaceTrackScript_ABC::RegisterMethods(table);
        // Returned vectors and matrices are expected to carry these global tables as metatables,
        // and the scripts compare them by identity, so both must exist before a chunk runs.
        globals.CreateTable("Vector_metatable");
        globals.CreateTable("Matrix_metatable");
    }
    void TearDown() override { LuaPlus::LuaState::Destroy(state); }

    // The error text of a failed chunk, empty on success.
    std::string Run(const std::string& code)
    {
        lua_State* L = state->GetCState();
        if (luaL_dostring(L, code.c_str()) == 0)
            return "";
        // A failed chunk leaves its message on the stack. It is copied before the pop because Lua
        // may free the string afterwards, and the pop keeps the stack level across calls.
        std::string message = lua_tostring(L, -1);
        lua_pop(L, 1);
        return message;
    }

    double Number(const char* name)
    {
        lua_State* L = state->GetCState();
        lua_getglobal(L, name);
        // A global that is unset or not a number reads as 0, so the tests compare against nonzero
        // values.
        const double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }

    LuaPlus::LuaState* state = nullptr;
    RecordingTrack track;
};

} // namespace

TEST_F(RaceTrackScriptTest, MethodsReachTheTrack)
{
    EXPECT_EQ("", Run("d = track:GetTagDistance('Start')"));
    EXPECT_EQ(42.5, Number("d"));
    EXPECT_EQ("", Run("c = track:GetCenter(); cx, cz = c[1], c[3];"
                      "same = getmetatable(c) == Vector_metatable"));
    EXPECT_EQ(1.0, Number("cx"));
    EXPECT_EQ(3.0, Number("cz"));
    EXPECT_EQ("", Run("ok = same and 1 or 0"));
    EXPECT_EQ(1.0, Number("ok"));
    EXPECT_EQ("", Run("track:AddTrackPoint('Finish', 7)"));
    EXPECT_EQ("", Run("track:AddSegmentLinear({1, 2, 3}, {4, 5, 6})"));
    EXPECT_EQ("", Run("track:AddSegmentArc({0, 0, 0}, {1, 0, 0}, 90)"));
    EXPECT_EQ("", Run("m = track:GetMatrixAtDistance(12); px = m.pos[1]; ux = m.up[2];"
                      "mm = getmetatable(m) == Matrix_metatable and 1 or 0"));
    EXPECT_EQ(12.0, Number("px"));
    EXPECT_EQ(1.0, Number("ux"));
    EXPECT_EQ(1.0, Number("mm"));
    EXPECT_EQ("", Run("r = track:GetMatrixAtRelativeTrackPosition(0.5, 2).pos[2]"));
    EXPECT_EQ(2.0, Number("r"));
    // The vector arguments were plain Lua tables, so this also checks that {1, 2, 3} arrives as a
    // vector with its components in order.
    EXPECT_EQ((std::vector<std::string>{"GetTagDistance Start", "AddTrackPoint Finish 7",
                                        "AddSegmentLinear 1 2 3 / 4 5 6", "AddSegmentArc 0 0 0 / 1 0 0 90"}),
              track.calls);
}

TEST_F(RaceTrackScriptTest, WrongArgumentKindsRaiseBadArgument)
{
    // The position counts the object itself as argument 1, so the first argument written in the
    // parentheses is number 2.
    struct Row
    {
        const char* code;
        int position;
    };
    // The kinds are checked strictly: Lua would readily turn the number 1 into a string, yet it is
    // refused as a name. An argument left out is reported like one of the wrong kind.
    const Row rows[] = {
        {"track:GetTagDistance(5)", 2},
        {"track:AddTrackPoint('a', 'b')", 3},
        {"track:AddTrackPoint(1, 2)", 2},
        {"track:AddSegmentLinear({1, 2, 3}, 4)", 3},
        {"track:AddSegmentArc({0, 0, 0}, 5, 1)", 3},
        {"track:AddSegmentArc({0, 0, 0}, {1, 0, 0})", 4},
        {"track:GetMatrixAtDistance('far')", 2},
        {"track:GetMatrixAtRelativeTrackPosition(1)", 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        // Called with ':', Lua leaves the object out of the number it prints;
        // called with '.', the position is the one checked.
        const std::string method = Run(row.code);
        EXPECT_NE(std::string::npos, method.find("bad argument #" + std::to_string(row.position - 1))) << method;
        std::string dotted = row.code;
        const std::size_t colon = dotted.find(':');
        const std::size_t open = dotted.find('(');
        // Rewrites the method call as a plain call with the object passed by hand. For
        // track:GetTagDistance(5), colon is 5 and open is 20, so the first substr takes 15
        // characters, the name with its opening bracket, and the result is
        // track.GetTagDistance(track, 5).
        dotted = "track." + dotted.substr(colon + 1, open - colon) + "track" +
                 (dotted[open + 1] == ')' ? "" : ", ") + dotted.substr(open + 1);
        const std::string plain = Run(dotted);
        EXPECT_NE(std::string::npos, plain.find("bad argument #" + std::to_string(row.position))) << dotted << plain;
    }
    // Arguments are checked before the native method runs, so a refused call leaves no trace on
    // the track.
    EXPECT_TRUE(track.calls.empty());
}

TEST_F(RaceTrackScriptTest, NativeFailuresAndStaleTablesBecomeScriptErrors)
{
    EXPECT_NE(std::string::npos, Run("track:GetMatrixAtDistance(-1)").find("no such distance"));
    // An empty table has no bound object to call, and the error names the missing __object field.
    EXPECT_NE(std::string::npos, Run("track.GetCenter({})").find("__object"));
    // After two failed chunks the same state must still run ordinary code.
    EXPECT_EQ("", Run("ok = 1"));
}
