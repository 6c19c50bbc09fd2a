/*
 * Checks that message boxes log their text, print it to stderr when there is no display, and end
 * the process with a fixed code in the fatal cases. The tests choose SDL's dummy video driver,
 * control which appenders the root logger has, and compare the captured stderr and log entries
 * with the expected text. Cases that disable the boxes or exit run in the child process of a death
 * test, so neither effect reaches the other tests.
 */
#include "library/dev/src/sys/MessageBox.h"

#include <functional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <log4cxx/consoleappender.h>
#include <log4cxx/logger.h>
#include <log4cxx/patternlayout.h>

#include "library/dev/src/sys/Log.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Only the capture listens, so stderr shows what the boxes themselves write.
// (A death test's child has already logged "Using default logger" there.)
class QuietRoot
{
public:
    QuietRoot()
        : root(log4cxx::Logger::getRootLogger()), saved(root->getAllAppenders())
    {
        root->removeAllAppenders();
    }
    // Drops what a test added in the meantime, such as a console appender, before the saved
    // appenders go back.
    ~QuietRoot()
    {
        root->removeAllAppenders();
        for (const log4cxx::AppenderPtr& a : saved)
            root->addAppender(a);
    }

private:
    // Must stay declared before the saved list, whose initialiser reads the appenders through it.
    log4cxx::LoggerPtr root;
    log4cxx::AppenderList saved;
};

struct BoxCase
{
    const char* name;
    std::function<void()> call;
    const char* message;
    const char* level;
    const char* function;
};

// One row for each box that returns. The warning box takes a title but is expected to replace it
// with "Warning", so "Not shown" must not turn up in the message.
const BoxCase kCases[] = {
    {"plain", [] { SYS::MessageBox("Title", "Some text"); }, "Title: Some text", "INFO", "MessageBox"},
    {"warning", [] { SYS::MessageBoxWarning("Not shown", "Careful"); }, "Warning: Careful", "WARN",
     "MessageBoxWarning"},
    {"error", [] { SYS::MessageBoxError("Oops", "It broke"); }, "Oops: It broke", "ERROR", "MessageBoxError"},
};

} // namespace

TEST(MessageBoxTest, LogsFirstThenFallsBackToStderrWithoutADisplay)
{
    TST::ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
    ASSERT_TRUE(SYS::AreMessageBoxesEnabled());
    for (const BoxCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Made before the capture, because its constructor removes every appender the root has at
        // that moment.
        QuietRoot quiet;
        TST::LogCapture capture;
        testing::internal::CaptureStderr();
        c.call();
        const std::string err = testing::internal::GetCapturedStderr();
        // An exact match: with no console appender on the root, the box's own line is all that may
        // be in stderr.
        EXPECT_EQ(err, std::string(c.message) + "\n");
        EXPECT_EQ(capture.Count(c.message, c.level, "Quarrow.SYS"), 1) << capture.Dump();
        const TST::LogEntry* entry = capture.Find(c.message);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->source, "Log");
        // The entry must name the box function that was called, not a helper shared by the boxes.
        EXPECT_EQ(entry->function, c.function);
    }
}

// The default logger writes to stderr: the box is not printed there again.
TEST(MessageBoxTest, WithoutADisplayTheTextReachesStandardErrorOnce)
{
    TST::ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
    QuietRoot quiet;
    // The pattern puts the level in brackets, so the logger's line, "[INFO] Title: Some text", can
    // be told from the box's own, which has no brackets. A second print by the box would add a
    // line and break the exact comparison below.
    log4cxx::Logger::getRootLogger()->addAppender(std::make_shared<log4cxx::ConsoleAppender>(
        std::make_shared<log4cxx::PatternLayout>("[%p] %m%n"), log4cxx::ConsoleAppender::getSystemErr()));
    for (const BoxCase& c : kCases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        c.call();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "[" + std::string(c.level) + "] " + c.message + "\n");
    }

    // A logger that keeps the level from stderr leaves the printing to the box.
    const log4cxx::LoggerPtr sys = log4cxx::Logger::getLogger("Quarrow.SYS");
    const log4cxx::LevelPtr saved = sys->getLevel();
    // The plain box logs at INFO, which this level drops before it reaches the stderr appender;
    // the text then has to come from the box, without brackets.
    sys->setLevel(log4cxx::Level::getWarn());
    testing::internal::CaptureStderr();
    SYS::MessageBox("Title", "Some text");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Title: Some text\n");
    // Loggers are shared by the whole process, so the level must be put back for later tests.
    sys->setLevel(saved);
}

