#pragma once

#include <map>
#include <string>
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

#include "library/dev/src/sys/Symbol.h"
#include "library/dev/src/xml/Document.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMException;
XERCES_CPP_NAMESPACE_END

namespace boost {
class bad_lexical_cast;
}

namespace XML {

// Null-safe forms of the element operations: a null element does nothing and
// answers null, false or an empty string, so chains of look-ups need one test.
// The two forms taking a reference have no null test.
void SetAttribute(Element& element, const std::string& name, bool value);
void SetAttribute(Element* element, const std::string& name, bool value);
void SetAttribute(Element* element, const std::string& name, const std::string& value);
void SetAttribute(Element* element, const std::string& name, const char* value);
Element* AddChild(Element* element, const std::string& tagName);
void AppendComment(Element* element, const std::string& text);
void SetText(Element* element, bool value);
void SetText(Element* element, const std::string& text);
void SetText(Element* element, const char* text);
std::string GetXmlText(const Element* element);
std::string GetName(const Element* element);
bool HasAttribute(const Element* element, const std::string& name);
bool GetAttribute(const Element* element, const std::string& name, bool& value);
bool GetAttribute(const Element* element, const std::string& name, std::string& value);
bool GetText(const Element* element, bool& value);
bool GetText(const Element* element, std::string& text);
Element* GetParent(const Element* element);
Element* GetNextSibling(const Element* element);
Element* GetFirstChild(const Element* element);
bool IsNamed(const Element& element, const std::string& name);
Element* FindNextSibling(const Element* element, const std::string& name);
Element* FindChild(const Element* element, const std::string& name);

// The attribute's value as a program-wide symbol.
bool GetAttributeSymbol(const Element* element, const std::string& name, SYS::Symbol& symbol);

// The attribute converted by lexical cast; a value that does not convert is
// logged and leaves the output unchanged. Instantiated for the 32-bit integers,
// float and double.
template <class T>
bool GetAttributeAs(const Element* element, const std::string& name, T& value);

// WARN "Trying to convert <text> to <type>: <error>".
void LogBadLexicalCast(const boost::bad_lexical_cast& error, const std::string& text);

std::string GetDomExceptionMessage(const XERCES_CPP_NAMESPACE::DOMException& exception);

// A document's elements of one tag by their "name" attribute. Destroying the
// index releases the document's element objects (the document stays).
class NamedElementIndex
{
public:
    NamedElementIndex(Document* document, const std::string& tagName);
    ~NamedElementIndex();
    NamedElementIndex(const NamedElementIndex&) = delete;
    NamedElementIndex& operator=(const NamedElementIndex&) = delete;

    // Null when no element has that name.
    Element* GetFirst(const std::string& name) const;
    // In document order; empty for an unknown name.
    const ElementList& GetAll(const std::string& name) const;
    std::vector<std::string> GetNames() const;

private:
    std::map<std::string, ElementList> elements;
    Element* first = nullptr;
    Document* document;
};

} // namespace XML
