/*
 * Finds doll files, reads them into DollDef objects and keeps those in a cache that owns them. Get
 * answers from the cache or calls Load, which turns the name into a .doll file name, tries it as
 * it is and then under each search path, and parses the first match. Failures are logged and give
 * null without a cache entry, so the next Get tries the disk again. Pointers handed out stay valid
 * only until their entry is replaced or the cache is cleared.
 */
#include "library/dev/src/cosplay/DollDef.h"

#include <memory>
#include <stdexcept>

#include "library/dev/src/cosplay/CosPlayLog.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/wld/VisibilityQuery.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"
#include "library/dev/src/xml/XMLDocument.h"

namespace CosPlay {

namespace {

struct DocumentDeleter
{
    void operator()(XML::Document* document) const { delete document; }
};

// Whether the attribute was found is not checked, so a missing one is no error.
SYS::Symbol AttributeSymbol(const XML::Element& element, const char* name)
{
    std::string value;
    element.GetAttribute(name, value);
    return SYS::Symbol::FromString(value);
}

// Elements with other names are skipped. A repeated slot or addonslot key overwrites the earlier
// entry, while a repeated unionslot key adds its members to the list already there.
void ReadDollChildren(const XML::Element& root, DollDef& definition)
{
    for (XML::Element* child = root.GetFirstChild(); child; child = child->GetNextSibling()) {
        const SYS::Symbol key = AttributeSymbol(*child, "key");
        const SYS::Symbol model = AttributeSymbol(*child, "model");
        const SYS::Symbol renderGroup = AttributeSymbol(*child, "renderGroup");
        if (child->IsNamed("slot")) {
            definition.GetSlots()[key] = DollDef::SlotEntry{model, renderGroup};
        } else if (child->IsNamed("addonslot")) {
            definition.GetAddonSlots()[key] =
                DollDef::AddonSlotEntry{model, renderGroup, AttributeSymbol(*child, "hotpoint")};
        } else if (child->IsNamed("unionslot")) {
            std::vector<SYS::Symbol>& members = definition.GetUnionSlots()[key];
            for (XML::Element* member = child->GetFirstChild(); member; member = member->GetNextSibling()) {
                std::string memberKey;
                // A member without a key attribute is dropped, so it does not become an empty name
                // in the union.
                if (member->IsNamed("slot") && member->GetAttribute("key", memberKey))
                    members.push_back(SYS::Symbol::FromString(memberKey));
            }
        }
    }
}

} // namespace

DollDef::~DollDef()
{
    slots.clear();
    addonSlots.clear();
    unionSlots.clear();
}

// A negative index, the answer for a group without a layer, becomes layer 0.
int32_t DollDef::GetRenderLayer(const SYS::Symbol& renderGroup)
{
    const int32_t layer = WLD::VisibilityQuery::GetLayerIndex(renderGroup.ToString());
    return layer < 0 ? 0 : layer;
}

// Takes ownership. A different definition under the same name is deleted, so pointers to it become
// invalid; adding the same pointer again must not free it, hence the comparison. Null is ignored.
void DollDefCacheManager::AddToCache(const SYS::Symbol& name, DollDef* definition)
{
    if (!definition)
        return;
    // A new name creates a null entry, and deleting null does nothing.
    DollDef*& slot = cache[name];
    if (slot != definition)
        delete slot;
    slot = definition;
}

void DollDefCacheManager::ResetSearchPaths()
{
    searchPaths.clear();
    searchPaths.push_back("");
}

void DollDefCacheManager::ClearCache()
{
    for (auto& entry : cache)
        delete entry.second;
    cache.clear();
}

// Only the last path component loses its extension: "a.b/hero.x.max" keeps "a.b/" and becomes
// "a.b/hero.x.doll". A search for the dot in the whole path would cut "a.b/hero" inside the
// directory.
std::string DollDefCacheManager::GetFileName(const std::string& name)
{
    const std::string normalized = SYS::MakePath(name);
    const std::size_t slash = normalized.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string() : normalized.substr(0, slash + 1);
    std::string component = slash == std::string::npos ? normalized : normalized.substr(slash + 1);
    const std::size_t dot = component.rfind('.');
    if (dot != std::string::npos)
        component.erase(dot);
    component += ".doll";
    return directory + component;
}

DollDef* DollDefCacheManager::Load(const SYS::Symbol& name)
{
    try {
        const std::string fileName = GetFileName(name.ToString());
        SYS::MultiFileSystem& files = SYS::MultiFileSystem::Instance();
        std::string found;
        if (files.Exists(fileName)) {
            found = fileName;
        } else {
            // The order of the paths decides: the first one that has the file wins.
            for (const std::string& path : searchPaths) {
                const std::string candidate = SYS::MakePath(path + "/" + fileName);
                if (files.Exists(candidate)) {
                    found = candidate;
                    break;
                }
            }
        }
        if (found.empty()) {
            SYS_LOG_ERROR(logger, "DollDefCacheManager", "Requested doll file does not exist : '%s'", fileName.c_str());
            for (const std::string& path : searchPaths)
                SYS_LOG_ERROR(logger, "DollDefCacheManager", "Doll search path : '%s'", path.c_str());
            return nullptr;
        }
        const std::unique_ptr<XML::Document, DocumentDeleter> document(XML::LoadXmlOrBinaryFile(found));
        if (!document)
            return nullptr;
        const XML::Element* const root = document->GetRoot();
        // Another document is no doll: refused rather than handed out uncached.
        if (!root || !root->IsNamed("doll")) {
            SYS_LOG_ERROR(logger, "DollDefCacheManager", "Doll file %s has no doll element", found.c_str());
            return nullptr;
        }
        std::unique_ptr<DollDef> definition(new DollDef);
        std::string rootModel;
        // A doll element without a root attribute is still a success: its children are not read,
        // and the empty definition is cached and returned.
        if (root->GetAttribute("root", rootModel)) {
            definition->SetRootModel(SYS::Symbol::FromString(rootModel));
            ReadDollChildren(*root, *definition);
        }
        // From here the cache owns the definition. Until then the smart pointer frees it if
        // reading throws.
        DollDef* const loaded = definition.release();
        AddToCache(name, loaded);
        return loaded;
    } catch (...) {
        // Whatever was thrown ends here as a log entry and null, so callers need to check the
        // result but catch nothing.
        const std::string message = "The file does not exist or is corrupt : " + name.ToString();
        SYS_LOG_ERROR(logger, "DollDefCacheManager", "Exception when loading doll file message : %s ", message.c_str());
        return nullptr;
    }
}

// The key is the name as asked for, not the file found, so "hero" and "hero.doll" load the same
// file into two definitions.
DollDef* DollDefCacheManager::Get(const SYS::Symbol& name)
{
    const auto found = cache.find(name);
    return found != cache.end() ? found->second : Load(name);
}

} // namespace CosPlay
