#pragma once

#include <string>

#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class MemoryManager;
XERCES_CPP_NAMESPACE_END

namespace XML {
namespace implementation {

// UTF-8 of a parser string; null or empty gives an empty string.
std::string ToUtf8(const XMLCh* text);

// A parser string made from UTF-8 text, on the atomic memory manager. Bytes
// that are not UTF-8 are read as Latin-1 rather than failing the write.
class XercesString
{
public:
    explicit XercesString(const std::string& text);
    explicit XercesString(const char* text);
    ~XercesString();
    XercesString(const XercesString&) = delete;
    XercesString& operator=(const XercesString&) = delete;

    const XMLCh* Get() const { return text; }
    operator const XMLCh*() const { return text; }

private:
    void Assign(const char* data, std::size_t length);

    XERCES_CPP_NAMESPACE::MemoryManager* manager = nullptr;
    XMLCh* text = nullptr;
};

} // namespace implementation
} // namespace XML
