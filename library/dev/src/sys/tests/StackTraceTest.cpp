/*
 * Checks how SYS::StackTrace captures addresses, resolves them to frames and writes these as log
 * lines or as one string. The formatting tests use small numbers as addresses and install
 * FakeResolve, so their expected text does not depend on the build. Their log lines pass through a
 * LogCapture, which must exist before the logging call, and are picked out by LoggedLines. The
 * tests at the end walk the real stack and depend on the program's symbols, line tables and call
 * depth.
 */
#include "library/dev/src/sys/StackTrace.h"

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/testsupport/LogCapture.h"

namespace {

const SYS::LoggerPtr& TestLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.QAL");
    return logger;
}

// The pointers are just numbers to switch on and print; nothing here reads through them.
const void* FakeAddress(uintptr_t n) { return reinterpret_cast<const void*>(n); }

// Frames by fake address: the test's stand-in for the symbol resolver.
SYS::StackFrame FakeResolve(const void* address)
{
    SYS::StackFrame frame;
    frame.address = address;
    // Each case fills the fields that lead to one form of output. An address without a case comes
    // back with nothing but the address set.
    switch (reinterpret_cast<uintptr_t>(address)) {
    case 0x10: // with source information
        frame.functionName = "_ZN4Game6UpdateEv";
        frame.undecoratedName = "Game::Update";
        frame.undecoratedFullName = "Game::Update(void)";
        frame.fileName = "c:/src/Game.cpp";
        frame.lineNumber = 12;
        break;
    case 0x20: // symbol only
        frame.functionName = "memcpy";
        frame.moduleName = "libc.so.6";
        break;
    case 0x30: // nothing known
        frame.moduleName = "client";
        break;
    case 0x40: // undecorated name without the symbol
        frame.undecoratedName = "Loader::Run";
        break;
    case 0x50: // the resolver lost the address
        frame.address = nullptr;
        break;
    }
    return frame;
}

std::vector<std::string> LoggedLines(const TST::LogCapture& capture)
{
    std::vector<std::string> lines;
    for (const TST::LogEntry& entry : capture.Entries())
        if (entry.source == "StackTrace") {
            // The level and logger are checked for each line here, so a test that reads its lines
            // this way must log at fatal level through TestLogger or expect no lines.
            EXPECT_EQ(entry.level, "FATAL");
            EXPECT_EQ(entry.logger, "Quarrow.QAL");
            lines.push_back(entry.message);
        }
    return lines;
}

// The array of addresses is gone when this returns, so the trace has to keep its own copy. A test
// may still replace the resolver afterwards.
SYS::StackTrace FakeTrace(const std::vector<uintptr_t>& frames)
{
    std::vector<const void*> addresses;
    for (const uintptr_t frame : frames)
        addresses.push_back(FakeAddress(frame));
    SYS::StackTrace trace;
    trace.SetFrames(addresses.data(), static_cast<unsigned>(addresses.size()));
    trace.SetResolver(&FakeResolve);
    return trace;
}

// The deepest call captures. Inlining would merge the calls into fewer frames, and the count would
// no longer follow from the depth.
__attribute__((noinline)) unsigned CaptureAtDepth(unsigned depth)
{
    if (depth == 0) {
        SYS::StackTrace trace;
        trace.Capture();
        return trace.GetCount();
    }
    const unsigned count = CaptureAtDepth(depth - 1);
    asm volatile("" ::: "memory"); // keeps the recursion a real call chain
    return count;
}

} // namespace

TEST(StackTraceTest, EmptyStackGivesOneInvalidEntry)
{
    TST::LogCapture capture;
    const SYS::StackTrace trace;
    EXPECT_EQ(trace.GetCount(), 0u);
    trace.LogMultiString(TestLogger(), log4cxx::Level::getFatal(), "> ");
    // The prefix "> " is missing on purpose: an invalid entry is written without it, in the log
    // and in the string.
    EXPECT_EQ(LoggedLines(capture), std::vector<std::string>{"Invalid Entry"});
    EXPECT_EQ(trace.ToString("> "), "Invalid Entry\n");
}

