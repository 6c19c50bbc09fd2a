/*
 * Turns configuration text into named sections of key and value strings, and quotes single values
 * for writing back. Parser::Run drives the reading: it pulls tokens from OptionScanner through
 * TokenStream, which lets ReadEntry put back up to two tokens once it has looked past the end of a
 * value. Entries go to the section of the latest header, or to the unnamed one before any header.
 * While a ValuelessKeysSkipped lives on the calling thread, a key with no value before the next
 * key or header is noted and left out; otherwise the text is refused.
 */
#include "library/dev/src/sys/OptionParser.h"
#include "library/dev/src/sys/ValuelessKeysSkipped.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>

namespace SYS {

namespace {

inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Position after the "*/" closing a comment whose body starts at p; end when open.
const char* SkipBlockComment(const char* p, const char* end)
{
    for (; p + 1 < end; ++p)
        if (p[0] == '*' && p[1] == '/')
            return p + 2;
    return end;
}

} // namespace

// The end is cut at the first zero byte before the UTF-8 byte order mark is looked for, so later
// tests run against the shortened range. begin stays put because CurrentLine counts from there.
OptionScanner::OptionScanner(const char* begin_, const char* end_, bool separators_)
    : begin(begin_), pos(begin_), end(end_), separators(separators_)
{
    if (const void* zero = std::memchr(begin, 0, static_cast<std::size_t>(end - begin)))
        end = static_cast<const char*>(zero);
    if (end - pos >= 3 && static_cast<unsigned char>(pos[0]) == 0xEF && static_cast<unsigned char>(pos[1]) == 0xBB
        && static_cast<unsigned char>(pos[2]) == 0xBF)
        pos += 3;
}

unsigned OptionScanner::CurrentLine() const
{
    return 1 + static_cast<unsigned>(std::count(begin, pos, '\n'));
}

// True with pos on the first byte of a token, false at the end. An open block comment, or a line
// comment without a line feed, uses up the input without an error.
bool OptionScanner::SkipBlanksAndComments()
{
    while (pos < end) {
        const char c = *pos;
        if (IsBlank(c)) {
            ++pos;
        } else if (c == '/' && pos + 1 < end && pos[1] == '/') {
            const void* eol = std::memchr(pos, '\n', static_cast<std::size_t>(end - pos));
            pos = eol ? static_cast<const char*>(eol) + 1 : end;
        } else if (c == '/' && pos + 1 < end && pos[1] == '*') {
            pos = SkipBlockComment(pos + 2, end);
        } else {
            return true;
        }
    }
    return false;
}

bool OptionScanner::Next(OptionToken& token, std::size_t limit)
{
    token.text.clear();
    token.quoted = false;
    token.cut = false;
    if (unterminated || !SkipBlanksAndComments())
        return false;
    if (*pos == '"')
        return ReadQuoted(token, limit);
    if (separators && *pos == '=') {
        token.text.assign(1, '=');
        ++pos;
        return true;
    }
    ReadUnquoted(token, limit);
    return true;
}

// Copies whole runs between quotes and backslashes. Text past the limit is dropped but still
// scanned, so the next token starts after the closing quote.
bool OptionScanner::ReadQuoted(OptionToken& token, std::size_t limit)
{
    token.quoted = true;
    ++pos;
    while (pos < end) {
        const char* stop = pos;
        while (stop < end && *stop != '"' && *stop != '\\')
            ++stop;
        const std::size_t run = static_cast<std::size_t>(stop - pos);
        const std::size_t room = limit - token.text.size();
        token.text.append(pos, std::min(run, room));
        token.cut = token.cut || run > room;
        pos = stop;
        if (pos == end)
            break;
        if (*pos == '"') {
            ++pos;
            return true;
        }
        // A backslash keeps the next byte whatever it is ("\"" and "\\" included).
        if (pos + 1 == end)
            break;
        if (token.text.size() < limit)
            token.text.push_back(pos[1]);
        else
            token.cut = true;
        pos += 2;
    }
    pos = end;
    unterminated = true;
    return false;
}

// At the limit this just stops: the remaining bytes come out as the next token and cut stays
// false. Since // ends a token, bare a//b yields only a; such text has to be quoted.
void OptionScanner::ReadUnquoted(OptionToken& token, std::size_t limit)
{
    const char* start = pos;
    std::size_t length = 0;
    while (pos < end && length < limit) {
        const char c = *pos;
        if (IsBlank(c) || c == '"' || (separators && c == '='))
            break;
        if (c == '/' && pos + 1 < end) {
            if (pos[1] == '/')
                break;
            if (pos[1] == '*') {
                // A comment inside a token ends it only when a blank follows.
                token.text.append(start, pos);
                pos = SkipBlockComment(pos + 2, end);
                start = pos;
                if (pos == end || IsBlank(*pos))
                    return;
                continue;
            }
        }
        ++pos;
        ++length;
    }
    token.text.append(start, pos);
}

namespace {

inline bool IsSeparator(const OptionToken& t)
{
    return !t.quoted && t.text.size() == 1 && t.text[0] == '=';
}

inline bool IsHeaderStart(const OptionToken& t)
{
    return !t.quoted && !t.text.empty() && t.text[0] == '[';
}

// The scanner with up to two tokens put back (one-token look-ahead on a value).
class TokenStream
{
public:
    explicit TokenStream(OptionScanner& scanner_) : scanner(scanner_) {}

