// The compact form built from the parser's events: the tree that the DOM
// parse and the converter would give, at about the cost of the parse alone.
#include "library/dev/src/xml/XMLToBinConverter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLDocumentHandler.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/util/XMLChar.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/xml/BinDocument.h"
#include "library/dev/src/xml/ErrorReporter.h"
#include "library/dev/src/xml/ParserSetup.h"

XERCES_CPP_NAMESPACE_USE

namespace XML {

static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.XML");

namespace {

const char* const memorySourceName = "from memory";

// As implementation::ToUtf8: unpaired surrogates become U+FFFD.
void AppendUtf8(SYS::PointerFreeString& out, const XMLCh* text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        std::uint32_t code = text[i];
        if (code < 0x80) {
            out += static_cast<char>(code);
            continue;
        }
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
        } else {
            if (code < 0x10000) {
                out += static_cast<char>(0xE0 | (code >> 12));
            } else {
                out += static_cast<char>(0xF0 | (code >> 18));
                out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            }
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        }
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void AppendUtf8(SYS::PointerFreeString& out, const XMLCh* text)
{
    AppendUtf8(out, text, XMLString::stringLen(text));
}

// The document's symbols of the strings met so far: most strings of a file
// repeat (names, common values), and the table proper is slower to ask.
class SymbolCache
{
public:
    explicit SymbolCache(SYS::StringIndexer& strings)
        : strings(strings)
        , slots(1024)
    {
    }

    std::uint32_t Get(std::string_view text)
    {
        const std::size_t hash = std::hash<std::string_view>()(text);
        std::size_t slot = hash & (slots.size() - 1);
        for (;; slot = (slot + 1) & (slots.size() - 1)) {
            const Slot& entry = slots[slot];
            if (!entry.used)
                break;
            if (entry.hash == hash && entry.length == text.size()
                && std::string_view(bytes.data() + entry.offset, entry.length) == text)
                return entry.symbol;
        }
        const std::uint32_t symbol = strings.GetIndex(text);
        Slot& entry = slots[slot];
        entry.used = true;
        entry.hash = hash;
        entry.offset = static_cast<std::uint32_t>(bytes.size());
        entry.length = static_cast<std::uint32_t>(text.size());
        entry.symbol = symbol;
        bytes.append(text.data(), text.size());
        if (++count * 2 > slots.size())
            Grow();
        return symbol;
    }

private:
    struct Slot
    {
        std::size_t hash = 0;
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
        std::uint32_t symbol = 0;
        bool used = false;
    };

    void Grow()
    {
        SYS::PointerFreeVector<Slot> larger(slots.size() * 2);
        for (const Slot& entry : slots) {
            if (!entry.used)
                continue;
            std::size_t slot = entry.hash & (larger.size() - 1);
            while (larger[slot].used)
                slot = (slot + 1) & (larger.size() - 1);
            larger[slot] = entry;
        }
        slots.swap(larger);
    }

    SYS::StringIndexer& strings;
    SYS::PointerFreeVector<Slot> slots;
    SYS::PointerFreeString bytes;
    std::size_t count = 0;
};

// Builds the tree as the converter walks a DOM: an element's text is its first
// text or CDATA child met before any child element (comments, processing
// instructions and entity references are passed over); what lies inside an
// entity reference is not part of the element (the DOM keeps it under a
// reference node that the element interface does not walk); an element's
// strings are interned after its children's, attributes in the DOM's order
// (by name), then the text, then the name.
struct BadDocumentTypeName
{
};

class Builder : public DefaultHandler
{
public:
    explicit Builder(BinDocument& document)
        : document(document)
        , strings(document.GetStringTable())
    {
    }

    void setDocumentLocator(const Locator* const documentLocator) override { locator = documentLocator; }

    void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const qname,
                      const Attributes& attributes) override
    {
        if (++depth > implementation::maximumDepth) {
            implementation::LogTooDeep(locator);
            throw implementation::DocumentTooDeep();
        }
        if (entityDepth > 0) {
            // Dropped, but what entities repeat still costs time.
            std::size_t characters = implementation::EntityBudget::elementCost;
            for (XMLSize_t i = 0; i < attributes.getLength(); ++i)
                characters += XMLString::stringLen(attributes.getValue(i));
            budget.Spend(characters, locator);
            return;
        }
        BinElement* const element = document.CreateElement();
        if (open == 0) {
            document.SetRoot(element);
        } else {
            Frame& parent = frames[open - 1];
            parent.children.push_back(element);
            EndTextRun(parent, Text::Done);
        }
        if (open == frames.size())
            frames.emplace_back();
        Frame& frame = frames[open++];
        frame.element = element;
        frame.children.clear();
        frame.text = Text::None;
        frame.textBytes.clear();
        frame.name.clear();
        AppendUtf8(frame.name, qname);
        ReadAttributes(frame, attributes);
    }

