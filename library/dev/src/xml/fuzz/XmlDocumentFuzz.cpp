// Documents parsed from memory come from downloads and other programs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <log4cxx/logger.h>

#include "library/dev/src/sys/Log.h"
#include "library/dev/src/xml/BinDocument.h"
#include "library/dev/src/xml/Parser.h"
#include "library/dev/src/xml/XMLDocument.h"
#include "library/dev/src/xml/XMLToBinConverter.h"
#include "library/dev/src/xml/XML_Helpers.h"

namespace {

// Name, text and attributes of every element, depth first.
std::vector<std::string> Describe(XML::Element* root)
{
    std::vector<std::string> lines;
    std::vector<XML::Element*> pending{root};
    while (!pending.empty()) {
        XML::Element* const element = pending.back();
        pending.pop_back();
        // Each element becomes one line, such as "r|text|a=1|b=2", so two trees can be compared as
        // lists of strings.
        std::string line = element->GetName() + "|" + element->GetText();
        std::vector<std::string> attributes;
        const std::unique_ptr<XML::AttributeIterator> iterator(element->CreateAttributeIterator());
        for (; iterator->IsValid(); iterator->Next()) {
            const std::pair<std::string, std::string> attribute = iterator->Get();
            std::string value;
            // Iterating and looking up by name are separate ways to the same data; they must agree
            // on each attribute.
            if (!element->GetAttribute(attribute.first, value) || value != attribute.second)
                __builtin_trap();
            attributes.push_back(attribute.first + "=" + attribute.second);
        }
        // The compact form orders attributes by symbol: compare as sets.
        std::sort(attributes.begin(), attributes.end());
        for (const std::string& attribute : attributes)
            line += "|" + attribute;
        lines.push_back(line);
        std::vector<XML::Element*> children;
        for (XML::Element* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
            // An element reached as a child must know a parent, whichever document form it comes
            // from.
            if (child->GetParent() == nullptr)
                __builtin_trap();
            children.push_back(child);
        }
        // The stack is popped from the back, so children go on in reverse to be visited in
        // document order.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every malformed input logs a fatal parser line; they would only slow the run.
    SYS::Log::GetLogger("Quarrow.XML")->setLevel(log4cxx::Level::getOff());
    return XML::Initialize() ? 0 : 1;
}

// Runs one input through both parsing routes and traps on the first difference between them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The compact form parsed straight from the events must equal the converted DOM, strings in the same order.
    const std::unique_ptr<XML::BinDocument> parsed(XML::XMLToBinConverter().ParseBuffer(data, size));
    std::unique_ptr<XML::XMLDocument> dom(XML::XMLDocument::ParseBufferWithoutStylesheet(data, size));
    // Both routes must accept or both refuse. The negations turn the two pointer types into
    // comparable truth values.
    if (!dom != !parsed)
        __builtin_trap();
    if (!dom)
        return 0;
    XML::Element* const root = dom->GetRoot();
    if (!root)
        __builtin_trap();
    const std::vector<std::string> domLines = Describe(root);
    // The text is dropped: the call is made just to run the serialiser over whatever tree was
    // parsed.
    root->GetXml();

    const std::unique_ptr<XML::BinDocument> compact(XML::XMLToBinConverter().Convert(*dom));
    // The DOM is deleted before the compact tree is read, so a converted document that still
    // leaned on its source would show up here.
    dom.reset();
    if (!compact->GetRoot() || Describe(compact->GetRoot()) != domLines)
        __builtin_trap();
    // Equal lines alone would not reveal a different interning order, so the string tables are
    // compared entry by entry as well.
    if (parsed->GetStringTable().GetStrings() != compact->GetStringTable().GetStrings()
        || Describe(parsed->GetRoot()) != domLines)
        __builtin_trap();

    XML::ElementList all;
    compact->GetElementsByTagName(all, compact->GetRoot()->GetName());
    // The search starts at the root and lists it first, so looking for the root's own name must
    // find it in front.
    if (all.empty() || all.front() != compact->GetRoot())
        __builtin_trap();
    // Declared after compact and therefore destroyed before it: the index's destructor calls
    // Release on a document that is still alive.
    const XML::NamedElementIndex index(compact.get(), compact->GetRoot()->GetName());
    // A name listed by the index must lead to at least one element.
    for (const std::string& name : index.GetNames())
        if (!index.GetFirst(name))
            __builtin_trap();
    return 0;
}
