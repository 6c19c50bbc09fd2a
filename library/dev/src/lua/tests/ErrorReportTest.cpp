/*
 * Checks the text and log output produced for Lua errors and call stacks, and the rendering of Lua
 * values as Lua source. Two native callbacks, registered as script globals, look at the stack
 * while script functions are still active: one hands its text back through a file-level string,
 * the other writes to the log. Log expectations need a LogCapture made before the call under test.
 * The dump tests also fix the key order, the marks for shared tables and the size limit.
 */
#include "library/dev/src/lua/ErrorReport.h"

#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaFunction.h"
#include "library/dev/src/lua/tests/support/ScriptTest.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using LUATEST::ScriptTest;

class ErrorReportTest : public ScriptTest
{
};

// Carries the text out of the callback, which has no parameters or result; the test reads it once
// Run has returned.
std::string capturedStack;

void CaptureStack()
{
    capturedStack = LUA::CallStackToString(LUA::GetGlobalState());
}

TEST_F(ErrorReportTest, CallStackTextWithLocals)
{
    state->GetGlobals().RegisterDirect("CaptureStack", &CaptureStack);
    Run("function f(a)\n"
        "  local t = {}\n"
        "  local b = false\n"
        "  local s = 'text'\n"
        "  local n = 2.5\n"
        "  local nothing\n"
        "  CaptureStack()\n"
        "end\n"
        "f(7)");
    // Innermost frame first. The parameter a is listed before the declared locals, and a local
    // without a value still appears, as nil. The C frame has no source line and shows -1.
    EXPECT_EQ(capturedStack,
              "=[C](-1) : C global CaptureStack\n"
              "\tno local variable\n"
              "=test(7) : Lua global f\n"
              "\tvariables:\n"
              "\t- a = (number) 7\n"
              "\t- t = (table)\n"
              "\t- b = (boolean) false\n"
              "\t- s = (string) text\n"
              "\t- n = (number) 2.5\n"
              "\t- nothing = (nil)\n"
              "=test(9) : main  ?\n"
              "\tno local variable\n");
    // Run has returned, so no function is active and the text is empty; a null state gives the
    // same result.
    EXPECT_EQ(LUA::CallStackToString(state), "");
    EXPECT_EQ(LUA::CallStackToString(static_cast<LuaPlus::LuaState*>(nullptr)), "");
}

void LogStack()
{
    // Fatal and this logger differ from the ERROR and Quarrow.LUA.Exception used by the reports
    // below, so a match proves that the arguments decide where the lines go.
    LUA::LogCallStack(LUA::GetGlobalState(), SYS::Log::GetLogger("Quarrow.QAL"), log4cxx::Level::getFatal());
}

TEST_F(ErrorReportTest, LogCallStackWritesOneMessageALine)
{
    state->GetGlobals().RegisterDirect("LogStack", &LogStack);
    const TST::LogCapture capture;
    Run("local function g() local t = {} LogStack() end g()");
    EXPECT_TRUE(capture.Contains("\t- t = (table)", "FATAL", "Quarrow.QAL")) << capture.Dump();
    EXPECT_TRUE(capture.Contains("=test(1) : Lua local g", "FATAL", "Quarrow.QAL")) << capture.Dump();
}

TEST_F(ErrorReportTest, ReportsWithAndWithoutState)
{
    const TST::LogCapture capture;
    LUA::ReportException(LuaPlus::LuaException("lost"));
    auto entries = capture.Entries();
    // Without a state there is no stack to print: just the notice, then the message.
    ASSERT_EQ(entries.size(), 2u) << capture.Dump();
    EXPECT_EQ(entries[0].message, "Exception without state!");
    EXPECT_EQ(entries[1].message, "lost");
    EXPECT_EQ(entries[1].level, "ERROR");
    EXPECT_EQ(entries[1].logger, "Quarrow.LUA.Exception");

    // Text from scripts is never a format.
    LUA::ReportError("100% %s %n");
    EXPECT_TRUE(capture.Contains("100% %s %n", "ERROR", "Quarrow.LUA.Exception"));

    auto* logger = SYS::Log::GetLogger("Quarrow.LUA.Exception").get();
    logger->setLevel(log4cxx::Level::getOff());
    LUA::ReportError("silent");
    // A null level makes the logger inherit from its parent again, so later tests still see its
    // errors.
    logger->setLevel(nullptr);
    EXPECT_FALSE(capture.Contains("silent"));
}

TEST_F(ErrorReportTest, GuardedCallsReportAndGoOn)
{
    Run("function greet(name) greeted = name end function fail() error('guarded failure') end");
    LUA::GuardedCall(Eval("greet"), "you");
    EXPECT_EQ(Text("greeted"), "you");
    const TST::LogCapture capture;
    LUA::GuardedCall(Eval("fail"));
    LUA::GuardedCall(Eval("nil"), "x");
    // Both failures count: fail raises inside Lua, while the nil value is refused before anything
    // runs. Each writes one header.
    EXPECT_EQ(capture.Count("Exception stack trace:", "ERROR"), 2);
    EXPECT_TRUE(capture.Contains("m_functionObj.IsFunction()", "ERROR"));
    // Success and failure must both leave the Lua stack level, or values would pile up with every
    // guarded call.
    EXPECT_EQ(lua_gettop(state->GetCState()), 0);
}

