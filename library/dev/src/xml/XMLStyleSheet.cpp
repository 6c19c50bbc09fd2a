// The XSLT face of XMLDocument, over Xalan-C. Documents and style sheets are
// parsed here, with the parser set-up of every other parse (bounded entity
// expansion, no external entities for outside documents, the depth limit),
// and Xalan's diagnostics go to the log instead of the standard error.
#include "library/dev/src/xml/XMLDocument.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include <boost/filesystem/operations.hpp>
#include <xalanc/Include/PlatformDefinitions.hpp>
#include <xalanc/XMLSupport/FormatterTreeWalker.hpp>
#include <xalanc/XSLT/ProblemListener.hpp>
#include <xalanc/XalanDOM/XalanDocument.hpp>
#include <xalanc/XalanDOM/XalanNode.hpp>
#include <xalanc/XalanSourceTree/XalanSourceTreeContentHandler.hpp>
#include <xalanc/XalanSourceTree/XalanSourceTreeDOMSupport.hpp>
#include <xalanc/XalanSourceTree/XalanSourceTreeDocument.hpp>
#include <xalanc/XalanSourceTree/XalanSourceTreeParserLiaison.hpp>
#include <xalanc/XalanTransformer/XalanParsedSource.hpp>
#include <xalanc/XalanTransformer/XalanTransformer.hpp>
#include <xalanc/XalanTransformer/XercesDOMWrapperParsedSource.hpp>
#include <xalanc/XercesParserLiaison/FormatterToXercesDOM.hpp>
#include <xalanc/XercesParserLiaison/XercesDOMSupport.hpp>
#include <xalanc/XercesParserLiaison/XercesParserLiaison.hpp>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/sax/Locator.hpp>

#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/MemFile.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/xml/ErrorReporter.h"
#include "library/dev/src/xml/ParserSetup.h"
#include "library/dev/src/xml/StyleSheetDeclaration.h"
#include "library/dev/src/xml/Transcode.h"

XERCES_CPP_NAMESPACE_USE

namespace XML {

static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.XML");

using implementation::ErrorReporter;
using implementation::Origin;
using implementation::XercesString;

namespace {

std::string CurrentPath()
{
    boost::system::error_code error;
    return boost::filesystem::current_path(error).string();
}

std::string ToUtf8(const xalanc::XalanDOMString& text)
{
    return implementation::ToUtf8(text.c_str());
}

std::string LastError(const xalanc::XalanTransformer& transformer, const ErrorReporter& reporter)
{
    const char* const error = transformer.getLastError();
    if (error && *error)
        return error;
    return reporter.GetLastError();
}

// Xalan's messages, warnings and errors as log lines (it would write them to
// the standard error).
class LogProblemListener : public xalanc::ProblemListener
{
public:
    void setPrintWriter(xalanc::PrintWriter*) override {}

    void problem(eSource, eClassification classification, const xalanc::XalanDOMString& message,
                 const Locator* locator, const xalanc::XalanNode*) override
    {
        if (locator)
            ErrorReporter::LogAt(LevelOf(classification), implementation::ToUtf8(locator->getSystemId()),
                                 static_cast<int>(locator->getLineNumber()),
                                 static_cast<int>(locator->getColumnNumber()), ToUtf8(message));
        else
            Log(classification, ToUtf8(message));
    }

    void problem(eSource, eClassification classification, const xalanc::XalanDOMString& message,
                 const xalanc::XalanNode*) override
    {
        Log(classification, ToUtf8(message));
    }

    void problem(eSource, eClassification classification, const xalanc::XalanNode*, const xalanc::ElemTemplateElement*,
                 const xalanc::XalanDOMString& message, const xalanc::XalanDOMChar* uri, xalanc::XalanFileLoc line,
                 xalanc::XalanFileLoc column) override
    {
        ErrorReporter::LogAt(LevelOf(classification), implementation::ToUtf8(uri), static_cast<int>(line),
                             static_cast<int>(column), ToUtf8(message));
    }

private:
    static log4cxx::LevelPtr LevelOf(eClassification classification)
    {
        switch (classification) {
        case eMessage:
            return log4cxx::Level::getInfo();
        case eWarning:
            return log4cxx::Level::getWarn();
        default:
            return log4cxx::Level::getError();
        }
    }

