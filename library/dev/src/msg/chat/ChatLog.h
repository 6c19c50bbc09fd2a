#pragma once

#include <string>

#include "library/dev/src/sys/Log.h"

namespace Chat {

// "Quarrow.CHAT".
const SYS::LoggerPtr& GetLogger();

// A peer's text as it may be shown and logged: control bytes (below 0x20,
// and 0x7F) written as "\xNN"; other bytes, UTF-8 included, unchanged.
std::string EscapeControlCharacters(const std::string& text);

} // namespace Chat
