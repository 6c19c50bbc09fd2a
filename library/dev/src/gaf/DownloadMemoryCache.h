#pragma once

#include <map>
#include <mutex>
#include <string>

#include "library/dev/src/gaf/DownloadCache.h"
#include "library/dev/src/sys/Singleton.h"

namespace GAF {

// Keeps the result objects themselves, without limit or eviction; every
// lookup of a URL hands out the same result, which stays the cache's.
class DownloadMemoryCache : public DownloadCache, public SYS::Singleton<DownloadMemoryCache>
{
public:
    ~DownloadMemoryCache() override;

    DownloadResult* Find(const std::string& url) override;
    void Remove(const std::string& url) override;
    void Set(DownloadResult& result) override;

private:
    friend class SYS::Singleton<DownloadMemoryCache>;
    DownloadMemoryCache() = default;

    std::map<std::string, DownloadResult*> results;
    std::mutex lock;
};

} // namespace GAF