    static void Log(eClassification classification, const std::string& message)
    {
        const log4cxx::LevelPtr level = LevelOf(classification);
        if (logger->isEnabledFor(level))
            SYS::Log::LogFormatted(level, log4cxx::spi::LocationInfo("XMLStyleSheet", "XMLStyleSheet", __PRETTY_FUNCTION__, __LINE__),
                                   logger, "%s", message.c_str());
    }
};

// Xalan's own parser of source trees, with the set-up of every other parse.
class LimitedLiaison : public xalanc::XalanSourceTreeParserLiaison
{
public:
    LimitedLiaison(xalanc::XalanSourceTreeDOMSupport& support, Origin origin)
        : XalanSourceTreeParserLiaison(support)
        , origin(origin)
        , refusal("a downloaded document")
    {
        setEntityResolver(nullptr);
    }

    // The transformer hands its own resolver (none) to every parser it uses:
    // an outside document keeps the refusal.
    void setEntityResolver(EntityResolver* resolver) override
    {
        XalanSourceTreeParserLiaison::setEntityResolver(origin == Origin::Outside ? &refusal : resolver);
    }

    // The documents a style sheet reads (document()) are built with the
    // limits of the main one; a refused one is a parse error.
    using XalanSourceTreeParserLiaison::parseXMLStream;

    // Runs parse, which reads through this liaison, again with a lower
    // expansion limit while the document's declarations ask for one. Other
    // parses (of bytes a DOM parse has checked) keep the parser's default.
    template <class Parse>
    void WithExpansionLimit(Parse parse)
    {
        try {
            implementation::WithExpansionLimit([&](std::size_t limit) {
                expansionLimit = limit;
                parse();
            });
        } catch (...) {
            expansionLimit = 0;
            throw;
        }
        expansionLimit = 0;
    }
    xalanc::XalanDocument* parseXMLStream(const InputSource& source, const xalanc::XalanDOMString& identifier) override;

protected:
    SAX2XMLReaderImpl* createReader() override
    {
        SAX2XMLReaderImpl* const reader = XalanSourceTreeParserLiaison::createReader();
        setup.reset(new implementation::ParserSetup(*reader, origin, "a downloaded document", expansionLimit));
        return reader;
    }

private:
    const Origin origin;
    implementation::EntityRefusal refusal;
    std::unique_ptr<implementation::ParserSetup> setup;
    std::size_t expansionLimit = 0;
};

// The builder of source trees, with the depth limit (the parser in namespace
// mode spends time in proportion to the depth on every element, so a deep
// document must stop early). Text comes to the builder in one piece a run:
// it grows its buffer piece by piece, which made entity-heavy texts quadratic
// (entity boundaries mean nothing to it and do not end a run).
class LimitedContentHandler : public xalanc::XalanSourceTreeContentHandler
{
public:
    LimitedContentHandler(xalanc::MemoryManager& manager, xalanc::XalanSourceTreeDocument* document)
        : XalanSourceTreeContentHandler(manager, document)
    {
    }

    void setDocumentLocator(const Locator* const documentLocator) override
    {
        locator = documentLocator;
        XalanSourceTreeContentHandler::setDocumentLocator(documentLocator);
    }

    void startElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname,
                      const xalanc::AttributesType& attributes) override
    {
        Flush();
        if (++depth > implementation::maximumDepth) {
            implementation::LogTooDeep(locator);
            throw implementation::DocumentTooDeep();
        }
        std::size_t characters = implementation::EntityBudget::elementCost;
        for (XMLSize_t i = 0; i < attributes.getLength(); ++i)
            characters += XMLString::stringLen(attributes.getValue(i));
        budget.Spend(characters, locator);
        XalanSourceTreeContentHandler::startElement(uri, localname, qname, attributes);
    }

    void startEntity(const XMLCh* const name) override
    {
        budget.Enter();
        XalanSourceTreeContentHandler::startEntity(name);
    }

    void endEntity(const XMLCh* const name) override
    {
        XalanSourceTreeContentHandler::endEntity(name);
        budget.Leave();
    }

    void endElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname) override
    {
        Flush();
        --depth;
        XalanSourceTreeContentHandler::endElement(uri, localname, qname);
    }

    void characters(const XMLCh* const chars, const size_type length) override
    {
        budget.Spend(length, locator);
        text.append(chars, length);
    }

    void ignorableWhitespace(const XMLCh* const chars, const size_type length) override
    {
        Flush();
        XalanSourceTreeContentHandler::ignorableWhitespace(chars, length);
    }

