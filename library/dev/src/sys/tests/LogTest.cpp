/*
 * Follows formatted lines from the logging calls to the appenders: buffer growth and cutting, the
 * level check, the default logger and non-ASCII text. Most tests read their lines back through a
 * LogCapture; the default logger's output is read from stderr. The format buffer and the test
 * logger outlive a single test, so sizes are compared with the current capacity and a changed
 * level is put back.
 */
#include "library/dev/src/sys/Log.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

const SYS::LoggerPtr& TestLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.SYS.Test");
    return logger;
}

} // namespace

TEST(LogTest, FormatBufferGrowsToTwiceTheFormatAndNeverShrinks)
{
    TST::LogCapture capture;
    const std::string longFormat(600, 'x');
    // The format is a runtime string on purpose: its length sizes the buffer.
    SYS::Log::LogFormatted(log4cxx::Level::getInfo(), LOG4CXX_LOCATION, TestLogger(), longFormat.c_str());
    // The 600-character format asks for 2 * 600 = 1200; a lower bound is used because an earlier
    // test may have left a larger buffer.
    EXPECT_GE(SYS::Log::GetFormatBufferCapacity(), 1200u);
    const std::size_t grown = SYS::Log::GetFormatBufferCapacity();
    const std::string shortFormat(100, 'y');
    SYS::Log::LogFormatted(log4cxx::Level::getInfo(), LOG4CXX_LOCATION, TestLogger(), shortFormat.c_str());
    EXPECT_EQ(SYS::Log::GetFormatBufferCapacity(), grown);
    EXPECT_TRUE(capture.Contains(longFormat, "INFO", "Quarrow.SYS.Test"));
}

TEST(LogTest, LongTextIsCutToBufferMinusOne)
{
    TST::LogCapture capture;
    const std::string text(5000, 'z');
    // Only the two-character format counts towards the buffer size, not the text it expands to: a
    // capacity of 1200 would leave 1199 characters.
    SYS_LOG_INFO(TestLogger(), "LogTest", "%s", text.c_str());
    const auto entries = capture.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message.size(), SYS::Log::GetFormatBufferCapacity() - 1);
    EXPECT_EQ(entries[0].source, "LogTest");
}

TEST(LogTest, DisabledLineDoesNotFormat)
{
    TST::LogCapture capture;
    TestLogger()->setLevel(log4cxx::Level::getWarn());
    int evaluated = 0;
    auto sideEffect = [&] { ++evaluated; return 1; };
    SYS_LOG_DEBUG(TestLogger(), "LogTest", "%d", sideEffect());
    // A null level makes the logger inherit again; left at WARN, it would drop the INFO lines of
    // later tests.
    TestLogger()->setLevel(log4cxx::LevelPtr());
    EXPECT_EQ(evaluated, 0);
    EXPECT_TRUE(capture.Entries().empty());
}

TEST(LogTest, DefaultLoggerWritesPatternToStderr)
{
    TST::TempDir dir;
    TST::ScopedCurrentDir cwd(dir.Path());
    TST::ScopedEnv env("BriskLOGGERCFG", nullptr);
    testing::internal::CaptureStderr();
    SYS::Log::InitializeLogger();
    SYS_LOG_INFO(SYS::Log::GetLogger("Quarrow.SYS"), "LogTest", "%s", "first line");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("LogTest("), std::string::npos) << err;
    EXPECT_NE(err.find("): [INFO SYS] - first line\n"), std::string::npos) << err;
    // No configuration was asked for: nothing to say about its absence.
    EXPECT_EQ(err.find("Using default logger"), std::string::npos) << err;
    EXPECT_EQ(log4cxx::Logger::getRootLogger()->getLevel()->toString(), "INFO");

    // One named by the environment and missing is worth the line.
    TST::ScopedEnv named("BriskLOGGERCFG", (dir.Path() + "/absent.cfg").c_str());
    testing::internal::CaptureStderr();
    SYS::Log::InitializeLogger();
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("): [INFO SYS] - Using default logger\n"), std::string::npos) << err;
}

TEST(LogTest, NonAsciiTextReachesAppendersUnchanged)
{
    TST::LogCapture capture;
    // Two two-byte UTF-8 characters, to show that no byte is replaced on the way.
    SYS_LOG_INFO(TestLogger(), "LogTest", "%s", "caf\xc3\xa9 \xd8\xb9");
    EXPECT_TRUE(capture.Contains("caf\xc3\xa9 \xd8\xb9")) << capture.Dump();
}
