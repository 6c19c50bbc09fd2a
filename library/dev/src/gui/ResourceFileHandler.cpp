#include "gui/ResourceFileHandler.h"

#include <algorithm>

#include "gui/GuiLog.h"
#include "gui/Style.h"
#include "gui/WidgetRegister.h"
#include "gui/XMLRegister.h"
#include "sys/MemFile.h"
#include "sys/MultiFileSystem.h"
#include "xml/Document.h"
#include "xml/LoadXmlOrBinaryFile.h"

namespace GUI {
namespace implementation {

namespace {

std::string NormalizeCollectionPath(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    std::string normalized;
    for (const char c : path)
        if (c != '/' || normalized.empty() || normalized.back() != '/')
            normalized += c;
    return normalized;
}

std::string CollectionFolder(const std::string& path)
{
    const std::string::size_type separator = path.find_last_of('/');
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

} // namespace

XMLResourceContainer::XMLResourceContainer(const std::string& path, XML::Document* document)
    : path(path), document(document)
{
    const XML::Element* const root = document ? document->GetRoot() : nullptr;
    if (!root)
        return;
    for (const XML::Element* child = root->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (child->IsNamed("qresource")) {
            listsResources = true;
        } else if (child->IsNamed("styles")) {
            ReadStyles(*child);
        } else if (child->IsNamed("referenceQrc")) {
            std::string location;
            if (child->GetAttribute("location", location) || child->GetText(location))
                referenceLocations.push_back(location);
        }
    }
}

XMLResourceContainer::~XMLResourceContainer()
{
    for (auto& entry : styles)
        delete entry.second;
}

void XMLResourceContainer::ReadStyles(const XML::Element& stylesElement)
{
    for (const XML::Element* group = stylesElement.GetFirstChild(); group; group = group->GetNextSibling()) {
        if (!group->IsNamed("simpleStyles"))
            continue;
        for (const XML::Element* style = group->GetFirstChild(); style; style = style->GetNextSibling()) {
            if (!style->IsNamed("style"))
                continue;
            ClassStyle entry;
            std::string name;
            if (!style->GetAttribute("name", name) || name.empty() || !style->GetAttribute("class", entry.className)) {
                SYS_LOG_WARN(logger, "ResourceFileHandler", "Style without name or class in %s: %s", path.c_str(),
                             style->GetXml().c_str());
                continue;
            }
            entry.element = style;
            classStyles.emplace(name, entry);
            definesStyles = true;
        }
    }
}

const XMLResourceContainer::ClassStyle* XMLResourceContainer::FindClassStyle(const std::string& name) const
{
    const auto found = classStyles.find(name);
    return found == classStyles.end() ? nullptr : &found->second;
}

AbstractStyle* XMLResourceContainer::FindStyle(const std::string& name)
{
    std::set<const XMLResourceContainer*> visited;
    return FindStyle(name, visited);
}

// Collections may reference each other in a ring.
AbstractStyle* XMLResourceContainer::FindStyle(const std::string& name, std::set<const XMLResourceContainer*>& visited)
{
    if (!visited.insert(this).second)
        return nullptr;
    const auto made = styles.find(name);
    if (made != styles.end())
        return made->second;
    if (const ClassStyle* const entry = FindClassStyle(name)) {
        const WidgetRegister* const classes = WidgetRegister::PeekInstance();
        AbstractResourceClassRegister* const classRegister = classes ? classes->FindRegister(entry->className) : nullptr;
        if (classRegister) {
            AbstractStyle* const style = classRegister->CreateStyle(entry->element);
            styles.emplace(name, style);
            return style;
        }
    }
    for (XMLResourceContainer* reference : references)
        if (AbstractStyle* const style = reference->FindStyle(name, visited))
            return style;
    return nullptr;
}

StyleCategory* XMLResourceContainer::FindStyleCategory(const std::string&)
{
    // Categories are not read from collections yet.
    return nullptr;
}

void XMLResourceContainer::ResolveStyleReferences(const std::vector<XMLResourceContainer*>& styleList,
                                                  std::size_t position)
{
    resolvedStyleList.clear();
    for (std::size_t index = 0; index < styleList.size(); ++index)
        if (index != position)
            resolvedStyleList.push_back(styleList[index]);
}

XMLResourceContainer* ResourceFileHandler::Get(const std::string& path)
{
    const std::string normalized = NormalizeCollectionPath(path);
    const auto found = containers.find(normalized);
    if (found != containers.end())
        return found->second.get();
    if (failed.count(normalized))
        return nullptr;
    return Load(normalized);
}

XMLResourceContainer* ResourceFileHandler::Load(const std::string& path)
{
    const std::unique_ptr<SYS_MemFile> file(path.empty() ? nullptr
                                                         : SYS::MultiFileSystem::Instance().OpenReadOnlyMem(path));
    std::unique_ptr<XML::Document> document;
    if (file && file->GetData())
        document.reset(XML::LoadXmlBuffer(file->GetData(), file->GetSize()));
    if (!document || !document->GetRoot()) {
        SYS_LOG_ERROR(logger, "ResourceFileHandler", "Cannot read the resource file %s", path.c_str());
        failed.insert(path);
        return nullptr;
    }
    XMLResourceContainer* const container = new XMLResourceContainer(path, document.release());
    containers[path].reset(container);
    for (const auto& entry : container->GetClassStyles())
        styleIndex.emplace(entry.first, container);
    // Registered before its references load, so that rings end.
    const std::string folder = CollectionFolder(path);
    for (const std::string& location : container->GetReferenceLocations())
        if (XMLResourceContainer* const reference = Get(folder + location))
            if (reference != container)
                container->AddReference(reference);
    return container;
}

XMLResourceContainer* ResourceFileHandler::FindStyleContainer(const std::string& styleName) const
{
    const auto found = styleIndex.find(styleName);
    return found == styleIndex.end() ? nullptr : found->second;
}

} // namespace implementation
} // namespace GUI
