#pragma once

#include <functional>
#include <string>

namespace Launcher {

// Every line the launcher logs: formatted into 1024 characters and written
// to standard error (the debugger output it was written for) only when the
// verbose setting LauncherLog is on.
void SetVerboseLog(bool verbose);
bool IsVerboseLog();
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Sees every line, whatever the verbose setting; tests record with it.
using LogSink = std::function<void(const std::string& line)>;
void SetLogSink(LogSink sink);

} // namespace Launcher
