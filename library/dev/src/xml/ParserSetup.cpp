/*
 * Applies the limits on depth and entity expansion to Xerces parses, and keeps outside documents
 * from loading external entities. ParseDom runs a DepthLimitedDOMParser configured by ParserSetup;
 * its callbacks count depth and entity characters and throw to stop the parse, which ParseWith
 * turns into a null document. A DOM parse lowers its expansion limit while it runs, whereas a SAX
 * parse given a limit throws ExpansionLimitTooHigh from a declaration, so that WithExpansionLimit
 * can start it again.
 */
#include "library/dev/src/xml/ParserSetup.h"

#include <boost/filesystem/operations.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/framework/XMLEntityDecl.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/DTD/DTDEntityDecl.hpp>

#include "library/dev/src/sys/Log.h"
#include "library/dev/src/xml/ErrorReporter.h"
#include "library/dev/src/xml/Parser.h"
#include "library/dev/src/xml/Transcode.h"

XERCES_CPP_NAMESPACE_USE

namespace XML {
namespace implementation {

static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.XML");

namespace {

// The DOM parser with a depth count; the scanner calls no end for an empty element.
class DepthLimitedDOMParser : public XercesDOMParser
{
public:
    void startElement(const XMLElementDecl& decl, const unsigned int urlId, const XMLCh* const prefix,
                      const RefVectorOf<XMLAttr>& attributes, const XMLSize_t count, const bool isEmpty,
                      const bool isRoot) override
    {
        // The root is level 1, so the element at level 10001 is refused, before the base class
        // adds it to the tree.
        if (++depth > maximumDepth) {
            LogTooDeep(getScanner()->getLocator());
            throw DocumentTooDeep();
        }
        SpendOnElement(attributes, count);
        XercesDOMParser::startElement(decl, urlId, prefix, attributes, count, isEmpty, isRoot);
        if (isEmpty)
            --depth;
    }

    void endElement(const XMLElementDecl& decl, const unsigned int urlId, const bool isRoot,
                    const XMLCh* const prefix) override
    {
        --depth;
        XercesDOMParser::endElement(decl, urlId, isRoot, prefix);
    }

    void startEntityReference(const XMLEntityDecl& entity) override
    {
        // References nest, so the budget keeps a depth: text counts until the outermost reference
        // has ended.
        budget.Enter();
        XercesDOMParser::startEntityReference(entity);
    }

    void endEntityReference(const XMLEntityDecl& entity) override
    {
        XercesDOMParser::endEntityReference(entity);
        budget.Leave();
    }

    void docCharacters(const XMLCh* const chars, const XMLSize_t length, const bool cdataSection) override
    {
        // Spent before the base class stores the text, so that a refused run never reaches the
        // tree. Text outside entity references costs nothing.
        budget.Spend(length, getScanner()->getLocator());
        XercesDOMParser::docCharacters(chars, length, cdataSection);
    }

    // A longer entity value than any before lowers the expansion count the
    // scanner allows (its declarations come before any use in content).
    void entityDecl(const DTDEntityDecl& entity, const bool isPEDecl, const bool isIgnored) override
    {
        XercesDOMParser::entityDecl(entity, isPEDecl, isIgnored);
        // Ignored declarations are never expanded and external ones carry no value here; a value
        // no longer than the longest so far cannot lower the limit.
        if (isIgnored || entity.isExternal() || entity.getValueLen() <= longestValue)
            return;
        longestValue = entity.getValueLen();
        // A value of 100,000 characters gives 4194304 / 100000 = 41 expansions. Values of up to 83
        // characters leave the limit at 50000.
        const XMLSize_t limit = ExpansionLimitFor(longestValue);
        if (limit < tightened.getEntityExpansionLimit()) {
            tightened.setEntityExpansionLimit(limit);
            // Takes the place of the manager that ParserSetup installed. It is a member because
            // the scanner keeps the pointer for the rest of the parse.
            getScanner()->setSecurityManager(&tightened);
        }
    }

private:
    void SpendOnElement(const RefVectorOf<XMLAttr>& attributes, const XMLSize_t count)
    {
        // An element with attribute values of 10 and 6 characters costs 32 + 16 = 48; the fixed
        // part makes even bare elements use up the budget. Outside entities, Spend ignores the
        // sum.
        std::size_t characters = EntityBudget::elementCost;
        for (XMLSize_t i = 0; i < count; ++i)
            characters += XMLString::stringLen(attributes.elementAt(i)->getValue());
        budget.Spend(characters, getScanner()->getLocator());
    }

