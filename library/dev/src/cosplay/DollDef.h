#pragma once

#include <list>
#include <map>
#include <string>
#include <vector>

#include "library/dev/src/sys/Symbol.h"

namespace CosPlay {

class Doll;

// The shape of a doll as its ".doll" file declares it.
class DollDef
{
public:
    struct SlotEntry
    {
        SYS::Symbol model;
        SYS::Symbol renderGroup;
    };
    struct AddonSlotEntry
    {
        SYS::Symbol model;
        SYS::Symbol renderGroup;
        SYS::Symbol hotPoint;
    };
    using Slots = std::map<SYS::Symbol, SlotEntry>;
    using AddonSlots = std::map<SYS::Symbol, AddonSlotEntry>;
    using UnionSlots = std::map<SYS::Symbol, std::vector<SYS::Symbol>>;

    DollDef() = default;
    virtual ~DollDef();

    const SYS::Symbol& GetRootModel() const { return rootModel; }
    void SetRootModel(const SYS::Symbol& value) { rootModel = value; }
    Slots& GetSlots() { return slots; }
    const Slots& GetSlots() const { return slots; }
    AddonSlots& GetAddonSlots() { return addonSlots; }
    const AddonSlots& GetAddonSlots() const { return addonSlots; }
    UnionSlots& GetUnionSlots() { return unionSlots; }
    const UnionSlots& GetUnionSlots() const { return unionSlots; }

    // A new doll built from the definition; with loadSlotModels each slot
    // requests the model the definition names.
    static Doll* CreateDoll(const DollDef& definition, bool loadSlotModels);

    // The render-layer number of a group name; 0 for an unknown one.
    static int32_t GetRenderLayer(const SYS::Symbol& renderGroup);

private:
    SYS::Symbol rootModel;
    Slots slots;
    AddonSlots addonSlots;
    UnionSlots unionSlots;
};

// Finds, reads and keeps the doll definition files.
class DollDefCacheManager
{
public:
    using Cache = std::map<SYS::Symbol, DollDef*>;

    DollDefCacheManager() = default;
    // Only forgets the definitions: their owner deletes them (ClearCache).
    virtual ~DollDefCacheManager() { cache.clear(); }
    DollDefCacheManager(const DollDefCacheManager&) = delete;
    DollDefCacheManager& operator=(const DollDefCacheManager&) = delete;

    // Takes the definition, replacing (and deleting) one of the same name.
    virtual void AddToCache(const SYS::Symbol& name, DollDef* definition);

    // Null (logged) when there is no file or it cannot be read as a doll;
    // nothing is cached then.
    DollDef* Load(const SYS::Symbol& name);
    DollDef* Get(const SYS::Symbol& name);
    bool IsCached(const SYS::Symbol& name) const { return cache.count(name) != 0; }
    void AddSearchPath(const std::string& directory) { searchPaths.push_back(directory); }
    void ResetSearchPaths();
    const std::list<std::string>& GetSearchPaths() const { return searchPaths; }
    void ClearCache();

    // The file name of a doll: the extension of its last component becomes ".doll".
    static std::string GetFileName(const std::string& name);

private:
    std::list<std::string> searchPaths;
    Cache cache;
};

} // namespace CosPlay
