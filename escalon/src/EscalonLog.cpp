#include "escalon/src/EscalonLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace Escalon {

namespace {

std::mutex logMutex;
LogSink logSink;

} // namespace

void Log(const char* format, ...)
{
    char line[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    std::lock_guard<std::mutex> lock(logMutex);
    if (logSink)
        logSink(line);
    std::fputs(line, stderr);
}

void SetLogSink(LogSink sink)
{
    std::lock_guard<std::mutex> lock(logMutex);
    logSink = std::move(sink);
}

} // namespace Escalon
