/*
 * Reads, edits and serializes one Xerces DOM element through an interface of UTF-8 strings. An
 * XMLElement pairs a DOM node with its XMLDocument, whose MakeElement wraps each node reached by
 * navigation or added as a child. Text passes through XercesString on the way in and ToUtf8 on the
 * way out. Writes catch DOMException and log it, so a refused write returns to the caller
 * normally. Attributes are walked by index over the element's own map.
 */
#include "library/dev/src/xml/XMLDocument.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/XMLString.hpp>

#include "library/dev/src/sys/Log.h"
#include "library/dev/src/xml/ParserSetup.h"
#include "library/dev/src/xml/Transcode.h"

XERCES_CPP_NAMESPACE_USE

namespace XML {

static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.XML");

using implementation::ToUtf8;
using implementation::XercesString;

namespace {

const char* BoolText(bool value)
{
    return value ? "true" : "false";
}

// Accepts exactly the two spellings BoolText writes, case included. Any other text, such as "True"
// or "1", returns false and leaves value as it was.
bool ReadBool(const std::string& text, bool& value)
{
    if (text == "true") {
        value = true;
        return true;
    }
    if (text == "false") {
        value = false;
        return true;
    }
    return false;
}

bool IsCharacterData(const DOMNode* node)
{
    const DOMNode::NodeType type = node->getNodeType();
    return type == DOMNode::TEXT_NODE || type == DOMNode::CDATA_SECTION_NODE;
}

// The search starts at node itself, so callers pass the first candidate, not the element they come
// from. Null input, or a run of siblings without an element, gives null.
DOMElement* NextElement(DOMNode* node)
{
    while (node && node->getNodeType() != DOMNode::ELEMENT_NODE)
        node = node->getNextSibling();
    return static_cast<DOMElement*>(node);
}

// Names the DOM refuses (blanks, leading digits) must not throw into callers.
void LogRefusedWrite(const char* what, const std::string& name, const DOMException& exception)
{
    SYS_LOG_WARN(logger, "XMLElement", "Cannot %s %s: %s", what, name.c_str(), ToUtf8(exception.getMessage()).c_str());
}

std::string Serialize(const DOMNode* node)
{
    // The writer recurses once a level: a deeper tree would overflow the stack.
    if (implementation::IsDeeperThan(static_cast<const DOMNode*>(node), implementation::maximumDepth)) {
        implementation::LogTooDeep("element " + ToUtf8(node->getNodeName()));
        return std::string();
    }
    DOMImplementation* const implementation = DOMImplementationRegistry::getDOMImplementation(u"LS");
    if (!implementation)
        return std::string();
    DOMLSSerializer* const writer = implementation->createLSSerializer();
    if (!writer)
        return std::string();
    std::string text;
    // Any failure while writing ends as an empty text, and the writer is released on both paths
    // because the release comes after the catch.
    try {
        XMLCh* written = writer->writeToString(node);
        text = ToUtf8(written);
        XMLString::release(&written);
    } catch (...) {
        text.clear();
    }
    writer->release();
    return text;
}

} // namespace

XMLElement::XMLElement(DOMElement* element, XMLDocument* document)
    : element(element)
    , document(document)
{
}

void XMLElement::SetAttribute(const std::string& name, bool value)
{
    // The explicit std::string matters: a bare const char* converts to bool before it converts to
    // std::string, so the call would pick this same overload and recurse forever.
    SetAttribute(name, std::string(BoolText(value)));
}

void XMLElement::SetAttribute(const std::string& name, const std::string& value)
{
    try {
        element->setAttribute(XercesString(name), XercesString(value));
    } catch (const DOMException& exception) {
        LogRefusedWrite("set attribute", name, exception);
    }
}

std::string XMLElement::GetXml() const
{
    return Serialize(element);
}

Element* XMLElement::AddChild(const std::string& tagName)
{
    DOMDocument* const owner = element->getOwnerDocument();
    if (!owner || !document)
        return nullptr;
    try {
        // createElement rejects a bad name before anything is appended, so a refused tag leaves
        // the tree unchanged. The new node belongs to the DOM document.
        DOMElement* const child = owner->createElement(XercesString(tagName));
        element->appendChild(child);
        return document->MakeElement(child);
    } catch (const DOMException& exception) {
        LogRefusedWrite("add child", tagName, exception);
        return nullptr;
    }
}

void XMLElement::AppendComment(const std::string& text)
{
    DOMDocument* const owner = element->getOwnerDocument();
    if (!owner)
        return;
    try {
        element->appendChild(owner->createComment(XercesString(text)));
    } catch (const DOMException& exception) {
        LogRefusedWrite("append comment", text, exception);
    }
}

void XMLElement::SetText(bool value)
{
    SetText(std::string(BoolText(value)));
}

void XMLElement::SetText(const std::string& text)
{
    try {
        // Replaces all existing content: child elements and comments go too, not just the old
        // text.
        element->setTextContent(XercesString(text));
    } catch (const DOMException& exception) {
        LogRefusedWrite("set text", text, exception);
    }
}

std::string XMLElement::GetXmlText() const
{
    return Serialize(element);
}

std::string XMLElement::GetName() const
{
    return ToUtf8(element->getTagName());
}

// Looks for the node rather than the value, so an attribute that is present but empty still
// counts.
bool XMLElement::HasAttribute(const std::string& name) const
{
    return element->getAttributeNode(XercesString(name)) != nullptr;
}

bool XMLElement::GetAttribute(const std::string& name, bool& value) const
{
    std::string text;
    // A missing attribute and one that is not a boolean both return false without touching value,
    // so a default set by the caller survives.
    return GetAttribute(name, text) && ReadBool(text, value);
}

bool XMLElement::GetAttribute(const std::string& name, std::string& value) const
{
    // Asking for the node tells an absent attribute from an empty one: the first returns false and
    // keeps value, the second returns true with an empty text.
    const DOMAttr* const attribute = element->getAttributeNode(XercesString(name));
    if (!attribute)
        return false;
    value = ToUtf8(attribute->getValue());
    return true;
}

bool XMLElement::GetValue(std::string& value) const
{
    value.clear();
    if (!IsCharacterData(element))
        return false;
    value = ToUtf8(element->getNodeValue());
    return true;
}

// The root element's parent is the document node, which is not an element, so the root gives null.
Element* XMLElement::GetParent() const
{
    DOMNode* const parent = element->getParentNode();
    if (!parent || parent->getNodeType() != DOMNode::ELEMENT_NODE)
        return nullptr;
    return document->MakeElement(static_cast<DOMElement*>(parent));
}

Element* XMLElement::GetNextSibling() const
{
    return document->MakeElement(NextElement(element->getNextSibling()));
}

Element* XMLElement::GetFirstChild() const
{
    return document->MakeElement(NextElement(element->getFirstChild()));
}

// Compares the whole tag name, prefix and case included: "a:item" does not match "item".
bool XMLElement::IsNamed(const std::string& name) const
{
    return XMLString::equals(element->getTagName(), XercesString(name).Get());
}

AttributeIterator* XMLElement::CreateAttributeIterator() const
{
    return new XMLAttributeIterator(element->getAttributes());
}

// Returns the first text or CDATA node that comes before any child element, passing over comments
// and processing instructions. With "hi<b/>there" inside the element the result is "hi"; with
// "<b/>there" the loop stops at b and the result is empty.
std::string XMLElement::GetText() const
{
    for (const DOMNode* child = element->getFirstChild(); child; child = child->getNextSibling()) {
        if (IsCharacterData(child))
            return ToUtf8(child->getNodeValue());
        if (child->getNodeType() == DOMNode::ELEMENT_NODE)
            break;
    }
    return std::string();
}

XMLAttributeIterator::XMLAttributeIterator(DOMNamedNodeMap* attributes)
    : attributes(attributes)
{
}

void XMLAttributeIterator::Next()
{
    ++index;
}

// Past the end, or without a map, this gives a pair of empty strings instead of reading a null
// item.
std::pair<std::string, std::string> XMLAttributeIterator::Get() const
{
    if (!IsValid())
        return {};
    const DOMNode* const item = attributes->item(index);
    return {ToUtf8(item->getNodeName()), ToUtf8(item->getNodeValue())};
}

bool XMLAttributeIterator::IsValid() const
{
    // The length is asked each time from the live map, so adding or removing attributes during a
    // walk can shift what index points to.
    return attributes && index < attributes->getLength() && attributes->item(index);
}

} // namespace XML
