#pragma once

#include <cstddef>
#include <map>
#include <memory_resource>
#include <string>
#include <string_view>
#include <utility>

namespace SYS {

// Byte limits of the configuration text: a token, and a value while it is read.
constexpr std::size_t kOptionTokenLimit = 1023;
constexpr std::size_t kOptionValueLimit = 2047;

struct OptionToken
{
    std::string text;
    bool quoted = false;
    // A quoted token longer than its limit: kept cut, the rest up to the quote dropped.
    bool cut = false;

    friend void swap(OptionToken& a, OptionToken& b) noexcept
    {
        a.text.swap(b.text);
        std::swap(a.quoted, b.quoted);
        std::swap(a.cut, b.cut);
    }
};

// Lexical level of configuration files (and of array values): blanks, "//" and
// "/*" comments, double-quoted tokens with backslash escapes, optional "="
// separator. The content ends at its first zero byte.
class OptionScanner
{
public:
    OptionScanner(const char* begin, const char* end, bool separators);

    // False at the end of the input, or when a quoted token has no closing quote
    // (then Unterminated() is true).
    bool Next(OptionToken& token, std::size_t limit);

    bool Unterminated() const { return unterminated; }
    // Line (from 1) of the scanner's position, for messages.
    unsigned CurrentLine() const;

private:
    bool SkipBlanksAndComments();
    bool ReadQuoted(OptionToken& token, std::size_t limit);
    void ReadUnquoted(OptionToken& token, std::size_t limit);

    const char* begin;
    const char* pos;
    const char* end;
    bool separators;
    bool unterminated = false;
};

// Byte order of names; looks up std::string and string_view keys directly.
struct OptionNameLess
{
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return a < b; }
};

// Polymorphic allocators: a configuration's entries come from its own arena
// instead of one heap block each (parsing large files is allocation bound).
using OptionSection = std::pmr::map<std::pmr::string, std::pmr::string, OptionNameLess>;
using OptionSections = std::pmr::map<std::pmr::string, OptionSection, OptionNameLess>;

// The section or value of that name, created empty when missing.
OptionSection& SectionSlot(OptionSections& sections, std::string_view name);
std::pmr::string& ValueSlot(OptionSection& section, std::string_view key);

struct OptionParseResult
{
    bool ok = true;
    std::string error;     // why the text was refused
    unsigned line = 0;     // where
    unsigned cutValues = 0; // values longer than the value limit, kept cut
};

// Parses a whole configuration text into sections (the unnamed section "" is
// always present). On refusal the sections hold what was read so far and must
// not be used.
OptionParseResult ParseOptionText(const char* begin, const char* end, OptionSections& sections);

// A value as written to a file: bare when only [A-Za-z0-9._], else quoted with
// '"' and '\' escaped; the empty value as "".
std::string EscapeOptionValue(std::string_view value);

} // namespace SYS
