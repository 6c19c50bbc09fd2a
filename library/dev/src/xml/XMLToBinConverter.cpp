/*
 * Copies a document tree into a newly allocated BinDocument, following the source's child and
 * sibling links and interning names, attributes and texts in the target's string table. Convert
 * makes the document and hands its root to ConvertTree, which creates each element on the way down
 * and fills in its strings on the way up. The caller owns the result; ConvertAndRelease also takes
 * over the source and deletes it once the copy is finished.
 */
#include "library/dev/src/xml/XMLToBinConverter.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "library/dev/src/xml/BinDocument.h"
#include "library/dev/src/xml/XMLDocument.h"

namespace XML {

namespace {

// One element on the way down: its copy, and the source child to convert next.
struct Frame
{
    const Element* source;
    BinElement* target;
    Element* nextChild;
};

// Attributes, then text, then name: an element's strings are interned after
// those of its children.
void CopyOwnStrings(const Element& source, BinElement& target, SYS::StringIndexer& strings)
{
    const std::unique_ptr<AttributeIterator> attributes(source.CreateAttributeIterator());
    for (; attributes && attributes->IsValid(); attributes->Next()) {
        const std::pair<std::string, std::string> attribute = attributes->Get();
        const std::uint32_t nameSymbol = strings.GetIndex(attribute.first);
        const std::uint32_t valueSymbol = strings.GetIndex(attribute.second);
        target.SetAttributeSymbols(nameSymbol, valueSymbol);
    }
    target.SetTextSymbol(strings.GetIndex(source.GetText()));
    target.SetNameSymbol(strings.GetIndex(source.GetName()));
}

// Depth first without recursion: a deeply nested file cannot exhaust the stack.
BinElement* ConvertTree(const Element& sourceRoot, BinDocument& document)
{
    SYS::StringIndexer& strings = document.GetStringTable();
    BinElement* const root = document.CreateElement();
    std::vector<Frame> stack{{&sourceRoot, root, sourceRoot.GetFirstChild()}};
    while (!stack.empty()) {
        // This reference dies when push_back reallocates the vector, so the next sibling is saved
        // and the copy attached before the child is pushed.
        Frame& frame = stack.back();
        if (Element* const child = frame.nextChild) {
            frame.nextChild = child->GetNextSibling();
            BinElement* const copy = document.CreateElement();
            frame.target->AppendChild(copy);
            Element* const grandChild = child->GetFirstChild();
            stack.push_back({child, copy, grandChild});
            continue;
        }
        // No child is left to visit. For an r that holds an x, the strings of x enter the table
        // before those of r.
        CopyOwnStrings(*frame.source, *frame.target, strings);
        stack.pop_back();
    }
    return root;
}

} // namespace

BinDocument* XMLToBinConverter::Convert(Document& source) const
{
    BinDocument* const document = new BinDocument(source.GetName());
    // A source without a root still gives a document, just with no root set.
    if (const Element* const root = source.GetRoot())
        document->SetRoot(ConvertTree(*root, *document));
    return document;
}

BinDocument* XMLToBinConverter::ConvertAndRelease(XMLDocument* source) const
{
    if (!source)
        return nullptr;
    BinDocument* const converted = Convert(*source);
    delete source;
    return converted;
}

} // namespace XML
