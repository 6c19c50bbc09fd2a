#pragma once

#include <functional>
#include <map>
#include <mutex>

#include "library/dev/src/sys/GarbageCollector.h"

namespace SYS {

// A named cache of resources left to the collector: the map holds each one
// weakly, so an entry lives while someone else references its resource and is
// loaded again once the collector has freed it. Derived managers say how a
// resource is made.
template <class Resource, class Key, class Less = std::less<Key>>
class ResourceManager
{
public:
    ResourceManager() = default;
    virtual ~ResourceManager()
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        entries.clear();
    }
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // The live cached resource, else the one Load makes (cached unless null).
    Resource* Get(const Key& key)
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        const auto found = entries.find(key);
        if (found != entries.end())
            if (Resource* const live = static_cast<Resource*>(found->second.Get()))
                return live;
        Resource* const loaded = Load(key);
        if (!loaded)
            return nullptr;
        entries[key].Reset(loaded);
        return loaded;
    }

    virtual void Remove(const Key& key)
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        entries.erase(key);
    }

    virtual void Clear()
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        entries.clear();
    }

protected:
    // Null when the resource cannot be made.
    virtual Resource* Load(const Key& key) = 0;

    // The cache's lock, for state a derived manager keeps beside the entries.
    std::recursive_mutex& GetLock() const { return lock; }
    // Every entry in key order with its resource, null once collected.
    void ForEachEntry(const std::function<void(const Key&, Resource*)>& visit) const
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        for (const auto& entry : entries)
            visit(entry.first, static_cast<Resource*>(entry.second.Get()));
    }

private:
    mutable std::recursive_mutex lock;
    std::map<Key, DisappearingLink, Less> entries;
};

} // namespace SYS
