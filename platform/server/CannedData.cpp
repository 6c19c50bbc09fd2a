/*
 * Reads server.json with Poco's JSON parser into ServerSettings, checking each value as it is
 * read. The helpers for JSON values report a fault by throwing FieldError, so they must run inside
 * the try block of ParseServerSettings, which turns FieldError and library exceptions into a
 * reason and false. Results are built in a local and copied out only once complete.
 */
#include "server/CannedData.h"

#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>

#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>

namespace BriskServer {

namespace {

// A key's fault, told as "key: reason".
struct FieldError
{
    std::string text;
};

// Bad syntax throws from parse itself; valid JSON whose top is an array parses and is refused by
// the type test.
Poco::JSON::Object::Ptr ParseObject(const std::string& text)
{
    Poco::JSON::Parser parser;
    const Poco::Dynamic::Var root = parser.parse(text);
    if (root.type() != typeid(Poco::JSON::Object::Ptr))
        throw FieldError{"the top level is not an object"};
    return root.extract<Poco::JSON::Object::Ptr>();
}

// JSON numbers are read as signed 64-bit; only whole numbers in range pass.
std::uint64_t ReadUnsigned(const Poco::JSON::Object& object, const std::string& key, std::uint64_t maximum)
{
    // get gives an empty value both for an absent key and for a JSON null, so either is reported
    // as missing.
    const Poco::Dynamic::Var value = object.get(key);
    if (value.isEmpty())
        throw FieldError{key + ": missing"};
    if (!value.isInteger() || value.isString() || value.isBoolean())
        throw FieldError{key + ": not a whole number"};
    // Tested before the unsigned conversion, so that the reason names the key.
    if (value.isSigned() && value.convert<std::int64_t>() < 0)
        throw FieldError{key + ": negative"};
    const std::uint64_t number = value.convert<std::uint64_t>();
    if (number > maximum)
        throw FieldError{key + ": more than " + std::to_string(maximum)};
    return number;
}

// The default stands in only for an absent key: a key set to null is present and fails as missing.
std::uint64_t ReadUnsigned(const Poco::JSON::Object& object, const std::string& key, std::uint64_t maximum,
                           std::uint64_t defaultValue)
{
    return object.has(key) ? ReadUnsigned(object, key, maximum) : defaultValue;
}

std::string ReadString(const Poco::JSON::Object& object, const std::string& key)
{
    const Poco::Dynamic::Var value = object.get(key);
    if (value.isEmpty())
        throw FieldError{key + ": missing"};
    if (!value.isString())
        throw FieldError{key + ": not a string"};
    return value.convert<std::string>();
}

bool IsServiceCode(const std::string& code)
{
    if (code.size() != 3)
        return false;
    for (const char c : code)
        if (c < 'A' || c > 'Z')
            return false;
    return true;
}

std::map<std::string, std::uint32_t> ReadVersions(const Poco::JSON::Object& object, const std::string& key)
{
    // getObject gives a null pointer for an absent key and for a value of another type; has tells
    // the two apart.
    const Poco::JSON::Object::Ptr versions = object.getObject(key);
    if (!versions)
        throw FieldError{key + ": " + (object.has(key) ? "not an object" : "missing")};
    std::map<std::string, std::uint32_t> out;
    for (const std::string& code : versions->getNames()) {
        if (!IsServiceCode(code))
            throw FieldError{key + ": \"" + code + "\" is not a service code of three capital letters"};
        out[code] = static_cast<std::uint32_t>(
            ReadUnsigned(*versions, code, std::numeric_limits<std::uint32_t>::max()));
    }
    return out;
}

bool ReadFile(const std::string& path, std::string& text, std::string& reason)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        reason = "cannot be read";
        return false;
    }
    std::ostringstream bytes;
    // An empty file inserts nothing here and the function still returns true with empty text; the
    // fault then comes from the parser.
    bytes << in.rdbuf();
    text = bytes.str();
    return true;
}

} // namespace

bool ParseServerSettings(const std::string& text, ServerSettings& out, std::string& reason)
{
    try {
        const Poco::JSON::Object::Ptr root = ParseObject(text);
        ServerSettings settings;
        settings.partitionBase = static_cast<std::uint32_t>(
            ReadUnsigned(*root, "partitionBase", std::numeric_limits<std::uint32_t>::max()));
        settings.connectionTicket = ReadString(*root, "connectionTicket");
        settings.serverDate = ReadUnsigned(*root, "serverDate", std::numeric_limits<std::int64_t>::max());
        // Absent gives 64; 65535 passes, 70000 fails with "sessionLimit: more than 65535", and 0
        // passes the reader but is refused below.
        settings.sessionLimit = static_cast<std::uint32_t>(ReadUnsigned(*root, "sessionLimit", 65535, 64));
        if (settings.sessionLimit == 0)
            throw FieldError{"sessionLimit: 0 would refuse every stream"};
        settings.serviceVersions = ReadVersions(*root, "serviceVersions");
        out = settings;
        return true;
    } catch (const FieldError& e) {
        reason = e.text;
    } catch (const Poco::Exception& e) {
        // Poco::Exception derives from std::exception, so its handler must stand first;
        // displayText carries the message, which what() does not.
        reason = e.displayText();
    } catch (const std::exception& e) {
        reason = e.what();
    }
    return false;
}

bool LoadCannedData(const std::string& folder, CannedData& out, std::string& file, std::string& reason)
{
    CannedData data;
    // Set before the first read, so a failure can name the file.
    file = folder + "/server.json";
    std::string text;
    if (!ReadFile(file, text, reason) || !ParseServerSettings(text, data.server, reason))
        return false;
    out = data;
    return true;
}

} // namespace BriskServer