    void endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const) override
    {
        --depth;
        if (entityDepth > 0)
            return;
        Frame& frame = frames[--open];
        frame.element->ReserveChildren(frame.children.size());
        for (BinElement* const child : frame.children)
            frame.element->AppendChild(child);
        frame.element->ReserveAttributes(frame.attributeEnds.size() / 2);
        const std::string_view bytes(frame.attributeBytes);
        std::size_t start = 0;
        for (std::size_t i = 0; i + 1 < frame.attributeEnds.size(); i += 2) {
            const std::size_t nameEnd = frame.attributeEnds[i];
            const std::size_t valueEnd = frame.attributeEnds[i + 1];
            const std::uint32_t nameSymbol = strings.Get(bytes.substr(start, nameEnd - start));
            const std::uint32_t valueSymbol = strings.Get(bytes.substr(nameEnd, valueEnd - nameEnd));
            frame.element->SetAttributeSymbols(nameSymbol, valueSymbol);
            start = valueEnd;
        }
        frame.element->SetTextSymbol(strings.Get(std::string_view(frame.textBytes)));
        frame.element->SetNameSymbol(strings.Get(std::string_view(frame.name)));
    }

    void characters(const XMLCh* const chars, const XMLSize_t length) override
    {
        budget.Spend(length, locator);
        if (entityDepth > 0 || open == 0)
            return;
        Frame& frame = frames[open - 1];
        if (frame.text == Text::None)
            frame.text = Text::InText;
        if (frame.text == Text::InText || frame.text == Text::InCData)
            AppendUtf8(frame.textBytes, chars, length);
    }

    void ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length) override { characters(chars, length); }

    void processingInstruction(const XMLCh* const, const XMLCh* const) override { EndTextRunOfTop(); }

    // The DOM refuses a document type whose name is no qualified name (":r");
    // refused here too, so that both loaders take the same documents.
    void startDTD(const XMLCh* const name, const XMLCh* const, const XMLCh* const) override
    {
        if (!name || !XMLChar1_0::isValidQName(name, XMLString::stringLen(name)))
            throw BadDocumentTypeName();
    }

    void comment(const XMLCh* const, const XMLSize_t) override { EndTextRunOfTop(); }

    void startCDATA() override
    {
        if (entityDepth > 0 || open == 0)
            return;
        Frame& frame = frames[open - 1];
        if (frame.text == Text::None)
            frame.text = Text::InCData;
        else
            EndTextRun(frame, Text::Done);
    }

    void endCDATA() override
    {
        if (entityDepth > 0 || open == 0)
            return;
        Frame& frame = frames[open - 1];
        if (frame.text == Text::InCData)
            frame.text = Text::Done;
    }

    // Entities of the DTD come and go before the root: only references in content count.
    void startEntity(const XMLCh* const) override
    {
        if (open == 0)
            return;
        budget.Enter();
        if (entityDepth++ == 0)
            EndTextRun(frames[open - 1], Text::None);
    }

    void endEntity(const XMLCh* const) override
    {
        if (open > 0 && entityDepth > 0) {
            --entityDepth;
            budget.Leave();
        }
    }

private:
    enum class Text
    {
        None,
        InText,
        InCData,
        Done,
    };

    // The open elements; frames past `open` keep their buffers for the next ones.
    struct Frame
    {
        BinElement* element = nullptr;
        // Appended when the element ends, so that its list is allocated once.
        std::vector<BinElement*> children;
        Text text = Text::None;
        SYS::PointerFreeString name;
        SYS::PointerFreeString textBytes;
        // Names and values one after the other, in the DOM's attribute order.
        SYS::PointerFreeString attributeBytes;
        SYS::PointerFreeVector<std::uint32_t> attributeEnds;
    };

    // A node other than text follows: a text run ends the search for the text;
    // before any text, only a child element (reached is Done) ends it.
    static void EndTextRun(Frame& frame, Text reached)
    {
        if (frame.text == Text::InText || (frame.text == Text::None && reached == Text::Done))
            frame.text = Text::Done;
    }

    void EndTextRunOfTop()
    {
        if (entityDepth == 0 && open > 0)
            EndTextRun(frames[open - 1], Text::None);
    }

    // The DOM keeps attributes sorted by name, in UTF-16 code units.
    void ReadAttributes(Frame& frame, const Attributes& attributes)
    {
        frame.attributeBytes.clear();
        frame.attributeEnds.clear();
        const XMLSize_t count = attributes.getLength();
        order.clear();
        for (XMLSize_t i = 0; i < count; ++i) {
            std::size_t at = order.size();
            const XMLCh* const name = attributes.getQName(i);
            while (at > 0 && XMLString::compareString(attributes.getQName(order[at - 1]), name) > 0)
                --at;
            order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint32_t>(i));
        }
        for (const std::uint32_t index : order) {
            AppendUtf8(frame.attributeBytes, attributes.getQName(index));
            frame.attributeEnds.push_back(static_cast<std::uint32_t>(frame.attributeBytes.size()));
            AppendUtf8(frame.attributeBytes, attributes.getValue(index));
            frame.attributeEnds.push_back(static_cast<std::uint32_t>(frame.attributeBytes.size()));
        }
    }

    BinDocument& document;
    SymbolCache strings;
    const Locator* locator = nullptr;
    std::vector<Frame> frames;
    std::size_t open = 0;
    // Every element counts for the depth limit, those inside entity references too.
    int depth = 0;
    int entityDepth = 0;
    implementation::EntityBudget budget;
    SYS::PointerFreeVector<std::uint32_t> order;
};

