#pragma once

#include <cstddef>
#include <string>

namespace XML {

class BinDocument;
class Document;
class XMLDocument;

// Builds the compact form of a parsed document.
class XMLToBinConverter
{
public:
    // The source is left as it is (the element objects the walk creates stay
    // registered in it until its release). Any document form converts.
    BinDocument* Convert(Document& source) const;
    // Converts, then deletes the source; null gives null.
    BinDocument* ConvertAndRelease(XMLDocument* source) const;

    // Parse straight into the compact form, with no DOM in between. The result
    // is what parsing into a DOM and Convert give (name, tree, string table in
    // the same order, the same diagnostics), or null with the same error lines.
    BinDocument* ParseFile(const std::string& path) const;
    BinDocument* ParseBuffer(const void* data, std::size_t length) const;
};

} // namespace XML
