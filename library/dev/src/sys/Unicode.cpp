/*
 * Converts text between UTF-8, UTF-16, Windows-1252 and Latin-1, sorts UTF-16 units into script
 * classes and orders narrow strings without regard to ASCII case. UTF-8 and UTF-16 are converted
 * by ICU, in one call that measures and a second that writes; Windows-1252 goes through iconv,
 * with a descriptor owned by a small wrapper. UTF-16 is the hub: conversions between UTF-8 and
 * Windows-1252 pass through a wide string. The string functions share no mutable state beyond the
 * logger, and the comparison reads a table filled once by its constructor.
 */
#include "library/dev/src/sys/Unicode.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "library/dev/src/sys/Log.h"

namespace SYS {

namespace {

const SYS::LoggerPtr& UnicodeLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.SYS.Unicode");
    return logger;
}

const UChar* AsUChars(const std::u16string& text)
{
    return reinterpret_cast<const UChar*>(text.data());
}

// Gives a writable buffer, so the caller must have resized the string to the length it will write.
UChar* AsUChars(std::u16string& text)
{
    return reinterpret_cast<UChar*>(&text[0]);
}

// The ANSI code page of the data and of the Windows builds this client talks
// with: Windows-1252, whatever the locale of the process. A descriptor is
// opened per call, which keeps every conversion reentrant.
const char* const kAnsiCharset = "WINDOWS-1252";
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// The byte order is named because plain "UTF-16" lets iconv add or expect a byte order mark, which
// would take a code unit of the output.
const char* const kWideCharset = "UTF-16LE";
#else
const char* const kWideCharset = "UTF-16BE";
#endif

// Owns one conversion descriptor and closes it on destruction; a copy would close it twice.
// Opening can fail, so callers test IsOpen before they convert.
class Iconv
{
public:
    Iconv(const char* to, const char* from) : descriptor(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (IsOpen())
            iconv_close(descriptor);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    bool IsOpen() const { return descriptor != reinterpret_cast<iconv_t>(-1); }
    // Converts as much as it can; returns (size_t)-1 with errno set where it stops.
    std::size_t Convert(char*& in, std::size_t& inLeft, char*& out, std::size_t& outLeft)
    {
        // iconv moves both pointers and lowers both counts as it goes, so after an error in points
        // at the first character not converted.
        return iconv(descriptor, &in, &inLeft, &out, &outLeft);
    }

private:
    iconv_t descriptor;
};

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Every byte of the code page is one BMP character: the destination has as
// many code units as the source has bytes. A byte the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) fails the whole conversion.
bool AnsiBytesToWide(const std::string& source, std::u16string& destination)
{
    Iconv converter(kWideCharset, kAnsiCharset);
    if (!converter.IsOpen())
        return false;
    destination.resize(source.size());
    // iconv takes a non-const input pointer but does not write through it.
    char* in = const_cast<char*>(source.data());
    std::size_t inLeft = source.size();
    char* out = reinterpret_cast<char*>(&destination[0]);
    std::size_t outLeft = destination.size() * sizeof(char16_t);
    // Input left over counts as failure too. The destination may then hold a partial result, which
    // AnsiToWide clears.
    if (converter.Convert(in, inLeft, out, outLeft) == std::size_t(-1) || inLeft != 0)
        return false;
    destination.resize(destination.size() - outLeft / sizeof(char16_t));
    return true;
}

// A character the code page lacks (a surrogate pair counting as one, an
// unpaired surrogate as one) becomes the default character '?'.
bool WideToAnsiBytes(const std::u16string& source, std::string& destination)
{
    Iconv converter(kAnsiCharset, kWideCharset);
    if (!converter.IsOpen())
        return false;
    // One byte per code unit is enough, as a character gives one byte and takes one or two units.
    // For "a", a surrogate pair and "b", 4 bytes are reserved, "a?b" is written and the final
    // resize cuts the 1 byte left.
    destination.resize(source.size());
    char* const inBegin = reinterpret_cast<char*>(const_cast<char16_t*>(source.data()));
    char* in = inBegin;
    std::size_t inLeft = source.size() * sizeof(char16_t);
    char* out = &destination[0];
    std::size_t outLeft = destination.size();
    while (inLeft > 0) {
        if (converter.Convert(in, inLeft, out, outLeft) != std::size_t(-1))
            break;
        // EILSEQ reports a character that cannot be converted, EINVAL an input that ends inside
        // one, such as a high surrogate in last place. Both are replaced below; other errors end
        // the conversion.
        if (errno != EILSEQ && errno != EINVAL)
            return false;
        const std::size_t unit = std::size_t(in - inBegin) / sizeof(char16_t);
        // Both halves of a pair are skipped together, or the low one would stop iconv again and
        // give a second '?'.
        const bool pair = unit + 1 < source.size() && IsHighSurrogate(source[unit]) && IsLowSurrogate(source[unit + 1]);
        const std::size_t skipped = (pair ? 2 : 1) * sizeof(char16_t);
        *out++ = '?';
        --outLeft;
        in += skipped;
        inLeft -= skipped;
    }
    destination.resize(destination.size() - outLeft);
    return true;
}

} // namespace

namespace Unicode {

void ToUtf8(const std::u16string& source, std::string& destination)
{
    destination.clear();
    if (source.empty())
        return;
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // With no buffer ICU only measures, and U_BUFFER_OVERFLOW_ERROR is the normal outcome: a
    // single U+00E9 gives length 2. The status must be reset before the second call, because ICU
    // functions return at once when it holds an error.
    u_strToUTF8WithSub(nullptr, 0, &length, AsUChars(source), int32_t(source.size()), 0xFFFD, nullptr, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status)) {
        destination.resize(std::size_t(length));
        status = U_ZERO_ERROR;
        u_strToUTF8WithSub(&destination[0], length, &length, AsUChars(source), int32_t(source.size()), 0xFFFD,
                           nullptr, &status);
    }
    if (U_FAILURE(status) || destination.empty()) {
        destination.clear();
        SYS_LOG_WARN(UnicodeLogger(), "UnicodeStrings", "ToUtf8 failed");
    }
}

std::string ToUtf8(const std::u16string& source)
{
    std::string destination;
    ToUtf8(source, destination);
    return destination;
}

bool Utf8ToWide(const std::string& source, std::u16string& destination)
{
    destination.clear();
    if (source.empty())
        return true;
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, source.data(), int32_t(source.size()), &status);
    // The measuring call already finds ill-formed UTF-8, while the destination is still empty.
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return false;
    destination.resize(std::size_t(length));
    status = U_ZERO_ERROR;
    u_strFromUTF8(AsUChars(destination), length, &length, source.data(), int32_t(source.size()), &status);
    if (U_FAILURE(status)) {
        destination.clear();
        return false;
    }
    return true;
}

