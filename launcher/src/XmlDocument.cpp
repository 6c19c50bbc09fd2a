#include "launcher/src/XmlDocument.h"

#include <mutex>

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/validators/DTD/DTDElementDecl.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLString.hpp>

namespace Launcher {

namespace {

void InitializeXerces()
{
    static std::once_flag once;
    // Kept for the process: other users of the library count their own.
    std::call_once(once, [] { xercesc::XMLPlatformUtils::Initialize(); });
}

std::string ToUtf8(const XMLCh* text)
{
    if (!text)
        return std::string();
    xercesc::TranscodeToStr utf8(text, "UTF-8");
    return std::string(reinterpret_cast<const char*>(utf8.str()), utf8.length());
}

class ThrowingErrors : public xercesc::HandlerBase
{
public:
    void error(const xercesc::SAXParseException& e) override { throw e; }
    void fatalError(const xercesc::SAXParseException& e) override { throw e; }
};

// The launcher's files have no use for a document type: one is refused
// before its internal subset is read, so that no entity (internal ones,
// nested, expand without end) is ever declared.
struct DocumentTypeRefused
{
};

class NoDoctypeParser : public xercesc::XercesDOMParser
{
public:
    void doctypeDecl(const xercesc::DTDElementDecl&, const XMLCh* const, const XMLCh* const, const bool,
                     const bool) override
    {
        throw DocumentTypeRefused();
    }
};

std::vector<std::string> SplitPath(const std::string& path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return parts;
}

bool Matches(const xercesc::DOMElement* element, const std::string& name)
{
    return name == "*" || TagName(element) == name;
}

void Descendants(const xercesc::DOMNode* node, const std::string& name, std::vector<xercesc::DOMElement*>& out)
{
    for (xercesc::DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
        if (child->getNodeType() != xercesc::DOMNode::ELEMENT_NODE)
            continue;
        xercesc::DOMElement* element = static_cast<xercesc::DOMElement*>(child);
        if (Matches(element, name))
            out.push_back(element);
        Descendants(element, name, out);
    }
}

// Steps from a set of context nodes; an empty step between slashes means
// "any depth" (the "//" of a path).
std::vector<xercesc::DOMElement*> Walk(std::vector<const xercesc::DOMNode*> context, const std::vector<std::string>& steps)
{
    std::vector<xercesc::DOMElement*> current;
    bool anyDepth = false;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::string& step = steps[i];
        if (step.empty()) {
            anyDepth = true;
            continue;
        }
        if (step == ".")
            continue;
        std::vector<xercesc::DOMElement*> next;
        for (const xercesc::DOMNode* node : context) {
            if (anyDepth) {
                Descendants(node, step, next);
                continue;
            }
            for (xercesc::DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling())
                if (child->getNodeType() == xercesc::DOMNode::ELEMENT_NODE && Matches(static_cast<xercesc::DOMElement*>(child), step))
                    next.push_back(static_cast<xercesc::DOMElement*>(child));
        }
        anyDepth = false;
        current = next;
        context.assign(current.begin(), current.end());
        if (current.empty())
            break;
    }
    return current;
}

} // namespace

XmlDocument::XmlDocument()
{
    InitializeXerces();
}

XmlDocument::~XmlDocument()
{
    if (document)
        document->release();
}

bool XmlDocument::Load(const void* sourcePointer)
{
    const xercesc::InputSource& source = *static_cast<const xercesc::InputSource*>(sourcePointer);
    if (document) {
        document->release();
        document = nullptr;
    }
    error.clear();
    NoDoctypeParser parser;
    // Entities are refused with the document type; the count stays bounded all the same.
    xercesc::SecurityManager security;
    security.setEntityExpansionLimit(100);
    parser.setSecurityManager(&security);
    parser.setValidationScheme(xercesc::XercesDOMParser::Val_Never);
    parser.setDoNamespaces(false);
    parser.setDoSchema(false);
    parser.setLoadExternalDTD(false);
    parser.setSkipDTDValidation(true);
    parser.setDisableDefaultEntityResolution(true);
    parser.setCreateEntityReferenceNodes(false);
    ThrowingErrors errors;
    parser.setErrorHandler(&errors);
    try {
        parser.parse(source);
    } catch (const DocumentTypeRefused&) {
        error = "document type declaration refused";
        return false;
    } catch (const xercesc::SAXParseException& e) {
        error = ToUtf8(e.getMessage()) + " (line " + std::to_string(e.getLineNumber()) + ")";
        return false;
    } catch (const xercesc::XMLException& e) {
        error = ToUtf8(e.getMessage());
        return false;
    } catch (const xercesc::DOMException& e) {
        error = ToUtf8(e.getMessage());
        return false;
    }
    if (parser.getErrorCount() != 0 || !parser.getDocument() || !parser.getDocument()->getDocumentElement()) {
        error = "not a document";
        return false;
    }
    document = parser.adoptDocument();
    return true;
}

bool XmlDocument::LoadFile(const std::string& path)
{
    try {
        XMLCh* name = xercesc::XMLString::transcode(path.c_str());
        xercesc::LocalFileInputSource source(name);
        xercesc::XMLString::release(&name);
        return Load(&source);
    } catch (const xercesc::XMLException& e) {
        error = ToUtf8(e.getMessage());
        return false;
    }
}

bool XmlDocument::LoadBytes(const std::string& bytes)
{
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(), "memory");
    return Load(&source);
}

std::vector<xercesc::DOMElement*> XmlDocument::SelectNodes(const std::string& path) const
{
    if (!document || path.empty() || path[0] != '/')
        return {};
    // "/a/b" starts at the document node, so that its first step names the root.
    return Walk({document}, SplitPath(path.substr(1)));
}

xercesc::DOMElement* XmlDocument::SelectSingleNode(const std::string& path) const
{
    const std::vector<xercesc::DOMElement*> nodes = SelectNodes(path);
    return nodes.empty() ? nullptr : nodes.front();
}

std::vector<xercesc::DOMElement*> SelectChildren(const xercesc::DOMElement* element, const std::string& name)
{
    if (!element)
        return {};
    return Walk({element}, SplitPath(name));
}

xercesc::DOMElement* FirstChild(const xercesc::DOMElement* element, const std::string& name)
{
    const std::vector<xercesc::DOMElement*> nodes = SelectChildren(element, name);
    return nodes.empty() ? nullptr : nodes.front();
}

std::string TagName(const xercesc::DOMElement* element)
{
    return element ? ToUtf8(element->getTagName()) : std::string();
}

std::string TextOf(const xercesc::DOMNode* node)
{
    return node ? ToUtf8(node->getTextContent()) : std::string();
}

std::string AttributeOf(const xercesc::DOMElement* element, const std::string& name, bool* present)
{
    if (present)
        *present = false;
    if (!element)
        return std::string();
    XMLCh* xmlName = xercesc::XMLString::transcode(name.c_str());
    const xercesc::DOMAttr* attribute = element->getAttributeNode(xmlName);
    xercesc::XMLString::release(&xmlName);
    if (!attribute)
        return std::string();
    if (present)
        *present = true;
    return ToUtf8(attribute->getValue());
}

} // namespace Launcher
