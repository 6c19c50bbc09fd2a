#pragma once

#include <string>

namespace SYS {

// Text comes narrow as UTF-8 (files, XML, Lua, logs) or wide as UTF-16 (GUI).
// Every conversion writes a destination string; an empty source always gives
// an empty destination and success.
namespace Unicode {

// Unpaired surrogates become U+FFFD. Logs a warning when a non-empty source
// gives nothing.
void ToUtf8(const std::u16string& source, std::string& destination);
std::string ToUtf8(const std::u16string& source);
// Strict: ill-formed UTF-8 gives false and an empty destination.
bool Utf8ToWide(const std::string& source, std::u16string& destination);

// The ANSI code page is Windows-1252, whatever the process's locale. Its five
// undefined bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) make AnsiToWide fail.
bool AnsiToWide(const std::string& source, std::u16string& destination);
// Characters the code page lacks become '?', one for each character (a
// surrogate pair or an unpaired surrogate).
bool WideToAnsi(const std::u16string& source, std::string& destination);
bool AnsiToUtf8(const std::string& source, std::string& destination);
bool Utf8ToAnsi(const std::string& source, std::string& destination);

// One code unit per byte, of the byte's value.
void Latin1ToWide(const std::string& source, std::u16string& destination);
// UTF-8 when the bytes are valid UTF-8, else Latin-1.
void Utf8OrLatin1ToWide(const std::string& source, std::u16string& destination);
// One byte per character: U+0000 to U+00FF as themselves, others as '?'.
// Invalid UTF-8 gives an empty destination.
void Utf8ToLatin1(const std::string& source, std::string& destination);

// 1 Latin and the first alphabetic blocks, 2 Arabic, 3 Chinese, Japanese and
// Korean, 0 anything else.
int GetScriptClass(char16_t unit);

} // namespace Unicode

// Case-insensitive order of narrow strings (keys of the resource managers):
// bytes are folded to upper case (ASCII letters only) and compared as signed
// 8-bit values; a proper prefix orders first.
class CaseInsensitiveLess
{
public:
    CaseInsensitiveLess();

    bool Compare(const std::string& left, const std::string& right) const;
    bool operator()(const std::string& left, const std::string& right) const { return Compare(left, right); }

private:
    signed char Fold(char c) const { return folded[static_cast<unsigned char>(c)]; }

    signed char folded[256];
};

} // namespace SYS
