#pragma once

#include <cstddef>
#include <string>

#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax2/DeclHandler.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
class DOMNode;
class InputSource;
class Locator;
class SAX2XMLReader;
class XercesDOMParser;
XERCES_CPP_NAMESPACE_END

namespace XML {
namespace implementation {

class ErrorReporter;

// Deeper documents are refused at load: the parser's serializer recurses
// once a level, and what loads must also save.
constexpr int maximumDepth = 10000;

// Thrown out of the parser's callbacks to stop a document that nests too deep
// (logged first by LogTooDeep).
struct DocumentTooDeep
{
};

// Characters that entity references may bring into one document, elements
// and attribute values inside them included. The expansion count cap alone
// lets a large entity used often (100 KB, 2000 times) make hundreds of MB.
constexpr std::size_t maximumEntityCharacters = 4 * 1024 * 1024;

// Expansions a document may make when its entity values are short: the
// parser's own default.
constexpr std::size_t defaultExpansionLimit = 50000;

// Expansions allowed once the longest internal entity value of a document is
// known: each expansion brings at most that many characters, attribute
// values included, where no callback sees them come.
inline std::size_t ExpansionLimitFor(std::size_t longestValue)
{
    if (longestValue == 0)
        return defaultExpansionLimit;
    const std::size_t limit = maximumEntityCharacters / longestValue;
    return limit < 1 ? 1 : limit > defaultExpansionLimit ? defaultExpansionLimit : limit;
}

// Thrown out of a SAX parse's declarations when an entity value is too long
// for the expansions the parse allows: the parse is to be made again with
// this lower limit (nothing of the content was read yet).
struct ExpansionLimitTooHigh
{
    std::size_t limit;
};

// Runs parse (a parse that sets up its reader with the expansion limit it is
// handed) again, with the lower limit asked for, while its declarations ask
// for one.
template <class Parse>
void WithExpansionLimit(Parse parse)
{
    std::size_t limit = defaultExpansionLimit;
    for (;;) {
        try {
            parse(limit);
            return;
        } catch (const ExpansionLimitTooHigh& lower) {
            if (lower.limit >= limit)
                throw;
            limit = lower.limit;
        }
    }
}

// Thrown out of the parser's callbacks to stop a document whose entities
// expand past the budget (logged first).
struct EntitiesTooLarge
{
};

// Counts what entity references add to a document: the callbacks of a
// parser call Enter and Leave at each reference's ends and Spend for what
// they receive.
class EntityBudget
{
public:
    void Enter() { ++depth; }
    void Leave()
    {
        if (depth > 0)
            --depth;
    }
    // Logs at ERROR and throws EntitiesTooLarge once the budget is spent.
    void Spend(std::size_t characters, const XERCES_CPP_NAMESPACE::Locator* locator)
    {
        if (depth == 0)
            return;
        used += characters;
        if (used > maximumEntityCharacters)
            Refuse(locator);
    }
    // What an element inside an entity costs besides its attribute values.
    static constexpr std::size_t elementCost = 32;

private:
    [[noreturn]] static void Refuse(const XERCES_CPP_NAMESPACE::Locator* locator);

    int depth = 0;
    std::size_t used = 0;
};

// Installed data files resolve their DTDs and entities; documents from
// outside (buffers, downloads) never have them fetched.
enum class Origin
{
    Installed,
    Outside,
};

// Downloads (files under the download cache) are from outside.
Origin OriginOfFile(const std::string& path);

// Reads every external entity as empty, with a warning naming the document.
class EntityRefusal : public XERCES_CPP_NAMESPACE::EntityResolver
{
public:
    explicit EntityRefusal(const std::string& sourceName) : sourceName(sourceName) {}

    XERCES_CPP_NAMESPACE::InputSource* resolveEntity(const XMLCh* const publicId, const XMLCh* const systemId) override;

private:
    std::string sourceName;
};

// Parser set-up shared by every parse: entity expansion is bounded; for an
// outside document, external DTDs and entities are not fetched, neither from
// the network nor from local files, and an external entity reads as empty.
// Must outlive the parse.
class ParserSetup
{
public:
    // sourceName names the document in the refusal's log line.
    ParserSetup(XERCES_CPP_NAMESPACE::XercesDOMParser& parser, Origin origin, const std::string& sourceName);
    // With an expansion limit (see WithExpansionLimit) the reader allows that
    // many expansions and throws ExpansionLimitTooHigh from the declaration
    // of a value too long for them; without, the parser's default holds and
    // the bytes must have passed a DOM parse, which lowers it by itself.
    ParserSetup(XERCES_CPP_NAMESPACE::SAX2XMLReader& reader, Origin origin, const std::string& sourceName,
                std::size_t expansionLimit = 0);
    ParserSetup(const ParserSetup&) = delete;
    ParserSetup& operator=(const ParserSetup&) = delete;

private:
    class Declarations : public XERCES_CPP_NAMESPACE::DeclHandler
    {
    public:
        explicit Declarations(std::size_t limit) : limit(limit) {}
        void elementDecl(const XMLCh* const, const XMLCh* const) override {}
        void attributeDecl(const XMLCh* const, const XMLCh* const, const XMLCh* const, const XMLCh* const,
                           const XMLCh* const) override
        {
        }
        void internalEntityDecl(const XMLCh* const name, const XMLCh* const value) override;
        void externalEntityDecl(const XMLCh* const, const XMLCh* const, const XMLCh* const) override {}

    private:
        const std::size_t limit;
    };

    XERCES_CPP_NAMESPACE::SecurityManager security;
    EntityRefusal refusal;
    Declarations declarations;
};

// A DOM parse with the set-up above and the depth limit; errors go to
// reporter. Null when the parse failed or the document is too deep.
// Xerces fails a folder inside its reader's constructor and leaks what it
// had copied: parses by path ask this first. True (logged) for a folder.
bool NamesAFolder(const std::string& path);

// Null for a folder, as for any failed parse.
XERCES_CPP_NAMESPACE::DOMDocument* ParseDom(const char* path, Origin origin, ErrorReporter& reporter);
XERCES_CPP_NAMESPACE::DOMDocument* ParseDom(const XERCES_CPP_NAMESPACE::InputSource& source, Origin origin,
                                            ErrorReporter& reporter);

// Whether the tree below node (node itself at level 1) nests elements deeper
// than limit; walked without recursion. Node is the parser's DOM node or the
// transformer's.
template <class Node>
bool IsDeeperThan(const Node* node, int limit)
{
    if (!node)
        return false;
    const Node* const start = node;
    const auto levelOf = [](const Node* n) { return n->getNodeType() == Node::ELEMENT_NODE ? 1 : 0; };
    int depth = levelOf(node);
    for (;;) {
        if (depth > limit)
            return true;
        if (const Node* const child = node->getFirstChild()) {
            node = child;
            depth += levelOf(node);
            continue;
        }
        while (node != start && !node->getNextSibling()) {
            depth -= levelOf(node);
            node = node->getParentNode();
        }
        if (node == start)
            return false;
        depth -= levelOf(node);
        node = node->getNextSibling();
        depth += levelOf(node);
    }
}

// The ERROR line of a refused deep document, at the position the parser had reached.
void LogTooDeep(const XERCES_CPP_NAMESPACE::Locator* locator);
// The ERROR line of a refused deep tree that was not parsed here (saves, transformation results).
void LogTooDeep(const std::string& what);

} // namespace implementation
} // namespace XML
