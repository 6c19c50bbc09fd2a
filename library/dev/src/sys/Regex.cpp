/*
 * Keeps a compiled Boost.Regex expression behind a private type: the constructor compiles the
 * pattern once, and the const methods run it against whole texts, parts of texts or a first
 * replacement.
 */
#include "library/dev/src/sys/Regex.h"

#include <boost/regex.hpp>

namespace SYS {

template <class Char>
struct BasicRegex<Char>::Expression
{
    boost::basic_regex<Char> value;
};

template <class Char>
BasicRegex<Char>::BasicRegex(const String& pattern, unsigned options)
    : expression(new Expression{boost::basic_regex<Char>(
          pattern, (options & kIgnoreCase) ? boost::regex_constants::perl | boost::regex_constants::icase
                                           : boost::regex_constants::perl)})
{
}

// Defaulted here because unique_ptr needs the complete Expression to delete it.
template <class Char>
BasicRegex<Char>::~BasicRegex() = default;

template <class Char>
bool BasicRegex<Char>::Matches(const String& text) const
{
    return boost::regex_match(text, expression->value);
}

template <class Char>
bool BasicRegex<Char>::Matches(const String& text, std::vector<String>& groups) const
{
    boost::match_results<typename String::const_iterator> match;
    if (!boost::regex_match(text, match, expression->value))
        return false;
    // Reached after a match only, so a failed one leaves the caller's groups untouched.
    groups.clear();
    for (std::size_t i = 0; i < match.size(); ++i)
        groups.push_back(match[i].str());
    return true;
}

template <class Char>
bool BasicRegex<Char>::Finds(const String& text) const
{
    return boost::regex_search(text, expression->value);
}

template <class Char>
typename BasicRegex<Char>::String BasicRegex<Char>::ReplaceFirst(const String& text, const String& format) const
{
    return boost::regex_replace(text, expression->value, format, boost::format_first_only);
}

// The member definitions are visible in this file alone, so another character type needs its own
// instantiation here to link.
template class BasicRegex<char>;
template class BasicRegex<wchar_t>;

} // namespace SYS
