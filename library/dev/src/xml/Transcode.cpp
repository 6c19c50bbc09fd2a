/*
 * Converts between UTF-8 and the parser's zero-terminated UTF-16 strings. ToUtf8 goes one way and
 * builds a std::string. XercesString goes the other way: both constructors end in Assign, which
 * picks a memory manager, allocates for the worst case and decodes with DecodeUtf8, falling back
 * to one unit per byte when that fails. The object owns its buffer and frees it through the
 * manager that supplied it.
 */
#include "library/dev/src/xml/Transcode.h"

#include <cstdint>
#include <cstring>

#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "library/dev/src/xml/Memory.h"

XERCES_CPP_NAMESPACE_USE

namespace XML {
namespace implementation {

// UTF-8 and UTF-16 convert directly: the parser's transcoding service looks
// up the encoding by name on every call, which dominated walks of big trees.

namespace {

MemoryManager* AtomicManager()
{
    // Set up by XML::Initialize; before it (or after Terminate) the parser's
    // current manager serves.
    if (Memory::GCAtomicMemoryManager* manager = Memory::GCAtomicMemoryManager::PeekInstance())
        return manager;
    return XMLPlatformUtils::fgMemoryManager;
}

void AppendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Strict UTF-8 (no overlong forms, surrogates or values past U+10FFFF);
// false at the first ill-formed sequence.
bool DecodeUtf8(const unsigned char* data, std::size_t length, XMLCh* out, std::size_t& count)
{
    count = 0;
    for (std::size_t i = 0; i < length;) {
        const unsigned char lead = data[i];
        std::uint32_t code = 0;
        std::size_t extra = 0;
        // Smallest code that needs this many bytes. C0 80 decodes to 0, below the two-byte minimum
        // of 0x80, and is refused as overlong.
        std::uint32_t minimum = 0;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            code = lead & 0x1F;
            extra = 1;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0F;
            extra = 2;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            code = lead & 0x07;
            extra = 3;
            minimum = 0x10000;
        } else {
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            // The length test comes first, so a sequence cut off at the end of the data is refused
            // without reading past it.
            if (i + k >= length || (data[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (data[i + k] & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        if (code >= 0x10000) {
            // Splits the code into a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper
            // ten bits give D83D and lower ten DE00.
            code -= 0x10000;
            out[count++] = static_cast<XMLCh>(0xD800 | (code >> 10));
            out[count++] = static_cast<XMLCh>(0xDC00 | (code & 0x3FF));
        } else {
            out[count++] = static_cast<XMLCh>(code);
        }
        i += extra + 1;
    }
    return true;
}

} // namespace

std::string ToUtf8(const XMLCh* text)
{
    std::string out;
    if (!text)
        return out;
    for (const XMLCh* unit = text; *unit; ++unit) {
        std::uint32_t code = *unit;
        // Looking at unit[1] stays within the string, because the current unit is not zero and so
        // at worst the next one is the terminator.
        if (code >= 0xD800 && code <= 0xDBFF && unit[1] >= 0xDC00 && unit[1] <= 0xDFFF) {
            // Reverses the split: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra
            // increment then skips the low half.
            code = 0x10000 + ((code - 0xD800) << 10) + (unit[1] - 0xDC00);
            ++unit;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            // Unpaired surrogates are replaced rather than lost.
            code = 0xFFFD;
        }
        AppendUtf8(out, code);
    }
    return out;
}

XercesString::XercesString(const std::string& text)
{
    Assign(text.data(), text.size());
}

XercesString::XercesString(const char* text)
{
    // A null pointer becomes an empty string, so Get still returns a terminated buffer.
    Assign(text ? text : "", text ? std::strlen(text) : 0);
}

XercesString::~XercesString()
{
    // Uses the stored manager instead of asking AtomicManager again, whose answer can change
    // between construction and destruction.
    manager->deallocate(text);
}

void XercesString::Assign(const char* data, std::size_t length)
{
    manager = AtomicManager();
    // Never more UTF-16 units than bytes.
    text = static_cast<XMLCh*>(manager->allocate((length + 1) * sizeof(XMLCh)));
    const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(data);
    std::size_t count = 0;
    if (!DecodeUtf8(bytes, length, text, count)) {
        // Starts again from zero, overwriting what the failed decode left behind. Latin-1 byte
        // values equal their code points, so each byte is widened as it is: a lone E9 becomes
        // U+00E9.
        for (count = 0; count < length; ++count)
            text[count] = bytes[count];
    }
    text[count] = 0;
}

} // namespace implementation
} // namespace XML
