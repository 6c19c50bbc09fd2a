#include "library/dev/src/sys/LogWatcher.h"

#include <log4cxx/helpers/transcoder.h>
#include <log4cxx/logger.h>

#include "library/dev/src/sys/Log.h"

using SYS::RegexWatcherAppender;
IMPLEMENT_LOG4CXX_OBJECT(RegexWatcherAppender)

namespace SYS {

namespace {

std::wstring ToWide(const log4cxx::LogString& text)
{
    std::wstring wide;
    log4cxx::helpers::Transcoder::encode(text, wide);
    return wide;
}

thread_local bool insideWatcherCallback = false;

} // namespace

bool LogPredicate::SetMessagePattern(const std::string& pattern) { return Compile(pattern, messagePattern, messageValid); }

bool LogPredicate::SetLoggerPattern(const std::string& pattern) { return Compile(pattern, loggerPattern, loggerValid); }

bool LogPredicate::Compile(const std::string& text, Pattern& pattern, std::atomic<bool>& valid)
{
    Pattern compiled;
    bool ok = true;
    if (!text.empty()) {
        log4cxx::LogString logText;
        log4cxx::helpers::Transcoder::decodeUTF8(text, logText);
        try {
            compiled = std::make_shared<const WideRegex>(ToWide(logText));
        } catch (const std::exception& error) {
            SYS_LOG_WARN(SysLogger(), "LogWatcher", "Invalid log watcher pattern '%s': %s", text.c_str(), error.what());
            ok = false;
        }
    }
    std::atomic_store(&pattern, compiled);
    valid.store(ok);
    return ok;
}

bool LogPredicate::Finds(const Pattern& pattern, const log4cxx::LogString& text)
{
    try {
        return pattern->Finds(ToWide(text));
    } catch (const std::exception&) {
        // Too complex to match within the library's bounds: not a match.
        return false;
    }
}

bool LogPredicate::Matches(const log4cxx::spi::LoggingEventPtr& event) const
{
    if (!messageValid.load() || !loggerValid.load())
        return false;
    bool result = true;
    if (const Pattern message = std::atomic_load(&messagePattern))
        result = Finds(message, event->getMessage());
    if (const Pattern logger = std::atomic_load(&loggerPattern))
        result = result && Finds(logger, event->getLoggerName());
    return result;
}

RegexWatcherAppender::RegexWatcherAppender() : predicate(nullptr) {}

void RegexWatcherAppender::SetMatchCallback(MatchCallback callback)
{
    std::lock_guard<std::recursive_mutex> lock(callbackMutex);
    matchCallback = std::move(callback);
}

void RegexWatcherAppender::doAppend(const log4cxx::spi::LoggingEventPtr& event, log4cxx::helpers::Pool& pool)
{
    // The skeleton's own lock is not taken: a callback that logs would block on it.
    if (insideWatcherCallback)
        return;
    doAppendImpl(event, pool);
}

void RegexWatcherAppender::append(const log4cxx::spi::LoggingEventPtr& event, log4cxx::helpers::Pool&)
{
    std::lock_guard<std::recursive_mutex> lock(callbackMutex);
    if (!matchCallback)
        return;
    const LogPredicate* const current = predicate.load();
    if (!current || !current->Matches(event))
        return;
    std::string utf8;
    log4cxx::helpers::Transcoder::encodeUTF8(event->getMessage(), utf8);
    struct InsideCallback
    {
        InsideCallback() { insideWatcherCallback = true; }
        ~InsideCallback() { insideWatcherCallback = false; }
    } inside;
    // A failing callback must not turn the log call that fed it into a failure.
    try {
        matchCallback(utf8);
    } catch (const std::exception& error) {
        SYS_LOG_WARN(SysLogger(), "LogWatcher", "Log watcher callback failed: %s", error.what());
    } catch (...) {
        SYS_LOG_WARN(SysLogger(), "LogWatcher", "Log watcher callback failed");
    }
}

LogWatcher::LogWatcher() : appender(std::make_shared<RegexWatcherAppender>())
{
    appender->SetMatchCallback([this](const std::string& message) { OnMatch(message); });
}

LogWatcher::~LogWatcher()
{
    Stop();
    std::lock_guard<std::mutex> lock(callbackMutex);
    callback = Callback();
}

void LogWatcher::SetCallback(Callback newCallback)
{
    std::lock_guard<std::mutex> lock(callbackMutex);
    callback = std::move(newCallback);
}

void LogWatcher::SetPredicate(LogPredicate* predicate)
{
    if (appender)
        appender->SetPredicate(predicate);
}

void LogWatcher::Start()
{
    if (appender)
        log4cxx::Logger::getRootLogger()->addAppender(appender);
}

void LogWatcher::Stop()
{
    if (!appender)
        return;
    log4cxx::Logger::getRootLogger()->removeAppender(appender);
    // An event already past the logger's list may still reach the appender.
    appender->SetMatchCallback(RegexWatcherAppender::MatchCallback());
    appender.reset();
}

void LogWatcher::OnMatch(const std::string& message)
{
    Callback current;
    {
        std::lock_guard<std::mutex> lock(callbackMutex);
        current = callback;
    }
    if (current)
        current(message);
}

} // namespace SYS
