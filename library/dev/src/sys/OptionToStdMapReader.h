#pragma once

#include <map>
#include <string>
#include <type_traits>

#include <boost/lexical_cast.hpp>

#include "library/dev/src/sys/Option.h"

namespace SYS {
namespace Detail {

// WARN for a value that does not convert to the map's value type.
// `kind`: "an unsigned number", "a number".
void WarnUnreadOptionValue(const std::string& section, const std::string& key, const std::string& value,
                           const char* kind);

// Lexical conversion; lexical_cast takes "-1" as a huge unsigned number, so
// a sign in front of an unsigned type is refused here.
template <class T>
bool ConvertOptionText(const std::string& text, T& out)
{
    if constexpr (std::is_same_v<T, std::string>) {
        out = text;
        return true;
    } else {
        if constexpr (std::is_unsigned_v<T>) {
            if (text.find('-') != std::string::npos)
                return false;
        }
        return boost::conversion::try_lexical_convert(text, out);
    }
}

} // namespace Detail
} // namespace SYS

// Stores every entry of a section into an ordered map: key and value by
// lexical conversion, a key that does not convert as the key type's zero, a
// later equal key replacing the earlier value. A value that does not convert
// is skipped with a WARN. Used as the functor of SYS_Option::ForEachEntry.
template <class Key, class Value>
class SYS_OptionToStdMapReader
{
public:
    explicit SYS_OptionToStdMapReader(std::map<Key, Value>& out, std::string section = std::string())
        : out(&out), section(std::move(section))
    {
    }

    void operator()(const std::string& keyText, const std::string& valueText) const
    {
        Value value{};
        if (!SYS::Detail::ConvertOptionText(valueText, value)) {
            SYS::Detail::WarnUnreadOptionValue(section, keyText, valueText,
                                               std::is_unsigned_v<Value> ? "an unsigned number" : "a number");
            return;
        }
        Key key{};
        if (!SYS::Detail::ConvertOptionText(keyText, key))
            key = Key{};
        (*out)[key] = std::move(value);
    }

    // The option's current section into `out`, emptied first; nothing
    // without a current section.
    static void Read(SYS_Option& option, std::map<Key, Value>& out)
    {
        out.clear();
        option.ForEachEntry(SYS_OptionToStdMapReader(out, option.GetSectionName()));
    }

private:
    std::map<Key, Value>* out;
    std::string section;
};