    // The limit applies only to fresh reads; a token put back keeps the length it was first read
    // with.
    bool Get(OptionToken& token, std::size_t limit)
    {
        if (pending > 0) {
            swap(token, back[--pending]);
            return true;
        }
        return scanner.Next(token, limit);
    }

    // Tokens come back in the reverse order of their Unget.
    void Unget(OptionToken& token) { swap(back[pending++], token); }

private:
    OptionScanner& scanner;
    OptionToken back[2];
    int pending = 0;
};

class Parser
{
public:
    Parser(const char* begin, const char* end, OptionSections& sections_, ValuelessKeysSkipped* skipped_)
        : scanner(begin, end, true), stream(scanner), sections(sections_), skipped(skipped_)
    {
    }

    OptionParseResult Run()
    {
        current = &SectionSlot(sections, std::string_view());
        while (true) {
            if (!stream.Get(key, kOptionTokenLimit))
                return Finish();
            if (key.quoted && key.text.empty())
                return result; // an empty quoted key ends the reading
            if (!key.text.empty() && key.text[0] == '[') {
                if (!ReadHeader())
                    return result;
                continue;
            }
            if (!ReadEntry())
                return result;
        }
    }

private:
    // Get returns false both at the real end and at an open quote; only the second turns the
    // result into a refusal.
    OptionParseResult Finish()
    {
        if (scanner.Unterminated())
            Refuse("missing closing double quote");
        return result;
    }

    bool Refuse(const char* why)
    {
        result.ok = false;
        result.error = why;
        result.line = scanner.CurrentLine();
        return false;
    }

    // A header may arrive in pieces: [name] is one token, [ name] two and [ name ] three, each
    // selecting the section "name". A repeated header returns to the existing section, so the
    // entries are merged.
    bool ReadHeader()
    {
        if (key.text.size() >= 2 && key.text.back() == ']') {
            current = &SectionSlot(sections, std::string_view(key.text).substr(1, key.text.size() - 2));
            return true;
        }
        if (!stream.Get(token, kOptionTokenLimit))
            return Refuse(scanner.Unterminated() ? "missing closing double quote" : "section header cut off");
        if (!token.text.empty() && token.text.back() == ']') {
            token.text.pop_back();
            current = &SectionSlot(sections, token.text);
            return true;
        }
        if (!stream.Get(next, kOptionTokenLimit))
            return Refuse(scanner.Unterminated() ? "missing closing double quote" : "section header cut off");
        current = &SectionSlot(sections, token.text);
        return true;
    }

