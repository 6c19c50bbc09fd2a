#include "launcher/src/LauncherLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace Launcher {

namespace {

std::atomic<bool> verboseLog{false};
std::mutex sinkMutex;
LogSink logSink;

} // namespace

void SetVerboseLog(bool verbose)
{
    verboseLog = verbose;
}

bool IsVerboseLog()
{
    return verboseLog;
}

void Log(const char* format, ...)
{
    char line[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    std::lock_guard<std::mutex> lock(sinkMutex);
    if (logSink)
        logSink(line);
    if (verboseLog)
        std::fputs(line, stderr);
}

void SetLogSink(LogSink sink)
{
    std::lock_guard<std::mutex> lock(sinkMutex);
    logSink = std::move(sink);
}

} // namespace Launcher
