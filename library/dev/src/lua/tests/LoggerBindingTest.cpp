/*
 * Runs small Lua chunks that log through the script-side Logger table and checks the logger name,
 * level and source location of the events that reach a log capture. Run returns an empty string
 * when a chunk succeeds and the error text when it fails, so the checks on refused arguments
 * compare or search that string. Script loggers are thin tables over named native loggers: two
 * tables with one name share a level, and native code sees it too. A level therefore outlives the
 * Lua table that set it, which is why the fixture resets levels after a test.
 */
#include "library/dev/src/lua/LoggerBinding.h"

#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "library/dev/src/lua/GlobalState.h"
#include "library/dev/src/lua/tests/support/ScriptTest.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using LUATEST::ScriptTest;

class LoggerBindingTest : public ScriptTest
{
protected:
    void TearDown() override
    {
        // A null level makes a log4cxx logger inherit from its parent again, so a level left on
        // these names does not filter the events of a later test.
        for (const char* name : {"Quarrow.LUA", "Quarrow.LUA.Levels", "Quarrow.LUA.Unknown", "Quarrow.SPM"})
            SYS::Log::GetLogger(name)->setLevel(nullptr);
        ScriptTest::TearDown();
    }
};

TEST_F(LoggerBindingTest, LoggerNames)
{
    // An empty name gives the root of the script loggers. A name that begins with Quarrow is kept
    // as it is, even without a dot after it, as QuarrowX shows; other names go below the script
    // root.
    const std::pair<const char*, const char*> rows[] = {
        {"", "Quarrow.LUA"},
        {"Quarrow.SPM", "Quarrow.SPM"},
        {"QuarrowX", "QuarrowX"},
        {"Game.Menu", "Quarrow.LUA.Game.Menu"},
        {"Unknown", "Quarrow.LUA.Unknown"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        EXPECT_EQ(LUA::GetScriptLoggerName(row.first), row.second);
    }
}

TEST_F(LoggerBindingTest, LoggersLogOnTheirNames)
{
    const TST::LogCapture capture;
    // The Logger table is itself a logger, on the name Unknown, so it works without a Get. Numbers
    // pass as names and as messages: 12 ends up as Quarrow.LUA.12 and 42 as the text "42".
    Run("Logger.Get(''):Info('on the root of scripts')\n"
        "GetLogger('Game'):Warn('game warning')\n"
        "Logger:Error('default')\n"
        "Logger.Get(12):Info('numbered')\n"
        "Logger.Get('Quarrow.SPM'):Warning(42)");
    EXPECT_TRUE(capture.Contains("on the root of scripts", "INFO", "Quarrow.LUA"));
    EXPECT_TRUE(capture.Contains("game warning", "WARN", "Quarrow.LUA.Game"));
    EXPECT_TRUE(capture.Contains("default", "ERROR", "Quarrow.LUA.Unknown"));
    EXPECT_TRUE(capture.Contains("numbered", "INFO", "Quarrow.LUA.12"));
    EXPECT_TRUE(capture.Contains("42", "WARN", "Quarrow.SPM"));
    EXPECT_EQ(Run("Logger:Info({})"), "test:1: bad argument #1 to 'Info' (string expected, got table)");
    EXPECT_NE(Run("Logger.Get({})").find("bad argument #1 to 'Get' (string expected, got table)"), std::string::npos);
    // Called with a dot, the first argument takes the place of the logger. The two searches leave
    // out the type name between them, so the test does not depend on it.
    EXPECT_NE(Run("Logger.Info(5, 'x')").find("bad argument #1 to 'Info' ("), std::string::npos);
    EXPECT_NE(Run("Logger.Info(5, 'x')").find(" expected, got number)"), std::string::npos);
    EXPECT_NE(Run("Logger.Info({}, 'x')").find(" expected, got table without __object)"), std::string::npos);
    // Another object's table, or a table holding another userdata, is no logger.
    EXPECT_NE(Run("Logger.Info(LoadingTracker or {__object = io.stdout}, 'x')").find("bad argument #1 to 'Info'"),
              std::string::npos);
    EXPECT_NE(Run("Logger.Info({__object = io.stdout}, 'x')").find("bad argument #1 to 'Info'"), std::string::npos);
}

TEST_F(LoggerBindingTest, LevelsAreSharedByName)
{
    const TST::LogCapture capture;
    Run("a = Logger.Get('Levels') b = Logger.Get('Levels') a:SetLevelWarn()");
    EXPECT_FALSE(Boolean("b:IsEnabledForInfo()"));
    EXPECT_TRUE(Boolean("b:IsEnabledForWarn()"));
    EXPECT_FALSE(SYS::Log::GetLogger("Quarrow.LUA.Levels")->isInfoEnabled());

    // A disabled level looks at nothing; an enabled one formats and fails.
    EXPECT_EQ(Run("b:InfoF('%d', 'not a number') b:Info({})"), "");
    Run("b:SetLevelInfo()");
    EXPECT_NE(Run("b:InfoF('%d', 'not a number')").find("(number expected, got string)"), std::string::npos);
    Run("b:InfoF('%s=%d', 'x', 3)");
    EXPECT_TRUE(capture.Contains("x=3", "INFO", "Quarrow.LUA.Levels"));

    // Off ranks above Fatal and All below Trace, so these two calls test both ends of the scale,
    // again setting through one table and asking through the other.
    Run("b:SetLevelOff()");
    EXPECT_FALSE(Boolean("a:IsEnabledForFatal()"));
    Run("b:SetLevelAll()");
    EXPECT_TRUE(Boolean("a:IsEnabledForTrace()"));
    Run("b:SetLevelWarning() b:Trace('t') b:Debug('d') b:WarnF('%s', 'w')");
    EXPECT_FALSE(capture.Contains("t"));
    EXPECT_TRUE(capture.Contains("w", "WARN", "Quarrow.LUA.Levels"));

    // Native modules' loggers are reached by their full names.
    Run("Logger.Get('Quarrow.SPM'):SetLevelError()");
    EXPECT_FALSE(SYS::Log::GetLogger("Quarrow.SPM")->isWarnEnabled());
}

TEST_F(LoggerBindingTest, EventsCarryTheScriptLocation)
{
    const TST::TempDir dir;
    // DoFile gets a relative name, so the working directory must be the temporary one, and must
    // stay so while system_complete builds the expected absolute path.
    const TST::ScopedCurrentDir cwd(dir.Path());
    dir.WriteFile("located.lua", "local function where()\n  Logger:Info('from a file')\nend\nwhere()\n");
    const TST::LogCapture capture;
    ASSERT_TRUE(LUA::DoFile(state, "located.lua"));
    const TST::LogEntry* entry = capture.Find("from a file");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->source, boost::filesystem::system_complete("located.lua").string());
    EXPECT_EQ(entry->function, "where");
    EXPECT_EQ(entry->line, 2);

    ASSERT_EQ(luaL_dostring(state->GetCState(), "Logger:Info('from a string')"), 0);
    entry = capture.Find("from a string");
    ASSERT_NE(entry, nullptr);
    // luaL_dostring uses the code itself as the chunk name, so the source shows the text of the
    // chunk in place of a path.
    EXPECT_EQ(entry->source, "[string \"Logger:Info('from a string')\"]");
    EXPECT_EQ(entry->line, 1);

    // Called from native code without a Lua caller: still logged.
    LUA::LogFromScript("native", state->GetCState(), SYS::Log::GetLogger("Quarrow.LUA"), log4cxx::Level::getWarn());
    entry = capture.Find("native");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->source, "");
    EXPECT_EQ(entry->line, 0);
}

