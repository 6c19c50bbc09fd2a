#include "xml/Transcode.h"

#include <cstring>

#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>

#include "sys/Unicode.h"
#include "xml/Memory.h"

XERCES_CPP_NAMESPACE_USE

namespace XML {
namespace implementation {

namespace {

MemoryManager* AtomicManager()
{
    // Set up by XML::Initialize; before it (or after Terminate) the parser's
    // current manager serves.
    if (Memory::GCAtomicMemoryManager* manager = Memory::GCAtomicMemoryManager::PeekInstance())
        return manager;
    return XMLPlatformUtils::fgMemoryManager;
}

} // namespace

std::string ToUtf8(const XMLCh* text)
{
    if (!text || !*text)
        return std::string();
    try {
        TranscodeToStr utf8(text, "UTF-8", AtomicManager());
        return std::string(reinterpret_cast<const char*>(utf8.str()), utf8.length());
    } catch (const XMLException&) {
        // Unpaired surrogates: replaced rather than lost.
        return SYS::Unicode::ToUtf8(std::u16string(text, XMLString::stringLen(text)));
    }
}

XercesString::XercesString(const std::string& text)
{
    Assign(text.data(), text.size());
}

XercesString::XercesString(const char* text)
{
    Assign(text ? text : "", text ? std::strlen(text) : 0);
}

XercesString::~XercesString()
{
    manager->deallocate(text);
}

void XercesString::Assign(const char* data, std::size_t length)
{
    manager = AtomicManager();
    try {
        TranscodeFromStr wide(reinterpret_cast<const XMLByte*>(data), length, "UTF-8", manager);
        text = wide.adopt();
        return;
    } catch (const XMLException&) {
    }
    std::u16string wide;
    SYS::Unicode::Utf8OrLatin1ToWide(std::string(data, length), wide);
    text = static_cast<XMLCh*>(manager->allocate((wide.size() + 1) * sizeof(XMLCh)));
    std::memcpy(text, wide.c_str(), (wide.size() + 1) * sizeof(XMLCh));
}

} // namespace implementation
} // namespace XML