TEST(StackTraceTest, LogLinesFollowTheFrameInformation)
{
    TST::LogCapture capture;
    const SYS::StackTrace trace = FakeTrace({0x10, 0x20, 0x30, 0x40, 0x50});
    trace.LogMultiString(TestLogger(), log4cxx::Level::getFatal(), "> ");
    // The log form leaves out the module name even where the frame has one, as at 0x20. Without
    // source information it falls back to functionName alone, so 0x40 counts as unnamed although
    // its undecoratedName is set.
    const std::vector<std::string> expected = {
        "> c:/src/Game.cpp (12): Game::Update(void)",
        "> 0x20 (module-name not available): (filename not available) : memcpy",
        "> 0x30 (module-name not available): (filename not available) : (function-name not available)",
        "> 0x40 (module-name not available): (filename not available) : (function-name not available)",
        "Invalid Entry",
    };
    EXPECT_EQ(LoggedLines(capture), expected);
}

TEST(StackTraceTest, TextLinesNameTheModuleAndPreferUndecoratedNames)
{
    const SYS::StackTrace trace = FakeTrace({0x10, 0x20, 0x30, 0x40, 0x50});
    // The string form does show the module, in parentheses; the placeholder brings its own, hence
    // the double pair at 0x40. The name shown is the full undecorated one at 0x10, the undecorated
    // one at 0x40 and the raw symbol at 0x20.
    EXPECT_EQ(trace.ToString("  "), "  c:/src/Game.cpp (12): Game::Update(void)\n"
                                    "  0x20 (libc.so.6): (filename not available): memcpy\n"
                                    "  0x30 (client): (filename not available): (function-name not available)\n"
                                    "  0x40 ((module-name not available)): (filename not available): Loader::Run\n"
                                    "Invalid Entry\n");
}

TEST(StackTraceTest, FilterReplacesMatchingFrames)
{
    TST::LogCapture capture;
    const SYS::StackTrace trace = FakeTrace({0x10, 0x20});
    // In the log a filtered frame becomes the prefix and the expression itself; in the string
    // below it becomes a lone "-" without prefix. The line stays in both, so the number of lines
    // still equals the number of frames.
    trace.LogMultiString(TestLogger(), log4cxx::Level::getFatal(), "# ", "Game::.*");
    EXPECT_EQ(LoggedLines(capture), (std::vector<std::string>{
                                        "# Game::.*",
                                        "# 0x20 (module-name not available): (filename not available) : memcpy"}));
    // "Update" is just a part of the name, so the expression need not cover the whole of it.
    EXPECT_EQ(trace.ToString("# ", "Update"), "-\n# 0x20 (libc.so.6): (filename not available): memcpy\n");
    // An expression that does not compile filters nothing.
    EXPECT_EQ(trace.ToString("", "(unclosed"), "c:/src/Game.cpp (12): Game::Update(void)\n"
                                               "0x20 (libc.so.6): (filename not available): memcpy\n");
}

TEST(StackTraceTest, DisabledLevelLogsNothing)
{
    TST::LogCapture capture;
    const SYS::LoggerPtr quiet = SYS::Log::GetLogger("Quarrow.QAL.Quiet");
    quiet->setLevel(log4cxx::Level::getOff());
    FakeTrace({0x10}).LogMultiString(quiet, log4cxx::Level::getFatal(), "");
    // Loggers live on under their names, so the level is reset; a null level makes the logger
    // inherit from its parent again.
    quiet->setLevel(log4cxx::LevelPtr());
    EXPECT_TRUE(LoggedLines(capture).empty());
}

TEST(StackTraceTest, LongFrameTextIsCutToTheLineBuffer)
{
    // The resolver is a plain function pointer, and a function body can define a function for it
    // only as a static member of a local struct.
    struct Long
    {
        static SYS::StackFrame Resolve(const void* address)
        {
            SYS::StackFrame frame;
            frame.address = address;
            frame.fileName = std::string(4000, 'f');
            frame.undecoratedFullName = std::string(4000, 'n');
            return frame;
        }
    };
    SYS::StackTrace trace = FakeTrace({0x10});
    trace.SetResolver(&Long::Resolve);
    const std::string text = trace.ToString("");
    // The two texts together need over 8000 characters. The line is cut to 4095, and the newline
    // still follows as the 4096th.
    ASSERT_EQ(text.size(), 4096u);
    EXPECT_EQ(text.back(), '\n');
}

