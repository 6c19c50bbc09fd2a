#pragma once

#include <functional>
#include <string>

namespace Escalon {

// Every line Escalon logs goes to standard error (the debugger output it
// was written for), formatted into 1024 characters.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Sees every line as well; tests record with it.
using LogSink = std::function<void(const std::string& line)>;
void SetLogSink(LogSink sink);

} // namespace Escalon