    void processingInstruction(const XMLCh* const target, const XMLCh* const data) override
    {
        Flush();
        XalanSourceTreeContentHandler::processingInstruction(target, data);
    }

    void comment(const XMLCh* const chars, const size_type length) override
    {
        Flush();
        XalanSourceTreeContentHandler::comment(chars, length);
    }

    void startCDATA() override
    {
        Flush();
        XalanSourceTreeContentHandler::startCDATA();
    }

    void endCDATA() override
    {
        Flush();
        XalanSourceTreeContentHandler::endCDATA();
    }

    void endDocument() override
    {
        Flush();
        XalanSourceTreeContentHandler::endDocument();
    }

private:
    void Flush()
    {
        if (text.empty())
            return;
        XalanSourceTreeContentHandler::characters(text.data(), static_cast<size_type>(text.size()));
        text.clear();
    }

    const Locator* locator = nullptr;
    int depth = 0;
    implementation::EntityBudget budget;
    std::basic_string<XMLCh, std::char_traits<XMLCh>, SYS::PointerFreeAllocator<XMLCh>> text;
};

xalanc::XalanDocument* LimitedLiaison::parseXMLStream(const InputSource& source, const xalanc::XalanDOMString& identifier)
{
    xalanc::XalanSourceTreeDocument* document = nullptr;
    try {
        WithExpansionLimit([&] {
            document = createXalanSourceTreeDocument();
            LimitedContentHandler handler(getMemoryManager(), document);
            XalanSourceTreeParserLiaison::parseXMLStream(source, handler, identifier, &handler, &handler);
        });
    } catch (const implementation::DocumentTooDeep&) {
        throw SAXException("elements nested too deep");
    } catch (const implementation::EntitiesTooLarge&) {
        throw SAXException("entities expand too far");
    }
    return document;
}

// A parser and the trees it made (they die with it).
class SourceTrees
{
public:
    SourceTrees(Origin origin, ErrorReporter& reporter)
        : liaison(support, origin)
    {
        support.setParserLiaison(&liaison);
        liaison.setErrorHandler(&reporter);
    }

    // Null when the parse fails or the tree nests too deep (logged).
    xalanc::XalanDocument* Parse(const std::string& systemId)
    {
        // Xerces fails a folder inside its reader's constructor and leaks
        // what it had copied: refuse one before it gets there.
        boost::system::error_code folderError;
        if (boost::filesystem::is_directory(systemId, folderError)) {
            error = "a folder, not a document";
            SYS_LOG_WARN(logger, "XMLDocument", "%s is a folder, not a document", systemId.c_str());
            return nullptr;
        }
        xalanc::XalanSourceTreeDocument* document = nullptr;
        try {
            const XercesString id(systemId);
            liaison.WithExpansionLimit([&] {
                document = liaison.createXalanSourceTreeDocument();
                LimitedContentHandler handler(liaison.getMemoryManager(), document);
                liaison.parseXMLStream(xalanc::XSLTInputSource(id.Get()), handler, xalanc::XalanDOMString(id.Get()),
                                       &handler, &handler);
            });
        } catch (const implementation::DocumentTooDeep&) {
            error = "elements nested deeper than " + std::to_string(implementation::maximumDepth);
            return nullptr;
        } catch (const implementation::EntitiesTooLarge&) {
            error = "entities expand to more than " + std::to_string(implementation::maximumEntityCharacters) +
                    " characters";
            return nullptr;
        } catch (...) {
            return nullptr;
        }
        return document;
    }

    // Why the last parse failed when the parser did not say it.
    const std::string& GetError() const { return error; }

private:
    xalanc::XalanSourceTreeDOMSupport support;
    LimitedLiaison liaison;
    std::string error;
};

// The transformer's view of a tree parsed above; documents that the style
// sheet reads (document()) get a parser with the same set-up.
class LimitedHelper : public xalanc::XalanParsedSourceHelper
{
public:
    explicit LimitedHelper(Origin origin)
        : liaison(support, origin)
    {
        support.setParserLiaison(&liaison);
    }

    xalanc::DOMSupport& getDOMSupport() override { return support; }
    xalanc::XMLParserLiaison& getParserLiaison() override { return liaison; }

private:
    xalanc::XalanSourceTreeDOMSupport support;
    LimitedLiaison liaison;
};

