/*
 * Builds and reads a document whose elements hold symbol numbers instead of strings. An element
 * turns a number back into text through its document, which keeps pointers to the table's strings
 * and extends that list when a symbol lies beyond it. Attribute lookups go the other way, from
 * name to symbol, then search an array sorted by symbol. Elements come from CreateElement and
 * belong to the document; the parent, child and root links are plain pointers that own nothing.
 */
#include "library/dev/src/xml/BinDocument.h"

#include <algorithm>
#include <vector>

#include "library/dev/src/sys/Log.h"

namespace XML {

static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.XML");

namespace {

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

} // namespace

BinDocument::BinDocument(const std::string& sourceName)
    : Document("BIN " + sourceName)
{
}

BinDocument::BinDocument(const std::string& sourceName, Unannounced)
    : Document("BIN " + sourceName, Unannounced())
{
}

BinDocument* BinDocument::CreateUnannounced(const std::string& sourceName)
{
    return new BinDocument(sourceName, Unannounced());
}

// The elements are deleted in ~Document, after strings and texts are already gone, so an element's
// destructor must not look up symbols.
BinDocument::~BinDocument() = default;

bool BinDocument::Save(const std::string& path)
{
    // Nothing can be written, so nothing is opened: an existing file keeps its content.
    SYS_LOG_ERROR(logger, "BinDocument", "Unable to save XML file: %s", path.c_str());
    return false;
}

void BinDocument::Release()
{
    Document::Release();
    // The base call has just deleted the root with the other nodes; without this reset GetRoot
    // would hand out a dangling pointer. The string table keeps its entries.
    root = nullptr;
}

void BinDocument::ReleaseSource() {}

Element* BinDocument::GetRoot() const
{
    return root;
}

void BinDocument::GetElementsByTagName(ElementList& elements, const std::string& tagName)
{
    if (root)
        root->CollectElementsByName(elements, tagName);
}

const std::string& BinDocument::FetchSymbolText(std::uint32_t symbol) const
{
    // Catches up with the table from where the last call stopped: with 3 pointers held and 5
    // strings in the table, entries 3 and 4 are added. Symbol 4 then resolves, while symbol 5
    // gives the empty string.
    for (std::uint32_t index = static_cast<std::uint32_t>(texts.size()), count = strings.GetCount(); index < count; ++index)
        texts.push_back(&strings.GetString(index));
    static const std::string empty;
    return symbol < texts.size() ? *texts[symbol] : empty;
}

BinElement* BinDocument::CreateElement()
{
    BinElement* const element = new BinElement(this);
    // Registration passes ownership to the document, so an element never linked into the tree is
    // still deleted with it.
    RegisterNode(element);
    return element;
}

BinElement::BinElement(BinDocument* document)
    : document(document)
{
}

const std::string& BinElement::SymbolText(std::uint32_t symbol) const
{
    static const std::string empty;
    return document ? document->GetSymbolText(symbol) : empty;
}

std::string BinElement::GetName() const
{
    return SymbolText(name);
}

bool BinElement::HasAttribute(const std::string& attributeName) const
{
    // Contains comes first because GetIndex would add an unknown name to the table.
    if (!document || !document->GetStringTable().Contains(attributeName))
        return false;
    return FindAttribute(document->GetStringTable().GetIndex(attributeName)) != attributes.end();
}

bool BinElement::GetAttribute(const std::string& attributeName, bool& value) const
{
    std::string text;
    // The text goes to a local first, so value changes only when the attribute exists and reads as
    // a bool.
    return GetAttribute(attributeName, text) && ReadBool(text, value);
}

bool BinElement::GetAttribute(const std::string& attributeName, std::string& value) const
{
    if (!document)
        return false;
    const auto found = FindAttribute(document->GetStringTable().GetIndex(attributeName));
    if (found == attributes.end())
        return false;
    value = SymbolText(found->second);
    return true;
}

bool BinElement::GetValue(std::string& value) const
{
    // Symbol 0 marks an element without text, and value is then left as it was.
    if (!HasText())
        return false;
    value = SymbolText(text);
    return true;
}

void BinElement::CollectElementsByName(ElementList& elements, const std::string& tagName)
{
    // An explicit stack: documents from outside may nest deeper than the call stack allows.
    std::vector<BinElement*> pending{this};
    while (!pending.empty()) {
        BinElement* const element = pending.back();
        pending.pop_back();
        if (element->IsNamed(tagName))
            elements.push_back(element);
        // Children go on in reverse so that the first one is popped next. For a with children b
        // and c, and d under b, the stack runs [a], [c b], [c d], [c], and the visits a, b, d, c.
        pending.insert(pending.end(), element->children.rbegin(), element->children.rend());
    }
}

Element* BinElement::GetParent() const
{
    return parent;
}

Element* BinElement::GetNextSibling() const
{
    if (!parent)
        return nullptr;
    const std::vector<BinElement*>& siblings = parent->children;
    std::size_t index = indexInParent;
    // The stored index is only a hint and holds when that slot really contains this element.
    // SetParent leaves it unchanged, at 0 for a new element, where another child may sit.
    if (index >= siblings.size() || siblings[index] != this) {
        // Linked by SetParent alone: find this element the slow way.
        index = 0;
        while (index < siblings.size() && siblings[index] != this)
            ++index;
    }
    // An element missing from its parent's list leaves the search with index equal to the size,
    // and so has no next sibling.
    return index + 1 < siblings.size() ? siblings[index + 1] : nullptr;
}

Element* BinElement::GetFirstChild() const
{
    return children.empty() ? nullptr : children.front();
}

bool BinElement::IsNamed(const std::string& tagName) const
{
    return SymbolText(name) == tagName;
}

AttributeIterator* BinElement::CreateAttributeIterator() const
{
    return new BinAttributeIterator(attributes, document);
}

std::string BinElement::GetText() const
{
    return SymbolText(text);
}

void BinElement::AppendChild(BinElement* child)
{
    if (!child)
        return;
    // Taken before the push, the size is the slot the child will get: 2 for a third child.
    // GetNextSibling relies on it.
    child->indexInParent = static_cast<std::uint32_t>(children.size());
    children.push_back(child);
    child->parent = this;
}

BinElement::Attributes::const_iterator BinElement::FindAttribute(std::uint32_t nameSymbol) const
{
    // Pairs compare by name, then value, and 0 is the lowest value, so the search stops at the
    // name whatever its value. In (3,9), (7,2), key (7,0) finds (7,2); key (5,0) stops there too,
    // but the name differs, so the result is end().
    const auto found = std::lower_bound(attributes.begin(), attributes.end(), Attribute(nameSymbol, 0));
    return found != attributes.end() && found->first == nameSymbol ? found : attributes.end();
}

void BinElement::SetAttributeSymbols(std::uint32_t nameSymbol, std::uint32_t valueSymbol)
{
    // Inserting at the lower bound keeps the order FindAttribute's binary search needs: 5 goes
    // between 3 and 7. A name already present has its value replaced.
    const auto position = std::lower_bound(attributes.begin(), attributes.end(), Attribute(nameSymbol, 0));
    if (position != attributes.end() && position->first == nameSymbol)
        position->second = valueSymbol;
    else
        attributes.insert(position, Attribute(nameSymbol, valueSymbol));
}

// Holds iterators into the element's own array, not a copy: the element must outlive this object,
// and adding an attribute meanwhile may invalidate them.
BinAttributeIterator::BinAttributeIterator(const BinElement::Attributes& attributes, const BinDocument* document)
    : position(attributes.begin())
    , end(attributes.end())
    , document(document)
{
}

void BinAttributeIterator::Next()
{
    if (position != end)
        ++position;
}

std::pair<std::string, std::string> BinAttributeIterator::Get() const
{
    if (position == end || !document)
        return {};
    return {document->GetSymbolText(position->first), document->GetSymbolText(position->second)};
}

bool BinAttributeIterator::IsValid() const
{
    return position != end;
}

} // namespace XML
