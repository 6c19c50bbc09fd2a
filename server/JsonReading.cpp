#include "server/JsonReading.h"

#include <fstream>
#include <sstream>

#include <Poco/JSON/Parser.h>

namespace BriskServer {

Poco::JSON::Object::Ptr ParseObject(const std::string& text)
{
    Poco::JSON::Parser parser;
    const Poco::Dynamic::Var root = parser.parse(text);
    if (root.type() != typeid(Poco::JSON::Object::Ptr))
        throw FieldError{"the top level is not an object"};
    return root.extract<Poco::JSON::Object::Ptr>();
}

bool ReadFile(const std::string& path, std::string& text, std::string& reason)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        reason = "cannot be read";
        return false;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    text = bytes.str();
    return true;
}

} // namespace BriskServer
