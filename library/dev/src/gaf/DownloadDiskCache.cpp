/*
 * Keeps downloaded bodies as files and their metadata in an SQLite table, so that a URL can be
 * answered from disk after a restart. Set writes the file inside the transaction that inserts its
 * row; Find reads the row, checks that the file exists and returns a result that points at it.
 * Open prepares two connections: the main one, guarded by mainMutex, and a second one, guarded by
 * lock, for the background thread. That thread makes a single pass: it rechecks entries not
 * requested for a day, then deletes files without a row. Where both mutexes are needed, lock is
 * taken before mainMutex.
 */
#include "library/dev/src/gaf/DownloadDiskCache.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <boost/regex.hpp>

#include "library/dev/src/gaf/DownloadResult.h"
#include "library/dev/src/gaf/FileDownloader.h"
#include "library/dev/src/gaf/GafLog.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/Md5.h"
#include "library/dev/src/sys/MultiFileSystem.h"

namespace GAF {

namespace {

const char* const DatabaseName = "meta.db3";
const char* const FilesDirectoryName = "files";
// Put after a minus sign as an SQLite date modifier. Find and RemoveFilesNoMoreOnServer share it,
// so the entries the pass rechecks are those Find no longer counts as fresh.
const char* const FreshPeriod = "1 day";
// Bounds the file name: 128 + 1 + 32 digest digits + 1 + 29 for an HTTP date is 191 characters,
// under the usual limit of 255.
const std::string::size_type kUrlPrefixLength = 128;
// Two connections share the file: a write of one waits for the other's.
const int kBusyTimeoutMs = 5000;
// Every lookup writes its access date: with the write-ahead log a commit
// costs no disk flush, and a crash loses at most the last dates, never the
// database.
const char* const JournalSettings = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL";

const char* const CreateTable =
    "CREATE TABLE IF NOT EXISTS files (url VARCHAR NOT NULL,filename VARCHAR NOT NULL,contentType VARCHAR,"
    "retrievalDate VARCHAR,expirationDate VARCHAR,etag VARCHAR,PRIMARY KEY (url))";
// Unique, so that deleting the file of one row cannot take away the body of another.
const char* const CreateIndex = "CREATE UNIQUE INDEX IF NOT EXISTS filename_index ON files ( filename )";
// Both access dates start at now, so a new entry counts as fresh for a day. The seventh parameter
// is contentLength, after the two dates that take none.
const char* const InsertRow =
    "INSERT INTO files ( url, filename, contentType, retrievalDate, expirationDate, etag, lastAccess, lastRequest, "
    "contentLength ) VALUES ( ?, ?, ?, ?, ?, ?, datetime('now'), datetime('now'), ? )";

// Two lowercase digits per byte, high half first: 0x4F gives "4f", and the 16 bytes give 32
// characters.
std::string Md5Hex(const std::string& text)
{
    SYS::Md5Context context;
    SYS::Md5Init(context);
    SYS::Md5Update(context, text.data(), text.size());
    uint8_t digest[16];
    SYS::Md5Final(context, digest);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const uint8_t byte : digest) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0xF];
    }
    return hex;
}

