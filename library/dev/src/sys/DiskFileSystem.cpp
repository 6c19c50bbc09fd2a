#include "library/dev/src/sys/DiskFileSystem.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <boost/filesystem.hpp>

#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/MappedFile.h"
#include "library/dev/src/sys/UserFolders.h"

namespace {

const SYS::LoggerPtr& FileSystemLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.SYS.FileSystem");
    return logger;
}

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string AsciiLower(const std::string& text)
{
    std::string lower(text);
    for (char& c : lower)
        c = AsciiLower(c);
    return lower;
}

// A directory whose modification time is this close to the moment it was
// listed may change again within the same time stamp (the kernel stamps with
// a clock of a few milliseconds): its time cannot prove it unchanged. File
// systems that keep whole seconds (no nanoseconds in any stamp) need more.
const int64_t kTrustedAgeNanoseconds = 100000000;
const int64_t kTrustedAgeWholeSecondsNanoseconds = 2000000000;

int64_t Nanoseconds(const timespec& time)
{
    return int64_t(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// The entries of one directory, by exact name and by lower-case name. It
// turns stale when something is written into the directory through this
// process, or, for another process, when the directory's watch reports a
// change (or, unwatched, when its modification time shows one).
struct Listing
{
    std::unordered_set<std::string> names;
    std::unordered_map<std::string, std::string> byLowerName;
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string path; // absolute, for the time check
    int64_t modified = 0;
    bool tooRecent = false;
    // Watched for changes since before it was read: no stat proves it current.
    bool watched = false;
    mutable std::atomic<bool> stale{false};
    // The path-snapshot scope that last found it unchanged: one search of
    // many candidates checks each directory once.
    mutable std::atomic<uint64_t> checkedInScope{0};

    // One stat: whether the directory may differ from this listing. Called
    // on the case-insensitive path only; exact lookups never pay for it.
    bool Changed() const
    {
        if (stale.load(std::memory_order_acquire))
            return true;
        if (watched)
            return false;
        const uint64_t scope = SYS::CurrentPathSnapshot::Serial();
        if (scope != 0 && checkedInScope.load(std::memory_order_relaxed) == scope)
            return false;
        struct stat info;
        const bool isDirectory = ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        const bool changed = isDirectory ? !exists || tooRecent || info.st_dev != device || info.st_ino != inode ||
                                               Nanoseconds(info.st_mtim) != modified
                                         : exists;
        if (changed)
            stale.store(true, std::memory_order_release);
        else
            checkedInScope.store(scope, std::memory_order_relaxed);
        return changed;
    }

    // The name as it is on disk: exact first, else ignoring case; empty when absent.
    std::string Find(const std::string& name) const
    {
        if (names.count(name))
            return name;
        const auto found = byLowerName.find(AsciiLower(name));
        return found == byLowerName.end() ? std::string() : found->second;
    }
};

// A directory path as a caller wrote it, resolved on disk: the same path with
// the letter case found there (no listing when some element is missing), and
// every listing the resolution read; a change to any of them makes it stale.
struct DirectoryMatch
{
    std::string path;
    std::shared_ptr<const Listing> listing;
    std::vector<std::shared_ptr<const Listing>> readFrom;

    bool IsCurrent() const
    {
        for (const auto& listing : readFrom)
            if (listing->Changed())
                return false;
        return true;
    }
};

// Listings keyed by absolute directory path as built, matches by the absolute
// form of the directory as written. A write into a directory is recognised by
// its device and inode, however either side spelt the path.
class ListingCache
{
public:
    static ListingCache& Instance()
    {
        static ListingCache* cache = new ListingCache();
        return *cache;
    }

    // `cwd` is empty for an absolute `directory`.
    std::shared_ptr<const DirectoryMatch> Match(const std::string& cwd, const std::string& directory)
    {
        Poll();
        const std::string key = cwd.empty() ? directory : cwd + "/" + directory;
        {
            std::shared_lock<std::shared_mutex> lock(mutex);
            const auto found = matches.find(key);
            if (found != matches.end() && found->second->IsCurrent())
                return found->second;
        }
        std::shared_ptr<const DirectoryMatch> match = Resolve(cwd, directory);
        std::unique_lock<std::shared_mutex> lock(mutex);
        if (matches.size() >= kMaxEntries)
            matches.clear();
        matches[key] = match;
        return match;
    }

    void Invalidate(dev_t device, ino_t inode)
    {
        std::unique_lock<std::shared_mutex> lock(mutex);
        for (auto it = listings.begin(); it != listings.end();) {
            if (it->second->exists && it->second->device == device && it->second->inode == inode) {
                it->second->stale.store(true, std::memory_order_release);
                it = listings.erase(it);
            } else {
                ++it;
            }
        }
    }

    void Clear()
    {
        std::unique_lock<std::shared_mutex> lock(mutex);
        for (const auto& entry : listings)
            entry.second->stale.store(true, std::memory_order_release);
        listings.clear();
        matches.clear();
        ForgetWatches();
    }

private:
    static const std::size_t kMaxEntries = 16384;
    static const uint32_t kWatchedEvents =
        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

    ListingCache() : notify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

    // Marks stale the listings whose directories changed since the last
    // poll: once a path-snapshot scope (a search of many candidates), at
    // every lookup outside one. The kernel queues a change before the call
    // that made it returns, so a lookup after it sees it.
    void Poll()
    {
        thread_local uint64_t polledScope = 0;
        const uint64_t scope = SYS::CurrentPathSnapshot::Serial();
        if (scope != 0 && scope == polledScope)
            return;
        polledScope = scope;
        std::lock_guard<std::mutex> lock(notifyMutex);
        if (notify < 0)
            return;
        alignas(inotify_event) char events[4096];
        for (;;) {
            const ssize_t got = ::read(notify, events, sizeof events);
            if (got <= 0)
                break;
            for (const char* at = events; at < events + got;) {
                const inotify_event* const event = reinterpret_cast<const inotify_event*>(at);
                at += sizeof(inotify_event) + event->len;
                if (event->mask & IN_Q_OVERFLOW) {
                    // Events were lost: nothing watched can be trusted.
                    for (const auto& entry : watches)
                        MarkStale(entry.second);
                    watches.clear();
                    continue;
                }
                const auto range = watches.equal_range(event->wd);
                for (auto it = range.first; it != range.second; ++it)
                    MarkStale(it->second);
                watches.erase(range.first, range.second);
            }
        }
    }

    static void MarkStale(const std::weak_ptr<const Listing>& weak)
    {
        if (const std::shared_ptr<const Listing> listing = weak.lock())
            listing->stale.store(true, std::memory_order_release);
    }

    // Before the directory is read, so that no change after the reading
    // escapes; -1 when it cannot be watched (it is then checked by time).
    int Watch(const char* directory, uint64_t& generation)
    {
        std::lock_guard<std::mutex> lock(notifyMutex);
        generation = notifyGeneration;
        return notify < 0 ? -1 : ::inotify_add_watch(notify, directory, kWatchedEvents);
    }

    // False when the watches were dropped since Watch: the listing is then
    // checked by time.
    bool Register(int watch, uint64_t generation, const std::shared_ptr<const Listing>& listing)
    {
        std::lock_guard<std::mutex> lock(notifyMutex);
        if (generation != notifyGeneration)
            return false;
        watches.emplace(watch, listing);
        return true;
    }

    // Drops every watch with the listings that relied on them (stale already).
    void ForgetWatches()
    {
        std::lock_guard<std::mutex> lock(notifyMutex);
        for (const auto& entry : watches)
            MarkStale(entry.second);
        watches.clear();
        if (notify >= 0)
            ::close(notify);
        notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ++notifyGeneration;
    }

    std::shared_ptr<const DirectoryMatch> Resolve(const std::string& cwd, const std::string& directory)
    {
        auto match = std::make_shared<DirectoryMatch>();
        std::string real = !directory.empty() && directory[0] == '/' ? "/" : std::string();
        std::shared_ptr<const Listing> listing = ListingOf(cwd, real);
        match->readFrom.push_back(listing);
        std::string::size_type start = 0;
        while (start < directory.size()) {
            std::string::size_type end = directory.find('/', start);
            if (end == std::string::npos)
                end = directory.size();
            const std::string element = directory.substr(start, end - start);
            start = end + 1;
            if (element.empty())
                continue;
            const std::string actual = element == "." || element == ".." ? element : listing->Find(element);
            if (actual.empty()) {
                match->path = real;
                return match;
            }
            real = SYS::JoinPath(real, actual);
            listing = ListingOf(cwd, real);
            match->readFrom.push_back(listing);
        }
        match->path = real;
        match->listing = listing;
        return match;
    }

    std::shared_ptr<const Listing> ListingOf(const std::string& cwd, const std::string& directory)
    {
        const std::string key = cwd.empty() ? directory : cwd + "/" + directory;
        {
            std::shared_lock<std::shared_mutex> lock(mutex);
            const auto found = listings.find(key);
            if (found != listings.end() && !found->second->Changed())
                return found->second;
        }
        std::shared_ptr<const Listing> listing = Load(directory, directory.empty() ? cwd : key);
        std::unique_lock<std::shared_mutex> lock(mutex);
        if (listings.size() >= kMaxEntries) {
            for (const auto& entry : listings)
                entry.second->stale.store(true, std::memory_order_release);
            listings.clear();
            ForgetWatches();
        }
        std::shared_ptr<const Listing>& slot = listings[key];
        slot = std::move(listing);
        return slot;
    }

    // `absolute` names the same directory independently of the current one.
    std::shared_ptr<const Listing> Load(const std::string& directory, const std::string& absolute)
    {
        auto listing = std::make_shared<Listing>();
        listing->path = absolute.empty() ? "/" : absolute;
        const char* const opened = directory.empty() ? "." : directory.c_str();
        uint64_t generation = 0;
        const int watch = Watch(opened, generation);
        DIR* dir = ::opendir(opened);
        if (!dir)
            return listing;
        struct stat info;
        bool local = false;
        if (::fstat(::dirfd(dir), &info) == 0) {
            local = IsLocalFileSystem(::dirfd(dir));
            listing->exists = true;
            listing->device = info.st_dev;
            listing->inode = info.st_ino;
            listing->modified = Nanoseconds(info.st_mtim);
            timespec now;
            ::clock_gettime(CLOCK_REALTIME, &now);
            const bool wholeSeconds = info.st_mtim.tv_nsec == 0;
            listing->tooRecent = Nanoseconds(now) - listing->modified <
                                 (wholeSeconds ? kTrustedAgeWholeSecondsNanoseconds : kTrustedAgeNanoseconds);
        }
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
        // Several names that differ only by case: the first in byte order wins,
        // whatever order the directory returns them in.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            listing->byLowerName.emplace(AsciiLower(name), name);
            listing->names.insert(name);
        }
        if (watch >= 0 && listing->exists && local)
            listing->watched = Register(watch, generation, listing);
        return listing;
    }

    // Watches see every change only where this kernel makes them all: not
    // on network or user-space file systems, which other machines or
    // processes change behind it. Those keep the check by time.
    static bool IsLocalFileSystem(int descriptor)
    {
        struct statfs info;
        if (::fstatfs(descriptor, &info) != 0)
            return false;
        switch (static_cast<unsigned long>(info.f_type)) {
        case 0xEF53:     // ext2, ext3, ext4
        case 0x58465342: // xfs
        case 0x9123683E: // btrfs
        case 0x01021994: // tmpfs
        case 0x858458F6: // ramfs
        case 0xF2F52010: // f2fs
        case 0x2FC12FC1: // zfs
        case 0x794C7630: // overlayfs
            return true;
        default:
            return false;
        }
    }

    std::mutex notifyMutex;
    int notify;
    uint64_t notifyGeneration = 0;
    std::unordered_multimap<int, std::weak_ptr<const Listing>> watches;
    std::shared_mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<const Listing>> listings;
    std::unordered_map<std::string, std::shared_ptr<const DirectoryMatch>> matches;
};

// "dir/leaf" -> ("dir", "leaf"); "leaf" -> ("", "leaf"); "/leaf" -> ("/", "leaf").
void SplitLast(const std::string& path, std::string& directory, std::string& leaf)
{
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) {
        directory.clear();
        leaf = path;
        return;
    }
    directory = path.substr(0, slash == 0 ? 1 : slash);
    leaf = path.substr(slash + 1);
}

