/*
 * Maps each URL to one result object under a mutex; Set hands the object over to the cache, and
 * removal, replacement or destruction deletes it, which ends the life of pointers that Find gave
 * out.
 */
#include "library/dev/src/gaf/DownloadMemoryCache.h"

#include "library/dev/src/gaf/DownloadResult.h"

namespace GAF {

DownloadMemoryCache::~DownloadMemoryCache()
{
    for (const auto& entry : results)
        delete entry.second;
}

DownloadResult* DownloadMemoryCache::Find(const std::string& url)
{
    std::lock_guard<std::mutex> guard(lock);
    const auto found = results.find(url);
    return found == results.end() ? nullptr : found->second;
}

void DownloadMemoryCache::Remove(const std::string& url)
{
    std::lock_guard<std::mutex> guard(lock);
    const auto found = results.find(url);
    if (found == results.end())
        return;
    delete found->second;
    results.erase(found);
}

void DownloadMemoryCache::Set(DownloadResult& result)
{
    if (result.IsFromCache())
        return;
    std::lock_guard<std::mutex> guard(lock);
    result.SetFromCache(true);
    // The cache owns the object from here on, so its users must not delete it.
    result.SetDeleteAfterUse(false);
    DownloadResult*& stored = results[result.GetUrl()];
    // Storing the same object again must not delete it; for a new URL the slot is null and the
    // delete does nothing.
    if (stored != &result)
        delete stored;
    stored = &result;
}

} // namespace GAF
