#pragma once

#include <cstdint>
#include <utility>
#include <string>
#include <vector>

#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/Symbol.h"
#include "library/dev/src/xml/Document.h"

namespace XML {

class BinElement;

// The compact, read-only form of a document: names, values and texts are
// symbols of the document's own string table. It exists only in memory.
class BinDocument : public Document
{
public:
    // Named "BIN " followed by sourceName.
    explicit BinDocument(const std::string& sourceName);
    ~BinDocument() override;

    // A document under construction by a parse: it is announced (its
    // creation logged) when the parse succeeds; a failed one goes silently.
    static BinDocument* CreateUnannounced(const std::string& sourceName);
    using Document::Announce;

    // There is no file form: always false, and the target is left alone.
    bool Save(const std::string& path) override;
    // Deletes every element, the root included.
    void Release() override;
    void ReleaseSource() override;
    Element* GetRoot() const override;
    void GetElementsByTagName(ElementList& elements, const std::string& tagName) override;

    BinElement* CreateElement();
    void SetRoot(BinElement* element) { root = element; }
    SYS::StringIndexer& GetStringTable() { return strings; }
    const SYS::StringIndexer& GetStringTable() const { return strings; }
    // The text of a symbol of the table; empty for one never issued.
    const std::string& GetSymbolText(std::uint32_t symbol) const
    {
        return symbol < texts.size() ? *texts[symbol] : FetchSymbolText(symbol);
    }

private:
    BinDocument(const std::string& sourceName, Unannounced);

    const std::string& FetchSymbolText(std::uint32_t symbol) const;

    SYS::StringIndexer strings;
    // The table's entries never move: walks read them here without its lock.
    mutable std::vector<const std::string*> texts;
    BinElement* root = nullptr;
};

class BinElement : public Element
{
public:
    // Name symbol to value symbol, one value a name, in ascending name order.
    // Kept as a sorted array: elements have few attributes, and walks read
    // them in order far more often than files add them.
    using Attribute = std::pair<std::uint32_t, std::uint32_t>;
    using Attributes = SYS::PointerFreeVector<Attribute>;

    explicit BinElement(BinDocument* document);

    using Element::GetText;

    std::string GetName() const override;
    bool HasAttribute(const std::string& name) const override;
    bool GetAttribute(const std::string& name, bool& value) const override;
    // Adds name to the string table when it is not there yet.
    bool GetAttribute(const std::string& name, std::string& value) const override;
    bool GetValue(std::string& value) const override;
    // Pre-order: this element first.
    void CollectElementsByName(ElementList& elements, const std::string& name) override;
    Element* GetParent() const override;
    Element* GetNextSibling() const override;
    Element* GetFirstChild() const override;
    bool IsNamed(const std::string& name) const override;
    // In ascending name symbol order.
    AttributeIterator* CreateAttributeIterator() const override;
    std::string GetText() const override;

    bool HasText() const { return text != 0; }
    void AppendChild(BinElement* child);
    void ReserveChildren(std::size_t count) { children.reserve(count); }
    void ReserveAttributes(std::size_t count) { attributes.reserve(count); }
    void SetAttributeSymbols(std::uint32_t nameSymbol, std::uint32_t valueSymbol);
    void SetTextSymbol(std::uint32_t symbol) { text = symbol; }
    void SetParent(BinElement* element) { parent = element; }
    void SetNameSymbol(std::uint32_t symbol) { name = symbol; }

    const Attributes& GetAttributes() const { return attributes; }
    const std::vector<BinElement*>& GetChildren() const { return children; }
    BinDocument* GetDocument() const { return document; }

private:
    const std::string& SymbolText(std::uint32_t symbol) const;
    Attributes::const_iterator FindAttribute(std::uint32_t nameSymbol) const;

    BinDocument* document;
    Attributes attributes;
    std::uint32_t text = 0;
    std::vector<BinElement*> children;
    BinElement* parent = nullptr;
    std::uint32_t name = 0;
    // Position in the parent's children, so that walking siblings stays linear.
    std::uint32_t indexInParent = 0;
};

class BinAttributeIterator : public AttributeIterator
{
public:
    BinAttributeIterator(const BinElement::Attributes& attributes, const BinDocument* document);

    void Next() override;
    std::pair<std::string, std::string> Get() const override;
    bool IsValid() const override;

private:
    BinElement::Attributes::const_iterator position;
    BinElement::Attributes::const_iterator end;
    const BinDocument* document;
};

} // namespace XML