std::string ParentDirectory(const std::string& path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const std::string::size_type slash = p.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : p.substr(0, slash);
}

void InvalidateAncestors(const std::string& path)
{
    std::string p = SYS::MakePath(path);
    while (!p.empty() && p != "/" && p != ".") {
        SYS_DiskFileSystem::InvalidateListing(p);
        p = ParentDirectory(p);
    }
}

} // namespace

SYS_File* SYS_DiskFileSystem::Open(const std::string& path, SYS_File::eAccess access)
{
    if (access == SYS_File::eRead)
        return OpenReadOnlyMem(path);
    return OpenWritableMem(path, access);
}

SYS_MemFile* SYS_DiskFileSystem::OpenReadOnlyMem(const std::string& path)
{
    SYS_LOG_DEBUG(FileSystemLogger(), "DiskFileSystem", "opening file '%s' for read-only", path.c_str());
    if (!Exists(path))
        return nullptr;
    auto* file = new SYS::ReadOnlyMemFile();
    if (!file->Open(path)) {
        delete file;
        return nullptr;
    }
    return file;
}

SYS_File* SYS_DiskFileSystem::OpenWritableMem(const std::string& path, SYS_File::eAccess access, void*, unsigned)
{
    SYS_LOG_DEBUG(FileSystemLogger(), "DiskFileSystem", "opening file '%s' for write", path.c_str());
    return SYS::Win32File::New(path, access);
}