class LimitedParsedSource : public xalanc::XalanParsedSource
{
public:
    LimitedParsedSource(xalanc::XalanDocument* document, const std::string& uri, Origin origin)
        : document(document)
        , uri(XercesString(uri).Get())
        , origin(origin)
    {
    }

    xalanc::XalanDocument* getDocument() const override { return document; }
    // The transformer destroys the helper through the manager it passes.
    xalanc::XalanParsedSourceHelper* createHelper(xalanc::MemoryManager& manager) const override
    {
        void* const block = manager.allocate(sizeof(LimitedHelper));
        try {
            return new (block) LimitedHelper(origin);
        } catch (...) {
            manager.deallocate(block);
            throw;
        }
    }
    const xalanc::XalanDOMString& getURI() const override { return uri; }

private:
    xalanc::XalanDocument* const document;
    const xalanc::XalanDOMString uri;
    const Origin origin;
};

// Bytes of a checked document, pointer-free, freed with the source.
class CheckedDocumentSource : public MemBufInputSource
{
public:
    CheckedDocumentSource(XMLByte* bytes, std::size_t size, const XMLCh* systemId)
        : MemBufInputSource(bytes, size, systemId, false)
        , bytes(bytes)
    {
    }
    ~CheckedDocumentSource() override { SYS::GarbageCollector::Free(bytes); }

private:
    XMLByte* const bytes;
};

// Every document the transformer reads for a style sheet (xsl:include,
// xsl:import, document()) comes here instead of Xalan's own parser: read
// through the virtual file system, checked by a parse with the caps of every
// other (entity expansion, depth), and only then handed over as bytes. A
// network address is refused: the download layer is no part of a transform.
class SheetDocumentResolver : public EntityResolver
{
public:
    InputSource* resolveEntity(const XMLCh* const, const XMLCh* const systemId) override
    {
        const std::string address = implementation::ToUtf8(systemId);
        std::string path = PathOf(address);
        // document() hands its argument as written: relative to the sheet.
        if (!path.empty() && path[0] != '/' && !base.empty())
            path = (boost::filesystem::path(base) / path).lexically_normal().string();
        if (path.empty()) {
            SYS_LOG_ERROR(logger, "XMLStyleSheet", "Document %s refused: a style sheet reads local files only",
                          address.c_str());
            throw SAXException("document refused: not a local file");
        }
        const std::unique_ptr<SYS_MemFile> file(SYS::MultiFileSystem::Instance().OpenReadOnlyMem(path));
        if (!file) {
            SYS_LOG_ERROR(logger, "XMLStyleSheet", "Document %s of a style sheet not found", path.c_str());
            throw SAXException("document not found");
        }
        const std::size_t size = static_cast<std::size_t>(file->GetDataEnd() - file->GetData());
        XMLByte* const bytes = static_cast<XMLByte*>(SYS::GarbageCollector::AllocatePointerFree(size ? size : 1));
        std::memcpy(bytes, file->GetData(), size);
        {
            ErrorReporter reporter;
            const XercesString id(path);
            const MemBufInputSource check(bytes, size, id.Get(), false);
            DOMDocument* const parsed = implementation::ParseDom(check, implementation::OriginOfFile(path), reporter);
            if (!parsed) {
                SYS::GarbageCollector::Free(bytes);
                SYS_LOG_ERROR(logger, "XMLStyleSheet", "Document %s of a style sheet refused: %s", path.c_str(),
                              reporter.GetLastError().c_str());
                throw SAXException("document refused");
            }
            parsed->release();
        }
        return new CheckedDocumentSource(bytes, size, systemId);
    }

    // The folder relative addresses start from: the style sheet's.
    void SetSheet(const std::string& sheetPath)
    {
        base = boost::filesystem::path(PathOf(sheetPath)).parent_path().string();
    }

private:
    std::string base;

    // The file a "file:" URL or a plain path names; empty for any other scheme.
    static std::string PathOf(const std::string& address)
    {
        const std::size_t colon = address.find(':');
        const bool drive = colon == 1;
        if (colon == std::string::npos || drive || address.find_first_of("/\\") < colon)
            return address;
        std::string scheme = address.substr(0, colon);
        for (char& c : scheme)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (scheme != "file")
            return std::string();
        std::string rest = address.substr(colon + 1);
        if (rest.compare(0, 2, "//") == 0) {
            const std::size_t slash = rest.find('/', 2);
            const std::string host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
            if (!host.empty() && host != "localhost")
                return std::string();
            rest = slash == std::string::npos ? std::string() : rest.substr(slash);
        }
        std::string decoded;
        for (std::size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
                decoded += static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                decoded += rest[i];
            }
        }
        return decoded;
    }
};

