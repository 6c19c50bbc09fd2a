#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "library/dev/src/gaf/DownloadCache.h"
#include "platform/sqlite/CppSQLite3.h"
#include "library/dev/src/sys/Singleton.h"
#include "library/dev/src/sys/Thread.h"

namespace GAF {

// A transaction that rolls back unless committed.
class CppSQLite3Transaction
{
public:
    explicit CppSQLite3Transaction(CppSQLite3DB& connection);
    ~CppSQLite3Transaction();
    CppSQLite3Transaction(const CppSQLite3Transaction&) = delete;
    CppSQLite3Transaction& operator=(const CppSQLite3Transaction&) = delete;

    void Commit();
    void Rollback();

private:
    CppSQLite3DB& connection;
    bool done = false;
};

// Bodies as files in "<directory>/files", their records in
// "<directory>/meta.db3". Its thread checks the cache once a start: entries
// the servers no longer serve and files no record names are removed.
class DownloadDiskCache : public DownloadCache, public SYS::Singleton<DownloadDiskCache>, public SYS::Thread
{
public:
    ~DownloadDiskCache() override;

    // Opens the cache there when the path is a new one.
    void SetDirectory(const std::string& path);
    const std::string& GetDirectory() const { return directory; }
    void Open();
    bool IsOpen() const { return open; }

    DownloadResult* Find(const std::string& url) override;
    void Remove(const std::string& url) override;
    void Set(DownloadResult& result) override;

    // "<first 128 characters of the URL>_<MD5 of the URL>_<last modified>",
    // every run of other characters than "-", "_", letters and digits made one "_".
    static std::string MakeCacheFileName(const std::string& url, const std::string& lastModified);
    // Blocks until the check of this start has ended (tests, shutdown).
    void WaitForSanityPass();

protected:
    void MainLoop() override;

private:
    friend class SYS::Singleton<DownloadDiskCache>;
    DownloadDiskCache();

    void PostInitInstance() override;

    void AddNewColumn(const std::string& name, const std::string& type);
    // Rows whose file is shorter than the length they recorded (a write cut
    // by a power loss).
    void RemoveTruncatedFiles();
    void SetDateColumnToNow(CppSQLite3DB& connection, const std::string& url, const std::string& column);
    void RemoveFromCache(CppSQLite3DB& connection, const std::string& url);
    void DeleteFileFromCache(const std::string& filename);
    void RemoveFilesNoMoreOnServer();
    void RemoveOrphanFiles();
    std::string FilesDirectory() const;
    // Sleeps unless the cache is being destroyed; false then.
    bool Pause(unsigned milliseconds);

    std::string directory;
    // Guards the main connection: it is closed and opened again by Open while
    // the downloader and the sanity thread use it.
    std::recursive_mutex mainMutex;
    CppSQLite3DB mainConnection;
    std::atomic<bool> open{false};

    std::mutex lock;
    std::condition_variable sanityCondition;
    CppSQLite3DB sanityConnection;
    bool sanityConnectionOpen = false;
    bool sanityPassEnded = false;

    std::mutex stopMutex;
    std::condition_variable stopCondition;
    std::atomic<bool> stopping{false};
};

} // namespace GAF