bool AnsiToWide(const std::string& source, std::u16string& destination)
{
    destination.clear();
    if (source.empty())
        return true;
    if (!AnsiBytesToWide(source, destination)) {
        destination.clear();
        return false;
    }
    return true;
}

bool WideToAnsi(const std::u16string& source, std::string& destination)
{
    destination.clear();
    if (source.empty())
        return true;
    if (!WideToAnsiBytes(source, destination) || destination.empty()) {
        destination.clear();
        return false;
    }
    return true;
}

bool AnsiToUtf8(const std::string& source, std::string& destination)
{
    std::u16string wide;
    if (!AnsiToWide(source, wide)) {
        destination.clear();
        return false;
    }
    ToUtf8(wide, destination);
    return true;
}

// Only ill-formed UTF-8 or a failed conversion gives false; a character missing from the code page
// is replaced instead. The bytes E2 82 AC become U+20AC and then the single byte 0x80.
bool Utf8ToAnsi(const std::string& source, std::string& destination)
{
    std::u16string wide;
    if (!Utf8ToWide(source, wide)) {
        destination.clear();
        return false;
    }
    return WideToAnsi(wide, destination);
}

void Latin1ToWide(const std::string& source, std::u16string& destination)
{
    destination.resize(source.size());
    // Without the cast to unsigned char, a byte such as 0xE9 would be sign-extended to 0xFFE9
    // where char is signed.
    for (std::size_t i = 0; i < source.size(); ++i)
        destination[i] = char16_t(static_cast<unsigned char>(source[i]));
}

