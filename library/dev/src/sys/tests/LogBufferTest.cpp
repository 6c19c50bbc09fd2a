// The shared format buffer, its sizes starting from the first line logged
// here as in a process of its own.
#include "library/dev/src/sys/Log.h"

#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/testsupport/LogCapture.h"

TEST(LogBufferTest, SizesFollowTheLongestFormatSeen)
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.SYS.Test");
    SYS::Log::ResetFormatBuffer();
    TST::LogCapture capture;

    // A 10-character format: the buffer keeps its 1024 bytes and a 5000-byte
    // text is cut to 1023.
    const std::string text(5000, 'z');
    SYS_LOG_INFO(logger, "LogTest", "%s %s", "12345", text.c_str());
    ASSERT_EQ(SYS::Log::GetFormatBufferCapacity(), 1024u);
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].message.size(), 1023u);

    const std::string longFormat(600, 'x');
    SYS::Log::LogFormatted(log4cxx::Level::getInfo(), LOG4CXX_LOCATION, logger, longFormat.c_str());
    EXPECT_EQ(SYS::Log::GetFormatBufferCapacity(), 1200u);

    const std::string shortFormat(100, 'y');
    SYS::Log::LogFormatted(log4cxx::Level::getInfo(), LOG4CXX_LOCATION, logger, shortFormat.c_str());
    EXPECT_EQ(SYS::Log::GetFormatBufferCapacity(), 1200u);
    SYS::Log::ResetFormatBuffer();
}