// A script can reach an instance's collector metamethod and call it.
TEST_F(LoggerBindingTest, TheCollectorMetamethodTakesOnlyReferencesOnce)
{
    Run("l = Logger.Get('Released') ref = rawget(l, '__object') gc = getmetatable(ref).__gc");
    // The first two are userdata of other kinds, l is the table around the reference and not the
    // reference itself, and 42 is no userdata at all.
    for (const char* value : {"io.stdout", "newproxy(true)", "l", "42"})
        EXPECT_NE(Run(std::string("gc(") + value + ")").find("bad argument #1"), std::string::npos) << value;
    // The second call on the same reference must do nothing. The released logger then accepts
    // calls without an error but reports even Fatal as disabled.
    EXPECT_EQ(Run("gc(ref) gc(ref) l:Info('released') l:SetLevelWarn() assert(not l:IsEnabledForFatal())"), "");
    EXPECT_EQ(Run("Logger.Get('Released'):Info('a new one')"), "");
}

TEST_F(LoggerBindingTest, ScriptLoggersAreCollected)
{
    // Userdata with a collector metamethod is finalized in one cycle and freed in a later one,
    // hence two collections.
    Run("for i = 1, 2000 do local l = Logger.Get('Many') end collectgarbage() collectgarbage()");
    EXPECT_EQ(Run("Logger.Get('Many'):Info('still fine')"), "");
    EXPECT_TRUE(Eval("Logger.instanceMetatable.__index == Logger.instanceMetatable").GetBoolean());
    EXPECT_TRUE(Boolean("getmetatable(Logger.Get('x')) == Logger.instanceMetatable"));
    // Get reads the metatable from the Logger table at the time of the call, so clearing the field
    // changes loggers made afterwards.
    Run("Logger.instanceMetatable = nil");
    EXPECT_TRUE(Boolean("getmetatable(Logger.Get('x')) == nil"));
}

} // namespace
