/*
 * Gives chat one shared logger and spells control bytes out as text.
 */
#include "library/dev/src/msg/chat/ChatLog.h"

#include <cstdio>

namespace Chat {

const SYS::LoggerPtr& GetLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.CHAT");
    return logger;
}

std::string EscapeControlCharacters(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        // Without the cast, UTF-8 bytes could be negative and miss the test below.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            escaped += c;
            continue;
        }
        // Four characters and the terminating null: byte 0x0A gives "\x0A".
        char code[5];
        std::snprintf(code, sizeof code, "\\x%02X", byte);
        escaped += code;
    }
    return escaped;
}

} // namespace Chat
