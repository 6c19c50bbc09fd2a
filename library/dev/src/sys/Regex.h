#pragma once

#include <memory>
#include <string>
#include <vector>

namespace SYS {

// A Perl-style regular expression (Boost.Regex). The matcher is compiled in
// one source file for the whole program, not in every file that matches text.
// Compiling a pattern that is not valid, and matching beyond the library's
// bounds (too complex a pattern for the text), throw std::runtime_error.
template <class Char>
class BasicRegex
{
public:
    using String = std::basic_string<Char>;
    enum Option : unsigned { kIgnoreCase = 1 };

    explicit BasicRegex(const String& pattern, unsigned options = 0);
    ~BasicRegex();
    BasicRegex(const BasicRegex&) = delete;
    BasicRegex& operator=(const BasicRegex&) = delete;

    // The whole text matches. `groups` gets the text of the whole match and
    // of each marked sub-expression, in order; an unmatched one gives "".
    bool Matches(const String& text) const;
    bool Matches(const String& text, std::vector<String>& groups) const;
    // Some part of the text matches.
    bool Finds(const String& text) const;
    // The text with its first match replaced by the format ("$1" and the like).
    String ReplaceFirst(const String& text, const String& format) const;

private:
    struct Expression;
    std::unique_ptr<const Expression> expression;
};

using Regex = BasicRegex<char>;
using WideRegex = BasicRegex<wchar_t>;

} // namespace SYS
