/*
 * Forwards element operations to Element after a null test, converts attribute text to numbers and
 * symbols, and groups a document's elements by their name attribute. The forwarding functions keep
 * no state, so a failed look-up can be passed straight into the next call. Number conversion
 * funnels both refused text and negative text for unsigned types into one exception path that logs
 * and returns false. NamedElementIndex keeps plain pointers to elements that belong to the
 * document, so the document must outlive it.
 */
#include "library/dev/src/xml/XML_Helpers.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <type_traits>
#include <typeinfo>

#include <boost/lexical_cast.hpp>
#include <cxxabi.h>
#include <xercesc/dom/DOMException.hpp>

#include "library/dev/src/sys/Log.h"
#include "library/dev/src/xml/Transcode.h"

namespace XML {

static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.XML");

void SetAttribute(Element& element, const std::string& name, bool value)
{
    element.SetAttribute(name, value);
}

void SetAttribute(Element* element, const std::string& name, bool value)
{
    if (element)
        element->SetAttribute(name, value);
}

void SetAttribute(Element* element, const std::string& name, const std::string& value)
{
    if (element)
        element->SetAttribute(name, value);
}

void SetAttribute(Element* element, const std::string& name, const char* value)
{
    // A std::string must not be built from a null pointer, so null text is written as an empty
    // value.
    if (element)
        element->SetAttribute(name, std::string(value ? value : ""));
}

Element* AddChild(Element* element, const std::string& tagName)
{
    return element ? element->AddChild(tagName) : nullptr;
}

void AppendComment(Element* element, const std::string& text)
{
    if (element)
        element->AppendComment(text);
}

void SetText(Element* element, bool value)
{
    if (element)
        element->SetText(value);
}

void SetText(Element* element, const std::string& text)
{
    if (element)
        element->SetText(text);
}

void SetText(Element* element, const char* text)
{
    if (element)
        element->SetText(std::string(text ? text : ""));
}

std::string GetXmlText(const Element* element)
{
    return element ? element->GetXmlText() : std::string();
}

std::string GetName(const Element* element)
{
    return element ? element->GetName() : std::string();
}

bool HasAttribute(const Element* element, const std::string& name)
{
    return element && element->HasAttribute(name);
}

bool GetAttribute(const Element* element, const std::string& name, bool& value)
{
    // False stands for a null element as well as for a failed look-up; with a null element the
    // output is not touched.
    return element && element->GetAttribute(name, value);
}

bool GetAttribute(const Element* element, const std::string& name, std::string& value)
{
    return element && element->GetAttribute(name, value);
}

bool GetText(const Element* element, bool& value)
{
    return element && element->GetText(value);
}

bool GetText(const Element* element, std::string& text)
{
    return element && element->GetText(text);
}

Element* GetParent(const Element* element)
{
    return element ? element->GetParent() : nullptr;
}

Element* GetNextSibling(const Element* element)
{
    return element ? element->GetNextSibling() : nullptr;
}

Element* GetFirstChild(const Element* element)
{
    return element ? element->GetFirstChild() : nullptr;
}

bool IsNamed(const Element& element, const std::string& name)
{
    return element.IsNamed(name);
}

Element* FindNextSibling(const Element* element, const std::string& name)
{
    return element ? element->FindNextSibling(name) : nullptr;
}

Element* FindChild(const Element* element, const std::string& name)
{
    return element ? element->FindChild(name) : nullptr;
}

bool GetAttributeSymbol(const Element* element, const std::string& name, SYS::Symbol& symbol)
{
    std::string value;
    if (!element || !element->GetAttribute(name, value))
        return false;
    // Reached with the attribute's text in hand; after the early return above, the caller's symbol
    // keeps its old value.
    symbol = SYS::Symbol::FromString(value);
    return true;
}

namespace {

// "unsigned int", not the mangled "j".
std::string TypeName(const std::type_info& type)
{
    int status = 0;
    // The demangler returns a buffer from malloc, hence free as the deleter. If it fails, the raw
    // mangled name is returned instead.
    const std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                         std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

template <class T>
bool IsNegativeText(const std::string& text)
{
    // lexical_cast wraps "-1" round to the largest unsigned value.
    if (!std::is_unsigned<T>::value)
        return false;
    // The sign is looked for after leading blanks. Empty or blank text counts as not negative and
    // is left to the cast to judge.
    const std::string::size_type first = text.find_first_not_of(" \t\r\n");
    return first != std::string::npos && text[first] == '-';
}

} // namespace

template <class T>
bool GetAttributeAs(const Element* element, const std::string& name, T& value)
{
    std::string text;
    if (!element || !element->GetAttribute(name, text))
        return false;
    try {
        // Thrown by hand so that a negative for an unsigned type takes the same path as text the
        // cast refuses. Without it, "-1" read as a 32-bit unsigned would come out as 4294967295
        // with no warning.
        if (IsNegativeText<T>(text))
            throw boost::bad_lexical_cast(typeid(std::string), typeid(T));
        value = boost::lexical_cast<T>(text);
        return true;
    } catch (const boost::bad_lexical_cast& error) {
        LogBadLexicalCast(error, text);
        return false;
    }
}

// The template's body is in this source file, so callers elsewhere link against these four
// instances; another type needs its own line here.
template bool GetAttributeAs<std::int32_t>(const Element*, const std::string&, std::int32_t&);
template bool GetAttributeAs<std::uint32_t>(const Element*, const std::string&, std::uint32_t&);
template bool GetAttributeAs<float>(const Element*, const std::string&, float&);
template bool GetAttributeAs<double>(const Element*, const std::string&, double&);

void LogBadLexicalCast(const boost::bad_lexical_cast& error, const std::string& text)
{
    SYS_LOG_WARN(logger, "XML_Helpers", "Trying to convert %s to %s: %s", text.c_str(),
                 TypeName(error.target_type()).c_str(), error.what());
}

std::string GetDomExceptionMessage(const XERCES_CPP_NAMESPACE::DOMException& exception)
{
    return implementation::ToUtf8(exception.getMessage());
}

NamedElementIndex::NamedElementIndex(Document* document, const std::string& tagName)
    : document(document)
{
    if (!document)
        return;
    ElementList tagged;
    document->GetElementsByTagName(tagged, tagName);
    for (Element* const element : tagged) {
        std::string name;
        // An element without the attribute cannot be looked up by name and is left out of the
        // index.
        if (!element->GetAttribute("name", name))
            continue;
        // Elements sharing a name collect in one list, in the order the document returned them, so
        // GetFirst gives the earliest.
        elements[name].push_back(element);
        if (!first)
            first = element;
    }
}

NamedElementIndex::~NamedElementIndex()
{
    // The map's pointers are dropped before Release deletes the objects they point to. Elements
    // obtained through the index must not be used after this.
    elements.clear();
    first = nullptr;
    if (document)
        document->Release();
    document = nullptr;
}

Element* NamedElementIndex::GetFirst(const std::string& name) const
{
    const auto found = elements.find(name);
    return found == elements.end() || found->second.empty() ? nullptr : found->second.front();
}

const ElementList& NamedElementIndex::GetAll(const std::string& name) const
{
    // A static list gives unknown names something to refer to after the call. For a known name the
    // reference lasts as long as the index.
    static const ElementList empty;
    const auto found = elements.find(name);
    return found == elements.end() ? empty : found->second;
}

std::vector<std::string> NamedElementIndex::GetNames() const
{
    std::vector<std::string> names;
    names.reserve(elements.size());
    // Map order: the names come out sorted, each once, however many elements share it.
    for (const auto& entry : elements)
        names.push_back(entry.first);
    return names;
}

} // namespace XML
