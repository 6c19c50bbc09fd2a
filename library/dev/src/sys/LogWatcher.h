#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <log4cxx/appenderskeleton.h>

#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/Regex.h"

namespace SYS {

// What a watcher looks for: a message pattern and a logger-name pattern, each
// searched anywhere in the text; an unset pattern accepts everything.
class LogPredicate : public GcObject
{
public:
    // Wide regular expressions of the default syntax, case-sensitive; an empty
    // text unsets the pattern. A text that does not compile is logged and
    // makes the predicate match nothing (false).
    bool SetMessagePattern(const std::string& pattern);
    bool SetLoggerPattern(const std::string& pattern);

    // Safe against a pattern being replaced on another thread.
    bool Matches(const log4cxx::spi::LoggingEventPtr& event) const;

private:
    using Pattern = std::shared_ptr<const WideRegex>;
    static bool Compile(const std::string& text, Pattern& pattern, std::atomic<bool>& valid);
    static bool Finds(const Pattern& pattern, const log4cxx::LogString& text);

    Pattern messagePattern;
    Pattern loggerPattern;
    std::atomic<bool> messageValid{true};
    std::atomic<bool> loggerValid{true};
};

namespace helpers = log4cxx::helpers; // the log4cxx object macros name it unqualified

// Hangs on the root logger and hands the UTF-8 text of every event its
// predicate matches to the match callback, on the thread that logs.
class RegexWatcherAppender : public log4cxx::AppenderSkeleton
{
public:
    DECLARE_LOG4CXX_OBJECT(RegexWatcherAppender)
    BEGIN_LOG4CXX_CAST_MAP()
    LOG4CXX_CAST_ENTRY(RegexWatcherAppender)
    LOG4CXX_CAST_ENTRY_CHAIN(AppenderSkeleton)
    END_LOG4CXX_CAST_MAP()

    using MatchCallback = std::function<void(const std::string& message)>;

    RegexWatcherAppender();

    // Not owned; the collector keeps it alive while the appender points to it.
    void SetPredicate(LogPredicate* predicate) { this->predicate.store(predicate); }
    // Waits for a callback running on another thread, so that once this
    // returns with an empty callback none runs any more.
    void SetMatchCallback(MatchCallback callback);

    // Events logged from inside a watcher's callback are not watched: the
    // callback may log without recursing into itself.
    void doAppend(const log4cxx::spi::LoggingEventPtr& event, log4cxx::helpers::Pool& pool) override;
    void close() override {}
    bool requiresLayout() const override { return false; }

protected:
    void append(const log4cxx::spi::LoggingEventPtr& event, log4cxx::helpers::Pool& pool) override;

private:
    std::atomic<LogPredicate*> predicate;
    std::recursive_mutex callbackMutex;
    MatchCallback matchCallback;
};

// Calls the user callback with each log line that matches a predicate, from
// Start until Stop or destruction.
class LogWatcher
{
public:
    using Callback = std::function<void(const std::string& message)>;

    LogWatcher();
    ~LogWatcher();
    LogWatcher(const LogWatcher&) = delete;
    LogWatcher& operator=(const LogWatcher&) = delete;

    void SetCallback(Callback callback);
    void SetPredicate(LogPredicate* predicate);
    void Start();
    // Once it returns no callback runs, on any thread; the appender is
    // dropped, so a later Start does nothing.
    void Stop();

private:
    void OnMatch(const std::string& message);

    std::shared_ptr<RegexWatcherAppender> appender;
    std::mutex callbackMutex;
    Callback callback;
};

} // namespace SYS