// A transformer whose diagnostics are logged, with the parameters set.
class Transformer
{
public:
    Transformer(ErrorReporter& reporter, const ParameterMap* parameters)
    {
        transformer.setProblemListener(&listener);
        transformer.setErrorHandler(&reporter);
        transformer.setEntityResolver(&resolver);
        transformer.setWarningStream(nullptr);
        if (!parameters)
            return;
        // Each value is the XPath expression the caller wrote: a text is quoted by the caller.
        for (const auto& parameter : *parameters)
            transformer.setStylesheetParam(xalanc::XalanDOMString(XercesString(parameter.first).Get()),
                                           xalanc::XalanDOMString(XercesString(parameter.second).Get()));
    }
    ~Transformer()
    {
        if (compiled)
            transformer.destroyStylesheet(compiled);
    }
    Transformer(const Transformer&) = delete;
    Transformer& operator=(const Transformer&) = delete;

    // The style sheet is parsed like any document, then compiled from the
    // tree; its includes and imports resolve against systemId.
    bool Compile(const std::string& systemId, ErrorReporter& reporter)
    {
        resolver.SetSheet(systemId);
        SourceTrees trees(implementation::OriginOfFile(systemId), reporter);
        xalanc::XalanDocument* const sheet = trees.Parse(systemId);
        if (!sheet)
            return false;
        xalanc::XSLTInputSource source(sheet);
        const XercesString id(systemId);
        source.setSystemId(id.Get());
        return transformer.compileStylesheet(source, compiled) == 0 && compiled;
    }

    template <class Source>
    bool Transform(const Source& source, const xalanc::XSLTResultTarget& target)
    {
        return compiled && transformer.transform(source, compiled, target) == 0;
    }

    xalanc::XalanTransformer& Get() { return transformer; }

private:
    LogProblemListener listener;
    SheetDocumentResolver resolver;
    xalanc::XalanTransformer transformer;
    const xalanc::XalanCompiledStylesheet* compiled = nullptr;
};

DOMDocument* CreateEmptyDom()
{
    DOMImplementation* const implementation = DOMImplementationRegistry::getDOMImplementation(u"Core");
    return implementation ? implementation->createDocument() : nullptr;
}

bool StartsWithProcessingInstruction(const xalanc::XalanDocument& document)
{
    const xalanc::XalanNode* const first = document.getFirstChild();
    return first && first->getNodeType() == xalanc::XalanNode::PROCESSING_INSTRUCTION_NODE;
}

// The style sheet that a document's prolog declares, or an empty text.
std::string DeclaredStyleSheet(const xalanc::XalanDocument& document, const std::string& path)
{
    for (const xalanc::XalanNode* node = document.getFirstChild(); node; node = node->getNextSibling()) {
        if (node->getNodeType() == xalanc::XalanNode::ELEMENT_NODE)
            break;
        if (node->getNodeType() != xalanc::XalanNode::PROCESSING_INSTRUCTION_NODE)
            continue;
        const StyleSheetDeclaration declaration =
            StyleSheetDeclaration::Read(ToUtf8(node->getNodeName()), ToUtf8(node->getNodeValue()));
        if (declaration.IsXslt())
            return declaration.ResolveAgainst(path);
    }
    return std::string();
}

// A result the element interface could not save is refused like a deep file.
XMLDocument* WrapResult(DOMDocument* dom, const std::string& path)
{
    if (implementation::IsDeeperThan(static_cast<const DOMNode*>(dom->getDocumentElement()), implementation::maximumDepth)) {
        implementation::LogTooDeep("the transformation of " + path);
        dom->release();
        return nullptr;
    }
    return new XMLDocument(dom, path);
}

} // namespace

