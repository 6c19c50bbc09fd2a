/*
 * Filters chat lines, replacing unwanted words with a replacement string while leaving
 * white-listed text alone. Word files are queued and read on the next ApplyCensorship; each of
 * their lines is a regular expression. A line is first mapped through the character
 * transformations, then repeats and white-listed stretches are squeezed out, and the words are
 * sought in that shorter text. The marks found there are carried back to the line as typed, so the
 * steps depend on walking both texts in the same way.
 */
#include "meridel/src/Censorship.h"

#include <exception>
#include <vector>

#include "platform/luaplus/LuaState.h"
#include "meridel/src/MeridelLog.h"
#include "library/dev/src/sys/MemFile.h"
#include "library/dev/src/sys/MultiFileSystem.h"

namespace Meridel {

namespace {

const SYS::LoggerPtr& CensorshipLogger()
{
    return Logger("Censorship");
}

// Byte-order marks: UTF-8's when there is more after it, else a UTF-16 one,
// whose rest is still read as UTF-8.
std::size_t ByteOrderMarkLength(const char* data, std::size_t size)
{
    // Plain char may be signed, in which case a byte such as 0xEF would read as negative and match
    // none of the constants.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    if (size > 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return 3;
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
        return 2;
    return 0;
}

// One mark per character, kept in strings parallel to the text. The full line uses plain, white
// and doubled; the compressed one uses plain, white and censored, since doubled characters are
// what compression leaves out.
enum Mark : char { kPlain = 'N', kWhite = 'W', kDoubled = 'D', kCensored = 'C' };

bool KeepsRepeats(char32_t c)
{
    // Only ASCII digits count; full-width digits, from FF10 on, and Hangul syllables, from AC00
    // on, lie above the second range.
    return (c >= U'0' && c <= U'9') || (c >= 0x2E80 && c <= 0xA4FF);
}

// Every successive match of the pattern in text: marks its positions.
template <class MarkMatch>
void ForEachMatch(const boost::u32regex& pattern, const CodePoints& text, MarkMatch mark)
{
    try {
        using Iterator = boost::u32regex_iterator<CodePoints::const_iterator>;
        for (Iterator it = boost::make_u32regex_iterator(text, pattern), end; it != end; ++it) {
            // Offsets are in code points, not bytes, so they index the mark strings directly. An
            // empty match gives from equal to to and marks nothing.
            const std::size_t from = static_cast<std::size_t>((*it)[0].first - text.begin());
            const std::size_t to = static_cast<std::size_t>((*it)[0].second - text.begin());
            mark(from, to);
        }
    } catch (const std::exception& e) {
        // Too complex for the matcher on this line: the other patterns still apply.
        SYS_LOG_ERROR(CensorshipLogger(), "Censorship", "Censorship: error when matching a regex: %s", e.what());
    }
}

} // namespace

void Censorship::BindToLua(LuaPlus::LuaObject& table)
{
    ObjectWithLua::BindToLua(table);
    table.RegisterObjectDirect("ResetCensorship", this, &Censorship::ResetCensorship);
    table.RegisterObjectDirect("AddCensorship", this, &Censorship::AddCensorship);
    table.RegisterObjectDirect("AddWhiteList", this, &Censorship::AddWhiteList);
    table.RegisterObjectDirect("AddCensorshipStr", this, &Censorship::AddCensorshipStr);
    table.RegisterObjectDirect("AddWhiteListStr", this, &Censorship::AddWhiteListStr);
    table.RegisterObjectDirect("AddCharacterTransformation", this, &Censorship::AddCharacterTransformation);
    table.RegisterObjectDirect("AddCharacterTransformationStr", this, &Censorship::AddCharacterTransformationStr);
    table.RegisterObjectDirect("SetReplacementString", this, &Censorship::SetReplacementString);
    table.RegisterObjectDirect("ApplyCensorship", this, &Censorship::ApplyCensorship);
}

void Censorship::ResetCensorship()
{
    patterns.clear();
    transformations.clear();
}

void Censorship::AddCensorshipStr(const std::string& text)
{
    ReadWordLines(text.data(), text.size(), patterns);
}

void Censorship::AddWhiteListStr(const std::string& text)
{
    ReadWordLines(text.data(), text.size(), whitePatterns);
}

// Read at once, unlike the word files. Transformations are applied in the order they were added,
// so the order of these calls matters. A file that cannot be opened or is empty adds nothing.
void Censorship::AddCharacterTransformation(const std::string& fileName)
{
    SYS::MultiFileSystem& files = SYS::MultiFileSystem::Instance();
    const std::unique_ptr<SYS_MemFile> file(files.OpenReadOnlyMem(fileName));
    if (!file || !file->GetData())
        return;
    std::unique_ptr<Transformation> transformation(new Transformation);
    const std::size_t size = static_cast<std::size_t>(file->GetDataEnd() - file->GetData());
    if (ReadTransformation(file->GetData(), size, *transformation))
        transformations.push_back(std::move(transformation));
}

void Censorship::AddCharacterTransformationStr(const std::string& text)
{
    std::unique_ptr<Transformation> transformation(new Transformation);
    if (ReadTransformation(text.data(), text.size(), *transformation))
        transformations.push_back(std::move(transformation));
}

void Censorship::SetReplacementString(const std::string& text)
{
    replacement = DecodeUtf8(text.data(), text.size());
    // The replacement is copied into the filtered line, so it has to be encodable as UTF-8 like
    // the rest of it.
    ReplaceNonScalarValues(replacement);
}

void Censorship::ReadWordFile(const std::string& fileName, Patterns& into)
{
    SYS::MultiFileSystem& files = SYS::MultiFileSystem::Instance();
    // A missing file is accepted silently, whereas one that exists but cannot be opened is logged.
    if (!files.Exists(fileName))
        return;
    const std::unique_ptr<SYS_MemFile> file(files.OpenReadOnlyMem(fileName));
    if (!file) {
        SYS_LOG_ERROR(CensorshipLogger(), "Censorship", "Cannot open file \"%s\"", fileName.c_str());
        return;
    }
    if (!file->GetData())
        return;  // empty
    ReadWordLines(file->GetData(), static_cast<std::size_t>(file->GetDataEnd() - file->GetData()), into);
}

namespace {

// Units of zeros after a pattern being compiled.
constexpr std::size_t kPatternPadding = 8;

} // namespace

void Censorship::ReadWordLines(const char* data, std::size_t size, Patterns& into)
{
    const std::size_t skipped = ByteOrderMarkLength(data, size);
    const CodePoints text = DecodeUtf8(data + skipped, size - skipped);
    unsigned lineNumber = 0;
    std::size_t begin = 0;
    // Every line end closes one line, so CR LF counts an empty line too; the
    // text after the last line end is a line as well.
    while (begin < text.size()) {
        std::size_t end = begin;
        while (end < text.size() && !IsLineEnd(text[end]))
            ++end;
        ++lineNumber;
        const CodePoints line = text.substr(begin, end - begin);
        // Steps over the line end. On a last line without one, begin ends up past the size, which
        // stops the loop.
        begin = end + 1;
        // Two hash signs start a comment line; a single one is part of the pattern.
        if (line.empty() || (line.size() >= 2 && line[0] == U'#' && line[1] == U'#'))
            continue;
        try {
            // Boost.Regex's set parser reads past the end of an unterminated
            // set ("[-"): the pattern is compiled in place from a buffer with
            // zeros after it, so that read stays inside the buffer.
            std::vector<UChar32, SYS::PointerFreeAllocator<UChar32>> units(line.begin(), line.end());
            units.resize(line.size() + kPatternPadding, 0);
            // Constant pointers pick the constructor that parses in place
            // (the iterator one copies the pattern without the padding).
            const UChar32* const first = units.data();
            into.emplace_back(new boost::u32regex(first, first + line.size(), boost::regex_constants::normal));
        } catch (const std::exception& e) {
            // A broken pattern costs only its own line, and the number logged lets the author of
            // the list find it.
            SYS_LOG_ERROR(CensorshipLogger(), "Censorship", "Censorship: error when compiling regex \"%s\"; at line %u",
                          EncodeUtf8(line).c_str(), lineNumber);
            SYS_LOG_ERROR(CensorshipLogger(), "Censorship", "Regex error is: %s", e.what());
        }
    }
}

// Reads one character pair per line: the first character is replaced by the second and the rest of
// the line is ignored, so "4a note" turns 4 into a. A later line for the same character overrides
// an earlier one. The result is false only for input too short to hold a pair; true may still come
// with an empty table.
bool Censorship::ReadTransformation(const char* data, std::size_t size, Transformation& into)
{
    if (size < 2)
        return false;
    const std::size_t skipped = ByteOrderMarkLength(data, size);
    const CodePoints text = DecodeUtf8(data + skipped, size - skipped, true);
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsLineEnd(text[i]))
            ++i;
        // A lone character at the very end has no partner and is dropped.
        if (i + 1 >= text.size())
            break;
        const char32_t from = text[i];
        const char32_t to = text[i + 1];
        i += 2;
        // A single character pairs with its line end, which then ends the line.
        if (!IsLineEnd(to)) {
            while (i < text.size() && !IsLineEnd(text[i]))
                ++i;
        }
        if (from == to || (from == U'#' && to == U'#') || from == kMalformedCodePoint || to == kMalformedCodePoint)
            continue;
        into[static_cast<int32_t>(from)] = static_cast<int32_t>(to);
    }
    return true;
}

