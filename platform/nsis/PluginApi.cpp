/*
 * Handles the string stack shared with installer plug-ins and converts text between UTF-8 and wide
 * strings. Pushing and popping work on the caller's top pointer, and nodes come from calloc and go
 * back through free, so either side may release what the other made.
 */
#include "platform/nsis/PluginApi.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>

namespace NSIS {

bool PushString(StackNode** stackTop, int stringSize, const std::wstring& text)
{
    if (!stackTop || stringSize < 1)
        return false;
    // The zero fill ends the text, so no terminator is written: a string size of 1024 keeps at
    // most 1023 characters, and a size of 1 pushes an empty text.
    auto* node = static_cast<StackNode*>(
        std::calloc(1, sizeof(StackNode) + static_cast<std::size_t>(stringSize) * sizeof(wchar_t)));
    if (!node)
        return false;
    const std::size_t length = std::min(text.size(), static_cast<std::size_t>(stringSize) - 1);
    std::wmemcpy(node->text, text.data(), length);
    node->next = *stackTop;
    *stackTop = node;
    return true;
}

bool PopString(StackNode** stackTop, wchar_t* buffer, std::size_t bufferSize)
{
    if (bufferSize > 0)
        buffer[0] = L'\0';
    if (!stackTop || !*stackTop)
        return false;
    StackNode* node = *stackTop;
    // A buffer size of 0 skips the copy, but the node is still removed and freed.
    if (bufferSize > 0) {
        std::wcsncpy(buffer, node->text, bufferSize - 1);
        // wcsncpy writes no end mark when it cuts the text.
        buffer[bufferSize - 1] = L'\0';
    }
    *stackTop = node->next;
    std::free(node);
    return true;
}

void FreeStack(StackNode** stackTop)
{
    while (stackTop && *stackTop) {
        StackNode* node = *stackTop;
        *stackTop = node->next;
        std::free(node);
    }
}

std::wstring ToWide(const std::string& text)
{
    std::wstring wide;
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many bytes follow; -1 marks a stray continuation byte or an
        // impossible lead. E2 82 AC has two more, and the code grows from 2 to 0x82 to 0x20AC.
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        char32_t code = extra == 0 ? c : extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
        bool valid = extra >= 0 && i + static_cast<std::size_t>(extra) < text.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const unsigned char d = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((d & 0xC0) != 0x80)
                valid = false;
            else
                code = code << 6 | (d & 0x3F);
        }
        if (!valid || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            wide += L'\uFFFD';
            // Only one byte is skipped, so decoding can resume at the next one: a text ending in
            // E2 82 gives two U+FFFD.
            ++i;
            continue;
        }
        // One wchar_t holds a whole code point, which needs the 32-bit wchar_t of Linux.
        wide += static_cast<wchar_t>(code);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return wide;
}

std::string ToUtf8(const std::wstring& text)
{
    std::string out;
    for (const wchar_t w : text) {
        char32_t c = static_cast<char32_t>(w);
        // Surrogates are not joined into pairs; each becomes U+FFFD, as UTF-8 has no form for
        // them.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace NSIS
