#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "library/dev/src/sys/Symbol.h"
#include "library/dev/src/sys/Uri.h"

namespace MDL {

class AbstractClip;

// Base of everything a model or animation archive stores by name.
class ArchiveItem
{
public:
    ArchiveItem();
    explicit ArchiveItem(uint32_t typeCode);
    ArchiveItem(const ArchiveItem& other);
    ArchiveItem& operator=(const ArchiveItem& other) = default;
    virtual ~ArchiveItem();
    virtual const char* GetTypeName() const { return "error_no_type"; }
    // Forgets the items this one names or owns, without deleting them: a
    // refused load frees each item it built on its own.
    virtual void DropReferences() {}

    // Items alive in the process (they are counted to check loads free
    // what they refuse).
    static std::size_t GetLiveCount();

    const SYS::Symbol& GetKey() const { return key; }
    void SetKey(const SYS::Symbol& value) { key = value; }
    // Decides the writing order: items come before the items naming them.
    uint32_t GetTypeCode() const { return typeCode; }

    template <class Archive>
    void serialize(Archive& archive, unsigned version);

protected:
    // The line every item destructor writes.
    void LogDeletion() const;

private:
    SYS::Symbol key;
    uint32_t typeCode = 0;
};

struct ArchiveItemKeyLess
{
    bool operator()(const ArchiveItem* left, const ArchiveItem* right) const { return left->GetKey() < right->GetKey(); }
};

// The items of one or more files, one a name; the items are not owned.
class DataArchive
{
public:
    using Items = std::set<ArchiveItem*, ArchiveItemKeyLess>;

    bool LoadArchive(const SYS::Uri& path);
    // XML, or binary compressed behind "BINZ", or binary without magic.
    bool SaveArchive(const std::string& path, bool xml, bool compressed) const;

    ArchiveItem* Find(const SYS::Symbol& name) const;
    // False (nothing changed) when an item of that name is already held.
    bool Insert(ArchiveItem* item) { return item && items.insert(item).second; }
    // Replaces an item of the same name.
    void Replace(ArchiveItem* item);
    void Remove(const SYS::Symbol& name);
    void Clear() { items.clear(); }
    const Items& GetItems() const { return items; }

    template <class Archive>
    void save(Archive& archive, unsigned version) const;
    template <class Archive>
    void load(Archive& archive, unsigned version);
    template <class Archive>
    void serialize(Archive& archive, unsigned version);

private:
    Items items;
};

// Reads a model file and the animation files its items name, resolving
// names through its registry.
class DataArchiveLoader
{
public:
    // Reads an events file for a clip; false when it is broken.
    using EventFileReader = bool (*)(const SYS::Uri& path, AbstractClip& clip);

    DataArchiveLoader() = default;
    virtual ~DataArchiveLoader();
    DataArchiveLoader(const DataArchiveLoader&) = delete;
    DataArchiveLoader& operator=(const DataArchiveLoader&) = delete;

    void SetSearchDirectories(const std::vector<SYS::Uri>& directories) { searchDirectories = directories; }
    void AddSearchDirectory(const SYS::Uri& directory) { searchDirectories.push_back(directory); }

    class ModelDef* LoadModel(const SYS::Symbol& name);
    ArchiveItem* LoadAnimation(const SYS::Symbol& name);
    void RegisterLoadedArchiveItem(ArchiveItem* item);
    ArchiveItem* GetLoadedArchiveItem(const SYS::Symbol& name);

    // The loader reading a file on this thread, whose registry the item
    // readers resolve names through; null outside a read.
    static DataArchiveLoader* Current();

    const DataArchive& GetArchive() const { return archive; }
    // Every item this loader's successful reads built, whoever owns it now.
    const std::vector<ArchiveItem*>& GetBuiltItems() const { return built; }
    // A refused read freed the item: no name resolves to it any more.
    void ForgetItem(const ArchiveItem* item);
    void KeepBuiltItems(const std::vector<ArchiveItem*>& items) { built.insert(built.end(), items.begin(), items.end()); }

    // Reads a found events file into the loaded clip; the animation-event
    // loader unless replaced (tests).
    static void SetEventFileReader(EventFileReader reader);

private:
    DataArchive archive;
    std::vector<SYS::Uri> searchDirectories;
    std::map<SYS::Symbol, ArchiveItem*> registry;
    // Animation names being read: a file naming itself must not recurse.
    std::set<SYS::Symbol> animationsInProgress;
    std::vector<ArchiveItem*> built;
};

// The path with everything from the file name's last dot replaced by the
// extension (a dot added when it has none).
std::string ReplaceExtension(const std::string& path, const std::string& extension);

} // namespace MDL