TEST_F(ErrorReportTest, DumpToString)
{
    EXPECT_EQ(LUA::DumpToString(state, "x", Eval("nil")), "");
    EXPECT_EQ(LUA::DumpToString(nullptr, "x", Eval("{}")), "");
    // Keys come out sorted, a before b, although the constructor names b first. The string holds a
    // real carriage return and newline, which are written back as escapes.
    EXPECT_EQ(LUA::DumpToString(state, "t", Eval("{b = 2, a = 'x\\r\\n'}")), "t = {\n\ta = \"x\\r\\n\",\n\tb = 2,\n}");
    EXPECT_EQ(Text("dumpString(5, 'n')"), "n = 5");
    EXPECT_EQ(Text("dumpString(nil, 'n')"), "");
    EXPECT_NE(Run("dumpString({}, 5)").find("bad argument #2 to 'dumpString'"), std::string::npos);

    // One piece far beyond the 800 bytes of a fixed buffer.
    const std::string longText(5000, 'q');
    EXPECT_EQ(LUA::DumpToString(state, "s", Eval("string.rep('q', 5000)")), "s = \"" + longText + "\"");
}

// A table reached again is written once, then named: 24 levels each
// holding the next one twice once cost 2^24 copies of the last table (52 s,
// more than 4 GB).
TEST_F(ErrorReportTest, DumpToStringWritesEachTableOnce)
{
    // Builds 25 tables, the root and 24 more, each but the last reachable through both a and b of
    // its parent.
    Run("chain = {} local t = chain for i = 1, 24 do local n = {} t.a = n t.b = n t = n end t.leaf = 1");
    const std::string text = LUA::DumpToString(state, "chain", Eval("chain"));
    std::size_t braces = 0;
    for (const char c : text)
        braces += c == '{' ? 1 : 0;
    EXPECT_EQ(braces, 25u);
    EXPECT_LT(text.size(), 4000u);
    // The mark names the path by which the table was first written: inside chain.a, key a comes
    // before b, so b refers to chain.a.a.
    EXPECT_NE(text.find("\t\tb = nil --[[same as chain.a.a]],\n"), std::string::npos) << text.substr(0, 400);
    EXPECT_NE(text.find("leaf = 1"), std::string::npos);
    // The path starts with the name given to the dump, here p, not with the global's name.
    EXPECT_EQ(Text("dumpString({x = chain, y = chain}, 'p'):match('y = ([^\\n]*)')"), "nil --[[same as p.x]],");

    // The name survives keys that would close a plain comment; the text is
    // still Lua.
    Run("shared = {1} e = {} odd = {[']]'] = shared, [']='] = e, z = shared, zy = e}");
    const std::string odd = LUA::DumpToString(state, "odd", Eval("odd"));
    EXPECT_NE(odd.find("\tz = nil --[=[same as odd[\"]]\"]]=],\n\tzy = nil --[=[same as odd[\"]=\"]]=],\n"),
              std::string::npos)
        << odd;
    // Loads the dump back as Lua: the first occurrence of the shared table is complete, and the
    // later one reads as nil because the mark is only a comment.
    EXPECT_EQ(Run("local f = assert(loadstring('local ' .. dumpString(odd, 'odd') .. ' return odd'))"
                  " local copy = f() assert(copy[']]'][1] == 1 and copy.z == nil)"),
              "");
}

// The text stops at its budget, marked, and what was open is closed.
TEST_F(ErrorReportTest, DumpToStringIsBounded)
{
    // At least 30000 * 100 = 3000000 bytes of strings, nearly three times the limit.
    Run("big = {} for i = 1, 30000 do big[i] = {string.rep('x', 100)} end");
    const std::string text = LUA::DumpToString(state, "big", Eval("big"));
    EXPECT_LE(text.size(), (std::size_t(1) << 20) + 100);
    EXPECT_GT(text.size(), (std::size_t(1) << 20) - 1000);
    const std::string end = "--[[cut: the dump is over 1048576 bytes]]}";
    ASSERT_GE(text.size(), end.size());
    // A cut between two entries leaves one brace to close, a cut inside an inner table leaves two;
    // the second comparison allows for that extra character.
    EXPECT_TRUE(text.compare(text.size() - end.size(), end.size(), end) == 0 ||
                text.compare(text.size() - end.size() - 1, end.size(), end) == 0)
        << text.substr(text.size() - 200);
    // One piece past the budget is left out whole.
    const std::string huge = LUA::DumpToString(state, "s", Eval("string.rep('q', 2^21)"));
    // 2^21 is 2097152 bytes, twice the limit, so only the name and the mark remain.
    EXPECT_EQ(huge, "s = --[[cut: the dump is over 1048576 bytes]]");
}

} // namespace
