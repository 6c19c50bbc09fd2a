/*
 * Creates, parses, searches, saves and frees documents held as Xerces DOM trees. The parse and
 * create functions obtain a DOM and hand it to a new XMLDocument, which owns it from then on.
 * Element objects are thin wrappers around DOM nodes; MakeElement registers each with the
 * document, and Release deletes them before the tree they point into. ReleaseSource frees only the
 * tree, after which Save and GetElementsByTagName see a null DOM and do nothing.
 */
#include "library/dev/src/xml/XMLDocument.h"

#include <cinttypes>
#include <cstdint>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/LocalFileFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "library/dev/src/sys/Log.h"
#include "library/dev/src/xml/ErrorReporter.h"
#include "library/dev/src/xml/ParserSetup.h"
#include "library/dev/src/xml/Transcode.h"

XERCES_CPP_NAMESPACE_USE

namespace XML {

static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.XML");

namespace {

const char* const memorySourceName = "from memory";

} // namespace

ParsingOptions* ParsingOptions::GetDefault()
{
    static ParsingOptions instance;
    // Every caller shares this object, so a flag set through an earlier pointer is lost at the
    // next call.
    instance.flag = false;
    return &instance;
}

XMLDocument::XMLDocument(DOMDocument* dom, const std::string& sourceName)
    : Document("XML " + sourceName)
    , dom(dom)
{
    // The root wrapper is registered like any other element, so Release deletes it too. A null DOM
    // gives a document without a root.
    root = MakeElement(dom ? dom->getDocumentElement() : nullptr);
}

XMLDocument::~XMLDocument()
{
    // In a destructor the call resolves to this class's own Release. After an earlier explicit
    // Release it finds the DOM already null and does not free it twice.
    Release();
}

XMLDocument* XMLDocument::ParseDocumentWithoutStyleSheet(const std::string& path)
{
    implementation::ErrorReporter reporter;
    DOMDocument* const dom = implementation::ParseDom(path.c_str(), implementation::OriginOfFile(path), reporter);
    if (!dom) {
        SYS_LOG_ERROR(logger, "XMLDocument", "Unable to load XML file: %s", path.c_str());
        return nullptr;
    }
    return new XMLDocument(dom, path);
}

XMLDocument* XMLDocument::ParseBufferWithoutStylesheet(const void* data, std::size_t length)
{
    // The final false leaves the buffer with the caller, so the bytes must stay valid until
    // ParseDom returns. Null data is parsed as an empty buffer whatever the length says.
    const MemBufInputSource source(static_cast<const XMLByte*>(data ? data : ""), data ? length : 0,
                                   memorySourceName, false);
    implementation::ErrorReporter reporter;
    DOMDocument* const dom = implementation::ParseDom(source, implementation::Origin::Outside, reporter);
    if (!dom) {
        SYS_LOG_ERROR(logger, "XMLDocument", "Unable to load XML buffer");
        return nullptr;
    }
    return new XMLDocument(dom, memorySourceName);
}

XMLDocument* XMLDocument::CreateDocument(const std::string& rootTag, const std::string& documentName)
{
    // The local variable shares its name with the namespace; implementation::XercesString below
    // still resolves, since a name before :: is looked up only among namespaces, types and
    // templates.
    DOMImplementation* const implementation = DOMImplementationRegistry::getDOMImplementation(u"Core");
    if (!implementation)
        return nullptr;
    // createDocument throws a DOMException when the root tag is not a valid XML name, which is
    // reported here as a null result.
    try {
        DOMDocument* const dom = implementation->createDocument(nullptr, implementation::XercesString(rootTag), nullptr);
        return new XMLDocument(dom, documentName);
    } catch (const DOMException& exception) {
        SYS_LOG_ERROR(logger, "XMLDocument", "Unable to create XML document %s: %s", documentName.c_str(),
                      implementation::ToUtf8(exception.getMessage()).c_str());
        return nullptr;
    }
}

bool XMLDocument::Save(const std::string& path)
{
    if (!dom)
        return false;
    // The writer recurses once a level: a deeper tree would overflow the stack.
    if (implementation::IsDeeperThan(static_cast<const DOMNode*>(dom->getDocumentElement()), implementation::maximumDepth)) {
        implementation::LogTooDeep(name);
        SYS_LOG_ERROR(logger, "XMLDocument", "Unable to save XML file: %s", path.c_str());
        return false;
    }
    DOMImplementation* const implementation = DOMImplementationRegistry::getDOMImplementation(u"LS");
    if (!implementation)
        return false;
    DOMLSSerializer* const writer = implementation->createLSSerializer();
    if (!writer)
        return false;
    DOMLSOutput* const output = implementation->createLSOutput();

    DOMConfiguration* const config = writer->getDomConfig();
    // Asking first avoids the DOMException that setParameter throws for an unsupported setting;
    // the file is then written without that feature.
    if (config->canSetParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true))
        config->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true);
    if (config->canSetParameter(XMLUni::fgDOMWRTBOM, true))
        config->setParameter(XMLUni::fgDOMWRTBOM, true);

    bool written = false;
    try {
        // The constructor throws when the file cannot be opened, so it has to sit inside the try.
        // The output keeps only a pointer to this local target and must not be written to after
        // the block.
        LocalFileFormatTarget target(implementation::XercesString(path).Get());
        output->setByteStream(&target);
        written = writer->write(dom, output);
        target.flush();
    } catch (...) {
        // Needed because flush can throw after write has already returned true.
        written = false;
    }
    // Reached on success and on exception alike, since the catch swallows everything; both objects
    // must be freed through release, not delete.
    output->release();
    writer->release();
    // An unwritable target is a failure, not a saved file.
    if (!written)
        SYS_LOG_ERROR(logger, "XMLDocument", "Unable to save XML file: %s", path.c_str());
    return written;
}