// The help text is longer than the shared format buffer, which cuts a line.
TEST(MessageBoxTest, ALongTextIsLoggedLineByLine)
{
    TST::ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
    QuietRoot quiet;
    TST::LogCapture capture;
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "  --option-" + std::to_string(i) + std::string(30, '.') + " what it does\r\n";
    text += "last line";
    // Makes sure the text is really too long for the format buffer; a shorter one would not
    // exercise the splitting.
    ASSERT_GT(text.size(), 2 * SYS::Log::kLeastFormatBufferCapacity);
    testing::internal::CaptureStderr();
    SYS::MessageBox("Help", text);
    // Stderr gets the text in one piece, with its "\r\n" line ends unchanged; only the log is
    // split.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Help: " + text + "\n");

    // 60 option lines and the last line. The title goes in front of the first entry only, and the
    // line ends are not part of the entries.
    ASSERT_EQ(capture.Entries().size(), 61u) << capture.Dump();
    EXPECT_EQ(capture.Entries()[0].message, "Help:   --option-0" + std::string(30, '.') + " what it does");
    EXPECT_EQ(capture.Entries()[0].function, "MessageBox");
    EXPECT_EQ(capture.Entries()[59].message, "  --option-59" + std::string(30, '.') + " what it does");
    EXPECT_EQ(capture.Entries()[60].message, "last line");
    EXPECT_EQ(capture.Entries()[60].level, "INFO");

    // A short text of several lines stays one line of the log.
    capture.Clear();
    testing::internal::CaptureStderr();
    SYS::MessageBoxError("Oops", "first\nsecond");
    // Called only to end the capture; the printed text is not compared here.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(capture.Count("Oops: first\nsecond", "ERROR"), 1) << capture.Dump();
}

// The child reports through its exit code: 0 only if the boxes say they are disabled and each
// message was captured at its level. The matchers then check that none of the texts reached the
// child's stderr.
TEST(MessageBoxTest, DisabledBoxesOnlyLog)
{
    EXPECT_EXIT(
        {
            QuietRoot quiet;
            TST::LogCapture capture;
            SYS::DisableMessageBoxes();
            bool logged = !SYS::AreMessageBoxesEnabled();
            for (const BoxCase& c : kCases) {
                c.call();
                logged = logged && capture.Contains(c.message, c.level);
            }
            std::exit(logged ? 0 : 1);
        },
        testing::ExitedWithCode(0),
        testing::AllOf(testing::Not(testing::HasSubstr("Some text")), testing::Not(testing::HasSubstr("Careful")),
                       testing::Not(testing::HasSubstr("It broke"))));
}

// The root keeps its usual appenders here, so the line expected in stderr is the logger's, with
// its level and logger name, and not the box's.
TEST(MessageBoxTest, FatalBoxWithBoxesDisabledLogsAndExitsWith69)
{
    EXPECT_EXIT(
        {
            SYS::DisableMessageBoxes();
            SYS::MessageBoxFatal("Fatal title", "the end");
        },
        testing::ExitedWithCode(69), testing::HasSubstr("[FATAL SYS] - Fatal title: the end\n"));
}

// Here the root is silent, so the text must come from the box. The leading "\n" in the pattern
// requires it to start on a line of its own, after what the child printed earlier. The match is
// case sensitive, so "Fatal title" does not count as the logger's "FATAL".
TEST(MessageBoxTest, FatalBoxWithoutADisplayWritesTheTextAndExitsWith69)
{
    TST::ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
    EXPECT_EXIT(
        {
            QuietRoot quiet;
            SYS::MessageBoxFatal("Fatal title", "the end");
        },
        testing::ExitedWithCode(69),
        testing::AllOf(testing::EndsWith("\nFatal title: the end\n"), testing::Not(testing::HasSubstr("FATAL"))));
}

// The value is printed as eight uppercase hex digits, so 0xBEEF becomes 0x0000BEEF. With boxes
// enabled the apology comes first and the value line after it; with boxes disabled only the value
// line remains. Both ways end with code 70.
TEST(MessageBoxTest, OutOfMemoryHandlerNamesTheValueAndExitsWith70)
{
    TST::ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
    EXPECT_EXIT(SYS::OutOfMemoryHandler(0xBEEF), testing::ExitedWithCode(70),
                testing::EndsWith("Sorry, the system ran out of memory !\r\nProgram will exit now...\n"
                                  "Out of Memory at 0x0000BEEF\r\n"));
    EXPECT_EXIT(
        {
            SYS::DisableMessageBoxes();
            SYS::OutOfMemoryHandler(0xFFFFFFFFu);
        },
        testing::ExitedWithCode(70),
        testing::AllOf(testing::EndsWith("Out of Memory at 0xFFFFFFFF\r\n"), testing::Not(testing::HasSubstr("Sorry"))));
}