    // False when the reading ends (successfully or not).
    bool ReadEntry()
    {
        if (!stream.Get(token, kOptionTokenLimit)) {
            Finish();
            return false; // a key with nothing after it
        }
        if (token.quoted && token.text.empty())
            return Refuse("empty quoted token after a key");
        bool more = false;
        for (;;) {
            // A key and separator at the very end, as in "a =", store an empty value, unless an
            // open quote follows.
            if (!stream.Get(value, kOptionValueLimit)) {
                if (Finish().ok)
                    ValueSlot(*current, key.text).clear();
                return false;
            }
            if (!value.quoted && (value.text[0] == ']' || value.text[0] == '[')) {
                if (!skipped || value.text[0] != '[')
                    return Refuse("value begins with a bracket");
                // The last key of a section without a value: the header follows.
                skipped->Note(scanner.CurrentLine(), key.text);
                stream.Unget(value);
                return true;
            }
            // One token past the value decides what the value was. In "a = b = 2" a separator
            // follows b, so b is really the next key: a is noted, b becomes the key and the loop
            // reads 2 as its value.
            more = stream.Get(token, kOptionValueLimit);
            if (!more || !IsSeparator(token))
                break;
            if (!skipped)
                return Refuse("key without a value before the next key");
            // The key gets no entry; what was read as its value is the next
            // key, whose separator is read already.
            skipped->Note(scanner.CurrentLine(), key.text);
            swap(key, value);
        }
        std::pmr::string& stored = ValueSlot(*current, key.text);
        stored.assign(value.text);
        bool cut = value.cut;
        // Joins further tokens with single spaces, even across lines, until the next entry or
        // header. In "a = one two b = 3", two is added because b follows it; b is put back because
        // a separator follows it.
        while (more) {
            if (IsHeaderStart(token)) {
                stream.Unget(token);
                break;
            }
            const bool after = stream.Get(next, kOptionValueLimit);
            if (after && IsSeparator(next)) {
                // The separator goes back first, so that Run gets the key and ReadEntry then its
                // separator.
                stream.Unget(next);
                stream.Unget(token);
                break;
            }
            if (stored.size() + 1 + token.text.size() <= kOptionValueLimit) {
                stored.push_back(' ');
                stored.append(token.text);
            } else {
                cut = true;
                if (stored.size() < kOptionValueLimit) {
                    stored.push_back(' ');
                    // The space counts too: with 2040 bytes stored and a token of 10, the space
                    // and 6 bytes fit, which ends at exactly 2047.
                    stored.append(token.text, 0, kOptionValueLimit - stored.size());
                }
            }
            cut = cut || token.cut;
            if (!after) {
                more = false;
                break;
            }
            swap(token, next);
        }
        if (cut)
            ++result.cutValues;
        if (!more) {
            Finish();
            return false;
        }
        return true;
    }

    OptionScanner scanner;
    TokenStream stream;
    OptionSections& sections;
    OptionSection* current = nullptr;
    OptionToken key, token, value, next;
    OptionParseResult result;
    ValuelessKeysSkipped* skipped;
};

// ASCII ranges, independent of the locale. The minus sign is not among them, so -5 is written in
// quotes.
inline bool IsBareValueChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
}

} // namespace

// lower_bound finds either the name or the place for it, which then serves as the insertion hint.
// Piecewise construction lets the map's allocator reach the new key and section, so both use the
// same memory resource. Map nodes do not move, so the reference stays valid while other names are
// added.
OptionSection& SectionSlot(OptionSections& sections, std::string_view name)
{
    auto it = sections.lower_bound(name);
    if (it == sections.end() || it->first != name)
        it = sections.emplace_hint(it, std::piecewise_construct, std::forward_as_tuple(name), std::forward_as_tuple());
    return it->second;
}

std::pmr::string& ValueSlot(OptionSection& section, std::string_view key)
{
    auto it = section.lower_bound(key);
    if (it == section.end() || it->first != key)
        it = section.emplace_hint(it, std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple());
    return it->second;
}

thread_local ValuelessKeysSkipped* ValuelessKeysSkipped::current = nullptr;

// Instances nest like a stack on one thread: the newest is current and its destructor brings back
// the one before. Destroy them in reverse order, on the thread that made them.
ValuelessKeysSkipped::ValuelessKeysSkipped() : previous(current)
{
    current = this;
}

ValuelessKeysSkipped::~ValuelessKeysSkipped()
{
    current = previous;
}

ValuelessKeysSkipped* ValuelessKeysSkipped::Current()
{
    return current;
}

// count covers each skipped key, but only the first kNamedLimit are kept by name, which bounds the
// memory used.
void ValuelessKeysSkipped::Note(unsigned line, std::string_view key)
{
    ++count;
    if (noted.size() < kNamedLimit)
        noted.emplace_back(line, std::string(key));
}

OptionParseResult ParseOptionText(const char* begin, const char* end, OptionSections& sections)
{
    return Parser(begin, end, sections, ValuelessKeysSkipped::Current()).Run();
}

std::string EscapeOptionValue(std::string_view value)
{
    // With nothing written, the reader would take the next token as the value, so a quoted empty
    // token stands for it.
    if (value.empty())
        return "\"\"";
    if (std::all_of(value.begin(), value.end(), IsBareValueChar))
        return std::string(value);
    std::string escaped;
    escaped.reserve(value.size() + 8);
    escaped.push_back('"');
    // ReadQuoted strips these backslashes again: a"b is written as "a\"b" and read back as a"b.
    for (const char c : value) {
        if (c == '"' || c == '\\')
            escaped.push_back('\\');
        escaped.push_back(c);
    }
    escaped.push_back('"');
    return escaped;
}

} // namespace SYS
