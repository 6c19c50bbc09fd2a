#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include <xercesc/util/XercesDefs.hpp>

#include "library/dev/src/xml/Document.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
class DOMElement;
class DOMNamedNodeMap;
XERCES_CPP_NAMESPACE_END

namespace XML {

using ParameterMap = std::map<std::string, std::string>;

class XMLElement;

// Options of the style-sheet parse; parsing does not consult them.
class ParsingOptions
{
public:
    // One process-wide instance, its flag reset on every call.
    static ParsingOptions* GetDefault();

    bool flag = false;
};

// A parsed DOM tree. Navigation creates a new element object on every call;
// all of them live until Release.
class XMLDocument : public Document
{
public:
    // Adopts the DOM; name is the source's ("from memory" for a buffer).
    XMLDocument(XERCES_CPP_NAMESPACE::DOMDocument* dom, const std::string& sourceName);
    ~XMLDocument() override;

    static XMLDocument* ParseDocumentWithoutStyleSheet(const std::string& path);
    // Entities and DTDs outside the buffer are never fetched.
    static XMLDocument* ParseBufferWithoutStylesheet(const void* data, std::size_t length);
    // Applies the style sheet named by a leading processing instruction, with
    // the parameters passed as string values; options must not be null.
    static XMLDocument* ParseDocumentWithStyleSheet(const std::string& path, const ParameterMap* parameters,
                                                    ParsingOptions* options);
    static XMLDocument* TransformWithExternalStyleSheet(const std::string& path, const std::string& styleSheetPath);
    // The transformation result as text; null on failure.
    static std::unique_ptr<char[]> ParseStringWithExternalStyleSheet(const std::string& xmlText,
                                                                     const std::string& styleSheetPath);
    static XMLDocument* CreateDocument(const std::string& rootTag, const std::string& documentName);

    bool Save(const std::string& path) override;
    void Release() override;
    void ReleaseSource() override;
    Element* GetRoot() const override;
    void GetElementsByTagName(ElementList& elements, const std::string& tagName) override;

    XERCES_CPP_NAMESPACE::DOMDocument* GetDom() const { return dom; }
    // Registers a new element object for a DOM element (null gives null).
    XMLElement* MakeElement(XERCES_CPP_NAMESPACE::DOMElement* element);

private:
    XERCES_CPP_NAMESPACE::DOMDocument* dom;
    XMLElement* root = nullptr;
};

class XMLElement : public Element
{
public:
    XMLElement(XERCES_CPP_NAMESPACE::DOMElement* element, XMLDocument* document);

    using Element::GetAttribute;
    using Element::GetText;
    using Element::SetAttribute;
    using Element::SetText;

    void SetAttribute(const std::string& name, bool value) override;
    void SetAttribute(const std::string& name, const std::string& value) override;
    std::string GetXml() const override;
    Element* AddChild(const std::string& tagName) override;
    void AppendComment(const std::string& text) override;
    void SetText(bool value) override;
    void SetText(const std::string& text) override;
    std::string GetXmlText() const override;
    std::string GetName() const override;
    bool HasAttribute(const std::string& name) const override;
    bool GetAttribute(const std::string& name, bool& value) const override;
    bool GetAttribute(const std::string& name, std::string& value) const override;
    bool GetValue(std::string& value) const override;
    Element* GetParent() const override;
    Element* GetNextSibling() const override;
    Element* GetFirstChild() const override;
    bool IsNamed(const std::string& name) const override;
    AttributeIterator* CreateAttributeIterator() const override;
    std::string GetText() const override;

    XERCES_CPP_NAMESPACE::DOMElement* GetDomElement() const { return element; }

private:
    XERCES_CPP_NAMESPACE::DOMElement* element;
    XMLDocument* document;
};

class XMLAttributeIterator : public AttributeIterator
{
public:
    explicit XMLAttributeIterator(XERCES_CPP_NAMESPACE::DOMNamedNodeMap* attributes);

    void Next() override;
    std::pair<std::string, std::string> Get() const override;
    bool IsValid() const override;

private:
    XERCES_CPP_NAMESPACE::DOMNamedNodeMap* attributes;
    std::size_t index = 0;
};

} // namespace XML
