#pragma once

#include <mutex>
#include <string>
#include <vector>

#include <log4cxx/appenderskeleton.h>

namespace TST {

// The log4cxx object macros name these unqualified.
namespace helpers = log4cxx::helpers;

struct LogEntry
{
    std::string level;   // "TRACE", "DEBUG", "INFO", "WARN", "ERROR", "FATAL"
    std::string logger;  // full logger name, e.g. "Quarrow.SYS"
    std::string message;
    std::string source;  // the location's file ("LoopHandler")
    std::string function;
    int line = 0;
};

class CaptureAppender : public log4cxx::AppenderSkeleton
{
public:
    DECLARE_LOG4CXX_OBJECT(CaptureAppender)
    BEGIN_LOG4CXX_CAST_MAP()
    LOG4CXX_CAST_ENTRY(CaptureAppender)
    LOG4CXX_CAST_ENTRY_CHAIN(AppenderSkeleton)
    END_LOG4CXX_CAST_MAP()

    void close() override {}
    bool requiresLayout() const override { return false; }

    std::vector<LogEntry> Entries() const;
    void Clear();

protected:
    void append(const log4cxx::spi::LoggingEventPtr& event, log4cxx::helpers::Pool& pool) override;

private:
    mutable std::mutex entriesMutex;
    std::vector<LogEntry> entries;
};

// Captures every line of every logger (root set to TRACE) while alive.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> Entries() const;
    void Clear();

    // Number of lines with exactly this message (and level/logger when given).
    int Count(const std::string& message, const std::string& level = "", const std::string& logger = "") const;
    bool Contains(const std::string& message, const std::string& level = "", const std::string& logger = "") const
    {
        return Count(message, level, logger) > 0;
    }
    // First line whose message is exactly this one; null when none.
    const LogEntry* Find(const std::string& message) const;
    std::string Dump() const;

private:
    std::shared_ptr<CaptureAppender> appender;
    log4cxx::LevelPtr previousLevel;
    mutable std::vector<LogEntry> snapshot;
};

} // namespace TST
