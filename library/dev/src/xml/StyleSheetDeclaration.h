#pragma once

#include <map>
#include <string>

namespace XML {

// An xml-stylesheet processing instruction, its pseudo-attributes read as the
// recommendation on style sheets in XML has them: white space of any kind
// (line breaks too) between them, values in either quote, character and
// predefined entity references in values.
class StyleSheetDeclaration
{
public:
    static StyleSheetDeclaration Read(const std::string& target, const std::string& data);

    // False when the data is not a list of pseudo-attributes.
    bool IsWellFormed() const { return wellFormed; }
    // Declares an XSLT style sheet for use: the right target, an XSLT type,
    // an href outside the document and not an alternate.
    bool IsXslt() const;
    // Empty when absent.
    std::string Get(const std::string& name) const;
    bool Has(const std::string& name) const { return attributes.count(name) != 0; }
    // The href as a path or URL: relative ones are beside the document.
    std::string ResolveAgainst(const std::string& documentPath) const;

private:
    std::string target;
    std::map<std::string, std::string> attributes;
    bool wellFormed = false;
};

} // namespace XML