TEST(StackTraceTest, CaptureResolvesTheRunningProgram)
{
    SYS::StackTrace trace;
    trace.Capture();
    ASSERT_GT(trace.GetCount(), 2u);
    ASSERT_LE(trace.GetCount(), SYS::StackTrace::MaxFrames);
    // ResolveAddress is the real resolver, called directly without a trace.
    const SYS::StackFrame first = SYS::StackTrace::ResolveAddress(trace.GetAddress(0));
    EXPECT_EQ(first.address, trace.GetAddress(0));
    EXPECT_FALSE(first.moduleName.empty());
    // The innermost frames may lie in the system library when it is shared;
    // the test program is among the callers.
    bool program = false;
    // The count is checked as well as the limit of 4, so a short trace is not read past its end.
    for (unsigned i = 0; i < trace.GetCount() && i < 4; ++i)
        program = program ||
                  SYS::StackTrace::ResolveAddress(trace.GetAddress(i)).moduleName.find("sys_Tests") != std::string::npos;
    EXPECT_TRUE(program) << first.moduleName;

    const std::string text = trace.ToString("");
    std::size_t lines = 0;
    for (const char c : text)
        lines += c == '\n';
    EXPECT_EQ(lines, trace.GetCount());
    // The C library's start-up is named, by its export or its line tables.
    EXPECT_NE(text.find(": __libc_start_main\n"), std::string::npos) << text;
}

TEST(StackTraceTest, FramesOfTheProgramNameTheirFileAndLine)
{
    // Capture must stay exactly two lines below this one: the checks at the end compare the
    // resolved line number with it, so a line added or removed in between breaks them.
    const int line = __LINE__ + 2;
    SYS::StackTrace trace;
    trace.Capture();
    ASSERT_GT(trace.GetCount(), 0u);
    // The test's own frame (a compiler may leave Capture's frame above it).
    SYS::StackFrame first;
    // Stops at the first frame that lies in this source file, after three attempts at most.
    for (unsigned i = 0; i < trace.GetCount() && i < 3 && first.fileName.find("StackTraceTest.cpp") == std::string::npos;
         ++i)
        first = SYS::StackTrace::ResolveAddress(trace.GetAddress(i));
    ASSERT_NE(first.fileName.find("StackTraceTest.cpp"), std::string::npos) << first.fileName;
    EXPECT_GE(first.lineNumber, static_cast<uint32_t>(line));
    // A captured return address points behind the call, so the line table may already give the
    // following line.
    EXPECT_LE(first.lineNumber, static_cast<uint32_t>(line + 1));
    const std::string text = trace.ToString("");
    EXPECT_NE(text.find("StackTraceTest.cpp (" + std::to_string(first.lineNumber) + "): "), std::string::npos) << text;
}

TEST(StackTraceTest, ExportedCppSymbolsAreDemangled)
{
    // The address leads into the shared C++ library, whose exports carry mangled names. With that
    // library linked statically the module check would fail.
    const SYS::StackFrame frame = SYS::StackTrace::ResolveAddress(reinterpret_cast<const void*>(&std::terminate));
    EXPECT_EQ(frame.functionName, "_ZSt9terminatev");
    EXPECT_EQ(frame.undecoratedFullName, "std::terminate()");
    EXPECT_NE(frame.moduleName.find("libstdc++"), std::string::npos) << frame.moduleName;
}

TEST(StackTraceTest, CaptureKeepsAtMostSixtyFourFrames)
{
    // Depth 100 means 101 nested calls, more than the limit whatever lies above the test.
    EXPECT_EQ(CaptureAtDepth(100), SYS::StackTrace::MaxFrames);
}
