#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sys/Singleton.h"
#include "sys/Unicode.h"

namespace XML {
class Document;
class Element;
} // namespace XML

namespace GUI {
namespace implementation {

class AbstractStyle;
class StyleCategory;

// One resource collection file: whether it lists resources ("qresource"),
// its simple styles ("styles"/"simpleStyles"/"style" with "name" and "class")
// and the collections it references ("referenceQrc").
class XMLResourceContainer
{
public:
    struct ClassStyle
    {
        std::string className;
        const XML::Element* element = nullptr;
    };

    // Takes the document.
    XMLResourceContainer(const std::string& path, XML::Document* document);
    ~XMLResourceContainer();
    XMLResourceContainer(const XMLResourceContainer&) = delete;
    XMLResourceContainer& operator=(const XMLResourceContainer&) = delete;

    const std::string& GetPath() const { return path; }
    bool ListsResources() const { return listsResources; }
    bool DefinesStyles() const { return definesStyles; }
    // Own styles first, then the referenced collections' in order; null
    // when absent or when the style's class is not registered.
    AbstractStyle* FindStyle(const std::string& name);
    StyleCategory* FindStyleCategory(const std::string& name);
    const ClassStyle* FindClassStyle(const std::string& name) const;
    const std::map<std::string, ClassStyle>& GetClassStyles() const { return classStyles; }
    const std::vector<std::string>& GetReferenceLocations() const { return referenceLocations; }
    // A collection defines styles also through the ones it references.
    void AddReference(XMLResourceContainer* container)
    {
        references.push_back(container);
        definesStyles = definesStyles || container->DefinesStyles();
    }
    // Styles of this collection may name styles of the others in the list.
    void ResolveStyleReferences(const std::vector<XMLResourceContainer*>& styleList, std::size_t position);

private:
    AbstractStyle* FindStyle(const std::string& name, std::set<const XMLResourceContainer*>& visited);
    void ReadStyles(const XML::Element& styles);

    std::string path;
    std::unique_ptr<XML::Document> document;
    bool listsResources = false;
    bool definesStyles = false;
    std::map<std::string, ClassStyle> classStyles;
    std::map<std::string, AbstractStyle*> styles;
    std::vector<std::string> referenceLocations;
    std::vector<XMLResourceContainer*> references;
    std::vector<XMLResourceContainer*> resolvedStyleList;
};

// The resource collections by path, loaded on first request, and the index
// of the styles they declare. The window handler holds it.
class ResourceFileHandler : public SYS::Singleton<ResourceFileHandler>
{
public:
    // Null when the file cannot be read; the handler keeps what it returns.
    XMLResourceContainer* Get(const std::string& path);
    // The collection that declares the style, null when none does.
    XMLResourceContainer* FindStyleContainer(const std::string& styleName) const;

private:
    friend class SYS::Singleton<ResourceFileHandler>;
    ResourceFileHandler() = default;
    XMLResourceContainer* Load(const std::string& path);

    std::map<std::string, std::unique_ptr<XMLResourceContainer>, SYS::CaseInsensitiveLess> containers;
    std::set<std::string, SYS::CaseInsensitiveLess> failed;
    std::map<std::string, XMLResourceContainer*> styleIndex;
};

} // namespace implementation
} // namespace GUI