struct UnsupportedVersion
{
};

// The DOM refuses an XML declaration of a version other than 1.0 and 1.1
// that the parser itself lets pass: so must the compact form.
class VersionCheck : public XMLDocumentHandler
{
public:
    void XMLDecl(const XMLCh* const version, const XMLCh* const, const XMLCh* const, const XMLCh* const) override
    {
        if (version && *version && !XMLString::equals(version, XMLUni::fgVersion1_0)
            && !XMLString::equals(version, XMLUni::fgVersion1_1))
            throw UnsupportedVersion();
    }

    void docCharacters(const XMLCh* const, const XMLSize_t, const bool) override {}
    void docComment(const XMLCh* const) override {}
    void docPI(const XMLCh* const, const XMLCh* const) override {}
    void endDocument() override {}
    void endElement(const XMLElementDecl&, const unsigned int, const bool, const XMLCh* const) override {}
    void endEntityReference(const XMLEntityDecl&) override {}
    void ignorableWhitespace(const XMLCh* const, const XMLSize_t, const bool) override {}
    void resetDocument() override {}
    void startDocument() override {}
    void startElement(const XMLElementDecl&, const unsigned int, const XMLCh* const, const RefVectorOf<XMLAttr>&,
                      const XMLSize_t, const bool, const bool) override
    {
    }
    void startEntityReference(const XMLEntityDecl&) override {}
};

template <class Source>
BinDocument* Parse(const Source& source, const std::string& documentName, implementation::Origin origin,
                   const std::string& sourceName)
{
    std::unique_ptr<BinDocument> document;
    try {
        implementation::WithExpansionLimit([&](std::size_t expansionLimit) {
            document.reset(BinDocument::CreateUnannounced("XML " + documentName));
            implementation::ErrorReporter reporter;
            Builder builder(*document);
            VersionCheck versionCheck;
            const std::unique_ptr<SAX2XMLReader> reader(XMLReaderFactory::createXMLReader());
            // The DOM parser's defaults: no namespaces, no validation, no schemas.
            reader->setFeature(XMLUni::fgSAX2CoreNameSpaces, false);
            reader->setFeature(XMLUni::fgSAX2CoreValidation, false);
            reader->setFeature(XMLUni::fgXercesDynamic, false);
            reader->setFeature(XMLUni::fgXercesSchema, false);
            const implementation::ParserSetup setup(*reader, origin, sourceName, expansionLimit);
            reader->setContentHandler(&builder);
            reader->setLexicalHandler(&builder);
            reader->setErrorHandler(&reporter);
            reader->installAdvDocHandler(&versionCheck);
            reader->parse(source);
        });
    } catch (...) {
        return nullptr;
    }
    if (!document->GetRoot())
        return nullptr;
    document->Announce();
    return document.release();
}

} // namespace

BinDocument* XMLToBinConverter::ParseFile(const std::string& path) const
{
    BinDocument* const document = implementation::NamesAFolder(path)
                                      ? nullptr
                                      : Parse(path.c_str(), path, implementation::OriginOfFile(path),
                                              "downloaded file " + path);
    if (!document)
        SYS_LOG_ERROR(logger, "XMLDocument", "Unable to load XML file: %s", path.c_str());
    return document;
}

BinDocument* XMLToBinConverter::ParseBuffer(const void* data, std::size_t length) const
{
    const MemBufInputSource source(static_cast<const XMLByte*>(data ? data : ""), data ? length : 0,
                                   memorySourceName, false);
    BinDocument* const document =
        Parse(source, memorySourceName, implementation::Origin::Outside, "a document in memory");
    if (!document)
        SYS_LOG_ERROR(logger, "XMLDocument", "Unable to load XML buffer");
    return document;
}

} // namespace XML
