// The client's extensions of the string table and the boost table.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <memory>
#include <sstream>
#include <string>

#include <boost/format.hpp>
#include <boost/regex/icu.hpp>

#include "library/dev/src/lua/FunctionGroups.h"
#include "platform/luaplus/LuaDispatch.h"
#include "library/dev/src/sys/Log.h"

namespace LUA {
namespace Functions {

namespace {

const SYS::LoggerPtr luaLogger = SYS::Log::GetLogger("Quarrow.LUA");

// Rounds to hundredths of a second, then splits into minutes, seconds and hundredths: 61005 ms
// gives 6101 hundredths, shown as 01:01'01". Minutes never roll over into hours, so an hour reads
// 60:00'00".
std::string FormatTimeInMilliseconds(int32_t milliseconds)
{
    // Negative durations are written as the sign and the positive form.
    const bool negative = milliseconds < 0;
    // Widened before negating, because the lowest int32_t has no positive counterpart in 32 bits.
    const int64_t magnitude = negative ? -int64_t(milliseconds) : int64_t(milliseconds);
    // Adding 5 to the magnitude rounds halves away from zero, so 15 ms and -15 ms both show two
    // hundredths.
    const int64_t hundredths = (magnitude + 5) / 10;
    const int64_t minutes = hundredths / 6000;
    const int64_t rest = hundredths % 6000;
    char text[64];
    // U+202D LEFT-TO-RIGHT OVERRIDE keeps the clock's order in right-to-left text.
    std::snprintf(text, sizeof text, "\xE2\x80\xAD%s%02lld:%02lld'%02lld\"", negative ? "-" : "",
                  static_cast<long long>(minutes), static_cast<long long>(rest / 100),
                  static_cast<long long>(rest % 100));
    return text;
}

std::string FormatTimeInSeconds(double seconds)
{
    // Rounding and layout come from the millisecond version: 1.5 becomes 1500 and reads 00:01'50".
    return FormatTimeInMilliseconds(LuaPlus::NumberTo<int32_t>(seconds * 1000.0));
}

// The user's locale, built once; tried again while it cannot be built.
const std::locale* UserLocale()
{
    static std::unique_ptr<std::locale> locale;
    if (!locale) {
        try {
            locale = std::make_unique<std::locale>("");
        } catch (const std::exception&) {
            return nullptr;
        }
    }
    // The static keeps ownership, so callers must not delete the result; it is null when
    // construction threw.
    return locale.get();
}

std::string LocalizedInteger(double value)
{
    const long long integer = LuaPlus::TruncateToInt64(value);
    std::ostringstream out;
    // Without a user locale the stream keeps the global C++ locale, and the number is still
    // written.
    if (const std::locale* locale = UserLocale())
        out.imbue(*locale);
    out << integer;
    return out.str();
}

int Format(lua_State* L)
{
    const char* format = LuaPlus::CheckString(L, 1);
    boost::format formatter(format);
    // Surplus arguments are ignored, while too few still throw when the text is built. A malformed
    // format string has already thrown in the constructor above.
    formatter.exceptions(boost::io::all_error_bits ^ boost::io::too_many_args_bit);
    const int count = lua_gettop(L);
    for (int arg = 2; arg <= count; ++arg) {
        switch (lua_type(L, arg)) {
        case LUA_TNUMBER: formatter % lua_tonumber(L, arg); break;
        case LUA_TSTRING: {
            std::size_t length = 0;
            const char* text = lua_tolstring(L, arg, &length);
            // The explicit length keeps zero bytes inside a Lua string.
            formatter % std::string(text, length);
            break;
        }
        case LUA_TNIL:
            SYS_LOG_ERROR(luaLogger, "StringFunctions", "BoostFormat: param at position %d is nil.", arg - 1);
            // A placeholder is still fed, so later arguments keep their positions. The logged
            // position leaves out the format string: stack index 3 is reported as 2.
            formatter % "<nil>";
            break;
        default:
            SYS_LOG_ERROR(luaLogger, "StringFunctions", "BoostFormat: param at position %d is not a number nor a string.",
                          arg - 1);
            formatter % (std::string("<") + luaL_typename(L, arg) + ">");
            break;
        }
    }
    const std::string text = formatter.str();
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

// The whole text must match, not just a part of it. The pattern is compiled on each call, and a
// malformed one throws.
bool UnicodeRegexMatch(const std::string& text, const std::string& pattern)
{
    return boost::u32regex_match(text, boost::make_u32regex(pattern));
}

// Replaces every match and copies the rest unchanged; the format may name groups: "a1b2" with
// pattern "([0-9])" and format "[$1]" gives "a[1]b[2]".
std::string UnicodeRegexReplace(const std::string& text, const std::string& pattern, const std::string& format)
{
    return boost::u32regex_replace(text, boost::make_u32regex(pattern), format);
}

} // namespace

void RegisterString(LuaPlus::LuaObject& string)
{
    string.RegisterDirect("FormatTimeInSeconds", &FormatTimeInSeconds);
    string.RegisterDirect("FormatTimeInMilliseconds", &FormatTimeInMilliseconds);
    string.RegisterDirect("LocalizedInteger", &LocalizedInteger);
}

void RegisterBoost(LuaPlus::LuaObject& boost)
{
    // Format reads a varying number of arguments off the Lua stack itself, unlike the typed
    // functions below.
    boost.Register("format", &LuaPlus::Guarded<&Format>);
    boost.RegisterDirect("unicodeRegexMatch", &UnicodeRegexMatch);
    boost.RegisterDirect("unicodeRegexReplace", &UnicodeRegexReplace);
}

} // namespace Functions
} // namespace LUA
