#include "library/dev/src/onlineframework/testing/ReplyTable.h"

#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <stdexcept>

#include <boost/algorithm/hex.hpp>

namespace OnlineFramework {
namespace Testing {

namespace {

using JavaNET::Testing::BackEndAnswer;

// A refused row: the reason, without file and line.
struct RowError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// The words of a line up to a comment; a word may hold a double-quoted text
// with blanks (escapes left for DecodeRowText).
std::vector<std::string> SplitRow(const std::string& line)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while (true) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        if (at >= line.size() || line[at] == '#')
            return words;
        std::string word;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t') {
            if (line[at] != '"') {
                word += line[at++];
                continue;
            }
            word += line[at++];
            bool closed = false;
            while (at < line.size()) {
                const char c = line[at++];
                word += c;
                if (c == '\\' && at < line.size()) {
                    word += line[at++];
                } else if (c == '"') {
                    closed = true;
                    break;
                }
            }
            if (!closed)
                throw RowError("unterminated text");
        }
        words.push_back(word);
    }
}

// "\"...\"" with \" \\ \n.
std::string DecodeRowText(const std::string& quoted)
{
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"')
        throw RowError("a text must be in double quotes: " + quoted);
    std::string text;
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
        char c = quoted[i];
        if (c == '"')
            throw RowError("a text must be one word in double quotes: " + quoted);
        if (c == '\\') {
            c = quoted[++i];
            if (c == 'n')
                c = '\n';
            else if (c != '"' && c != '\\')
                throw RowError(std::string("unknown escape \\") + c);
        }
        text += c;
    }
    return text;
}

template <class T>
T ParseRowInteger(const std::string& text, const std::string& what)
{
    T value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        throw RowError(what + " must be a whole number from " + std::to_string(std::numeric_limits<T>::min()) +
                       " to " + std::to_string(std::numeric_limits<T>::max()) + ": " + text);
    return value;
}

template <class T>
T ParseRowFloat(const std::string& text)
{
    T value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        throw RowError("not a number: " + text);
    return value;
}

class BodyWriter
{
public:
    explicit BodyWriter(std::string& body) : body(body) {}

    template <class T>
    void Put(T value)
    {
        Align(sizeof(T));
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        // Little-endian whatever the host.
        if (!IsLittleEndian())
            for (std::size_t i = 0; i < sizeof(T) / 2; ++i)
                std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
        body.append(reinterpret_cast<const char*>(bytes), sizeof(T));
    }

    void Append(const std::string& bytes) { body += bytes; }

private:
    static bool IsLittleEndian()
    {
        const std::uint16_t one = 1;
        unsigned char first = 0;
        std::memcpy(&first, &one, 1);
        return first == 1;
    }
    void Align(std::size_t size)
    {
        while (body.size() % size != 0)
            body += '\0';
    }

    std::string& body;
};

void WriteRowValue(BodyWriter& out, const std::string& word)
{
    const std::size_t colon = word.find(':');
    if (colon == std::string::npos)
        throw RowError("a value is <type>:<value>: " + word);
    const std::string type = word.substr(0, colon);
    const std::string value = word.substr(colon + 1);
    if (type == "bool") {
        if (value != "true" && value != "false")
            throw RowError("bool: takes true or false: " + value);
        out.Put<std::uint8_t>(value == "true" ? 1 : 0);
    } else if (type == "u8") {
        out.Put(ParseRowInteger<std::uint8_t>(value, "u8:"));
    } else if (type == "i16") {
        out.Put(ParseRowInteger<std::int16_t>(value, "i16:"));
    } else if (type == "u16") {
        out.Put(ParseRowInteger<std::uint16_t>(value, "u16:"));
    } else if (type == "i32") {
        out.Put(ParseRowInteger<std::int32_t>(value, "i32:"));
    } else if (type == "u32") {
        out.Put(ParseRowInteger<std::uint32_t>(value, "u32:"));
    } else if (type == "i64") {
        out.Put(ParseRowInteger<std::int64_t>(value, "i64:"));
    } else if (type == "u64") {
        out.Put(ParseRowInteger<std::uint64_t>(value, "u64:"));
    } else if (type == "f32") {
        out.Put(ParseRowFloat<float>(value));
    } else if (type == "f64") {
        out.Put(ParseRowFloat<double>(value));
    } else if (type == "str") {
        const std::string text = DecodeRowText(value);
        out.Put(static_cast<std::uint32_t>(text.size()));
        out.Append(text);
    } else if (type == "hex") {
        std::string bytes;
        try {
            boost::algorithm::unhex(value, std::back_inserter(bytes));
        } catch (const boost::algorithm::hex_decode_error&) {
            throw RowError("hex: takes pairs of hexadecimal digits: " + value);
        }
        out.Append(bytes);
    } else {
        throw RowError("unknown value type " + type + ":");
    }
}

