/*
 * Turns command-line text into typed call arguments and turns results and listener events back
 * into text. Each scalar overload of ParseArgument goes to a shared strict parser or does its own
 * check, and text that does not fit ends in an ArgumentError. The ToText overloads produce the
 * result strings, and ReplyLog wraps such strings into the one-line events that the tool prints.
 * The templates for records and containers build on these scalar overloads.
 */
#include "library/dev/src/javanet/tools/CallCatalog.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace JavaNETTool {

namespace {

// The whole text must be one decimal number in T's range: for std::int8_t "-128" passes, while
// "200", "12x" and "" throw. The value is assigned before the verdict, so after a throw it holds a
// meaningless number.
template <class T>
void ParseInteger(const std::string& text, T& value)
{
    // The strto functions set errno on overflow but do not clear it, so an old ERANGE would
    // condemn a good number.
    errno = 0;
    char* end = nullptr;
    bool fits = false;
    if (std::is_signed<T>::value) {
        const long long parsed = std::strtoll(text.c_str(), &end, 10);
        fits = parsed >= static_cast<long long>(std::numeric_limits<T>::min())
               && parsed <= static_cast<long long>(std::numeric_limits<T>::max());
        value = static_cast<T>(parsed);
    } else {
        const unsigned long long parsed = std::strtoull(text.c_str(), &end, 10);
        // strtoull accepts a minus sign and wraps the result, so "-1" would pass as the largest
        // 64-bit value without the search for '-'.
        fits = text.find('-') == std::string::npos && parsed <= std::numeric_limits<T>::max();
        value = static_cast<T>(parsed);
    }
    // Empty text needs its own test: nothing is converted and end already points at the
    // terminating zero.
    if (text.empty() || *end != 0 || errno == ERANGE || !fits)
        throw ArgumentError{"bad number [" + text + "]"};
}

// Takes whatever strtod reads, exponents such as "1e3" included, as long as it uses up the whole
// text. Unlike ParseInteger it leaves the value alone when it throws.
template <class T>
void ParseReal(const std::string& text, T& value)
{
    errno = 0;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != 0 || errno == ERANGE)
        throw ArgumentError{"bad number [" + text + "]"};
    value = static_cast<T>(parsed);
}

std::string Number(long long value)
{
    return std::to_string(value);
}

} // namespace

void ReplyLog::Reply(const std::string& operation, unsigned int correlator, const std::string& result)
{
    // An empty result drops the word "result" too: operation "Done" with correlator 7 gives
    // "listener Done correlator 7".
    lines.push_back("listener " + operation + " correlator " + std::to_string(correlator) +
                    (result.empty() ? "" : " result " + result));
    // Error and Timeout leave this flag as it was; the tool's exit code depends on the difference.
    replied = true;
}

void ReplyLog::Error(unsigned int correlator, int category, int code, const std::string& text)
{
    lines.push_back("listener HandleError correlator " + std::to_string(correlator) + " " + std::to_string(category) +
                    " " + std::to_string(code) + " " + text);
}

void ReplyLog::Timeout(unsigned int correlator)
{
    lines.push_back("listener HandleTimeout correlator " + std::to_string(correlator));
}

ProxyHolder::~ProxyHolder() = default;

void CheckCount(const std::vector<std::string>& args, std::size_t expected)
{
    if (args.size() != expected)
        throw ArgumentError{"the call takes " + std::to_string(expected) + " arguments, " +
                            std::to_string(args.size()) + " given"};
}

void ParseArgument(const std::string& text, std::int8_t& value) { ParseInteger(text, value); }
void ParseArgument(const std::string& text, std::uint8_t& value) { ParseInteger(text, value); }
void ParseArgument(const std::string& text, std::int16_t& value) { ParseInteger(text, value); }
void ParseArgument(const std::string& text, std::uint16_t& value) { ParseInteger(text, value); }
void ParseArgument(const std::string& text, std::int32_t& value) { ParseInteger(text, value); }
void ParseArgument(const std::string& text, std::uint32_t& value) { ParseInteger(text, value); }
void ParseArgument(const std::string& text, std::int64_t& value) { ParseInteger(text, value); }
void ParseArgument(const std::string& text, std::uint64_t& value) { ParseInteger(text, value); }
void ParseArgument(const std::string& text, float& value) { ParseReal(text, value); }
void ParseArgument(const std::string& text, double& value) { ParseReal(text, value); }

// Only these two lower-case words count; "1" or "True" throws.
void ParseArgument(const std::string& text, bool& value)
{
    if (text == "true")
        value = true;
    else if (text == "false")
        value = false;
    else
        throw ArgumentError{"bad boolean [" + text + "]: true or false"};
}

void ParseArgument(const std::string& text, std::string& value)
{
    value = text;
}

// Empty text is a list of no parts, but empty parts inside a list are kept: "a,,b" gives three and
// "a," gives two. There is no escape, so a string in a list cannot contain a comma.
std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> parts;
    if (text.empty())
        return parts;
    std::string::size_type start = 0;
    while (true) {
        const std::string::size_type comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return parts;
}

// Refuses a type at run time rather than at compile time, so code for a call with such an argument
// still builds and fails only when used.
void Unsupported()
{
    throw ArgumentError{"unsupported argument type"};
}

std::string ToText(std::int8_t value) { return Number(value); }
std::string ToText(std::uint8_t value) { return Number(value); }
std::string ToText(std::int16_t value) { return Number(value); }
std::string ToText(std::uint16_t value) { return Number(value); }
std::string ToText(std::int32_t value) { return Number(value); }
std::string ToText(std::uint32_t value) { return Number(value); }
std::string ToText(std::int64_t value) { return Number(value); }
// Does not go through Number: values above the long long maximum would come out negative.
std::string ToText(std::uint64_t value) { return std::to_string(value); }

std::string ToText(float value)
{
    return ToText(static_cast<double>(value));
}

std::string ToText(double value)
{
    char text[32];
    // "%g" keeps six significant digits, so 1234567 prints as 1.23457e+06. Its longest output
    // stays well below the 32 characters.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string ToText(bool value)
{
    return value ? "true" : "false";
}

std::string ToText(const std::string& value)
{
    return value;
}

} // namespace JavaNETTool
