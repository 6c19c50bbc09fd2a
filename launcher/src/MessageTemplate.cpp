#include "launcher/src/MessageTemplate.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace Launcher {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string FormatInsertion(const std::string& argument, const std::string& format)
{
    if (format.empty() || format == "s")
        return argument;
    char buffer[32];
    if (format == "d" || format == "i") {
        // A 32-bit insertion, as the formatter reads it: 0x800B0100 shows as -2146762496.
        const long long value = std::strtoll(argument.c_str(), nullptr, 10);
        std::snprintf(buffer, sizeof(buffer), "%d", static_cast<int>(static_cast<uint32_t>(value)));
    } else if (format == "u" || format == "x" || format == "X") {
        const unsigned long value = static_cast<unsigned long>(std::strtoll(argument.c_str(), nullptr, 10)) & 0xFFFFFFFFul;
        std::snprintf(buffer, sizeof(buffer), format == "u" ? "%lu" : (format == "x" ? "%lx" : "%lX"), value);
    } else {
        return argument;
    }
    return buffer;
}

} // namespace

std::string FormatMessageTemplate(const std::string& text, const std::vector<std::string>& arguments)
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '%' || i + 1 >= text.size()) {
            out += c;
            ++i;
            continue;
        }
        const char next = text[i + 1];
        if (next == '0')
            return out;
        if (!IsDigit(next)) {
            out += next == 'n' ? std::string("\r\n") : std::string(1, next);
            i += 2;
            continue;
        }
        std::size_t end = i + 2;
        int number = next - '0';
        if (end < text.size() && IsDigit(text[end]))
            number = number * 10 + (text[end++] - '0');
        std::string format;
        if (end < text.size() && text[end] == '!') {
            const std::size_t close = text.find('!', end + 1);
            if (close != std::string::npos) {
                format = text.substr(end + 1, close - end - 1);
                end = close + 1;
            }
        }
        if (static_cast<std::size_t>(number) <= arguments.size())
            out += FormatInsertion(arguments[static_cast<std::size_t>(number) - 1], format);
        i = end;
    }
    return out;
}

std::string ToMessageTemplate(const std::string& address)
{
    std::string out;
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (address[i] == '%' && i + 1 < address.size() && (address[i + 1] == 'd' || address[i + 1] == 's')) {
            out += address[i + 1] == 'd' ? "%1" : "%2";
            ++i;
        } else {
            out += address[i];
        }
    }
    return out;
}

std::string VersionText(long long version)
{
    return std::to_string(version / 1000) + "." + std::to_string(version % 1000);
}

} // namespace Launcher
