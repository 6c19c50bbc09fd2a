#include "library/dev/src/sys/Log.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include <gtest/gtest.h>
#include <log4cxx/appenderskeleton.h>

#include "library/dev/src/testsupport/LogCapture.h"

namespace {

namespace helpers = log4cxx::helpers;

const SYS::LoggerPtr& TestLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.SYS.Test");
    return logger;
}

// Writes a line of its own while handling one, as a log watcher's script
// callback may.
class EchoAppender : public log4cxx::AppenderSkeleton
{
public:
    DECLARE_LOG4CXX_OBJECT(EchoAppender)
    BEGIN_LOG4CXX_CAST_MAP()
    LOG4CXX_CAST_ENTRY(EchoAppender)
    LOG4CXX_CAST_ENTRY_CHAIN(AppenderSkeleton)
    END_LOG4CXX_CAST_MAP()

    void close() override {}
    bool requiresLayout() const override { return false; }

protected:
    void append(const log4cxx::spi::LoggingEventPtr& event, helpers::Pool&) override
    {
        if (event->getMessage() == "outer")
            SYS_LOG_INFO(TestLogger(), "LogReentryTest", "inner %s", std::string(3000, 'i').c_str());
    }
};

} // namespace

IMPLEMENT_LOG4CXX_OBJECT(EchoAppender)

TEST(LogReentryTest, AppenderMayLogWhileALineIsBeingWritten)
{
    // The inner line is cut at the least capacity, whatever was logged before.
    SYS::Log::ResetFormatBuffer();
    TST::LogCapture capture;
    const auto echo = std::make_shared<EchoAppender>();
    TestLogger()->addAppender(echo);
    std::packaged_task<void()> task([] { SYS_LOG_INFO(TestLogger(), "LogReentryTest", "%s", "outer"); });
    std::future<void> done = task.get_future();
    std::thread writer(std::move(task));
    const bool finished = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!finished) {
        // The writer holds the log locks for good: nothing could report or end cleanly.
        std::fputs("LogReentryTest: the nested line dead-locked\n", stderr);
        std::_Exit(1);
    }
    writer.join();
    TestLogger()->removeAppender(echo);
    EXPECT_TRUE(capture.Contains("outer", "INFO"));
    EXPECT_TRUE(capture.Contains("inner " + std::string(1023 - 6, 'i'), "INFO")) << capture.Dump();
}
