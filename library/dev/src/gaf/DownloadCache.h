#pragma once

#include <string>

namespace GAF {

class DownloadResult;

// The cache the downloader asks before each request.
class DownloadCache
{
public:
    virtual ~DownloadCache() = default;
    // Null when the URL is not cached. Whether the caller deletes the result
    // is told by its delete-after-use flag.
    virtual DownloadResult* Find(const std::string& url) = 0;
    virtual void Remove(const std::string& url) = 0;
    // A cache may take the result over (it then clears delete-after-use).
    virtual void Set(DownloadResult& result) = 0;
};

} // namespace GAF