bool SYS_DiskFileSystem::IsWritable(const std::string&)
{
    return true;
}

bool SYS_DiskFileSystem::Exists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

bool SYS_DiskFileSystem::IsDirectory(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool SYS_DiskFileSystem::GetFileInfo(const std::string& path, bool& isDirectory, unsigned& size)
{
    isDirectory = false;
    size = 0;
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return false;
    isDirectory = S_ISDIR(info.st_mode);
    if (!isDirectory)
        size = static_cast<unsigned>(static_cast<uint64_t>(info.st_size) & 0xFFFFFFFFu);
    return true;
}

std::string SYS_DiskFileSystem::FindCaseInsensitive(const std::string& path)
{
    std::string p = SYS::MakePath(path);
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    std::string directory;
    std::string leaf;
    SplitLast(p, directory, leaf);
    if (leaf.empty())
        return std::string();
    const bool relative = p[0] != '/';
    const std::string cwd = relative ? SYS::CurrentPathSnapshot::Get() : std::string();
    if (relative && cwd.empty())
        return std::string();

    const std::shared_ptr<const DirectoryMatch> match = ListingCache::Instance().Match(cwd, directory);
    if (!match->listing)
        return std::string();
    const std::string actual = leaf == "." || leaf == ".." ? leaf : match->listing->Find(leaf);
    if (actual.empty())
        return std::string();
    const std::string found = SYS::JoinPath(match->path, actual);
    // Another program may have removed it since the listing was read.
    if (!Exists(found)) {
        match->listing->stale.store(true, std::memory_order_release);
        return std::string();
    }
    return found;
}

bool SYS_DiskFileSystem::IsKnownAbsent(const std::string& path)
{
    const std::string p = SYS::MakePath(path);
    if (p.empty() || p.back() == '/')
        return false;
    std::string directory;
    std::string leaf;
    SplitLast(p, directory, leaf);
    if (leaf.empty() || leaf == "." || leaf == "..")
        return false;
    const bool relative = p[0] != '/';
    const std::string cwd = relative ? SYS::CurrentPathSnapshot::Get() : std::string();
    if (relative && cwd.empty())
        return false;
    const std::shared_ptr<const DirectoryMatch> match = ListingCache::Instance().Match(cwd, directory);
    // A directory that could not be listed may still be searchable: ask the disk.
    if (!match->listing || !match->listing->exists)
        return false;
    return match->listing->Find(leaf).empty();
}

void SYS_DiskFileSystem::InvalidateListing(const std::string& path)
{
    const std::string p = SYS::MakePath(path);
    if (p.empty())
        return;
    struct stat info;
    if (::stat(ParentDirectory(p).c_str(), &info) == 0)
        ListingCache::Instance().Invalidate(info.st_dev, info.st_ino);
}

void SYS_DiskFileSystem::InvalidateAllListings()
{
    ListingCache::Instance().Clear();
}

void SYS_DiskFileSystem::ChangeCurrentDirectory(const std::string& path)
{
    SYS_LOG_INFO(SYS::SysLogger(), "DiskFileSystem", "Changing current directory to %s (was in %s)", path.c_str(),
                 SYS::GetCurrentPath().c_str());
    if (::chdir(path.c_str()) != 0) {
        // Not reported: callers go on from wherever the process stands.
    }
    SYS_LOG_INFO(SYS::SysLogger(), "DiskFileSystem", "Current path is now %s", SYS::GetCurrentPath().c_str());
}

std::string SYS_DiskFileSystem::GetSystemSpecialDirectory(int folder, const std::string& name)
{
    try {
        const std::string special = SYS::GetUserSpecialFolder(folder);
        const std::string result = special.empty() ? SYS::JoinPath(SYS::GetApplicationDataPath(), name)
                                                   : SYS::JoinPath(special, "Brisk");
        boost::filesystem::create_directories(result);
        if (!boost::filesystem::is_directory(result))
            return std::string();
        return result;
    } catch (const boost::filesystem::filesystem_error& error) {
        SYS_LOG_ERROR(FileSystemLogger(), "DiskFileSystem", "Error retrieving %s directory: %s", name.c_str(),
                      error.what());
        return std::string();
    }
}

namespace SYS {

namespace {

std::atomic<SYS_FileSystem*>& DiskFileSystemPointer()
{
    static std::atomic<SYS_FileSystem*> pointer{&GetStaticDiskFileSystem()};
    return pointer;
}

} // namespace

SYS_DiskFileSystem& GetStaticDiskFileSystem()
{
    static SYS_DiskFileSystem disk;
    return disk;
}

SYS_FileSystem* GetDiskFileSystem()
{
    return DiskFileSystemPointer().load(std::memory_order_acquire);
}

void SetDiskFileSystem(SYS_FileSystem* fs)
{
    DiskFileSystemPointer().store(fs ? fs : &GetStaticDiskFileSystem(), std::memory_order_release);
}

std::string MakePath(const std::string& text)
{
    std::string path(text);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

std::string JoinPath(const std::string& left, const std::string& right)
{
    if (right.empty())
        return left;
    if (left.empty() || left.back() == '/' || left.back() == ':' || right[0] == '/' || right[0] == '\\')
        return left + right;
    return left + "/" + right;
}

std::string GetCurrentPath()
{
    char local[1024];
    if (::getcwd(local, sizeof local))
        return local;
    if (errno != ERANGE)
        return std::string();
    std::vector<char> buffer(2 * sizeof local);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

namespace {

struct Snapshot
{
    int depth = 0;
    bool taken = false;
    uint64_t serial = 0;
    std::string path;
};

std::atomic<uint64_t> lastSnapshotSerial{0};

// Holds only uncollectable memory, so the collector need not see it.
thread_local Snapshot snapshot;

} // namespace

CurrentPathSnapshot::CurrentPathSnapshot()
{
    if (snapshot.depth++ == 0)
        snapshot.serial = lastSnapshotSerial.fetch_add(1, std::memory_order_relaxed) + 1;
}

CurrentPathSnapshot::~CurrentPathSnapshot()
{
    if (--snapshot.depth == 0) {
        snapshot.taken = false;
        snapshot.serial = 0;
    }
}

uint64_t CurrentPathSnapshot::Serial()
{
    return snapshot.serial;
}

std::string CurrentPathSnapshot::Get()
{
    if (snapshot.depth == 0)
        return GetCurrentPath();
    if (!snapshot.taken) {
        snapshot.path = GetCurrentPath();
        snapshot.taken = true;
    }
    return snapshot.path;
}

std::string GetInitialPath()
{
    static const std::string initial = GetCurrentPath();
    return initial;
}

bool CreateDirectory(const std::string& path)
{
    const std::string p = MakePath(path);
    const bool made = ::mkdir(p.c_str(), 0755) == 0;
    if (made)
        SYS_DiskFileSystem::InvalidateListing(p);
    return made || (errno == EEXIST && GetStaticDiskFileSystem().IsDirectory(p));
}

bool CreateDirectories(const std::string& path)
{
    const std::string p = MakePath(path);
    boost::system::error_code error;
    const bool made = boost::filesystem::create_directories(p, error);
    if (made)
        InvalidateAncestors(p);
    return !error && boost::filesystem::is_directory(p, error);
}

} // namespace SYS
