/*
 * Exercises the functions that native code adds to Lua's globals, by running short scripts and
 * comparing their results, error texts or log entries. Most checks go through the fixture's
 * helpers: Run yields the error text, empty on success, while Number, Text, Boolean and Eval
 * evaluate an expression. Some tests change state that outlives a script, such as the random
 * generator, a logger's level or the loading tracker, and the last two are put back before the
 * test ends.
 */
#include "library/dev/src/lua/Functions.h"

#include <cmath>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/lua/GlobalState.h"
#include "library/dev/src/lua/tests/support/ScriptTest.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/Random.h"
#include "library/dev/src/sys/SystemInit.h"
#include "library/dev/src/sys/Unicode.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using LUATEST::ScriptTest;

class FunctionsTest : public ScriptTest
{
};

// Works without the fixture because the check happens in the child process of EXPECT_EXIT, which
// builds its own state and can report only through its exit code. The expected number is the one
// RandomRanges gets after math.randomseed(5489), so an unseeded generator starts as if seeded with
// 5489.
TEST(FunctionsFreshProcessTest, FirstRandomNumberOfTheProcess)
{
    EXPECT_EXIT(
        {
            LuaPlus::LuaState* state = LUA::CreateGlobalState();
            LUA::Functions::Register(state);
            lua_State* L = state->GetCState();
            luaL_dostring(L, "return math.random()");
            std::_Exit(lua_tonumber(L, -1) == 3499211612.0 / 4294967296.0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(FunctionsTest, RandomRanges)
{
    Run("math.randomseed(5489)");
    // A 32-bit draw divided by 2^32 lies in [0, 1): 3499211612 / 4294967296 is about 0.8147.
    EXPECT_EQ(Number("math.random()"), 3499211612.0 / 4294967296.0);
    // A numeric string is not taken as a bound: the result stays below 1, where math.random(6)
    // would give 1 to 6.
    EXPECT_EQ(Number("math.random('6')") < 1, true);

    std::set<double> dice;
    std::set<double> negative;
    // Comparing whole sets shows that both ends of each range are reached and nothing lies
    // outside. With 600 draws, the chance of missing a given face is (5/6)^600, below 10^-47.
    for (int i = 0; i < 600; ++i) {
        dice.insert(Number("math.random(6)"));
        negative.insert(Number("math.random(-5, -1)"));
    }
    EXPECT_EQ(dice, (std::set<double>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(negative, (std::set<double>{-5, -4, -3, -2, -1}));

    Run("math.randomseed(42) a = {} for i = 1, 20 do a[i] = math.random(1000) end");
    Run("math.randomseed(42) same = true for i = 1, 20 do same = same and a[i] == math.random(1000) end");
    EXPECT_TRUE(Boolean("same"));
    // Separate from Lua's own generator and the C library's.
    SYS::GetRndGenerator().Seed(7);
    const double viaLua = Number("math.random()");
    SYS::GetRndGenerator().Seed(7);
    // Script and native code draw from one generator: after the same seed, the first script number
    // equals the first native draw scaled by 2^32.
    EXPECT_EQ(viaLua, SYS::GetRndGenerator().NextUInt32() / 4294967296.0);

    // One argument means a range from 1, so math.random(0) asks for 1 to 0 and is refused just
    // like 5 to 1.
    EXPECT_NE(Run("math.random(5, 1)").find("interval is empty"), std::string::npos);
    EXPECT_NE(Run("math.random(0)").find("interval is empty"), std::string::npos);
    EXPECT_NE(Run("math.randomseed('x')").find("bad argument #1 to 'randomseed'"), std::string::npos);
}

TEST_F(FunctionsTest, RoundAndBitwiseOperations)
{
    // Rounding sends halves upwards: 2.5 gives 3, but -2.5 gives -2. Bit operations work on 52
    // bits: not 0 is 2^52 - 1, and 1 shifted left by 51 survives while 52 pushes it out. A shift
    // count of 256 acts like 0, though 64 clears the value. Right shifts keep the sign: -8 becomes
    // -4, read as 2^52 - 4.
    const std::pair<const char*, double> rows[] = {
        {"math.round(2.5)", 3},
        {"math.round(-2.5)", -2},
        {"math.round(-2.6)", -3},
        {"math.bitwiseor(1, 2, 4)", 7},
        {"math.bitwiseand(-1, 255)", 255},
        {"math.bitwisexor(6, 3)", 5},
        {"math.bitwisenot(0)", 4503599627370495.0},
        {"math.bitwiseleftshift(1, 52)", 0},
        {"math.bitwiseleftshift(1, 51)", 2251799813685248.0},
        {"math.bitwiseleftshift(1, 64)", 0},
        {"math.bitwiseleftshift(1, 256)", 1},
        {"math.bitwiserightshift(-8, 1)", 4503599627370492.0},
        {"math.bitwiserightshift(-1, 100)", 4503599627370495.0},
        {"math.bitwiserightshift(256, 4)", 16},
        {"math.bitwiseor('3', 4)", 7},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        EXPECT_EQ(Number(row.first), row.second);
    }
    // Unlike the bitwise functions, which accept '3' above, round refuses a numeric string.
    EXPECT_EQ(Run("math.round('2')"), "test:1: bad argument #1 to 'round' (bad argument)");
    EXPECT_NE(Run("math.bitwiseor(1)").find("bad argument #2 to 'bitwiseor' (number expected, got no value)"),
              std::string::npos);
    // 5 is binary 101, so bits 1 and 3, counted from one, are set. Clear bits have no key at all,
    // hence the count of 2.
    EXPECT_TRUE(Boolean("(function() local t = math.unpackbitfield(5) "
                        "local n = 0 for k in pairs(t) do n = n + 1 end return n == 2 and t[1] and t[3] end)()"));
}

TEST_F(FunctionsTest, RaceClockTexts)
{
    // UTF-8 for U+202D, the left-to-right override, which keeps the clock's order inside
    // right-to-left text.
    const std::string ltr = "\xE2\x80\xAD";
    // Minutes, seconds and hundredths, rounded to the nearest hundredth: 5 ms shows 01 and 4 ms
    // shows 00. 83456 ms is 1 min 23.456 s, hence 46 at the end. Minutes run past 59, as there is
    // no hour field.
    const std::pair<const char*, std::string> rows[] = {
        {"string.FormatTimeInMilliseconds(0)", ltr + "00:00'00\""},
        {"string.FormatTimeInMilliseconds(5)", ltr + "00:00'01\""},
        {"string.FormatTimeInMilliseconds(4)", ltr + "00:00'00\""},
        {"string.FormatTimeInMilliseconds(83456)", ltr + "01:23'46\""},
        {"string.FormatTimeInMilliseconds(3600000)", ltr + "60:00'00\""},
        {"string.FormatTimeInMilliseconds(-1234)", ltr + "-00:01'23\""},
        {"string.FormatTimeInSeconds(83.456)", ltr + "01:23'46\""},
        {"string.FormatTimeInMilliseconds(83456.9)", ltr + "01:23'46\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        EXPECT_EQ(Text(row.first), row.second);
    }
    // The fraction is cut off towards zero; rounding would give -1234568.
    EXPECT_EQ(Text("string.LocalizedInteger(-1234567.9)"), "-1234567");
}

TEST_F(FunctionsTest, BoostFormat)
{
    EXPECT_EQ(Text("boost.format('%1% and %2%', 1, 'two')"), "1 and two");
    // Surplus arguments are dropped, whereas a missing one is an error further down.
    EXPECT_EQ(Text("boost.format('%1% %2%', 1.5, 'x', 'surplus')"), "1.5 x");
    EXPECT_EQ(Text("boost.format('%s-%d', 'a', 3)"), "a-3");

    const TST::LogCapture capture;
    // A nil or table argument does not stop the formatting: a placeholder goes into the text and
    // the log names the position, counted from 1 after the format.
    EXPECT_EQ(Text("boost.format('[%1%]', nil)"), "[<nil>]");
    EXPECT_TRUE(capture.Contains("BoostFormat: param at position 1 is nil.", "ERROR", "Quarrow.LUA"));
    EXPECT_EQ(Text("boost.format('%1% %2%', 1, {})"), "1 <table>");
    EXPECT_TRUE(
        capture.Contains("BoostFormat: param at position 2 is not a number nor a string.", "ERROR", "Quarrow.LUA"));

    // Errors of the formatter reach the script as Lua errors.
    EXPECT_NE(Run("boost.format('%1% %2%', 1)").find("too_few_args"), std::string::npos);
    EXPECT_NE(Run("boost.format('%1% %', 1)").find("bad_format_string"), std::string::npos);
    EXPECT_EQ(Text("boost.format(12)"), "12");
}

TEST_F(FunctionsTest, UnicodeRegularExpressions)
{
    // The pattern must cover the whole text, so finding b inside abc is not enough.
    EXPECT_FALSE(Boolean("boost.unicodeRegexMatch('abc', 'b')"));
    EXPECT_TRUE(Boolean("boost.unicodeRegexMatch('abc', 'a.c')"));
    // The text is five bytes but three characters, so \w{3} matches only if the pattern counts
    // characters. The backslashes are doubled once for C++ and once for Lua.
    EXPECT_TRUE(Boolean("boost.unicodeRegexMatch('\xC3\xA9t\xC3\xA9', '\\\\w{3}')"));
    EXPECT_EQ(Text("boost.unicodeRegexReplace('h\xC3\xA9llo w\xC3\xB6rld', '[\xC3\xA9\xC3\xB6]', '_')"), "h_llo w_rld");
    EXPECT_EQ(Text("boost.unicodeRegexReplace('a1b22', '(\\\\d+)', '<$1>')"), "a<1>b<22>");
    EXPECT_NE(Run("boost.unicodeRegexMatch('abc', '(')"), "");
    EXPECT_EQ(Run("boost.unicodeRegexMatch(1, 'a')"), "test:1: bad argument #1 to 'unicodeRegexMatch' (bad argument)");
}

TEST_F(FunctionsTest, ShuffleKeepsTheValuesAsASequence)
{
    Run("t = {10, 20, key = 30} table.shuffle(t)");
    EXPECT_EQ(Number("#t"), 3);
    EXPECT_TRUE(Eval("t.key").IsNil());
    // The sum is the same in any order, so the check does not depend on the shuffle. The value 30
    // is kept, but its key is replaced by an index.
    EXPECT_EQ(Number("t[1] + t[2] + t[3]"), 60);
    EXPECT_TRUE(Boolean("(function() local n = 0 for _ in pairs(t) do n = n + 1 end return n == 3 end)()"));
    Run("e = {} table.shuffle(e)");
    EXPECT_TRUE(Eval("next(e)").IsNil());
    EXPECT_NE(Run("table.shuffle(5)").find("table expected"), std::string::npos);
}

TEST_F(FunctionsTest, GeneralFunctions)
{
    EXPECT_EQ(Text("gettext('Hello')"), "Hello");
    EXPECT_EQ(Text("gettext_noop('Hi')"), "Hi");
    EXPECT_EQ(Run("gettext(5)"), "test:1: bad argument #1 to 'gettext' (bad argument)");

    // A variable that was not set reads as 0, not nil.
    EXPECT_EQ(Number("Test.GetVariable('never set')"), 0);
    Run("Test.SetVariable('speed', 4.5)");
    EXPECT_EQ(Number("Test.GetVariable('speed')"), 4.5);
    EXPECT_EQ(Run("Test.SetVariable('speed', '1')"), "test:1: bad argument #2 to 'SetVariable' (bad argument)");

    // The host code page is the locale's narrow character set.
    std::string expected;
    ASSERT_TRUE(SYS::Unicode::AnsiToUtf8("caf\xE9", expected));
    // Lua escapes are decimal: \233 is the byte 0xE9 of the expected text.
    EXPECT_EQ(Text("HostToUtf8('caf\\233')"), expected);
    EXPECT_EQ(Text("Utf8ToHost(HostToUtf8('caf\\233'))"), "caf\xE9");
    EXPECT_EQ(Text("Utf8ToHost('plain')"), "plain");
    // The bytes 255 and 254 cannot occur in UTF-8; the failed conversion gives nil instead of
    // raising an error.
    EXPECT_TRUE(Eval("Utf8ToHost('\\255\\254')").IsNil());
    EXPECT_EQ(Text("HostToUtf8(12)"), "12");

    for (const char* name : {"GC_get_back_ptr_info", "GC_print_backtrace", "Backtrace", "BreakLeak", "LogObject",
                             "GC_gcollect", "gccollect", "GC_disable", "GC_enable", "ReloadLoggerConfiguration"})
        EXPECT_TRUE(Eval(name).IsFunction()) << name;
    EXPECT_EQ(Run("GC_disable() GC_enable() gccollect() Backtrace(1, 2)"), "");
}

TEST_F(FunctionsTest, RegistrationKeepsTranslationsAndReplacesTables)
{
    Run("gettext = function(s) return 'translated' end Test.mine = 1 boost.mine = 1");
    // Registers a second time over the script's changes: gettext and the Test table are kept,
    // while boost is built anew and loses the added field.
    LUA::Functions::Register(state);
    EXPECT_EQ(Text("gettext('x')"), "translated");
    EXPECT_EQ(Number("Test.mine"), 1);
    EXPECT_TRUE(Eval("boost.mine").IsNil());
    Run("os.sleep = 'mine'");
    LUA::Functions::Register(state);
    // An existing os.sleep is kept even though it is no function.
    EXPECT_EQ(Text("os.sleep"), "mine");
}

TEST_F(FunctionsTest, PrintLogsAtTheScriptLocation)
{
    const TST::LogCapture capture;
    Run("\nprint('hello', 'ignored')");
    const TST::LogEntry* entry = capture.Find("hello");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->level, "INFO");
    EXPECT_EQ(entry->logger, "Quarrow.LUA.Print");
    EXPECT_EQ(entry->source, "test");
    EXPECT_EQ(entry->line, 2);
    EXPECT_EQ(Run("print('%s%n')"), "");
    EXPECT_TRUE(capture.Contains("%s%n"));
    EXPECT_EQ(Run("print()"), "test:1: bad argument #1 to 'print' (string expected, got no value)");

    auto logger = SYS::Log::GetLogger("Quarrow.LUA.Print");
    logger->setLevel(log4cxx::Level::getWarn());
    const std::string silent = Run("print()");
    logger->setLevel(nullptr);
    // Below the logger's level, print returns before it checks its arguments: print() raised an
    // error above and passes here.
    EXPECT_EQ(silent, "");
}

class CountingTracker : public SYS::LoadingTracker
{
public:
    void Step() override { ++steps; }
    int steps = 0;
};

TEST_F(FunctionsTest, LoadingTrackerNeedsItsSelf)
{
    CountingTracker tracker;
    // The tracker is a local whose address is registered for the whole process, so it must be
    // cleared before the test returns.
    SYS::SetLoadingTracker(&tracker);
    EXPECT_EQ(Run("LoadingTracker:IncStep() LoadingTracker:IncStep()"), "");
    const std::string error = Run("LoadingTracker.IncStep()");
    SYS::ClearLoadingTracker();
    // The call with a dot passes no self and fails before it reaches Step, so only the two calls
    // with a colon count.
    EXPECT_EQ(tracker.steps, 2);
    EXPECT_NE(error.find("test:1: bad argument #1 to 'IncStep' ("), std::string::npos) << error;
    EXPECT_NE(error.find(" expected, got no value)"), std::string::npos) << error;
    // With no tracker set, a correct call is accepted and does nothing.
    EXPECT_EQ(Run("LoadingTracker:IncStep()"), "");
}

TEST_F(FunctionsTest, DebuggerIsInertWithoutADebugger)
{
    // No debugger was started: Break and Stop do nothing.
    EXPECT_EQ(Run("Debugger.Break() Debugger.Stop()"), "");
    EXPECT_FALSE(Boolean("Debugger.IsConnected()"));
    EXPECT_TRUE(Eval("CLN").IsTable());
}

} // namespace
