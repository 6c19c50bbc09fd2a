/*
 * Loads the XML collections that give the GUI its textures, fonts, sounds and styles, and keeps
 * each in a container found by its normalized path. Get returns a loaded container or has Load
 * parse the file, enter the container in the map, read the collections it references and then its
 * own entries and styles. Links between categories and styles that cannot be made while reading
 * wait by name until ResolveStyleReferences gets an ordered list of containers. Containers are
 * counted: the handler holds one use and a referencing container another. A dying container passes
 * its styles, categories and document to the handler, which outlives them.
 */
#include "library/dev/src/gui/ResourceFileHandler.h"

#include <algorithm>
#include <exception>
#include <memory>

#include <boost/filesystem/path.hpp>

#include "library/dev/src/gui/AbstractFont.h"
#include "library/dev/src/gui/FontHandler.h"
#include "library/dev/src/gui/GuiLog.h"
#include "library/dev/src/gui/Style.h"
#include "library/dev/src/gui/TextureProperties.h"
#include "library/dev/src/gui/WidgetRegister.h"
#include "library/dev/src/gui/XMLVocabulary.h"
#include "library/dev/src/gui/XMLRegister.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/sys/MemFile.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"
#include "library/dev/src/xml/Parser.h"

namespace GUI {
namespace implementation {

namespace {

// The result of GetAttribute is dropped, so this suits attributes that may be missing. Where a
// missing attribute must be told from a present one, the readers below call GetAttribute
// themselves and test what it returns.
std::string AttributeOf(const XML::Element& element, const char* name)
{
    std::string value;
    element.GetAttribute(name, value);
    return value;
}

// A style must name exactly one class: patterns are not supported.
bool IsRegexOrEmpty(const std::string& text)
{
    // One of these characters anywhere is enough, so a name such as "button.big" is refused for
    // its dot. Style names go through the same test as class names.
    return text.empty() || text.find_first_of("*.|?[+${\\") != std::string::npos;
}

// True when the class is the base itself or has it in its registered chain. The register is asked
// first, so a class that is not registered gives false even when compared with itself. The order
// of the arguments matters: the two category functions below pass them in opposite directions.
bool InheritsFrom(const std::string& className, const std::string& baseClass)
{
    const WidgetRegister* const classes = WidgetRegister::PeekInstance();
    const AbstractResourceClassRegister* const classRegister = classes ? classes->GetRegister(className) : nullptr;
    if (!classRegister)
        return false;
    const std::vector<std::string>& chain = classRegister->GetClassNames();
    return className == baseClass || std::find(chain.begin(), chain.end(), baseClass) != chain.end();
}

} // namespace

// The container takes over the document: its destructor puts it in the retired sheet, which
// deletes it. The path is expected in the normalized form that Load passes, since GetFolder looks
// for '/' only.
XMLResourceContainer::XMLResourceContainer(const std::string& path, XML::Document* document)
    : path(path), document(document)
{
}

XMLResourceContainer::~XMLResourceContainer()
{
    if (FontHandler* const fonts = FontHandler::PeekInstance())
        for (const std::string& name : fontNames)
            fonts->ForgetFontFile(name);
    // TakeReferences has already dropped this container's uses, so a count of zero means that
    // nobody else holds the reference. Deleting it runs this same destructor, which carries on
    // down the chain of references. After ReleaseAll the list is empty and the loop does nothing.
    for (XMLResourceContainer* reference : TakeReferences())
        if (reference->GetUseCount() <= 0)
            delete reference;
    // Textures hold copies of the definitions.
    for (auto& entry : textureDefinitions)
        delete entry.second;
    // From here the sheet owns the styles, the categories and the document. If there is no handler
    // to take it, the unique_ptr deletes it all at the end of this destructor.
    std::unique_ptr<RetiredStyleSheet> sheet(new RetiredStyleSheet);
    for (auto& entry : containerCategories)
        sheet->defaultCategories.push_back(entry.second);
    for (auto& entry : categories)
        sheet->categories.push_back(entry.second);
    for (auto& entry : styles)
        sheet->styles.push_back(entry.second);
    sheet->document = document;
    // The index holds plain pointers to containers, so the names entered for this one must leave
    // it before the container is gone.
    ResourceFileHandler* const handler = ResourceFileHandler::PeekInstance();
    if (handler)
        for (const auto& entry : classStyles)
            handler->UnregisterSimpleStyle(entry.first, this);
    // Widgets, layouts and texture sets of a screen read again may still
    // point to the styles and categories, and those into the document: they
    // go when the GUI does.
    if (handler)
        handler->Retire(sheet.release());
}

// Holders go before what they point to: default categories first, then the categories they were
// resolved to, then the styles those categories link. Keep this order when adding a member.
RetiredStyleSheet::~RetiredStyleSheet()
{
    for (TypedStyleCategories* defaults : defaultCategories)
        delete defaults;
    for (StyleCategory* category : categories)
        delete category;
    for (AbstractStyle* style : styles)
        delete style;
    // Last: styles point into it.
    delete document;
}

// The part before the last slash: "gui/main.qrc" gives "gui", while "main.qrc" gives an empty
// string. Callers that build a path from it must not put a slash after an empty folder, or the
// path would become absolute.
std::string XMLResourceContainer::GetFolder() const
{
    const std::string::size_type separator = path.find_last_of('/');
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

// Gives up one use and returns true only to the caller that took the count from 1 to 0, so just
// one caller is told to delete. With two uses the first call returns false and the second true; a
// further call leaves the count at zero and returns false.
bool XMLResourceContainer::Release()
{
    int32_t expected = GetUseCount();
    // A failed exchange writes the current count into expected, so the next round tests and
    // decrements the fresh value. The loop ends when the exchange succeeds or another thread has
    // brought the count down to zero.
    while (expected > 0)
        if (__atomic_compare_exchange_n(&useCount, &expected, expected - 1, false, __ATOMIC_SEQ_CST,
                                        __ATOMIC_SEQ_CST))
            return expected == 1;
    return false;
}

// Empties the list and drops one use of each container that was in it, but deletes none. The
// caller gets the pointers and must delete those whose count has reached zero. A second call
// returns an empty list, so no use is given back twice.
std::vector<XMLResourceContainer*> XMLResourceContainer::TakeReferences()
{
    std::vector<XMLResourceContainer*> taken;
    taken.swap(references);
    for (XMLResourceContainer* reference : taken)
        reference->Release();
    return taken;
}

// The first element decides: unless it is a qresource, nothing is read here, even if such sections
// follow. Once it is, siblings with other names are skipped. The prefix picks the reader, and a
// section with neither the fonts nor the sounds prefix, or with none at all, is read as textures.
void XMLResourceContainer::ReadResourceEntries(const XML::Element* first)
{
    if (!first || !first->IsNamed("qresource"))
        return;
    hasResources = true;
    for (const XML::Element* section = first; section; section = section->GetNextSibling()) {
        if (!section->IsNamed("qresource"))
            continue;
        const std::string prefix = AttributeOf(*section, "prefix");
        if (prefix == XMLVocabulary::Get().fontsPrefix) {
            ReadFontSection(*section);
        } else if (prefix == XMLVocabulary::Get().soundsPrefix) {
            // Without a sound manager the section is passed over silently and the rest of the file
            // is still read.
            if (SND::SoundManager* const sounds = SND::SoundManager::PeekInstance())
                sounds->ReadSoundResource(*section, ResourceFileHandler::NormalizePath(GetFolder()));
        } else {
            GUI::ReadTextureGroup(*this, *section);
        }
    }
}

void XMLResourceContainer::ReadFontSection(const XML::Element& section)
{
    AbstractFont::ReadFontFile(section, *this);
}

void XMLResourceContainer::HoldFont(AbstractFont* font)
{
    if (font)
        heldFonts.push_back(font);
}

// The definitions are added to the container's own map, and the destructor deletes what that map
// points to.
void XMLResourceContainer::ReadTextureEntry(const XML::Element& entry, const std::string& folder)
{
    ReadTextureFile(entry, textureDefinitions, folder);
}

TextureProperties* XMLResourceContainer::FindTextureProperties(const std::string& name) const
{
    const auto found = textureDefinitions.find(name);
    return found == textureDefinitions.end() ? nullptr : found->second;
}

// Simple styles are read before the categories, so that a category finds the styles of its own
// file in the map and links them at once. In the other order they would be postponed, and
// postponed links are looked up in other containers. A file without a "styles" element is taken as
// one flat list of simple styles under the root.
void XMLResourceContainer::ReadStyles(const XML::Element& root)
{
    const XML::Element* const sheet = root.FindChild("styles");
    if (!sheet) {
        ReadSimpleStyles(root);
        return;
    }
    if (const XML::Element* const section = sheet->FindChild("simpleStyles"))
        ReadSimpleStyles(*section);
    if (const XML::Element* const section = sheet->FindChild("styleCategories"))
        ReadStyleCategories(*section);
    if (const XML::Element* const section = sheet->FindChild("containersChildrenStyles"))
        ReadContainersChildrenStyleCategories(*section);
}

// A style needs both a class and a name, each free of pattern characters; otherwise it is logged
// and skipped, and the loop goes on with the next one.
void XMLResourceContainer::ReadSimpleStyles(const XML::Element& section)
{
    ResourceFileHandler* const handler = ResourceFileHandler::PeekInstance();
    for (const XML::Element* style = section.FindChild("style"); style; style = style->FindNextSibling("style")) {
        hasStyles = true;
        std::string className;
        if (!style->GetAttribute("class", className)) {
            SYS_LOG_ERROR(logger, "ResourceFileHandler", "GUIDBG; class name not provided in style (path:%s); style= %s!!!",
                          path.c_str(), style->GetXml().c_str());
            continue;
        }
        std::string name;
        if (!style->GetAttribute("name", name)) {
            if (IsRegexOrEmpty(className))
                SYS_LOG_ERROR(logger, "ResourceFileHandler",
                              "GUIDBG; class regex in unnamed style (path:%s); style= %s!!!", path.c_str(),
                              style->GetXml().c_str());
            else
                SYS_LOG_ERROR(logger, "ResourceFileHandler", "The following style was not added %s [%s]; style=%s", "",
                              className.c_str(), style->GetXml().c_str());
            continue;
        }
        if (IsRegexOrEmpty(className)) {
            SYS_LOG_ERROR(logger, "ResourceFileHandler", "GUIDBG; class regex in style (path:%s); style= %s!!!",
                          path.c_str(), style->GetXml().c_str());
            continue;
        }
        if (IsRegexOrEmpty(name)) {
            SYS_LOG_ERROR(logger, "ResourceFileHandler", "GUIDBG; name regex in style (path:%s); style= %s!!!",
                          path.c_str(), style->GetXml().c_str());
            continue;
        }
        const WidgetRegister* const classes = WidgetRegister::PeekInstance();
        if (AbstractResourceClassRegister* const classRegister = classes ? classes->GetRegister(className) : nullptr) {
            // The first style of a name stays. A repeated name in the same file creates no second
            // object, which emplace would not store and nobody would delete.
            if (!styles.count(name)) {
                if (AbstractStyle* const made = classRegister->CreateStyle(style))
                    styles.emplace(name, made);
                else
                    SYS_LOG_ERROR(logger, "ResourceFileHandler",
                                  "The following style was not added to the resource container %s [%s]", name.c_str(),
                                  className.c_str());
            }
        }
        // Reached even when the class is not registered or no style object could be made: the name
        // still enters the index, and the class and XML element can still be looked up through
        // FindClassStyle. The element pointer leads into the document, so it is good only as long
        // as the document lives.
        if (handler)
            handler->RegisterSimpleStyle(name, this);
        classStyles.emplace(name, ClassStyle{className, style});
    }
}

// Builds each category completely before storing it. A category can link directly only to
// categories that stand earlier in the file; one that comes later, or the category itself, is not
// in the map yet and is postponed. An element without a name, a class or children is skipped
// without a message.
void XMLResourceContainer::ReadStyleCategories(const XML::Element& section)
{
    for (const XML::Element* element = section.FindChild("styleCategory"); element;
         element = element->FindNextSibling("styleCategory")) {
        hasStyles = true;
        std::string name;
        std::string className;
        if (!element->GetAttribute("name", name) || !element->GetAttribute("class", className) ||
            !element->GetFirstChild())
            continue;
        std::unique_ptr<StyleCategory> category(new StyleCategory(className, name));
        for (const XML::Element* member = element->GetFirstChild(); member; member = member->GetNextSibling()) {
            std::string memberName;
            if (!member->GetAttribute("name", memberName))
                continue;
            if (member->IsNamed("style")) {
                if (!AddStyleToCategory(memberName, category.get()))
                    SYS_LOG_ERROR(logger, "ResourceFileHandler",
                                  "The following style was not added to the style category %s: %s[%s]",
                                  memberName.c_str(), name.c_str(), path.c_str());
            } else if (member->IsNamed("category")) {
                if (!AddStyleCategoryToStyleCategory(category.get(), memberName))
                    SYS_LOG_ERROR(logger, "ResourceFileHandler",
                                  "The following category was not added to the style category %s: %s[%s]",
                                  memberName.c_str(), name.c_str(), path.c_str());
            }
        }
        // The first category of a name is kept. The new one still belongs to the unique_ptr here,
        // so continue deletes it together with the links collected for it.
        if (categories.count(name)) {
            SYS_LOG_ERROR(logger, "ResourceFileHandler", "The following category couldn't be stored: %s", name.c_str());
            continue;
        }
        StyleCategory* const stored = category.release();
        categories.emplace(name, stored);
        // This list only borrows the pointer, as the categories map owns the object. It saves
        // ResolvePendingCategories from going through categories that are already complete.
        if (stored->HasPostponedLinks())
            pendingCategories.push_back(stored);
    }
}

// Looks only in this container's own styles, not in its references; a name not found is left to
// the resolving step. A style fits when the category's class is the style's class or derives from
// it, so a category for a derived class accepts a style made for its base.
bool XMLResourceContainer::AddStyleToCategory(const std::string& styleName, StyleCategory* category)
{
    const auto found = styles.find(styleName);
    if (found == styles.end()) {
        SYS_LOG_DEBUG(logger, "ResourceFileHandler", "style %s: link postponed; file: %s", styleName.c_str(),
                      path.c_str());
        return category->AddPostponedStyle(styleName);
    }
    if (!InheritsFrom(category->GetClassName(), found->second->GetClassName())) {
        SYS_LOG_ERROR(logger, "ResourceFileHandler", "Bad class hierarchy for style %s[%s] in style category [%s]; file: %s",
                      styleName.c_str(), found->second->GetClassName().c_str(), category->GetClassName().c_str(),
                      path.c_str());
        return false;
    }
    return category->AddStyle(found->second);
}

bool XMLResourceContainer::AddStyleCategoryToStyleCategory(StyleCategory* category, const std::string& memberName)
{
    if (!category)
        return false;
    const auto found = categories.find(memberName);
    if (found == categories.end()) {
        SYS_LOG_DEBUG(logger, "ResourceFileHandler", "style %s: link postponed; file: %s", memberName.c_str(),
                      path.c_str());
        return category->AddPostponedCategory(memberName);
    }
    // The check runs the other way round from the one for styles: here the member's class must be
    // the category's class or derive from it.
    if (!InheritsFrom(found->second->GetClassName(), category->GetClassName())) {
        SYS_LOG_ERROR(logger, "ResourceFileHandler",
                      "Bad class hierarchy for style category %s[%s] in style category [%s]; file: %s",
                      memberName.c_str(), found->second->GetClassName().c_str(), category->GetClassName().c_str(),
                      path.c_str());
        return false;
    }
    return category->AddCategory(found->second);
}

void XMLResourceContainer::ReadContainersChildrenStyleCategories(const XML::Element& section)
{
    for (const XML::Element* element = section.FindChild("containerChildrenDefaultStyles"); element;
         element = element->FindNextSibling("containerChildrenDefaultStyles")) {
        hasStyles = true;
        // Only the exact text "true" turns this on; any other value counts as false.
        const bool iterate = AttributeOf(*element, "iterate") == "true";
        std::string containerCategoryName;
        std::string containerClass;
        if (!element->GetAttribute("containerCategoryName", containerCategoryName) ||
            !element->GetAttribute("containerClass", containerClass) || !element->GetFirstChild())
            continue;
        std::unique_ptr<TypedStyleCategories> defaults(
            new TypedStyleCategories(containerCategoryName, containerClass, iterate));
        for (const XML::Element* member = element->FindChild("category"); member;
             member = member->FindNextSibling("category")) {
            std::string name;
            std::string childClass;
            if (!member->GetAttribute("name", name) || !member->GetAttribute("class", childClass))
                continue;
            // Only the name and the child class are recorded here. The category itself is looked
            // up in ResolveDefaultCategories, so it may stand in a container that is loaded later.
            if (!defaults->AddDefaultCategory(name, childClass))
                SYS_LOG_ERROR(logger, "ResourceFileHandler", "The following default category was not added to %s: %s[%s]",
                              childClass.c_str(), name.c_str(), path.c_str());
        }
        if (containerCategories.count(containerCategoryName)) {
            SYS_LOG_ERROR(logger, "ResourceFileHandler",
                          "The following container's default categories couldn't be stored: %s[%s]; file=%s",
                          containerCategoryName.c_str(), containerClass.c_str(), path.c_str());
            continue;
        }
        containerCategories.emplace(containerCategoryName, defaults.release());
    }
}

const TypedStyleCategories* XMLResourceContainer::FindContainerChildrenCategories(
    const std::string& containerCategoryName) const
{
    const auto found = containerCategories.find(containerCategoryName);
    return found == containerCategories.end() ? nullptr : found->second;
}

// Keeps a container once, however often the file names it, so one use is added and one is given
// back. A container without styles is not kept as a reference; its textures can still be found,
// because the handler searches all its containers for them. Null, as from a failed load, is
// ignored.
void XMLResourceContainer::AddReferencedContainer(XMLResourceContainer* container)
{
    if (!container || !container->DefinesStyles() ||
        std::find(references.begin(), references.end(), container) != references.end())
        return;
    container->AddUse();
    references.push_back(container);
    hasStyles = true;
}

const XMLResourceContainer::ClassStyle* XMLResourceContainer::FindClassStyle(const std::string& name) const
{
    const auto found = classStyles.find(name);
    return found == classStyles.end() ? nullptr : &found->second;
}

// The container's own styles win over referenced ones, and the references are searched depth first
// in the order they were added. The first match ends the search.
AbstractStyle* XMLResourceContainer::FindStyle(const std::string& name)
{
    std::set<const XMLResourceContainer*> visited;
    return FindStyle(name, visited);
}

// Collections may reference each other in a ring.
AbstractStyle* XMLResourceContainer::FindStyle(const std::string& name, std::set<const XMLResourceContainer*>& visited)
{
    // The set is shared by the whole search, so a container reached by two routes is searched once
    // and a ring comes to an end.
    if (!visited.insert(this).second)
        return nullptr;
    const auto found = styles.find(name);
    if (found != styles.end())
        return found->second;
    for (XMLResourceContainer* reference : references)
        if (AbstractStyle* const style = reference->FindStyle(name, visited))
            return style;
    return nullptr;
}

StyleCategory* XMLResourceContainer::FindStyleCategory(const std::string& name)
{
    std::set<const XMLResourceContainer*> visited;
    return FindStyleCategory(name, visited);
}

StyleCategory* XMLResourceContainer::FindStyleCategory(const std::string& name,
                                                       std::set<const XMLResourceContainer*>& visited)
{
    if (!visited.insert(this).second)
        return nullptr;
    const auto found = categories.find(name);
    if (found != categories.end())
        return found->second;
    for (XMLResourceContainer* reference : references)
        if (StyleCategory* const category = reference->FindStyleCategory(name, visited))
            return category;
    return nullptr;
}

// Completes the links left open while reading. Containers before the position in the list serve as
// sources: with position 2 these are entries 0 and 1. A position past the end is cut to the size
// of the list. Returns true only if nothing stays open here or in the references.
bool XMLResourceContainer::ResolveStyleReferences(const std::vector<XMLResourceContainer*>& styleList,
                                                  std::size_t position)
{
    std::set<const XMLResourceContainer*> visited;
    return ResolveStyleReferences(styleList, position, visited);
}

bool XMLResourceContainer::ResolveStyleReferences(const std::vector<XMLResourceContainer*>& styleList,
                                                  std::size_t position, std::set<const XMLResourceContainer*>& visited)
{
    // A container met again is already being handled, so it counts as resolved and does not spoil
    // the result of the others.
    if (!visited.insert(this).second)
        return true;
    position = std::min(position, styleList.size());
    bool resolved = ResolvePendingCategories(styleList, position);
    // The call stands before "&& resolved" so that it runs even after a failure. Swapped, the
    // first open link would stop the rest from being resolved and logged.
    resolved = ResolveDefaultCategories(styleList, position) && resolved;
    for (XMLResourceContainer* reference : references)
        resolved = reference->ResolveStyleReferences(styleList, position, visited) && resolved;
    return resolved;
}

// Earlier entries of the list win: a link filled from entry 0 is removed and entry 1 is not asked
// for it. Each source is searched together with its references. Links that stay open are kept, so
// a later call with another list can still fill them.
bool XMLResourceContainer::ResolvePendingCategories(const std::vector<XMLResourceContainer*>& styleList,
                                                    std::size_t position)
{
    for (std::size_t earlier = 0; earlier < position; ++earlier) {
        XMLResourceContainer* const source = styleList[earlier];
        for (StyleCategory* category : pendingCategories) {
            auto& categoryLinks = category->GetPostponedCategories();
            for (auto link = categoryLinks.begin(); link != categoryLinks.end();) {
                if (StyleCategory* const found = source->FindStyleCategory(link->name)) {
                    // The index was stored when the link was postponed, so the category goes to
                    // its own place whatever the order in which links are resolved. The erase
                    // returns the next link, which is why the iterator moves on only in the other
                    // branch.
                    category->SetSubCategory(link->index, found);
                    link = categoryLinks.erase(link);
                } else {
                    ++link;
                }
            }
            auto& styleLinks = category->GetPostponedStyles();
            for (auto link = styleLinks.begin(); link != styleLinks.end();) {
                if (AbstractStyle* const found = source->FindStyle(link->name)) {
                    category->SetStyle(link->index, found);
                    link = styleLinks.erase(link);
                } else {
                    ++link;
                }
            }
        }
        // Finished categories leave after every source, so the next one meets only those that
        // still have open links.
        pendingCategories.erase(std::remove_if(pendingCategories.begin(), pendingCategories.end(),
                                               [](const StyleCategory* category) {
                                                   return !category->HasPostponedLinks();
                                               }),
                                pendingCategories.end());
    }
    return pendingCategories.empty();
}

bool XMLResourceContainer::ResolveDefaultCategories(const std::vector<XMLResourceContainer*>& styleList,
                                                    std::size_t position)
{
    bool resolved = true;
    for (auto& entry : containerCategories) {
        TypedStyleCategories* const defaults = entry.second;
        // A copy, so that the loop does not depend on what ResolveDefaultCategory does to the
        // pending set. Each pair holds the category name first and the child class second.
        const std::set<std::pair<std::string, std::string>> pending = defaults->GetPending();
        for (const auto& pair : pending) {
            // The container and its references come first, and the earlier entries of the list are
            // asked only if these do not have the name.
            StyleCategory* found = FindStyleCategory(pair.first);
            for (std::size_t earlier = 0; !found && earlier < position; ++earlier)
                found = styleList[earlier]->FindStyleCategory(pair.first);
            if (!found) {
                SYS_LOG_ERROR(logger, "ResourceFileHandler",
                              "ResourceContainer::ResolveStyleReferences: container category: category %s not found "
                              "(path:%s)!!!",
                              pair.first.c_str(), path.c_str());
                resolved = false;
            } else if (found->GetClassName() == pair.second || InheritsFrom(pair.second, found->GetClassName())) {
                defaults->ResolveDefaultCategory(pair.second, found, pair.first);
            } else {
                SYS_LOG_ERROR(logger, "ResourceFileHandler",
                              "ResourceContainer::ResolveStyleReferences: container category: category %s; classes no "
                              "not match(%s,%s);path:%s!!!",
                              pair.first.c_str(), found->GetClassName().c_str(), pair.second.c_str(), path.c_str());
                resolved = false;
            }
        }
    }
    return resolved;
}

ResourceFileHandler::ResourceFileHandler() : parserStarted(XML::Initialize()) {}

// The containers go first, since dying containers may still add sheets to the retired list. The
// sheets follow, and with them the documents, so the parser is shut down only when no document is
// left. It is shut down only if it was started.
ResourceFileHandler::~ResourceFileHandler()
{
    ReleaseAll();
    for (RetiredStyleSheet* sheet : retired)
        delete sheet;
    retired.clear();
    if (parserStarted)
        XML::Terminate();
}

// Works on the text alone and gives one spelling per path, which the container map needs for its
// keys. Backslashes become slashes, and empty and "." parts vanish. A ".." removes the part before
// it, but stays when there is none or when that is also "..": "a/./b/../c\d" becomes "a/c/d" and
// "../../x" stays as it is.
std::string ResourceFileHandler::NormalizePath(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    const bool absolute = !path.empty() && (path[0] == '/' || path[0] == '\\');
    for (std::size_t at = 0; at <= path.size(); ++at) {
        // One step past the end acts as a slash, so the last part is stored by the same code as
        // the others.
        const char c = at < path.size() ? path[at] : '/';
        if (c != '/' && c != '\\') {
            part += c;
            continue;
        }
        if (part == ".." && !parts.empty() && parts.back() != "..")
            parts.pop_back();
        else if (!part.empty() && part != ".")
            parts.push_back(part);
        part.clear();
    }
    std::string normalized = absolute ? "/" : "";
    for (std::size_t index = 0; index < parts.size(); ++index)
        normalized += (index ? "/" : "") + parts[index];
    return normalized;
}

// A file that failed to load has no entry, so each call for it tries again. During a load this can
// return a container whose entries and styles are still being read.
XMLResourceContainer* ResourceFileHandler::Get(const std::string& path)
{
    const std::string normalized = NormalizePath(path);
    const auto found = containers.find(normalized);
    if (found != containers.end() && found->second)
        return found->second;
    return Load(normalized);
}

XMLResourceContainer* ResourceFileHandler::Load(const std::string& rawPath)
{
    if (rawPath.empty() || !parserStarted)
        return nullptr;
    const std::string path = NormalizePath(rawPath);
    const std::unique_ptr<SYS_MemFile> file(SYS::MultiFileSystem::Instance().OpenReadOnlyMem(path));
    XML::Document* const document =
        file && file->GetData() ? XML::LoadXmlBuffer(file->GetData(), file->GetSize()) : nullptr;
    const XML::Element* const root = document ? document->GetRoot() : nullptr;
    if (!root) {
        // No container exists yet, so the document must be deleted here; a null one does no harm.
        // From the next step on the container is responsible for it.
        delete document;
        SYS_LOG_ERROR(logger, "ResourceFileHandler", "%s",
                      ("The file does not exist or is corrupt : " + path + "\nError message : " +
                       (file ? "the document cannot be parsed" : "the file cannot be opened"))
                          .c_str());
        return nullptr;
    }
    XMLResourceContainer* const container = new XMLResourceContainer(path, document);
    // Entered before its references load, so that rings end.
    containers[path] = container;
    try {
        const XML::Element* const first = root->GetFirstChild();
        std::string fileVersion = "0.0";
        root->GetAttribute("version", fileVersion);
        ReadReferencedContainers(container, *root);
        // Set before the entries and styles are read, because the font and texture readers are
        // handed the container and can then see its version. A file without the attribute counts
        // as "0.0".
        container->GetVersion() = GUI_Version(XMLVocabulary::Get().resourceFileVersion, fileVersion);
        if (first)
            container->ReadResourceEntries(first);
        container->ReadStyles(*root);
    } catch (const std::exception&) {
        SYS_LOG_ERROR(logger, "ResourceFileHandler", "%s",
                      ("Exception when reading " + path + "\n; Removing data").c_str());
        // The entry was made before reading began, so a half-read container has to be taken out
        // again, or later calls to Get would return it.
        Discard(path, container);
        return nullptr;
    }
    return container;
}

void ResourceFileHandler::ReadReferencedContainers(XMLResourceContainer* container, const XML::Element& root)
{
    const std::string folder = container->GetFolder();
    for (const XML::Element* reference = root.FindChild("referenceQrc"); reference;
         reference = reference->FindNextSibling("referenceQrc")) {
        std::string file;
        std::string subFolder;
        if (!reference->GetAttribute("file", file) || !reference->GetAttribute("path", subFolder)) {
            SYS_LOG_ERROR(logger, "ResourceFileHandler", "included resource file: couldn't get file or path!!!");
            SYS_LOG_ERROR(logger, "ResourceFileHandler", "corresponding chunk=%s", reference->GetXml().c_str());
            continue;
        }
        // A collection at the data root has no folder: its references stay relative.
        const std::string target = NormalizePath((folder.empty() ? "" : folder + "/") +
                                                 (subFolder.empty() ? "" : subFolder + "/") + file);
        try {
            // A partner still being read has no styles of its own yet and is
            // not kept: a ring of references is only half kept.
            container->AddReferencedContainer(Get(target));
        } catch (const std::exception&) {
            SYS_LOG_ERROR(logger, "ResourceFileHandler", "%s",
                          ("Exception when accessing referenced container: " + target).c_str());
        }
    }
}

// A partner of a reference ring may already hold the container: only the
// handler's own use goes, and the last holder frees it.
void ResourceFileHandler::Discard(const std::string& path, XMLResourceContainer* container)
{
    const auto found = containers.find(path);
    // The entry is removed only if it still leads to this container, so another one stored under
    // the same path stays.
    if (found != containers.end() && found->second == container)
        containers.erase(found);
    if (container->Release())
        delete container;
}

// The first container to register a name keeps it; emplace ignores later ones.
// UnregisterSimpleStyle therefore checks the owner, so that a container which lost the name does
// not remove the entry of the one that has it.
void ResourceFileHandler::RegisterSimpleStyle(const std::string& styleName, XMLResourceContainer* container)
{
    styleIndex.emplace(styleName, container);
}

void ResourceFileHandler::UnregisterSimpleStyle(const std::string& styleName, const XMLResourceContainer* container)
{
    const auto found = styleIndex.find(styleName);
    if (found != styleIndex.end() && found->second == container)
        styleIndex.erase(found);
}

XMLResourceContainer* ResourceFileHandler::FindStyleContainer(const std::string& styleName) const
{
    const auto found = styleIndex.find(styleName);
    return found == styleIndex.end() ? nullptr : found->second;
}

// Goes through the containers in the order of the map and returns the first definition, so a name
// defined twice is decided by that order, not by references.
TextureProperties* ResourceFileHandler::FindTextureProperties(const std::string& name) const
{
    for (const auto& entry : containers)
        if (TextureProperties* const defined = entry.second->FindTextureProperties(name))
            return defined;
    return nullptr;
}

// Collections referencing each other in a ring hold uses on one another:
// every reference is dropped first, so that the handler's release frees all.
void ResourceFileHandler::ReleaseAll()
{
    // A set, so that a container entered under more than one path is released only once for the
    // handler.
    std::set<XMLResourceContainer*> distinct;
    for (const auto& entry : containers)
        if (entry.second)
            distinct.insert(entry.second);
    std::vector<XMLResourceContainer*> pending(distinct.begin(), distinct.end());
    std::set<XMLResourceContainer*> all(distinct.begin(), distinct.end());
    // Collects containers reached only through references as well. Nothing is deleted in this
    // loop, so every pointer in it stays valid. Two containers holding each other start with two
    // uses each; after the loop each has only the handler's, and the release below brings both to
    // zero.
    while (!pending.empty()) {
        XMLResourceContainer* const container = pending.back();
        pending.pop_back();
        for (XMLResourceContainer* reference : container->TakeReferences())
            if (all.insert(reference).second)
                pending.push_back(reference);
    }
    containers.clear();
    for (XMLResourceContainer* container : distinct)
        container->Release();
    // Cleared before the deletes, so the destructors find no names left to unregister.
    styleIndex.clear();
    // Since all reference lists are empty by now, no destructor deletes another container of this
    // set. A container with a use held elsewhere stays above zero and is left to that holder.
    for (XMLResourceContainer* container : all)
        if (container->GetUseCount() <= 0)
            delete container;
}

} // namespace implementation
} // namespace GUI
