#pragma once

#include <cstddef>
#include <string>

#include "library/dev/src/sys/GarbageCollector.h"

namespace Meridel {

// Text as 32-bit code points, in memory the collector does not scan.
using CodePoints = std::basic_string<char32_t, std::char_traits<char32_t>, SYS::PointerFreeAllocator<char32_t>>;

// Marks a malformed byte in DecodeUtf8's output when asked to keep them.
const char32_t kMalformedCodePoint = 0xFFFFFFFFu;

// Sequences of 1 to 6 bytes; a byte that starts no valid sequence (a stray
// continuation, a cut or overlong sequence) is skipped, or kept as
// kMalformedCodePoint when keepMalformed is set.
CodePoints DecodeUtf8(const char* data, std::size_t size, bool keepMalformed = false);
// The same 1- to 6-byte forms back.
std::string EncodeUtf8(const CodePoints& text);
// Every value that is no Unicode scalar value (a surrogate, or beyond
// U+10FFFF as the 5- and 6-byte forms give) becomes U+FFFD.
void ReplaceNonScalarValues(CodePoints& text);
// LF, FF, CR, U+0085, U+2028 and U+2029.
bool IsLineEnd(char32_t c);

} // namespace Meridel
