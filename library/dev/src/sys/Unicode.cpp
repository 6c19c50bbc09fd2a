#include "sys/Unicode.h"

#include <langinfo.h>

#include <cstring>

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include "sys/Log.h"

namespace SYS {

namespace {

const SYS::LoggerPtr& Logger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.SYS.Unicode");
    return logger;
}

const UChar* AsUChars(const std::u16string& text)
{
    return reinterpret_cast<const UChar*>(text.data());
}

UChar* AsUChars(std::u16string& text)
{
    return reinterpret_cast<UChar*>(&text[0]);
}

// ICU converters open per call: conversions stay reentrant and ICU shares the
// tables behind them.
class Converter
{
public:
    Converter()
    {
        UErrorCode status = U_ZERO_ERROR;
        converter = ucnv_open(AnsiCharset(), &status);
        if (U_FAILURE(status))
            converter = nullptr;
    }
    ~Converter()
    {
        if (converter)
            ucnv_close(converter);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ToWide(const std::string& source, std::u16string& destination)
    {
        if (!converter)
            return false;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        const int32_t length = ucnv_toUChars(converter, nullptr, 0, source.data(), int32_t(source.size()), &status);
        if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
            return false;
        destination.resize(std::size_t(length));
        status = U_ZERO_ERROR;
        ucnv_toUChars(converter, AsUChars(destination), length, source.data(), int32_t(source.size()), &status);
        return U_SUCCESS(status);
    }

    bool FromWide(const std::u16string& source, std::string& destination)
    {
        if (!converter)
            return false;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_setSubstChars(converter, "?", 1, &status);
        status = U_ZERO_ERROR;
        const int32_t length = ucnv_fromUChars(converter, nullptr, 0, AsUChars(source), int32_t(source.size()), &status);
        if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
            return false;
        destination.resize(std::size_t(length));
        status = U_ZERO_ERROR;
        ucnv_fromUChars(converter, &destination[0], length, AsUChars(source), int32_t(source.size()), &status);
        return U_SUCCESS(status);
    }

private:
    // A program that never set its locale runs under "C", whose ASCII set
    // would refuse every file name with an accent: Linux names are UTF-8.
    static const char* AnsiCharset()
    {
        const char* charset = nl_langinfo(CODESET);
        if (!charset || !*charset || std::strcmp(charset, "ANSI_X3.4-1968") == 0)
            return "UTF-8";
        return charset;
    }

    UConverter* converter = nullptr;
};

} // namespace

namespace Unicode {

void ToUtf8(const std::u16string& source, std::string& destination)
{
    destination.clear();
    if (source.empty())
        return;
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8WithSub(nullptr, 0, &length, AsUChars(source), int32_t(source.size()), 0xFFFD, nullptr, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status)) {
        destination.resize(std::size_t(length));
        status = U_ZERO_ERROR;
        u_strToUTF8WithSub(&destination[0], length, &length, AsUChars(source), int32_t(source.size()), 0xFFFD,
                           nullptr, &status);
    }
    if (U_FAILURE(status) || destination.empty()) {
        destination.clear();
        SYS_LOG_WARN(Logger(), "UnicodeStrings", "ToUtf8 failed");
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
    Converter converter;
    if (!converter.ToWide(source, destination)) {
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
    Converter converter;
    if (!converter.FromWide(source, destination) || destination.empty()) {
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
    for (std::size_t i = 0; i < source.size(); ++i)
        destination[i] = char16_t(static_cast<unsigned char>(source[i]));
}

void Utf8OrLatin1ToWide(const std::string& source, std::u16string& destination)
{
    if (!Utf8ToWide(source, destination))
        Latin1ToWide(source, destination);
}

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

int GetScriptClass(char16_t unit)
{
    if (unit >= 0x0020 && unit <= 0x02FF)
        return 1;
    if ((unit >= 0x3000 && unit <= 0x30FF) || (unit >= 0x3200 && unit <= 0x32FE) || (unit >= 0x3300 && unit <= 0x33FF)
        || (unit >= 0x3400 && unit <= 0x4DBF) || (unit >= 0x4E00 && unit <= 0x9FFF) || (unit >= 0xF900 && unit <= 0xFAFF))
        return 3;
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
    return left.size() < right.size();
}

} // namespace SYS
