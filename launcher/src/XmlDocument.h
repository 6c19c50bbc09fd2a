#pragma once

#include <memory>
#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>

namespace Launcher {

// A DOM document of one of the launcher's XML files, read with Xerces-C
// without DTDs or external entities, and the few path selections the
// launcher makes: "/a/b", "/a/b/*" (every child element) and "//name"
// (every element of that name, in document order). Names are compared as
// written, prefixes included ("briskupdate:notifications").
class XmlDocument
{
public:
    XmlDocument();
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    bool LoadFile(const std::string& path);
    bool LoadBytes(const std::string& bytes);
    bool IsLoaded() const { return document != nullptr; }
    const std::string& GetError() const { return error; }

    std::vector<xercesc::DOMElement*> SelectNodes(const std::string& path) const;
    xercesc::DOMElement* SelectSingleNode(const std::string& path) const;

private:
    bool Load(const void* source);

    xercesc::DOMDocument* document = nullptr;
    std::string error;
};

// Path selection below an element ("a/b", "*", ".//name").
std::vector<xercesc::DOMElement*> SelectChildren(const xercesc::DOMElement* element, const std::string& name);
xercesc::DOMElement* FirstChild(const xercesc::DOMElement* element, const std::string& name);
std::string TagName(const xercesc::DOMElement* element);
std::string TextOf(const xercesc::DOMNode* node);
// The attribute's text; empty when it is missing (present tells which).
std::string AttributeOf(const xercesc::DOMElement* element, const std::string& name, bool* present = nullptr);

} // namespace Launcher