void ExpectWords(const std::vector<std::string>& words, std::size_t count, const std::string& kind)
{
    if (words.size() != count)
        throw RowError(kind + " takes " + std::to_string(count - 1) + (count == 2 ? " value" : " values"));
}

ReplyRow ParseReplyRow(const std::string& line)
{
    const std::vector<std::string> words = SplitRow(line);
    if (words.size() < 3)
        throw RowError("a row is <SVC> <cmd> [delay:<ms>] <kind> ...");
    ReplyRow row;
    row.serviceCode = words[0];
    bool codeGood = row.serviceCode.size() == 3;
    for (const char c : row.serviceCode)
        codeGood = codeGood && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
    if (!codeGood)
        throw RowError("a service code is three letters or digits: " + words[0]);
    std::string command = words[1];
    if (!command.empty() && command.back() == '*') {
        row.everyRequest = true;
        command.pop_back();
    }
    row.command = ParseRowInteger<std::uint8_t>(command, "a command");

    std::size_t next = 2;
    unsigned int delay = 0;
    if (words[next].rfind("delay:", 0) == 0) {
        delay = ParseRowInteger<std::uint16_t>(words[next].substr(6), "delay:");
        ++next;
        if (next == words.size())
            throw RowError("delay: comes before the kind of answer");
    }
    const std::string& kind = words[next];
    const std::vector<std::string> rest(words.begin() + static_cast<std::ptrdiff_t>(next), words.end());
    if (kind == "reply" || kind == "raw") {
        std::string body;
        BodyWriter out(body);
        if (kind == "reply")
            out.Put<std::uint32_t>(0);  // the version word
        for (std::size_t i = 1; i < rest.size(); ++i)
            WriteRowValue(out, rest[i]);
        row.answer = BackEndAnswer::Reply(body);
    } else if (kind == "error") {
        ExpectWords(rest, 4, kind);
        row.answer = BackEndAnswer::Error(ParseRowInteger<std::int32_t>(rest[1], "errorType"),
                                          ParseRowInteger<std::int32_t>(rest[2], "errorCode"), DecodeRowText(rest[3]));
    } else if (kind == "silent") {
        ExpectWords(rest, 1, kind);
        row.answer = BackEndAnswer::Silence();
    } else if (kind == "close") {
        ExpectWords(rest, 1, kind);
        row.answer = BackEndAnswer::CloseWithoutReply();
    } else if (kind == "status") {
        ExpectWords(rest, 2, kind);
        const int status = ParseRowInteger<std::int32_t>(rest[1], "status");
        if (status < 100 || status > 599)
            throw RowError("status takes an HTTP status from 100 to 599: " + rest[1]);
        row.answer = BackEndAnswer::Status(status);
    } else {
        throw RowError("unknown kind of answer: " + kind);
    }
    row.answer.delayMs = delay;
    return row;
}

} // namespace

bool ReplyTable::Read(const std::string& text, const std::string& fileName, std::string& error)
{
    std::vector<ReplyRow> read;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        try {
            if (SplitRow(line).empty())
                continue;
            ReplyRow row = ParseReplyRow(line);
            row.line = number;
            read.push_back(std::move(row));
        } catch (const RowError& refused) {
            error = fileName + ":" + std::to_string(number) + ": " + refused.what();
            return false;
        }
    }
    std::lock_guard<std::mutex> lock(mutex);
    for (ReplyRow& row : read) {
        rows.push_back(std::move(row));
        used.push_back(false);
    }
    return true;
}

bool ReplyTable::Load(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Read(text, path, error);
}

void ReplyTable::Script(JavaNET::Testing::FakeBackEnd& backEnd)
{
    backEnd.SetResponder([this](const JavaNET::Testing::BackEndRequest& request) { return Answer(request); });
}

BackEndAnswer ReplyTable::Answer(const JavaNET::Testing::BackEndRequest& request)
{
    std::lock_guard<std::mutex> lock(mutex);
    const RequestKey key(request.serviceCode, request.command, request.correlator);
    const auto kept = taken.find(key);
    if (kept != taken.end())
        return rows[kept->second].answer;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ReplyRow& row = rows[i];
        if (row.serviceCode != request.serviceCode || row.command != request.command)
            continue;
        if (row.everyRequest || !used[i]) {
            used[i] = used[i] || !row.everyRequest;
            taken.emplace(key, i);
            return row.answer;
        }
    }
    if (refused.insert(key).second)
        unanswered.push_back({request.serviceCode, request.command, request.correlator});
    return BackEndAnswer::Silence();
}

std::vector<UnansweredRequest> ReplyTable::GetUnanswered() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return unanswered;
}

} // namespace Testing
} // namespace OnlineFramework
