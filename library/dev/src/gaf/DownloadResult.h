#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "library/dev/src/sys/GarbageCollector.h"

namespace GAF {

// HTTP dates, "%a, %d %b %Y %H:%M:%S GMT" in the classic locale. An empty
// text reads as now; one that does not parse as not-a-date.
boost::posix_time::ptime ParseHttpDate(const std::string& text);
std::string FormatHttpDate(const boost::posix_time::ptime& time);

// What a download or a cache lookup produced. The body is either in memory or
// only in a cache file.
class DownloadResult
{
public:
    DownloadResult() = default;
    virtual ~DownloadResult();
    DownloadResult(const DownloadResult&) = delete;
    DownloadResult& operator=(const DownloadResult&) = delete;

    // True without an expiry date, and when it is not later than now.
    bool IsExpired() const;
    // Loads the cache file's bytes into memory when the body is only there.
    void FillContentFromFileIfNeeded() const;

    void SetContent(const void* data, std::size_t size);
    void SetContent(const std::string& bytes) { SetContent(bytes.data(), bytes.size()); }
    // Takes the buffer over without copying it.
    void SetContent(SYS::ByteBuffer&& bytes);
    // The body is in this file only.
    void SetContentFile(const std::string& path);

    const std::string& GetUrl() const { return url; }
    void SetUrl(const std::string& value) { url = value; }
    const std::string& GetContentType() const { return contentType; }
    void SetContentType(const std::string& value) { contentType = value; }
    // Null when the body is not in memory.
    const uint8_t* GetContent() const { return content ? content->data() : nullptr; }
    int32_t GetContentLength() const { return contentLength; }
    std::string GetContentAsString() const;
    bool IsContentInFile() const { return contentInFile; }
    const std::string& GetFileName() const { return fileName; }

    const boost::posix_time::ptime& GetLastModified() const { return lastModified; }
    void SetLastModified(const std::string& httpDate) { lastModified = ParseHttpDate(httpDate); }
    void SetLastModified(const boost::posix_time::ptime& time) { lastModified = time; }
    void SetLastModifiedToNow();
    const boost::posix_time::ptime& GetExpires() const { return expires; }
    void SetExpires(const std::string& httpDate) { expires = ParseHttpDate(httpDate); }
    void SetExpires(const boost::posix_time::ptime& time) { expires = time; }
    void SetExpiresInOneDay();
    const std::string& GetEntityTag() const { return entityTag; }
    void SetEntityTag(const std::string& value) { entityTag = value; }

    bool IsFromCache() const { return fromCache; }
    void SetFromCache(bool value) { fromCache = value; }
    bool IsDeleteAfterUse() const { return deleteAfterUse; }
    void SetDeleteAfterUse(bool value) { deleteAfterUse = value; }

private:
    std::string url;
    std::string contentType;
    // Filled in place by the const FillContentFromFileIfNeeded.
    mutable std::shared_ptr<const SYS::ByteBuffer> content;
    mutable int32_t contentLength = 0;
    mutable bool contentInFile = false;
    std::string fileName;
    boost::posix_time::ptime lastModified;
    boost::posix_time::ptime expires;
    std::string entityTag;
    bool fromCache = false;
    bool deleteAfterUse = true;
};

} // namespace GAF
