/*
 * Describes the callable services as data and converts between command-line text and the C++ types
 * of their calls. A caller finds a ServiceEntry and a CallEntry, has prepare turn the argument
 * strings into a Sender, builds a proxy with make, and runs the Sender on that proxy's client; the
 * listener's answer then lands in the ReplyLog given to make. Records are handled through their
 * own serialize method, which is run with small visitor classes in place of an archive. Parsing
 * accepts one level of nesting, whereas ToText follows nested values to any depth.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "library/dev/src/javanet/Client.h"

class ACE_Reactor;

namespace JavaNETTool {

// A usage error: unknown service or call, wrong arguments.
struct ArgumentError
{
    std::string text;
};

// What a proxy's listener was told: one line, and whether it was a reply.
class ReplyLog
{
public:
    void Reply(const std::string& operation, unsigned int correlator, const std::string& result = std::string());
    void Error(unsigned int correlator, int category, int code, const std::string& text);
    void Timeout(unsigned int correlator);

    // One line for each event, in order of arrival; a caller can wait for the answer by watching
    // this become non-empty.
    std::vector<std::string> lines;
    bool replied = false;
};

// A proxy with its listener, as one object.
class ProxyHolder
{
public:
    // Virtual because make hands the holder out as a unique_ptr to this base, which deletes the
    // derived object through it.
    virtual ~ProxyHolder();
    virtual JavaNET::Client& GetClient() = 0;
};

// Sends the prepared call on the proxy; the correlator.
using Sender = std::function<unsigned int(JavaNET::Client&)>;

// Preparing and sending are separate steps, so bad arguments show up before a proxy or a
// connection exists. The Sender carries the parsed values with it.
struct CallEntry
{
    std::string name;
    int command;
    std::size_t fieldCount;
    // Parses every argument first (ArgumentError when one does not fit), so
    // that nothing half-built is ever sent.
    std::function<Sender(const std::vector<std::string>&)> prepare;
};

// The command line selects a service by its code, not by its stem. The listener built by make
// writes to the ReplyLog later, while events are handled, so the log must outlive the holder.
struct ServiceEntry
{
    std::string stem;
    std::string code;
    std::vector<CallEntry> calls;
    std::function<std::unique_ptr<ProxyHolder>(ReplyLog&, ACE_Reactor*)> make;
};

// Every service of the table of calls (written by the generator).
const std::vector<ServiceEntry>& GetServices();

void CheckCount(const std::vector<std::string>& args, std::size_t expected);

// Arguments: numbers, true/false, strings; a sequence or set as one comma
// list, a map as k:v,k:v, a record of scalars as its fields in one comma list.
void ParseArgument(const std::string& text, std::int8_t& value);
void ParseArgument(const std::string& text, std::uint8_t& value);
void ParseArgument(const std::string& text, std::int16_t& value);
void ParseArgument(const std::string& text, std::uint16_t& value);
void ParseArgument(const std::string& text, std::int32_t& value);
void ParseArgument(const std::string& text, std::uint32_t& value);
void ParseArgument(const std::string& text, std::int64_t& value);
void ParseArgument(const std::string& text, std::uint64_t& value);
void ParseArgument(const std::string& text, float& value);
void ParseArgument(const std::string& text, double& value);
void ParseArgument(const std::string& text, bool& value);
void ParseArgument(const std::string& text, std::string& value);

std::vector<std::string> SplitList(const std::string& text);
[[noreturn]] void Unsupported();

// The types that fit in one part of a comma list. It is constexpr so that ParseScalar can choose a
// branch at compile time.
template <class T>
constexpr bool IsScalar()
{
    return std::is_arithmetic<T>::value || std::is_enum<T>::value || std::is_same<T, std::string>::value;
}

template <class T>
void ParseScalar(const std::string& text, T& value)
{
    if constexpr (std::is_enum<T>::value) {
        // An enum is given by its number, not by its name, and the number is not compared with the
        // enumerators.
        std::int32_t raw = 0;
        ParseArgument(text, raw);
        value = static_cast<T>(raw);
    } else if constexpr (IsScalar<T>()) {
        ParseArgument(text, value);
    } else {
        // Reached when a list element or a map part is itself a record or container, whose commas
        // could not be told from those of the outer list.
        Unsupported();
    }
}

// Counts a record's fields, refusing a record that is not all scalars.
class RecordShape
{
public:
    // Run over a record before RecordParser, so a record with a non-scalar field is refused before
    // any field is written. The reference to itself lets serialize chain its fields with &.
    template <class T>
    RecordShape& operator&(T&)
    {
        if (!IsScalar<T>())
            Unsupported();
        ++fields;
        return *this;
    }
    std::size_t fields = 0;
};

// Hands a record's fields their parts of the comma list, in the record's order.
class RecordParser
{
public:
    explicit RecordParser(std::vector<std::string> parts_)
        : parts(std::move(parts_))
    {
    }
    template <class T>
    RecordParser& operator&(T& value)
    {
        // ParseArgument has compared the number of parts with the number of fields, so at() finds
        // a part for each field; next moves on by one per field.
        ParseScalar(parts.at(next++), value);
        return *this;
    }

private:
    std::vector<std::string> parts;
    std::size_t next = 0;
};

// Catches the types that no other overload takes: enums and records. A record of two integers
// given as "3,4" is counted as 2 fields, split into 2 parts and filled in the order of serialize;
// "3" alone is refused with "takes 2 fields, 1 given".
template <class T>
void ParseArgument(const std::string& text, T& value)
{
    if constexpr (std::is_enum<T>::value) {
        ParseScalar(text, value);
    } else {
        RecordShape shape;
        value.serialize(shape, 0);
        std::vector<std::string> parts = SplitList(text);
        if (parts.size() != shape.fields)
            throw ArgumentError{"a record argument takes " + std::to_string(shape.fields) + " fields, " +
                                std::to_string(parts.size()) + " given"};
        RecordParser parser(std::move(parts));
        value.serialize(parser, 0);
    }
}

// Appends to what the vector already holds, so callers pass an empty one for an exact result.
// Empty text adds nothing, and a bad element throws with the earlier ones already added.
template <class T, class A>
void ParseArgument(const std::string& text, std::vector<T, A>& value)
{
    for (const std::string& part : SplitList(text)) {
        T element{};
        ParseScalar(part, element);
        value.push_back(element);
    }
}

// Repeated elements collapse: "3,3,5" leaves 3 and 5.
template <class T, class C, class A>
void ParseArgument(const std::string& text, std::set<T, C, A>& value)
{
    for (const std::string& part : SplitList(text)) {
        T element{};
        ParseScalar(part, element);
        value.insert(element);
    }
}

template <class K, class V, class C, class A>
void ParseArgument(const std::string& text, std::map<K, V, C, A>& value)
{
    for (const std::string& part : SplitList(text)) {
        // The first colon separates, so a string value may contain further ones: "a:b:c" is key
        // "a" with value "b:c".
        const std::size_t colon = part.find(':');
        if (colon == std::string::npos)
            throw ArgumentError{"a map entry is key:value [" + part + "]"};
        K key{};
        V mapped{};
        ParseScalar(part.substr(0, colon), key);
        ParseScalar(part.substr(colon + 1), mapped);
        // emplace does not overwrite, so the first of two equal keys wins: "1:x,1:y" keeps x.
        value.emplace(key, mapped);
    }
}

// Results as text: records as {a,b}, sequences and sets as [a,b], maps as {k:v}.
std::string ToText(std::int8_t value);
std::string ToText(std::uint8_t value);
std::string ToText(std::int16_t value);
std::string ToText(std::uint16_t value);
std::string ToText(std::int32_t value);
std::string ToText(std::uint32_t value);
std::string ToText(std::int64_t value);
std::string ToText(std::uint64_t value);
std::string ToText(float value);
std::string ToText(double value);
std::string ToText(bool value);
std::string ToText(const std::string& value);

// Declared ahead of the definitions because the templates below call each other. Standard
// containers are not looked up in this namespace at instantiation, so a vector inside a map would
// otherwise fall to the record version and fail on serialize.
template <class T>
std::string ToText(const T& value);
template <class T, class A>
std::string ToText(const std::vector<T, A>& value);
template <class T, class C, class A>
std::string ToText(const std::set<T, C, A>& value);
template <class K, class V, class C, class A>
std::string ToText(const std::map<K, V, C, A>& value);

// Stands in for an archive when a record is written out and gathers its fields in the order of
// serialize.
class TextWriter
{
public:
    template <class T>
    TextWriter& operator&(const T& value);
    std::string text;
};

template <class T>
std::string ToText(const T& value)
{
    if constexpr (std::is_enum<T>::value) {
        return ToText(static_cast<std::int32_t>(value));
    } else {
        TextWriter writer;
        // serialize is not const, as the same method also fills a record. The cast is harmless
        // with this visitor, since TextWriter takes each field by const reference.
        const_cast<T&>(value).serialize(writer, 0);
        return "{" + writer.text + "}";
    }
}

// Shared by the vector and set overloads. A set comes out in its comparator's order, and an empty
// container gives "[]".
template <class Container>
std::string ListText(const Container& value)
{
    std::string text;
    for (const auto& element : value)
        text += (text.empty() ? "" : ",") + ToText(element);
    return "[" + text + "]";
}

template <class T, class A>
std::string ToText(const std::vector<T, A>& value)
{
    return ListText(value);
}

template <class T, class C, class A>
std::string ToText(const std::set<T, C, A>& value)
{
    return ListText(value);
}

// Entries follow the map's key order, for instance {1:a,2:b}. Every entry adds at least its colon,
// so empty text reliably marks the first one.
template <class K, class V, class C, class A>
std::string ToText(const std::map<K, V, C, A>& value)
{
    std::string text;
    for (const auto& entry : value)
        text += (text.empty() ? "" : ",") + ToText(entry.first) + ":" + ToText(entry.second);
    return "{" + text + "}";
}

// Goes back through ToText, so a field may be a container or another record: 5 and a vector of 1
// and 2 give {5,[1,2]}.
template <class T>
TextWriter& TextWriter::operator&(const T& value)
{
    text += (text.empty() ? "" : ",") + ToText(value);
    return *this;
}

} // namespace JavaNETTool