// On the disk before the row that names it commits: after a power loss a
// row never names a file shorter than it says.
void WriteWholeFile(const std::string& path, const uint8_t* data, std::size_t size)
{
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0)
        throw std::runtime_error("Could not create " + path);
    std::size_t written = 0;
    // A write may take only part of the data, so it goes on from where the last one ended. With
    // size 0 the loop is skipped, data is not read and an empty file results.
    while (written < size) {
        const ssize_t n = ::write(descriptor, data + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as a failure too, or a write that makes no progress would loop forever.
        if (n <= 0) {
            ::close(descriptor);
            throw std::runtime_error("Could not write " + path);
        }
        written += static_cast<std::size_t>(n);
    }
    const bool synced = ::fsync(descriptor) == 0;
    // The close comes first in the condition, so the descriptor is released even when the sync
    // failed.
    if (::close(descriptor) != 0 || !synced)
        throw std::runtime_error("Could not flush " + path);
    SYS_DiskFileSystem::InvalidateListing(path);
    // The new name in its directory too.
    const int folder = ::open(boost::filesystem::path(path).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Best effort: a directory that cannot be opened or synced does not fail the write.
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

// Seconds since 1970 of a file's last change; -1 when it cannot be read.
long long FileChangeDate(const std::string& path)
{
    struct stat status = {};
    return ::stat(path.c_str(), &status) == 0 ? static_cast<long long>(status.st_mtime) : -1;
}

} // namespace

// SQLite has no nested "begin", so the connection must not be inside a transaction already. When
// this throws, the destructor does not run and nothing is rolled back.
CppSQLite3Transaction::CppSQLite3Transaction(CppSQLite3DB& connection) : connection(connection)
{
    connection.ExecDML("begin transaction");
}

CppSQLite3Transaction::~CppSQLite3Transaction()
{
    if (done)
        return;
    // The destructor may run while another exception unwinds the stack; one escaping from here
    // would end the process.
    try {
        connection.ExecDML("rollback");
    } catch (const CppSQLite3Exception& e) {
        SYS_LOG_WARN(logger, "DownloadDiskCache", "Exception trying to rollback unended transaction: %s",
                     e.ErrorMessage());
    }
}

void CppSQLite3Transaction::Commit()
{
    // The flag is set only after the statement succeeded: a commit that throws leaves it false,
    // and the destructor rolls back.
    connection.ExecDML("commit");
    done = true;
}

void CppSQLite3Transaction::Rollback()
{
    connection.ExecDML("rollback");
    done = true;
}

DownloadDiskCache::DownloadDiskCache() : SYS::Thread("GAF::DownloadDiskCache") {}

DownloadDiskCache::~DownloadDiskCache()
{
    // The sanity thread uses this object: it is stopped and joined first.
    {
        // Set under the mutex that Pause waits with; otherwise a Pause that had just tested the
        // flag could fall asleep after the notification and miss it.
        std::lock_guard<std::mutex> guard(stopMutex);
        stopping = true;
    }
    stopCondition.notify_all();
    {
        // The pass holds this mutex while it works, so this line waits until it has noticed the
        // flag and ended. A thread still waiting for its connection is woken by the notification.
        std::lock_guard<std::mutex> guard(lock);
        sanityCondition.notify_all();
    }
    Join();
    sanityConnection.Close();
    std::lock_guard<std::recursive_mutex> guard(mainMutex);
    mainConnection.Close();
}

void DownloadDiskCache::PostInitInstance()
{
    // The thread may start before a directory is set: MainLoop sleeps until Open has opened the
    // sanity connection.
    Start();
}

std::string DownloadDiskCache::FilesDirectory() const
{
    return SYS::JoinPath(directory, FilesDirectoryName);
}

void DownloadDiskCache::SetDirectory(const std::string& path)
{
    // The same path does nothing, even if opening it failed before; calling Open directly tries
    // again.
    if (path == directory)
        return;
    directory = path;
    Open();
}

void DownloadDiskCache::Open()
{
    const std::string databasePath = SYS::JoinPath(directory, DatabaseName);
    {
        std::lock_guard<std::recursive_mutex> guard(mainMutex);
        // Cleared before anything is closed and set again only at the very end, so Find, Remove
        // and Set do nothing while either connection is being replaced.
        open = false;
        mainConnection.Close();
        try {
            if (!SYS::CreateDirectories(FilesDirectory()))
                throw std::runtime_error("Could not create " + FilesDirectory());
            mainConnection.Open(databasePath);
            mainConnection.SetBusyTimeout(kBusyTimeoutMs);
            mainConnection.ExecDML(JournalSettings);
            mainConnection.ExecDML(CreateTable);
            mainConnection.ExecDML(CreateIndex);
            // The table statement leaves an existing table as it is and does not name these
            // columns, so they are added one by one, to new and old databases alike.
            AddNewColumn("lastAccess", "DATETIME");
            AddNewColumn("lastRequest", "DATETIME");
            AddNewColumn("contentLength", "INTEGER");
            RemoveTruncatedFiles();
        } catch (const std::exception& e) {
            SYS_LOG_WARN(logger, "DownloadDiskCache", "Exception trying to initialize cache in %s: %s",
                         directory.c_str(), e.what());
            mainConnection.Close();
            return;
        }
    }
    // Taken after the main connection's lock is released: the sanity pass
    // holds this one and then uses the main connection.
    {
        std::lock_guard<std::mutex> guard(lock);
        try {
            // A running pass keeps the mutex to its end, so opening again waits here and cannot
            // take the connection away from it.
            sanityConnection.Close();
            sanityConnectionOpen = false;
            sanityConnection.Open(databasePath);
            sanityConnection.SetBusyTimeout(kBusyTimeoutMs);
            sanityConnection.ExecDML(JournalSettings);
            sanityConnectionOpen = true;
            sanityCondition.notify_all();
        } catch (const std::exception& e) {
            SYS_LOG_WARN(logger, "DownloadDiskCache", "Exception trying to initialize cache in %s: %s",
                         directory.c_str(), e.what());
            // Without the second connection the cache stays closed as a whole. Taking mainMutex
            // while lock is held follows the order of the sanity pass, so the two cannot deadlock.
            std::lock_guard<std::recursive_mutex> mainGuard(mainMutex);
            mainConnection.Close();
            return;
        }
    }
    open = true;
}

void DownloadDiskCache::RemoveTruncatedFiles()
{
    // Rows of older versions have no length: they are kept.
    std::vector<std::string> truncated;
    {
        // The URLs are collected first and removed after the query is closed, so that no row is
        // deleted under a running read.
        CppSQLite3Query rows =
            mainConnection.ExecQuery("SELECT url, filename, contentLength FROM files WHERE contentLength IS NOT NULL");
        for (; !rows.Eof(); rows.NextRow()) {
            const std::string path = SYS::JoinPath(FilesDirectory(), rows.GetStringField(1));
            boost::system::error_code error;
            const boost::uintmax_t size = boost::filesystem::file_size(path, error);
            // With 100 recorded, a file of 60 bytes is removed and one of 100 or 120 stays. A
            // missing file sets the error, which must be tested too because the size returned then
            // is the largest possible value. A negative record counts as 0, or the cast would make
            // it huge.
            if (error || size < static_cast<boost::uintmax_t>(std::max(0, rows.GetIntField(2))))
                truncated.push_back(rows.GetStringField(0));
        }
    }
    for (const std::string& url : truncated) {
        SYS_LOG_WARN(logger, "DownloadDiskCache", "Cached file of %s is shorter than its record, removing it",
                     url.c_str());
        RemoveFromCache(mainConnection, url);
    }
}

void DownloadDiskCache::AddNewColumn(const std::string& name, const std::string& type)
{
    // SQLite cannot add a column only if it is absent, so on a table that has it already the
    // statement throws and the exception is taken as the normal case. Name and type become part of
    // the SQL text; callers pass constants.
    try {
        mainConnection.ExecDML("ALTER TABLE files ADD COLUMN " + name + " " + type);
    } catch (const CppSQLite3Exception& e) {
        SYS_LOG_DEBUG(logger, "DownloadDiskCache", "%s column already exists (%s)", name.c_str(), e.ErrorMessage());
    }
}

void DownloadDiskCache::SetDateColumnToNow(CppSQLite3DB& connection, const std::string& url, const std::string& column)
{
    // The mutex is recursive because Find and Set call this while holding it. A failure is only
    // logged, so a date that cannot be written does not spoil a lookup.
    std::lock_guard<std::recursive_mutex> guard(mainMutex);
    try {
        // A column name cannot be bound as a parameter, so it is joined into the text; the URL is
        // bound.
        CppSQLite3Statement update =
            connection.CompileStatement("UPDATE files SET " + column + " = datetime('now') WHERE url = ?");
        update.Bind(1, url);
        update.ExecDML();
    } catch (const CppSQLite3Exception& e) {
        SYS_LOG_WARN(logger, "DownloadDiskCache", "Exception trying to mark access to url %s: %s", url.c_str(),
                     e.ErrorMessage());
    }
}

DownloadResult* DownloadDiskCache::Find(const std::string& url)
{
    std::lock_guard<std::recursive_mutex> guard(mainMutex);
    if (!open)
        return nullptr;
    try {
        std::string filename, expirationDate, retrievalDate, etag, contentType;
        bool fresh = false;
        {
            // SQLite's datetime text is UTC with the largest unit first, so comparing it as text
            // orders it by time. A last request 23 hours ago gives 1, one 25 hours ago gives 0.
            CppSQLite3Statement select = mainConnection.CompileStatement(
                std::string("SELECT filename, expirationDate, retrievalDate, etag, contentType, lastRequest > "
                            "datetime('now','-") +
                FreshPeriod + "') as fresh FROM files WHERE url = ?");
            select.Bind(1, url);
            CppSQLite3Query row = select.ExecQuery();
            if (row.Eof()) {
                SYS_LOG_DEBUG(logger, "DownloadDiskCache", "%s not found in cache", url.c_str());
                return nullptr;
            }
            SYS_LOG_DEBUG(logger, "DownloadDiskCache", "Found %s in cache", url.c_str());
            // Copied out so that the statement and its row are closed at the end of this block,
            // before the same row is updated or removed below.
            filename = row.GetStringField(0);
            expirationDate = row.GetStringField(1);
            retrievalDate = row.GetStringField(2);
            etag = row.GetStringField(3);
            contentType = row.GetStringField(4);
            fresh = row.GetIntField(5) == 1;
        }
        SetDateColumnToNow(mainConnection, url, "lastAccess");
        const std::string path = SYS::JoinPath(FilesDirectory(), filename);
        // A row whose file has disappeared is dropped and reported as a miss, so the URL can be
        // stored afresh.
        if (!SYS::MultiFileSystem::Instance().Exists(path)) {
            Remove(url);
            return nullptr;
        }
        DownloadResult* const result = new DownloadResult;
        result->SetUrl(url);
        // A fresh entry expires a day from now, whether the stored date is earlier or later.
        // Otherwise the stored date decides, and one that does not parse makes the result expired.
        if (fresh)
            result->SetExpiresInOneDay();
        else
            result->SetExpires(expirationDate);
        // The retrievalDate column holds the last-modified date that Set was given, not the time
        // of the download.
        result->SetLastModified(retrievalDate);
        result->SetEntityTag(etag);
        // Only the path is set: the body stays on disk and the length reads 0 until the result
        // loads it.
        result->SetContentFile(path);
        result->SetContentType(contentType);
        result->SetFromCache(true);
        return result;
    } catch (const CppSQLite3Exception& e) {
        SYS_LOG_WARN(logger, "DownloadDiskCache", "Exception trying to find url %s in cache: %s", url.c_str(),
                     e.ErrorMessage());
        return nullptr;
    }
}

void DownloadDiskCache::Remove(const std::string& url)
{
    std::lock_guard<std::recursive_mutex> guard(mainMutex);
    if (open)
        RemoveFromCache(mainConnection, url);
}

void DownloadDiskCache::RemoveFromCache(CppSQLite3DB& connection, const std::string& url)
{
    // Taken for either connection, so the sanity thread's removal cannot fall between the steps of
    // a Find or Set.
    std::lock_guard<std::recursive_mutex> guard(mainMutex);
    try {
        std::string filename;
        {
            CppSQLite3Statement select = connection.CompileStatement("SELECT filename FROM files WHERE url = ?");
            select.Bind(1, url);
            CppSQLite3Query row = select.ExecQuery();
            if (row.Eof())
                return;
            // The name must be read before the row goes, as nothing else links the URL to its
            // file.
            filename = row.GetStringField(0);
        }
        SYS_LOG_DEBUG(logger, "DownloadDiskCache", "Removing %s from cache", url.c_str());
        CppSQLite3Statement remove = connection.CompileStatement("delete from files where url = ?");
        remove.Bind(1, url);
        remove.ExecDML();
        // The row goes first: a stop between the two steps leaves an orphan for the sanity pass,
        // not a row without a body. If deleting the row throws, the file is kept.
        DeleteFileFromCache(filename);
    } catch (const CppSQLite3Exception& e) {
        SYS_LOG_WARN(logger, "DownloadDiskCache", "Exception removing %s from cache: %s", url.c_str(),
                     e.ErrorMessage());
    }
}

void DownloadDiskCache::DeleteFileFromCache(const std::string& filename)
{
    // An empty name would name the directory of the files itself.
    if (filename.empty())
        return;
    const std::string path = SYS::JoinPath(FilesDirectory(), filename);
    SYS_LOG_DEBUG(logger, "DownloadDiskCache", "Removing %s", path.c_str());
    try {
        // A file that is already gone is no error here. Other failures are logged, and the file is
        // left for a later orphan search.
        boost::filesystem::remove(path);
        SYS_DiskFileSystem::InvalidateListing(path);
    } catch (const std::exception& e) {
        SYS_LOG_WARN(logger, "DownloadDiskCache", "Exception removing %s: %s", path.c_str(), e.what());
    }
}

void DownloadDiskCache::Set(DownloadResult& result)
{
    std::lock_guard<std::recursive_mutex> guard(mainMutex);
    if (!open)
        return;
    const std::string& url = result.GetUrl();
    // A result that came from the cache only renews its last request, which makes the entry fresh
    // again. Going on would delete the file that its body may still be in.
    if (result.IsFromCache()) {
        SetDateColumnToNow(mainConnection, url, "lastRequest");
        return;
    }
    std::string path;
    try {
        // The URL is the primary key, so the old row must go before the insert. This happens
        // before the transaction begins: if the insert fails, the old entry stays removed.
        Remove(url);
        // Declared before the statement, so on an exception the statement is closed first and the
        // rollback follows, both before the handler below deletes the file.
        CppSQLite3Transaction transaction(mainConnection);
        const std::string lastModified = FormatHttpDate(result.GetLastModified());
        const std::string filename = MakeCacheFileName(url, lastModified);
        CppSQLite3Statement insert = mainConnection.CompileStatement(InsertRow);
        insert.Bind(1, url);
        insert.Bind(2, filename);
        insert.Bind(3, result.GetContentType());
        insert.Bind(4, lastModified);
        insert.Bind(5, FormatHttpDate(result.GetExpires()));
        insert.Bind(6, result.GetEntityTag());
        // Must come before the length is bound: a body that is only in a file has length 0 until
        // it is loaded.
        result.FillContentFromFileIfNeeded();
        insert.Bind(7, result.GetContentLength());
        insert.ExecDML();
        path = SYS::JoinPath(FilesDirectory(), filename);
        // Written after the insert but before the commit: a failed write rolls the row back, and a
        // committed row has its whole file.
        WriteWholeFile(path, result.GetContent(), static_cast<std::size_t>(result.GetContentLength()));
        transaction.Commit();
    } catch (const std::exception& e) {
        SYS_LOG_WARN(logger, "DownloadDiskCache", "Exception adding %s in cache: %s", url.c_str(), e.what());
        // A file half written for a row rolled back would be an orphan.
        if (!path.empty())
            std::remove(path.c_str());
    }
}

std::string DownloadDiskCache::MakeCacheFileName(const std::string& url, const std::string& lastModified)
{
    // The digest keeps URLs that share their first 128 characters apart.
    static const boost::regex unsafe("[^-_a-zA-Z0-9]+");
    const std::string name = url.substr(0, kUrlPrefixLength) + "_" + Md5Hex(url) + "_" + lastModified;
    // A run of unsafe characters becomes one underscore: "a/b?c=1" gives "a_b_c_1". An underscore
    // already there is kept, so "a_?b" gives "a__b". No slash is left, so the name stays inside
    // the files directory.
    return boost::regex_replace(name, unsafe, "_");
}

bool DownloadDiskCache::Pause(unsigned milliseconds)
{
    std::unique_lock<std::mutex> guard(stopMutex);
    // The wait returns the value of the predicate: true as soon as stopping is set, even before
    // the wait began, and false when the time ran out. The negation makes true mean "carry on".
    return !stopCondition.wait_for(guard, std::chrono::milliseconds(milliseconds), [this] { return stopping.load(); });
}

void DownloadDiskCache::WaitForSanityPass()
{
    std::unique_lock<std::mutex> guard(lock);
    // The flag is not reset, so once the pass has ended later calls return at once. If the cache
    // was not opened, this waits for an Open and its pass, or for destruction.
    sanityCondition.wait(guard, [this] { return sanityPassEnded || stopping; });
}

void DownloadDiskCache::MainLoop()
{
    SYS_LOG_DEBUG(logger, "DownloadDiskCache", "Started sanity check thread");
    std::unique_lock<std::mutex> guard(lock);
    // The wait gives the mutex up while it sleeps, which lets Open set the connection. Afterwards
    // the mutex is held for the whole pass.
    sanityCondition.wait(guard, [this] { return sanityConnectionOpen || stopping; });
    if (!stopping) {
        RemoveFilesNoMoreOnServer();
        RemoveOrphanFiles();
    }
    // Set also when the pass was skipped or cut short, so that waiting callers are released.
    sanityPassEnded = true;
    sanityCondition.notify_all();
}

void DownloadDiskCache::RemoveFilesNoMoreOnServer()
{
    try {
        std::vector<std::string> urls;
        {
            // A comparison with NULL is not true in SQL, so rows that have no last request need
            // the second condition. The list is copied so that no read stays open during the
            // checks.
            CppSQLite3Query rows = sanityConnection.ExecQuery(
                std::string("SELECT url FROM files WHERE lastRequest < datetime('now','-") + FreshPeriod +
                "') OR lastRequest IS NULL");
            for (; !rows.Eof(); rows.NextRow())
                urls.push_back(rows.GetStringField(0));
        }
        for (const std::string& url : urls) {
            if (stopping)
                return;
            SYS_LOG_DEBUG(logger, "DownloadDiskCache", "Checking cached url %s", url.c_str());
            // Asked without holding mainMutex, so lookups go on during the check. A kept entry
            // gets a new last request and is fresh for another day.
            if (FileDownloader::Get().CanKeepInCache(url)) {
                SetDateColumnToNow(mainConnection, url, "lastRequest");
            } else {
                SYS_LOG_DEBUG(logger, "DownloadDiskCache", "%s should not be cached anymore, removing from cache",
                              url.c_str());
                RemoveFromCache(sanityConnection, url);
            }
            if (!Pause(1))
                return;
        }
    } catch (const CppSQLite3Exception& e) {
        SYS_LOG_WARN(logger, "DownloadDiskCache", "Checking cached files: %s", e.ErrorMessage());
    }
}

void DownloadDiskCache::RemoveOrphanFiles()
{
    try {
        std::vector<std::string> names;
        // Names are gathered before anything is deleted, so that the directory does not change
        // under the iterator.
        for (boost::filesystem::directory_iterator it(FilesDirectory()), end; it != end; ++it)
            names.push_back(it->path().filename().string());
        CppSQLite3Statement count = sanityConnection.CompileStatement("select count(*) from files where filename = ?");
        // The limit used when the table is empty: files changed after the pass began are then left
        // alone.
        const long long passStart = static_cast<long long>(std::time(nullptr));
        for (const std::string& name : names) {
            {
                // No row of this process is between its file and its commit
                // while the lock is held; a file newer than the newest row
                // may still be waiting for its own (another client's).
                std::lock_guard<std::recursive_mutex> guard(mainMutex);
                long long newest = passStart;
                {
                    // The inner max compares the two dates of one row and returns NULL if either
                    // is NULL, hence the ifnull; the outer one runs over all rows. An empty table
                    // gives one row holding NULL, and the start of the pass stays the limit.
                    CppSQLite3Query row = sanityConnection.ExecQuery(
                        "SELECT max(max(ifnull(CAST(strftime('%s', lastAccess) AS INTEGER), 0), "
                        "ifnull(CAST(strftime('%s', lastRequest) AS INTEGER), 0))) FROM files");
                    if (!row.Eof() && !row.FieldIsNull(0))
                        newest = std::stoll(row.GetStringField(0));
                }
                const long long changed = FileChangeDate(SYS::JoinPath(FilesDirectory(), name));
                count.Bind(1, name);
                bool referenced = false;
                {
                    CppSQLite3Query row = count.ExecQuery();
                    referenced = !row.Eof() && row.GetIntField(0, 0) != 0;
                }
                // SQLite refuses to bind a statement that has been stepped and not reset, so this
                // is needed before the next name.
                count.Reset();
                // Both dates are seconds since 1970. With newest at 1000, an unreferenced file
                // changed at 990 is deleted and one changed at 1010 is left for a later start; -1,
                // an unreadable date, keeps the file.
                if (!referenced && changed >= 0 && changed <= newest)
                    DeleteFileFromCache(name);
            }
            // Runs after mainMutex is released, so lookups get their turn between files. Sixty
            // files take about a minute, and destruction ends the wait early.
            if (!Pause(1000))
                return;
        }
    } catch (const std::exception& e) {
        SYS_LOG_WARN(logger, "DownloadDiskCache", "Exception searching orphans: %s", e.what());
    }
}

} // namespace GAF
