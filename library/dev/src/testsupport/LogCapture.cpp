/*
 * Collects log4cxx events in memory so that tests can search them. LogCapture hangs a
 * CaptureAppender on the root logger and lowers the root level to TRACE; its destructor undoes
 * both. Events are appended and read under the appender's mutex, and readers work on copies, so
 * logging may go on in other threads meanwhile.
 */
#include "library/dev/src/testsupport/LogCapture.h"

#include <sstream>

#include <log4cxx/logger.h>

using TST::CaptureAppender;
IMPLEMENT_LOG4CXX_OBJECT(CaptureAppender)

namespace TST {

void CaptureAppender::append(const log4cxx::spi::LoggingEventPtr& event, log4cxx::helpers::Pool&)
{
    LogEntry e;
    e.level = event->getLevel()->toString();
    e.logger = event->getLoggerName();
    e.message = event->getMessage();
    const log4cxx::spi::LocationInfo& loc = event->getLocationInformation();
    // The file name may be null, and a std::string must not be built from a null pointer.
    e.source = loc.getFileName() ? loc.getFileName() : "";
    e.function = loc.getMethodName();
    e.line = loc.getLineNumber();
    // Locked only once the entry is complete, to hold up other logging threads briefly.
    std::lock_guard<std::mutex> lock(entriesMutex);
    entries.push_back(std::move(e));
}

std::vector<LogEntry> CaptureAppender::Entries() const
{
    std::lock_guard<std::mutex> lock(entriesMutex);
    return entries;
}

void CaptureAppender::Clear()
{
    std::lock_guard<std::mutex> lock(entriesMutex);
    entries.clear();
}

LogCapture::LogCapture()
    : appender(std::make_shared<CaptureAppender>())
{
    const log4cxx::LoggerPtr root = log4cxx::Logger::getRootLogger();
    // Saved before the change, for the destructor to restore.
    previousLevel = root->getLevel();
    root->setLevel(log4cxx::Level::getTrace());
    root->addAppender(appender);
}

LogCapture::~LogCapture()
{
    const log4cxx::LoggerPtr root = log4cxx::Logger::getRootLogger();
    root->removeAppender(appender);
    root->setLevel(previousLevel);
}

std::vector<LogEntry> LogCapture::Entries() const
{
    return appender->Entries();
}

void LogCapture::Clear()
{
    appender->Clear();
}

// An empty level or logger matches any: Count("x", "WARN") counts the "x" lines at WARN from all
// loggers.
int LogCapture::Count(const std::string& message, const std::string& level, const std::string& logger) const
{
    int n = 0;
    for (const LogEntry& e : appender->Entries())
        if (e.message == message && (level.empty() || e.level == level) && (logger.empty() || e.logger == logger))
            ++n;
    return n;
}

const LogEntry* LogCapture::Find(const std::string& message) const
{
    // The returned pointer refers to this member copy, so it outlives Clear but not the next Find
    // or the LogCapture itself.
    snapshot = appender->Entries();
    for (const LogEntry& e : snapshot)
        if (e.message == message)
            return &e;
    return nullptr;
}

std::string LogCapture::Dump() const
{
    std::ostringstream out;
    for (const LogEntry& e : appender->Entries())
        out << e.level << " " << e.logger << " [" << e.source << "] " << e.message << "\n";
    return out.str();
}

} // namespace TST