void Utf8OrLatin1ToWide(const std::string& source, std::u16string& destination)
{
    // Relies on Utf8ToWide being strict: C3 A9 is valid and gives U+00E9, while a lone E9 is
    // refused and gives U+00E9 as Latin-1.
    if (!Utf8ToWide(source, destination))
        Latin1ToWide(source, destination);
}

// The destination is cleared before the source is read, so the two must be different strings. The
// decoded text serves only to validate the source and to bound the length.
void Utf8ToLatin1(const std::string& source, std::string& destination)
{
    destination.clear();
    std::u16string decoded;
    if (!Utf8ToWide(source, decoded))
        return;
    destination.reserve(decoded.size());
    // The source is valid UTF-8 here, so its lead bytes give the lengths.
    for (std::size_t i = 0; i < source.size();) {
        const unsigned char lead = static_cast<unsigned char>(source[i]);
        if (lead < 0x80) {
            destination += char(lead);
            i += 1;
        } else if (lead < 0xE0) {
            // Only these two lead bytes encode U+0080 to U+00FF. For C3 A9, 0xC3 << 6 is 0x30C0,
            // adding 0x29 gives 0x30E9, and the mask leaves 0xE9.
            if (lead == 0xC2 || lead == 0xC3)
                destination += char(((lead << 6) | (static_cast<unsigned char>(source[i + 1]) & 0x3F)) & 0xFF);
            else
                destination += '?';
            i += 2;
        } else {
            destination += '?';
            i += lead < 0xF0 ? 3 : 4;
        }
    }
}

// Judges one code unit alone, so either half of a surrogate pair gives 0, as do control characters
// below U+0020. Digits and ASCII punctuation fall in class 1.
int GetScriptClass(char16_t unit)
{
    if (unit >= 0x0020 && unit <= 0x02FF)
        return 1;
    if ((unit >= 0x3000 && unit <= 0x30FF) || (unit >= 0x3200 && unit <= 0x32FE) || (unit >= 0x3300 && unit <= 0x33FF)
        || (unit >= 0x3400 && unit <= 0x4DBF) || (unit >= 0x4E00 && unit <= 0x9FFF) || (unit >= 0xF900 && unit <= 0xFAFF))
        return 3;
    // The decimal bounds are U+FB50 to U+FDFD and U+FE70 to U+FEFC, the Arabic presentation forms.
    if ((unit >= 0x0600 && unit <= 0x06FF) || (unit > 64335 && unit < 65022) || (unit > 65135 && unit <= 65276))
        return 2;
    return 0;
}

} // namespace Unicode

CaseInsensitiveLess::CaseInsensitiveLess()
{
    // Bytes above 0x7F are pieces of UTF-8 sequences, not letters: as in the
    // classic C locale only ASCII folds.
    for (int byte = 0; byte < 256; ++byte) {
        const int upper = byte < 0x80 ? int(u_toupper(UChar32(byte))) : byte;
        // Bytes above 0x7F turn negative: 0xC3 is stored as -61 and so orders before ASCII text.
        folded[byte] = static_cast<signed char>(upper);
    }
}

bool CaseInsensitiveLess::Compare(const std::string& left, const std::string& right) const
{
    const std::size_t common = left.size() < right.size() ? left.size() : right.size();
    for (std::size_t i = 0; i < common; ++i) {
        const signed char l = Fold(left[i]);
        const signed char r = Fold(right[i]);
        if (l != r)
            return l < r;
    }
    // Reached when the common part is equal: "Font" orders before "FONTS", while "abc" and "ABC"
    // each give false and count as the same key.
    return left.size() < right.size();
}

} // namespace SYS
