#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

#include <log4cxx/logger.h>

namespace SYS {

using LoggerPtr = log4cxx::LoggerPtr;

class LoadingTimeProfiler;

// The system layer's logger, "Quarrow.SYS".
const LoggerPtr& SysLogger();

// Process-wide log set-up and the printf-style entry of every log line.
class Log
{
public:
    // Scoped "Starting '%s'" / "Ending '%s', duration: %u ms" lines (sys/Profiler.h).
    using LoadingTimeProfiler = ::SYS::LoadingTimeProfiler;

    // The first call configures log4cxx (InitializeLogger) for the process.
    static LoggerPtr GetLogger(const std::string& name);

    // Searches BriskLOGGERCFG, "logger.xml", "logger.cfg" (application-data
    // directory first, then as given); falls back to the default logger.
    static void InitializeLogger();
    static void InitializeLogger(const std::string& path);
    static bool IsInitialized();

    // The caller has checked the logger and its level (SYS_LOG_* macros).
    static void LogFormatted(const log4cxx::LevelPtr& level, const log4cxx::spi::LocationInfo& location,
                             const LoggerPtr& logger, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    static void LogFormattedV(const log4cxx::LevelPtr& level, const log4cxx::spi::LocationInfo& location,
                              const LoggerPtr& logger, const char* format, va_list args);

    // On Linux the debugger output already is stderr: no console appender.
    static bool HasConsole();

    static std::size_t GetFormatBufferCapacity();
    // Frees the shared format buffer: the next line sizes it anew, as the
    // first line of a process does (tests of its sizes).
    static void ResetFormatBuffer();
    // The least capacity of the shared format buffer: a longer text is cut.
    static constexpr std::size_t kLeastFormatBufferCapacity = 1024;

    // Whether a line of that level on the logger is written to standard error
    // (a console appender on stderr, on the logger or an additive parent).
    static bool ReachesStandardError(const LoggerPtr& logger, const log4cxx::LevelPtr& level);

private:
    // Says "Using default logger" when a configuration was expected: a
    // program that never ships one starts quietly.
    static void ConfigureDefaultLogger(bool configurationExpected);
    static void LoadConfigurationFile(const std::string& path);
};

} // namespace SYS

// A line names its source file without directory or extension ("LoopHandler");
// the level is checked before the arguments are formatted.
#define SYS_LOG_AT(logger, enabledFor, level, source, ...)                                             \
    do {                                                                                               \
        const ::SYS::LoggerPtr& sysLogLogger_ = (logger);                                              \
        if (::log4cxx::Logger::enabledFor(sysLogLogger_))                                              \
            ::SYS::Log::LogFormatted(level,                                                            \
                                     ::log4cxx::spi::LocationInfo(source, source, __PRETTY_FUNCTION__, \
                                                                  __LINE__),                           \
                                     sysLogLogger_, __VA_ARGS__);                                      \
    } while (0)

#define SYS_LOG_TRACE(logger, source, ...) \
    SYS_LOG_AT(logger, isTraceEnabledFor, ::log4cxx::Level::getTrace(), source, __VA_ARGS__)
#define SYS_LOG_DEBUG(logger, source, ...) \
    SYS_LOG_AT(logger, isDebugEnabledFor, ::log4cxx::Level::getDebug(), source, __VA_ARGS__)
#define SYS_LOG_INFO(logger, source, ...) \
    SYS_LOG_AT(logger, isInfoEnabledFor, ::log4cxx::Level::getInfo(), source, __VA_ARGS__)
#define SYS_LOG_WARN(logger, source, ...) \
    SYS_LOG_AT(logger, isWarnEnabledFor, ::log4cxx::Level::getWarn(), source, __VA_ARGS__)
#define SYS_LOG_ERROR(logger, source, ...) \
    SYS_LOG_AT(logger, isErrorEnabledFor, ::log4cxx::Level::getError(), source, __VA_ARGS__)
#define SYS_LOG_FATAL(logger, source, ...) \
    SYS_LOG_AT(logger, isFatalEnabledFor, ::log4cxx::Level::getFatal(), source, __VA_ARGS__)
