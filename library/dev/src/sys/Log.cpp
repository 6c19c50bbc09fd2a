#include "library/dev/src/sys/Log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <boost/filesystem.hpp>
#include <log4cxx/basicconfigurator.h>
#include <log4cxx/consoleappender.h>
#include <log4cxx/helpers/exception.h>
#include <log4cxx/logmanager.h>
#include <log4cxx/patternlayout.h>
#include <log4cxx/propertyconfigurator.h>
#include <log4cxx/xml/domconfigurator.h>

#include "library/dev/src/sys/UserFolders.h"

namespace SYS {

namespace {

std::atomic<bool> loggingInitialized{false};

// Recursive: the first GetLogger initialises under it.
std::recursive_mutex& InitMutex()
{
    static std::recursive_mutex m;
    return m;
}

// Recursive: an appender may itself write a log line (the log watcher's
// callbacks do) while the line that reached it still holds the lock. The
// outer line's text is copied out of the buffer before the appenders run.
std::recursive_mutex& FormatMutex()
{
    static std::recursive_mutex m;
    return m;
}

struct FormatBuffer
{
    char* data = nullptr;
    std::size_t capacity = 0;
};

FormatBuffer& SharedBuffer()
{
    static FormatBuffer buffer;
    return buffer;
}

const char* const kDefaultPattern = "%F(%L): [%p %c{1}] - %m%n";

// While the set-up runs: GetLogger would start it again.
LoggerPtr SetUpLogger()
{
    return log4cxx::Logger::getLogger("Quarrow.SYS");
}

bool FileExists(const std::string& path)
{
    boost::system::error_code ec;
    return boost::filesystem::is_regular_file(path, ec);
}

bool EndsWithXml(const std::string& path)
{
    return path.size() >= 3 && path.compare(path.size() - 3, 3, "xml") == 0;
}

// A file that loads but sends no logger anywhere (any text reads as an empty
// properties file) would silence the program.
bool AnyLoggerHasAnAppender()
{
    if (!log4cxx::Logger::getRootLogger()->getAllAppenders().empty())
        return true;
    for (const LoggerPtr& logger : log4cxx::LogManager::getCurrentLoggers())
        if (!logger->getAllAppenders().empty())
            return true;
    return false;
}

} // namespace

const LoggerPtr& SysLogger()
{
    static const LoggerPtr logger = Log::GetLogger("Quarrow.SYS");
    return logger;
}

LoggerPtr Log::GetLogger(const std::string& name)
{
    if (!loggingInitialized.load(std::memory_order_acquire)) {
        std::lock_guard<std::recursive_mutex> lock(InitMutex());
        if (!loggingInitialized.load(std::memory_order_relaxed))
            InitializeLogger();
    }
    return log4cxx::Logger::getLogger(name);
}

bool Log::IsInitialized()
{
    return loggingInitialized;
}

void Log::LoadConfigurationFile(const std::string& path)
{
    const log4cxx::spi::ConfigurationStatus status = EndsWithXml(path)
        ? log4cxx::xml::DOMConfigurator::configure(path)
        : log4cxx::PropertyConfigurator::configure(log4cxx::File(path));
    if (status != log4cxx::spi::ConfigurationStatus::Configured)
        throw log4cxx::helpers::RuntimeException("the file could not be read as a logger configuration");
    if (!AnyLoggerHasAnAppender())
        throw log4cxx::helpers::RuntimeException("the configuration gives no logger an appender");
    const LoggerPtr logger = SetUpLogger();
    SYS_LOG_INFO(logger, "Log", "Using logger configured in %s", path.c_str());
}

void Log::InitializeLogger()
{
    std::lock_guard<std::recursive_mutex> lock(InitMutex());
    try {
        log4cxx::LogManager::resetConfiguration();
        std::vector<std::string> names;
        const char* const env = std::getenv("BriskLOGGERCFG");
        const bool named = env && *env;
        if (named)
            names.emplace_back(env);
        names.emplace_back("logger.xml");
        names.emplace_back("logger.cfg");

        const std::string appData = GetApplicationDataPath();
        std::string found;
        for (const std::string& name : names) {
            const std::string inAppData = appData + "/" + name;
            if (FileExists(inAppData)) {
                found = inAppData;
                break;
            }
            if (FileExists(name)) {
                found = name;
                break;
            }
        }
        if (found.empty())
            ConfigureDefaultLogger(named);
        else
            LoadConfigurationFile(found);
    } catch (const std::exception& e) {
        ConfigureDefaultLogger(true);
        const LoggerPtr logger = SetUpLogger();
        SYS_LOG_ERROR(logger, "Log", "Error loading logger configuration: %s", e.what());
    }
    loggingInitialized.store(true, std::memory_order_release);
}

void Log::InitializeLogger(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(InitMutex());
    try {
        log4cxx::LogManager::resetConfiguration();
        if (!FileExists(path))
            throw log4cxx::helpers::RuntimeException("no such file");
        LoadConfigurationFile(path);
    } catch (const std::exception& e) {
        ConfigureDefaultLogger(true);
        const LoggerPtr logger = SetUpLogger();
        SYS_LOG_ERROR(logger, "Log", "Error loading logger configuration (%s): %s", path.c_str(), e.what());
    }
    loggingInitialized.store(true, std::memory_order_release);
}

void Log::ConfigureDefaultLogger(bool configurationExpected)
{
    try {
        log4cxx::LogManager::resetConfiguration();
        auto layout = std::make_shared<log4cxx::PatternLayout>(kDefaultPattern);
        // The debugger output of the original platform is stderr here.
        auto debugOut = std::make_shared<log4cxx::ConsoleAppender>(layout, log4cxx::ConsoleAppender::getSystemErr());
        const LoggerPtr root = log4cxx::Logger::getRootLogger();
        root->addAppender(debugOut);
        if (HasConsole())
            root->addAppender(std::make_shared<log4cxx::ConsoleAppender>(layout));
        root->setLevel(log4cxx::Level::getInfo());
        const LoggerPtr logger = SetUpLogger();
        if (configurationExpected)
            SYS_LOG_INFO(logger, "Log", "Using default logger");
    } catch (const std::exception&) {
    }
}

bool Log::HasConsole()
{
    return false;
}

bool Log::ReachesStandardError(const LoggerPtr& logger, const log4cxx::LevelPtr& level)
{
    if (!logger || !logger->isEnabledFor(level))
        return false;
    for (LoggerPtr current = logger; current; current = current->getParent()) {
        for (const log4cxx::AppenderPtr& appender : current->getAllAppenders()) {
            const auto console = std::dynamic_pointer_cast<log4cxx::ConsoleAppender>(appender);
            if (console && console->getTarget() == log4cxx::ConsoleAppender::getSystemErr() &&
                level->isGreaterOrEqual(console->getThreshold()))
                return true;
        }
        if (!current->getAdditivity())
            break;
    }
    return false;
}

std::size_t Log::GetFormatBufferCapacity()
{
    std::lock_guard<std::recursive_mutex> lock(FormatMutex());
    return SharedBuffer().capacity;
}

void Log::ResetFormatBuffer()
{
    std::lock_guard<std::recursive_mutex> lock(FormatMutex());
    FormatBuffer& buffer = SharedBuffer();
    std::free(buffer.data);
    buffer.data = nullptr;
    buffer.capacity = 0;
}

void Log::LogFormatted(const log4cxx::LevelPtr& level, const log4cxx::spi::LocationInfo& location,
                       const LoggerPtr& logger, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogFormattedV(level, location, logger, format, args);
    va_end(args);
}

void Log::LogFormattedV(const log4cxx::LevelPtr& level, const log4cxx::spi::LocationInfo& location,
                        const LoggerPtr& logger, const char* format, va_list args)
{
    std::lock_guard<std::recursive_mutex> lock(FormatMutex());
    FormatBuffer& buffer = SharedBuffer();
    const std::size_t size = std::max<std::size_t>(kLeastFormatBufferCapacity, 2 * std::strlen(format));
    if (buffer.capacity < size) {
        std::free(buffer.data);
        buffer.data = static_cast<char*>(std::calloc(size, 1));
        buffer.capacity = buffer.data ? size : 0;
        if (!buffer.data)
            return;
    }
    // A longer text is cut to capacity - 1 bytes.
    std::vsnprintf(buffer.data, buffer.capacity, format, args);
    // Our texts are UTF-8, as is log4cxx's own string type here: handing it over
    // as is keeps non-ASCII text whatever the process locale.
    static_assert(LOG4CXX_LOGCHAR_IS_UTF8, "log4cxx built with UTF-8 log strings expected");
    const log4cxx::LogString message(buffer.data);
    logger->forcedLogLS(level, message, location);
}

} // namespace SYS
