#include "sys/DiskFileSystem.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <memory>
#include <shared_mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <boost/filesystem.hpp>

#include "sys/Log.h"
#include "sys/MappedFile.h"
#include "sys/UserFolders.h"

namespace {

const SYS::LoggerPtr& SysLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.SYS");
    return logger;
}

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

// The entries of one directory, by exact name and by lower-case name.
struct Listing
{
    std::unordered_set<std::string> names;
    std::unordered_map<std::string, std::string> byLowerName;
};

// Directory listings of the case-insensitive lookups, keyed by the lexically
// normalised absolute directory path. A missing directory is cached as an
// empty listing. Writes through the disk file system drop the listing of the
// directory they write into.
class ListingCache
{
public:
    static ListingCache& Instance()
    {
        static ListingCache cache;
        return cache;
    }

    std::shared_ptr<const Listing> Get(const std::string& key, const std::string& directory)
    {
        {
            std::shared_lock<std::shared_mutex> lock(mutex);
            const auto found = listings.find(key);
            if (found != listings.end())
                return found->second;
        }
        std::shared_ptr<const Listing> listing = Load(directory);
        std::unique_lock<std::shared_mutex> lock(mutex);
        if (listings.size() >= kMaxDirectories)
            listings.clear();
        return listings.emplace(key, std::move(listing)).first->second;
    }

    void Drop(const std::string& key)
    {
        std::unique_lock<std::shared_mutex> lock(mutex);
        listings.erase(key);
    }

    void Clear()
    {
        std::unique_lock<std::shared_mutex> lock(mutex);
        listings.clear();
    }

private:
    static const std::size_t kMaxDirectories = 16384;

    static std::shared_ptr<const Listing> Load(const std::string& directory)
    {
        auto listing = std::make_shared<Listing>();
        DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
        if (!dir)
            return listing;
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
        return listing;
    }

    std::shared_mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<const Listing>> listings;
};

// "/a/./b//../c" -> "/a/c"; the input is absolute.
std::string NormaliseAbsolute(const std::string& path)
{
    std::vector<std::string> elements;
    std::string::size_type start = 0;
    while (start <= path.size()) {
        std::string::size_type end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string element = path.substr(start, end - start);
        if (element == "..") {
            if (!elements.empty())
                elements.pop_back();
        } else if (!element.empty() && element != ".") {
            elements.push_back(element);
        }
        start = end + 1;
    }
    std::string normal;
    for (const std::string& element : elements)
        normal += "/" + element;
    return normal.empty() ? "/" : normal;
}

std::string AbsoluteKey(const std::string& cwd, const std::string& directory)
{
    if (!directory.empty() && directory[0] == '/')
        return NormaliseAbsolute(directory);
    return NormaliseAbsolute(cwd + "/" + directory);
}

std::string ParentDirectory(const std::string& path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const std::string::size_type slash = p.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? "/" : p.substr(0, slash);
}

void InvalidateAncestors(const std::string& path)
{
    std::string p = SYS::MakePath(path);
    while (!p.empty()) {
        SYS_DiskFileSystem::InvalidateListing(p);
        const std::string parent = ParentDirectory(p);
        if (parent == p)
            break;
        p = parent;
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
    const std::string p = SYS::MakePath(path);
    if (p.empty())
        return std::string();
    const std::string cwd = p[0] == '/' ? std::string() : SYS::GetCurrentPath();
    if (p[0] != '/' && cwd.empty())
        return std::string();

    std::string current = p[0] == '/' ? "/" : std::string();
    std::string::size_type start = 0;
    while (start < p.size()) {
        std::string::size_type end = p.find('/', start);
        if (end == std::string::npos)
            end = p.size();
        const std::string element = p.substr(start, end - start);
        start = end + 1;
        if (element.empty())
            continue;
        if (element == "." || element == "..") {
            current = SYS::JoinPath(current, element);
            continue;
        }
        const std::shared_ptr<const Listing> listing =
            ListingCache::Instance().Get(AbsoluteKey(cwd, current), current);
        if (listing->names.count(element)) {
            current = SYS::JoinPath(current, element);
            continue;
        }
        const auto found = listing->byLowerName.find(AsciiLower(element));
        if (found == listing->byLowerName.end())
            return std::string();
        current = SYS::JoinPath(current, found->second);
    }
    // The listings may be older than the last change made by another program.
    if (!Exists(current)) {
        ListingCache::Instance().Drop(AbsoluteKey(cwd, ParentDirectory(current)));
        return std::string();
    }
    return current;
}

void SYS_DiskFileSystem::InvalidateListing(const std::string& path)
{
    const std::string p = SYS::MakePath(path);
    if (p.empty())
        return;
    const std::string cwd = p[0] == '/' ? std::string() : SYS::GetCurrentPath();
    ListingCache::Instance().Drop(AbsoluteKey(cwd, ParentDirectory(p)));
}

void SYS_DiskFileSystem::InvalidateAllListings()
{
    ListingCache::Instance().Clear();
}

void SYS_DiskFileSystem::ChangeCurrentDirectory(const std::string& path)
{
    SYS_LOG_INFO(SysLogger(), "DiskFileSystem", "Changing current directory to %s (was in %s)", path.c_str(),
                 SYS::GetCurrentPath().c_str());
    if (::chdir(path.c_str()) != 0) {
        // Not reported: callers go on from wherever the process stands.
    }
    SYS_LOG_INFO(SysLogger(), "DiskFileSystem", "Current path is now %s", SYS::GetCurrentPath().c_str());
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
    std::vector<char> buffer(512);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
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