void XMLDocument::Release()
{
    // Has to come before the DOM is released, as the element objects hold pointers into it.
    DeleteAllNode();
    // The root object is gone with the other nodes: no dangling root afterwards.
    root = nullptr;
    if (dom) {
        dom->release();
        dom = nullptr;
        SYS_LOG_DEBUG(logger, "XMLDocument", "Releasing XML %s 0x%" PRIxPTR, name.c_str(),
                      reinterpret_cast<std::uintptr_t>(this));
    } else {
        SYS_LOG_DEBUG(logger, "XMLDocument", "Releasing empty XML %s 0x%" PRIxPTR, name.c_str(),
                      reinterpret_cast<std::uintptr_t>(this));
    }
}

void XMLDocument::ReleaseSource()
{
    if (dom) {
        // Element objects handed out earlier now point at freed nodes and must not be used, though
        // they are deleted only by Release.
        dom->release();
        dom = nullptr;
    }
    // The element objects stay registered, but the root must not lead into the freed tree.
    root = nullptr;
}

Element* XMLDocument::GetRoot() const
{
    return root;
}

// Appends matches in document order, the root included, and does not clear the list first. Each
// call makes and registers new wrappers, so repeated searches add objects until Release.
void XMLDocument::GetElementsByTagName(ElementList& elements, const std::string& tagName)
{
    if (!dom)
        return;
    const DOMNodeList* const found = dom->getElementsByTagName(implementation::XercesString(tagName));
    if (!found)
        return;
    for (XMLSize_t i = 0, count = found->getLength(); i < count; ++i) {
        DOMNode* const node = found->item(i);
        if (node && node->getNodeType() == DOMNode::ELEMENT_NODE)
            elements.push_back(MakeElement(static_cast<DOMElement*>(node)));
    }
}

// The wrapper belongs to the document once registered, so callers must not delete it. Two calls
// for one DOM element give two distinct objects, and comparing pointers does not tell whether they
// wrap the same node.
XMLElement* XMLDocument::MakeElement(DOMElement* element)
{
    if (!element)
        return nullptr;
    XMLElement* const made = new XMLElement(element, this);
    RegisterNode(made);
    return made;
}

} // namespace XML