XMLDocument* XMLDocument::ParseDocumentWithStyleSheet(const std::string& path, const ParameterMap* parameters,
                                                      ParsingOptions*)
{
    ErrorReporter reporter;
    Transformer transformer(reporter, parameters);

    const Origin origin = implementation::OriginOfFile(path);
    SourceTrees trees(origin, reporter);
    xalanc::XalanDocument* const source = trees.Parse(path);
    if (!source) {
        const std::string error = trees.GetError().empty() ? LastError(transformer.Get(), reporter) : trees.GetError();
        SYS_LOG_ERROR(logger, "XMLDocument", "Unable to load XML file: %s (with current path=%s); err=%s", path.c_str(),
                      CurrentPath().c_str(), error.c_str());
        return nullptr;
    }

    DOMDocument* const dom = CreateEmptyDom();
    bool built = false;
    std::string error;
    try {
        if (!dom) {
            error = "no DOM implementation";
        } else if (StartsWithProcessingInstruction(*source)) {
            const std::string styleSheet = DeclaredStyleSheet(*source, path);
            if (styleSheet.empty())
                error = "no XSLT style sheet declared";
            else if (transformer.Compile(styleSheet, reporter)) {
                xalanc::FormatterToXercesDOM formatter(dom, nullptr);
                built = transformer.Transform(LimitedParsedSource(source, path, origin), xalanc::XSLTResultTarget(formatter));
            }
        } else {
            xalanc::FormatterToXercesDOM formatter(dom, nullptr);
            xalanc::FormatterTreeWalker walker(formatter);
            walker.traverse(source);
            built = true;
        }
    } catch (...) {
        built = false;
    }
    if (!built) {
        if (error.empty())
            error = LastError(transformer.Get(), reporter);
        SYS_LOG_WARN(logger, "XMLDocument", "Unable to process XML file: %s; err=%s", path.c_str(), error.c_str());
        if (dom)
            dom->release();
        return nullptr;
    }
    return WrapResult(dom, path);
}

XMLDocument* XMLDocument::TransformWithExternalStyleSheet(const std::string& path, const std::string& styleSheetPath)
{
    ErrorReporter reporter;
    Transformer transformer(reporter, nullptr);
    DOMDocument* const dom = CreateEmptyDom();
    if (!dom)
        return nullptr;
    bool built = false;
    try {
        const Origin origin = implementation::OriginOfFile(path);
        SourceTrees trees(origin, reporter);
        xalanc::XalanDocument* const source = trees.Parse(path);
        if (source && transformer.Compile(styleSheetPath, reporter)) {
            xalanc::FormatterToXercesDOM formatter(dom, nullptr);
            built = transformer.Transform(LimitedParsedSource(source, path, origin), xalanc::XSLTResultTarget(formatter));
        }
    } catch (...) {
        built = false;
    }
    if (!built) {
        SYS_LOG_WARN(logger, "XMLDocument", "Unable to process XML file: %s; err=%s", path.c_str(),
                     LastError(transformer.Get(), reporter).c_str());
        dom->release();
        return nullptr;
    }
    return WrapResult(dom, path);
}

std::unique_ptr<char[]> XMLDocument::ParseStringWithExternalStyleSheet(const std::string& xmlText,
                                                                       const std::string& styleSheetPath)
{
    // The text is parsed like a buffer (nothing outside it is fetched), then
    // handed to the transformer as a DOM.
    ErrorReporter reporter;
    Transformer transformer(reporter, nullptr);
    std::ostringstream output;
    bool transformed = false;
    DOMDocument* dom = nullptr;
    try {
        const MemBufInputSource source(reinterpret_cast<const XMLByte*>(xmlText.data()), xmlText.size(), "from memory",
                                       false);
        dom = implementation::ParseDom(source, Origin::Outside, reporter);
        if (dom && transformer.Compile(styleSheetPath, reporter)) {
            xalanc::XercesParserLiaison liaison;
            xalanc::XercesDOMSupport domSupport(liaison);
            const xalanc::XercesDOMWrapperParsedSource parsed(dom, liaison, domSupport);
            transformed = transformer.Transform(parsed, xalanc::XSLTResultTarget(output));
        }
    } catch (...) {
        transformed = false;
    }
    if (dom)
        dom->release();
    if (!transformed) {
        SYS_LOG_DEBUG(logger, "XMLDocument", "%s\n", LastError(transformer.Get(), reporter).c_str());
        return nullptr;
    }
    const std::string text = output.str();
    std::unique_ptr<char[]> result(new char[text.size() + 1]);
    std::memcpy(result.get(), text.c_str(), text.size() + 1);
    return result;
}

} // namespace XML