    int depth = 0;
    EntityBudget budget;
    XMLSize_t longestValue = 0;
    SecurityManager tightened;
};

template <class Source>
DOMDocument* ParseWith(const Source& source, Origin origin, const std::string& sourceName, ErrorReporter& reporter)
{
    DepthLimitedDOMParser parser;
    // The parser is given pointers to objects inside setup, so setup has to stay in scope until
    // the parse is over.
    const ParserSetup setup(parser, origin, sourceName);
    parser.setErrorHandler(&reporter);
    // Any parser exception (the fatal errors the reporter raises again,
    // memory, I/O) or a refused depth leaves no document.
    try {
        parser.parse(source);
        // Adopting hands the document to the caller, who must release it; otherwise it would go
        // with the parser at the end of this function.
        return parser.adoptDocument();
    } catch (...) {
        return nullptr;
    }
}

} // namespace

// Until a download cache directory is set, every file counts as Installed and resolves its
// external entities.
Origin OriginOfFile(const std::string& path)
{
    return IsDownloadedFile(path) ? Origin::Outside : Origin::Installed;
}

ParserSetup::ParserSetup(XercesDOMParser& parser, Origin origin, const std::string& sourceName)
    : refusal(sourceName)
    , declarations(0)
{
    // The expansion limit holds for installed files as well; just the refusal of external entities
    // depends on the origin.
    parser.setSecurityManager(&security);
    if (origin == Origin::Outside) {
        parser.setLoadExternalDTD(false);
        parser.setDisableDefaultEntityResolution(true);
        parser.setEntityResolver(&refusal);
    }
}

ParserSetup::ParserSetup(SAX2XMLReader& reader, Origin origin, const std::string& sourceName,
                         std::size_t expansionLimit)
    : refusal(sourceName)
    , declarations(expansionLimit)
{
    // With 0, no declaration handler is set and security keeps its default limit, so this parse
    // never throws ExpansionLimitTooHigh.
    if (expansionLimit != 0) {
        security.setEntityExpansionLimit(expansionLimit);
        reader.setDeclarationHandler(&declarations);
    }
    reader.setProperty(XMLUni::fgXercesSecurityManager, &security);
    if (origin == Origin::Outside) {
        reader.setFeature(XMLUni::fgXercesLoadExternalDTD, false);
        reader.setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
        reader.setEntityResolver(&refusal);
    }
}

void ParserSetup::Declarations::internalEntityDecl(const XMLCh* const, const XMLCh* const value)
{
    // Parameter entities too: their expansions count alike.
    const std::size_t wanted = ExpansionLimitFor(value ? XMLString::stringLen(value) : 0);
    // Under a limit of 50000, a value of 1,000 characters wants 4194304 / 1000 = 4194 and throws.
    // In the repeated parse the limit is 4194, the same value wants no less, and the parse goes
    // on.
    if (wanted < limit)
        throw ExpansionLimitTooHigh{wanted};
}

InputSource* EntityRefusal::resolveEntity(const XMLCh* const, const XMLCh* const systemId)
{
    SYS_LOG_WARN(logger, "XMLDocument", "External entity not loaded for %s: %s", sourceName.c_str(),
                 ToUtf8(systemId).c_str());
    static const XMLByte nothing = 0;
    // The parser deletes the returned source. The byte is static and not adopted (false), so it
    // outlives the source and is never freed; the length of 0 makes the entity empty.
    return new MemBufInputSource(&nothing, 0, systemId ? systemId : u"", false);
}

bool NamesAFolder(const std::string& path)
{
    boost::system::error_code error;
    // A path that is missing or cannot be examined is not reported as a folder: the parse that
    // follows fails on it by itself.
    if (!boost::filesystem::is_directory(path, error))
        return false;
    SYS_LOG_WARN(logger, "XMLDocument", "%s is a folder, not a document", path.c_str());
    return true;
}

DOMDocument* ParseDom(const char* path, Origin origin, ErrorReporter& reporter)
{
    if (NamesAFolder(path))
        return nullptr;
    // The name appears just in the refusal's warning, and the refusal is installed for Outside
    // documents alone, so "downloaded file" fits wherever it is logged.
    return ParseWith(path, origin, std::string("downloaded file ") + path, reporter);
}

DOMDocument* ParseDom(const InputSource& source, Origin origin, ErrorReporter& reporter)
{
    return ParseWith(source, origin, "a document in memory", reporter);
}

void EntityBudget::Refuse(const Locator* locator)
{
    if (locator)
        SYS_LOG_ERROR(logger, "XMLDocument",
                      "In %s(%d,%d), entities expand to more than %u characters: document refused",
                      ToUtf8(locator->getSystemId()).c_str(), static_cast<int>(locator->getLineNumber()),
                      static_cast<int>(locator->getColumnNumber()), static_cast<unsigned>(maximumEntityCharacters));
    else
        SYS_LOG_ERROR(logger, "XMLDocument", "Entities of a document expand to more than %u characters: refused",
                      static_cast<unsigned>(maximumEntityCharacters));
    // Reached with or without a locator, as Spend relies on this function not returning.
    throw EntitiesTooLarge();
}

void LogTooDeep(const Locator* locator)
{
    if (!locator) {
        LogTooDeep(std::string("document"));
        return;
    }
    SYS_LOG_ERROR(logger, "XMLDocument", "In %s(%d,%d), elements nested deeper than %d: document refused",
                  ToUtf8(locator->getSystemId()).c_str(), static_cast<int>(locator->getLineNumber()),
                  static_cast<int>(locator->getColumnNumber()), maximumDepth);
}

void LogTooDeep(const std::string& what)
{
    SYS_LOG_ERROR(logger, "XMLDocument", "Elements of %s nested deeper than %d: refused", what.c_str(), maximumDepth);
}

} // namespace implementation
} // namespace XML
