#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "library/dev/src/gui/GUI_Version.h"
#include "library/dev/src/sys/Singleton.h"

namespace XML {
class Document;
class Element;
} // namespace XML

namespace GUI {
class AbstractFont;
class TextureProperties;
namespace implementation {

class AbstractStyle;
class StyleCategory;
class TypedStyleCategories;

// The style objects and document of a destroyed collection, kept until the
// GUI goes since styled objects may still point to them.
struct RetiredStyleSheet
{
    RetiredStyleSheet() = default;
    ~RetiredStyleSheet();
    RetiredStyleSheet(const RetiredStyleSheet&) = delete;
    RetiredStyleSheet& operator=(const RetiredStyleSheet&) = delete;

    std::vector<TypedStyleCategories*> defaultCategories;
    std::vector<StyleCategory*> categories;
    std::vector<AbstractStyle*> styles;
    XML::Document* document = nullptr;
};

// One resource collection file: its resource entries, its style sheet and
// the collections it references. Made with a use count of 1 (the handler's).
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
    // The folder of the path, without a trailing "/".
    std::string GetFolder() const;
    const XML::Document* GetDocument() const { return document; }
    bool ListsResources() const { return hasResources; }
    bool DefinesStyles() const { return hasStyles; }
    GUI_Version& GetVersion() { return version; }
    const GUI_Version& GetVersion() const { return version; }

    void ReadResourceEntries(const XML::Element* first);
    // One texture definition (an element whose text is the file, relative to
    // the folder); a later definition of a name replaces the earlier.
    void ReadTextureEntry(const XML::Element& entry, const std::string& folder);
    // Kept alive while the container lives.
    void HoldFont(AbstractFont* font);
    // A font name this container recorded, forgotten with the container.
    void OwnFontName(const std::string& name) { fontNames.push_back(name); }
    const std::vector<AbstractFont*>& GetHeldFonts() const { return heldFonts; }
    void ReadStyles(const XML::Element& root);

    // Kept only when the target has styles; the target gains a use.
    void AddReferencedContainer(XMLResourceContainer* container);
    const std::vector<XMLResourceContainer*>& GetReferences() const { return references; }

    // Own first, then the references in order, each container once.
    AbstractStyle* FindStyle(const std::string& name);
    StyleCategory* FindStyleCategory(const std::string& name);
    // The simple style's class and element, null when not declared here.
    const ClassStyle* FindClassStyle(const std::string& name) const;
    const std::map<std::string, ClassStyle>& GetClassStyles() const { return classStyles; }
    const std::map<std::string, StyleCategory*>& GetStyleCategories() const { return categories; }
    // Texture definitions by name, the last of a name kept.
    const std::map<std::string, TextureProperties*>& GetTextureDefinitions() const { return textureDefinitions; }
    TextureProperties* FindTextureProperties(const std::string& name) const;
    std::map<std::string, TextureProperties*>& GetTextureDefinitionMap() { return textureDefinitions; }
    const TypedStyleCategories* FindContainerChildrenCategories(const std::string& containerCategoryName) const;

    // Resolves postponed links against the style containers listed before
    // this one; true when nothing is left open.
    bool ResolveStyleReferences(const std::vector<XMLResourceContainer*>& styleList, std::size_t position);

    void AddUse() { __atomic_add_fetch(&useCount, 1, __ATOMIC_SEQ_CST); }
    // True when this release brought the count to zero; a count already
    // at zero is left alone.
    bool Release();
    int32_t GetUseCount() const { return __atomic_load_n(&useCount, __ATOMIC_SEQ_CST); }
    // Drops the uses this container holds on its references, deleting none.
    std::vector<XMLResourceContainer*> TakeReferences();

private:
    AbstractStyle* FindStyle(const std::string& name, std::set<const XMLResourceContainer*>& visited);
    StyleCategory* FindStyleCategory(const std::string& name, std::set<const XMLResourceContainer*>& visited);
    bool ResolveStyleReferences(const std::vector<XMLResourceContainer*>& styleList, std::size_t position,
                                std::set<const XMLResourceContainer*>& visited);
    void ReadFontSection(const XML::Element& section);
    void ReadSimpleStyles(const XML::Element& section);
    void ReadStyleCategories(const XML::Element& section);
    void ReadContainersChildrenStyleCategories(const XML::Element& section);
    bool AddStyleToCategory(const std::string& styleName, StyleCategory* category);
    bool AddStyleCategoryToStyleCategory(StyleCategory* category, const std::string& memberName);
    bool ResolvePendingCategories(const std::vector<XMLResourceContainer*>& styleList, std::size_t position);
    bool ResolveDefaultCategories(const std::vector<XMLResourceContainer*>& styleList, std::size_t position);

    std::string path;
    XML::Document* document;
    std::map<std::string, TextureProperties*> textureDefinitions;
    std::vector<StyleCategory*> pendingCategories;
    std::map<std::string, ClassStyle> classStyles;
    std::map<std::string, AbstractStyle*> styles;
    std::map<std::string, StyleCategory*> categories;
    std::map<std::string, TypedStyleCategories*> containerCategories;
    std::vector<XMLResourceContainer*> references;
    std::vector<AbstractFont*> heldFonts;
    std::vector<std::string> fontNames;
    int32_t useCount = 1;
    bool hasStyles = false;
    bool hasResources = false;
    GUI_Version version;
};

// The resource collections by normalised path, loaded on first request, and
// the index of the simple styles they declare. The window handler holds it.
class ResourceFileHandler : public SYS::Singleton<ResourceFileHandler>
{
public:
    ~ResourceFileHandler() override;

    // Null when the file cannot be read; the handler keeps what it returns.
    XMLResourceContainer* Get(const std::string& path);
    XMLResourceContainer* Load(const std::string& path);
    // The first container to register a name keeps it.
    void RegisterSimpleStyle(const std::string& styleName, XMLResourceContainer* container);
    void UnregisterSimpleStyle(const std::string& styleName, const XMLResourceContainer* container);
    // The collection that declares the style, null when none does.
    XMLResourceContainer* FindStyleContainer(const std::string& styleName) const;
    void ReleaseAll();
    // Freed with the handler.
    void Retire(RetiredStyleSheet* sheet) { retired.push_back(sheet); }
    std::size_t GetRetiredCount() const { return retired.size(); }

    // The first definition of the name in the loaded collections, by path.
    TextureProperties* FindTextureProperties(const std::string& name) const;
    std::size_t GetLoadedCount() const { return containers.size(); }
    std::size_t GetSimpleStyleCount() const { return styleIndex.size(); }

    // "\" becomes "/", "." elements go and "x/.." cancels out.
    static std::string NormalizePath(const std::string& path);

private:
    friend class SYS::Singleton<ResourceFileHandler>;
    ResourceFileHandler();
    void ReadReferencedContainers(XMLResourceContainer* container, const XML::Element& root);
    void Discard(const std::string& path, XMLResourceContainer* container);

    bool parserStarted = false;
    std::map<std::string, XMLResourceContainer*> containers;
    std::map<std::string, XMLResourceContainer*> styleIndex;
    std::vector<RetiredStyleSheet*> retired;
};

} // namespace implementation
} // namespace GUI
