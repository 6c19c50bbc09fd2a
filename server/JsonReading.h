#pragma once

#include <exception>
#include <string>

#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>

namespace BriskServer {

// A JSON file's fault, told as "key: reason".
struct FieldError
{
    std::string text;
};

// The top-level object of a JSON text.
Poco::JSON::Object::Ptr ParseObject(const std::string& text);

// A whole file's bytes; false with "cannot be read".
bool ReadFile(const std::string& path, std::string& text, std::string& reason);

// Runs a reader with the file's own fault texts: false and the reason for any fault.
template <class Read>
bool ParseGuarded(std::string& reason, Read read)
{
    try {
        read();
        return true;
    } catch (const FieldError& e) {
        reason = e.text;
    } catch (const Poco::Exception& e) {
        reason = e.displayText();
    } catch (const std::exception& e) {
        reason = e.what();
    }
    return false;
}

} // namespace BriskServer
