/*
 * Reads the pseudo-attributes of a style sheet processing instruction and answers questions about
 * them. Read scans the data once from left to right, passes each quoted value through DecodeValue
 * and stores the result by name. Its early returns leave the declaration marked as not well
 * formed, though pairs stored before that point stay readable. IsXslt relies on that mark, while
 * Get and ResolveAgainst work on whatever was stored, so a caller should check IsXslt or
 * IsWellFormed before using the href.
 */
#include "library/dev/src/xml/StyleSheetDeclaration.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>

namespace XML {

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsNameChar(char c)
{
    // The cast matters because isalnum is undefined for negative values other than EOF, which a
    // signed char can hold. Bytes from 0x80 up are accepted so that names with multi-byte UTF-8
    // characters are not cut in the middle.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == ':'
           || static_cast<unsigned char>(c) >= 0x80;
}

// Picks the sequence length by the size of the code: U+20AC is below 0x10000 and becomes E2 82 AC.
// Range and surrogates are not checked here, so DecodeValue rejects them before calling.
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

// Replaces the references of a value; false for one that is not allowed.
bool DecodeValue(const std::string& raw, std::string& value)
{
    value.clear();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            value += raw[i];
            continue;
        }
        const std::size_t end = raw.find(';', i);
        if (end == std::string::npos)
            return false;
        // For "&lt;" at i, this takes the text between the ampersand and the semicolon, "lt".
        const std::string name = raw.substr(i + 1, end - i - 1);
        if (name == "lt")
            value += '<';
        else if (name == "gt")
            value += '>';
        else if (name == "amp")
            value += '&';
        else if (name == "quot")
            value += '"';
        else if (name == "apos")
            value += '\'';
        else if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x';
            const std::string digits = name.substr(hex ? 2 : 1);
            char* stop = nullptr;
            const unsigned long code = std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
            // An empty digit string needs its own test, since strtoul then stops at the terminator
            // just as it does after a full number. A nonzero *stop means trailing characters, as
            // in "12z". A number too large for strtoul comes back as ULONG_MAX and fails the range
            // test.
            if (digits.empty() || *stop || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                return false;
            AppendUtf8(value, static_cast<std::uint32_t>(code));
        } else {
            return false;
        }
        // Continues after the semicolon, so replaced text is not scanned again: "&amp;lt;" gives
        // "&lt;", not "<".
        i = end;
    }
    return true;
}

bool HasScheme(const std::string& href)
{
    const std::size_t colon = href.find(':');
    // One letter before the colon is a drive, not a scheme.
    if (colon == std::string::npos || colon < 2 || !std::isalpha(static_cast<unsigned char>(href[0])))
        return false;
    // Any character outside the scheme set before the colon makes the href a plain path, so
    // "dir/a:b.xsl" has no scheme.
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = href[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

} // namespace

// For href="a.xsl" type='text/xsl' the loop runs twice, each pass taking a name, an equals sign
// and a quoted value. Empty or blank data is well formed and has no attributes.
StyleSheetDeclaration StyleSheetDeclaration::Read(const std::string& target, const std::string& data)
{
    StyleSheetDeclaration declaration;
    declaration.target = target;
    std::size_t i = 0;
    for (;;) {
        while (i < data.size() && IsSpace(data[i]))
            ++i;
        if (i == data.size())
            break;
        const std::size_t nameStart = i;
        while (i < data.size() && IsNameChar(data[i]))
            ++i;
        const std::string name = data.substr(nameStart, i - nameStart);
        while (i < data.size() && IsSpace(data[i]))
            ++i;
        if (name.empty() || i == data.size() || data[i] != '=')
            return declaration;
        ++i;
        while (i < data.size() && IsSpace(data[i]))
            ++i;
        if (i == data.size() || (data[i] != '"' && data[i] != '\''))
            return declaration;
        const char quote = data[i++];
        // Only the quote character that opened the value ends it, so the other kind may appear
        // inside.
        const std::size_t close = data.find(quote, i);
        if (close == std::string::npos)
            return declaration;
        std::string value;
        // A repeated name makes the data malformed, and the first value is kept.
        if (!DecodeValue(data.substr(i, close - i), value) || declaration.attributes.count(name))
            return declaration;
        declaration.attributes[name] = value;
        i = close + 1;
        // Pseudo-attributes are separated by white space.
        if (i < data.size() && !IsSpace(data[i]))
            return declaration;
    }
    // Reached only when the loop ran out of data between pairs, which makes this the one place
    // that marks success.
    declaration.wellFormed = true;
    return declaration;
}

bool StyleSheetDeclaration::IsXslt() const
{
    if (!wellFormed || target != "xml-stylesheet" || Get("alternate") == "yes")
        return false;
    const std::string href = Get("href");
    // A style sheet inside the document ("#id") is not supported.
    if (href.empty() || href[0] == '#')
        return false;
    // The comparison is exact, and a missing type reads as empty, so a declaration without a type
    // is not XSLT.
    const std::string type = Get("type");
    return type == "text/xsl" || type == "text/xml" || type == "application/xml" || type == "application/xslt+xml"
           || type == "application/xml+xslt";
}

std::string StyleSheetDeclaration::Get(const std::string& name) const
{
    const auto found = attributes.find(name);
    return found == attributes.end() ? std::string() : found->second;
}

std::string StyleSheetDeclaration::ResolveAgainst(const std::string& documentPath) const
{
    const std::string href = Get("href");
    // The drive test stands apart because HasScheme rejects a one-letter prefix: "C:a.xsl" would
    // otherwise be joined to the document's directory.
    if (href.empty() || href[0] == '/' || href[0] == '\\' || HasScheme(href)
        || (href.size() > 1 && href[1] == ':'))
        return href;
    const std::size_t slash = documentPath.find_last_of("/\\");
    if (slash == std::string::npos)
        return href;
    // Keeps the separator: "docs/in/a.xml" with "b.xsl" gives "docs/in/b.xsl". Segments such as
    // ".." are left in the path as written.
    return documentPath.substr(0, slash + 1) + href;
}

} // namespace XML
