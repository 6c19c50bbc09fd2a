/*
 * Converts between UTF-8 bytes and 32-bit code points, including the 5- and 6-byte forms, so
 * values up to 0x7FFFFFFF survive a round trip. The decoder lets surrogates and values beyond
 * U+10FFFF through; ReplaceNonScalarValues is the separate step that removes them. A malformed
 * mark kept by the decoder is dropped by the encoder, unless that step has turned it into U+FFFD
 * first.
 */
#include "meridel/src/CodePoints.h"

#include <cstdint>

namespace Meridel {

CodePoints DecodeUtf8(const char* data, std::size_t size, bool keepMalformed)
{
    // Smallest value of each sequence length: shorter forms are overlong.
    static const uint32_t minimumOfLength[7] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
    CodePoints text;
    // Each code point uses up at least one byte, so size is an upper bound for the result.
    text.reserve(size);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        std::size_t length = 0;
        uint32_t value = 0;
        if (lead < 0x80) {
            length = 1;
            value = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            value = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            value = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            value = lead & 0x07;
        } else if ((lead & 0xFC) == 0xF8) {
            length = 5;
            value = lead & 0x03;
        } else if ((lead & 0xFE) == 0xFC) {
            length = 6;
            value = lead & 0x01;
        }
        // Length 0 means a stray continuation byte, 0xFE or 0xFF. The size test comes before the
        // loop, which therefore never reads past the end.
        bool valid = length > 0 && i + length <= size;
        for (std::size_t k = 1; valid && k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                valid = false;
            else
                value = (value << 6) | (bytes[i + k] & 0x3F);
        }
        // C0 80 gives 0, below 0x80, and is refused; C2 80 gives exactly 0x80 and passes.
        if (valid && value < minimumOfLength[length])
            valid = false;
        if (!valid) {
            if (keepMalformed)
                text.push_back(kMalformedCodePoint);
            // Only one byte is passed over, so decoding resumes right after it: in E2 41 the E2 is
            // malformed but the 41 is still read as "A".
            ++i;
            continue;
        }
        text.push_back(static_cast<char32_t>(value));
        i += length;
    }
    return text;
}

std::string EncodeUtf8(const CodePoints& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : text) {
        const uint32_t v = static_cast<uint32_t>(c);
        if (v < 0x80) {
            out.push_back(static_cast<char>(v));
            continue;
        }
        int length = v < 0x800 ? 2 : v < 0x10000 ? 3 : v < 0x200000 ? 4 : v < 0x4000000 ? 5 : 6;
        if (v > 0x7FFFFFFF)
            continue;  // no form holds it
        static const unsigned char leadMarks[7] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
        char bytes[6];
        uint32_t rest = v;
        // Continuation bytes are filled from last to first, six bits each, and what remains goes
        // into the lead byte. U+20AC gives AC, then 82, and the remaining 2 makes the lead E2.
        for (int k = length - 1; k > 0; --k) {
            bytes[k] = static_cast<char>(0x80 | (rest & 0x3F));
            rest >>= 6;
        }
        bytes[0] = static_cast<char>(leadMarks[length] | rest);
        out.append(bytes, static_cast<std::size_t>(length));
    }
    return out;
}

void ReplaceNonScalarValues(CodePoints& text)
{
    // Values are replaced one for one, so the length and all positions stay the same.
    for (char32_t& c : text)
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
}

bool IsLineEnd(char32_t c)
{
    return c == U'\n' || c == U'\f' || c == U'\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

} // namespace Meridel
