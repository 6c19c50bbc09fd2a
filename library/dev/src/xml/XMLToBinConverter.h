#pragma once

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
};

} // namespace XML