void Censorship::ReadPendingFiles()
{
    while (!pendingWhiteListFiles.empty()) {
        // Copied because pop_front destroys the queue's own string. The name leaves the queue
        // before the file is read, so each entry is tried once even if reading fails.
        const std::string name = pendingWhiteListFiles.front();
        pendingWhiteListFiles.pop_front();
        ReadWordFile(name, whitePatterns);
    }
    while (!pendingWordFiles.empty()) {
        const std::string name = pendingWordFiles.front();
        pendingWordFiles.pop_front();
        ReadWordFile(name, patterns);
    }
}

std::string Censorship::ApplyCensorship(const std::string& line)
{
    ReadPendingFiles();
    // Another player's line may hold any bytes: malformed ones are dropped as
    // in the word files rather than failing the chat script.
    // The line goes on to other players and the GUI: it leaves as valid UTF-8.
    CodePoints typed = DecodeUtf8(line.data(), line.size());
    ReplaceNonScalarValues(typed);
    const std::size_t n = typed.size();
    // The code below reads the first character without asking, so an empty line has to leave here.
    if (n == 0)
        return std::string();

    // Transformations swap one character for one, so index i means the same character in typed,
    // mapped and marks. Each works on the result of the one before: 4 to a, then a to e, turns 4
    // into e.
    CodePoints mapped = typed;
    for (const std::unique_ptr<Transformation>& transformation : transformations) {
        for (char32_t& c : mapped) {
            const auto found = transformation->find(static_cast<int32_t>(c));
            if (found != transformation->end())
                c = static_cast<char32_t>(found->second);
        }
    }

    // White matches are sought before repeats are removed, so a white-list pattern has to match
    // the doubled letters of the mapped line.
    std::string marks(n, kPlain);
    for (const std::unique_ptr<boost::u32regex>& pattern : whitePatterns) {
        ForEachMatch(*pattern, mapped, [&marks](std::size_t from, std::size_t to) {
            for (std::size_t k = from; k < to; ++k)
                marks[k] = kWhite;
        });
    }

    // Repeated letters collapse for matching, digits and CJK runs do not.
    std::size_t runStart = 0;
    // Runs one step past the end so that the last run is closed too. The first character of a run
    // keeps its mark, hence index 0 is not marked doubled, and white characters stay white.
    for (std::size_t j = 1; j <= n; ++j) {
        if (j < n && mapped[j] == mapped[runStart])
            continue;
        const bool collapse = j < n ? !KeepsRepeats(mapped[j]) : !KeepsRepeats(mapped[runStart]);
        if (j - runStart >= 2 && collapse) {
            for (std::size_t k = runStart + 1; k < j; ++k) {
                if (marks[k] != kWhite)
                    marks[k] = kDoubled;
            }
        }
        runStart = j;
    }

    // Builds the text the words are matched against: "heeello" becomes "helo". Whatever is pushed
    // here is one step of j in the output loop below, so the two have to change together.
    CodePoints compressed;
    std::string compressedMarks;
    compressed.push_back(mapped[0]);
    compressedMarks.push_back(marks[0]);
    for (std::size_t i = 1; i < n; ++i) {
        const char m = marks[i];
        const char p = marks[i - 1];
        if (m == kPlain) {
            compressed.push_back(mapped[i]);
            compressedMarks.push_back(kPlain);
        } else if (m == kWhite) {
            if (p != kWhite) {
                // One dash stands for a whole white stretch, so the letters on either side of it
                // do not become neighbours and form a word.
                compressed.push_back(U'-');
                compressedMarks.push_back(kWhite);
            }
        } else if (p == kWhite) {
            compressed.push_back(mapped[i]);
            compressedMarks.push_back(kPlain);
        }
    }

    const auto censor = [&compressedMarks](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            // White wins over a match that runs across it; the characters around it are still
            // censored.
            if (compressedMarks[k] != kWhite)
                compressedMarks[k] = kCensored;
        }
    };
    for (const std::unique_ptr<boost::u32regex>& pattern : patterns)
        ForEachMatch(*pattern, compressed, censor);
    for (std::size_t i = 0; i < compressed.size();) {
        // The longest word at each position is taken and the search resumes after it, so matches
        // from the trie do not overlap. The patterns above may overlap freely, as marking twice
        // changes nothing.
        const int d = wordTrie.LongestMatch(compressed, i);
        if (d >= 1) {
            censor(i, i + static_cast<std::size_t>(d));
            i += static_cast<std::size_t>(d);
        } else {
            ++i;
        }
    }

    CodePoints out;
    out.reserve(n);
    // True while inside a censored stretch, so the replacement is written once per stretch and not
    // once per character.
    bool open = compressedMarks[0] == kCensored;
    if (open)
        out += replacement;
    else
        out.push_back(typed[0]);
    // Position in the compressed text that belongs to position i of the typed one; the first
    // character of each is already handled.
    std::size_t j = 1;
    const auto markAt = [&compressedMarks](std::size_t k) {
        return k < compressedMarks.size() ? compressedMarks[k] : static_cast<char>(kPlain);
    };
    // Writes the typed characters rather than the mapped ones, so text that passes keeps its
    // spelling. With "darn" censored and "***" as replacement, "so daaarn!" is matched as "so
    // darn!": d opens the stretch and writes "***", the following letters and the two doubled ones
    // write nothing, and the mark at "!" closes it, giving "so ***!".
    for (std::size_t i = 1; i < n; ++i) {
        const char m = marks[i];
        const char p = marks[i - 1];
        if (m == kDoubled) {
            // A repeat shares the fate of its run: dropped with a censored letter, kept as typed
            // otherwise.
            if (!open)
                out.push_back(typed[i]);
            // Only a repeat right after a white stretch was pushed during compression, so only
            // that one moves j.
            if (p == kWhite)
                ++j;
        } else if (m == kPlain) {
            const char k = markAt(j);
            if (k == kCensored) {
                if (!open) {
                    out += replacement;
                    open = true;
                }
            } else {
                out.push_back(typed[i]);
                open = false;
            }
            ++j;
        } else {
            out.push_back(typed[i]);
            // A white stretch has a single entry in the compressed text, so j moves at its first
            // character alone.
            if (p != kWhite)
                ++j;
        }
    }
    return EncodeUtf8(out);
}

} // namespace Meridel
