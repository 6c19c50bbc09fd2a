#pragma once

#include <cstdint>
#include <string>

#include "library/dev/src/sys/FileSystem.h"

// The local disk. Holds no state of its own beyond the shared listing cache
// of the case-insensitive lookups, so any number of instances may exist and
// be used from any thread.
class SYS_DiskFileSystem : public SYS_FileSystem
{
public:
    // Access 0 opens a read-only mapped file; other values a writable file.
    SYS_File* Open(const std::string& path, SYS_File::eAccess access) override;
    SYS_MemFile* OpenReadOnlyMem(const std::string& path) override;
    // `buffer` and `size` are not used.
    SYS_File* OpenWritableMem(const std::string& path, SYS_File::eAccess access, void* buffer = nullptr,
                              unsigned size = 0);
    bool IsWritable(const std::string& path) override;
    bool Exists(const std::string& path) override;
    bool IsDirectory(const std::string& path) override;
    bool GetFileInfo(const std::string& path, bool& isDirectory, unsigned& size) override;

    // Walks the path element by element through cached directory listings;
    // an element matches exactly first, else ignoring ASCII letter case.
    std::string FindCaseInsensitive(const std::string& path) override;
    // True only when a current listing of the path's directory shows that
    // neither `path` nor any case variant of it exists (a search then skips
    // the candidate without a stat); false when unsure.
    bool IsKnownAbsent(const std::string& path);
    // Drops the cached listing of the directory that holds `path`; every
    // write through this class does it for the files it creates.
    static void InvalidateListing(const std::string& path);
    static void InvalidateAllListings();

    // Logs the change at INFO; a failure is not reported.
    static void ChangeCurrentDirectory(const std::string& path);

    // A per-user folder of the program: the desktop folder of the given kind
    // joined with "Brisk", else the application-data path joined with `name`;
    // created when missing; empty (and logged) when it cannot be made.
    // Folder ids: 39 pictures, 13 music, 5 documents, 20 fonts.
    static std::string GetSystemSpecialDirectory(int folder, const std::string& name);
};

namespace SYS {

// The process's disk file system: the static instance until another is set.
SYS_FileSystem* GetDiskFileSystem();
void SetDiskFileSystem(SYS_FileSystem* fs);
SYS_DiskFileSystem& GetStaticDiskFileSystem();

// Paths are built with '/' separators ('\' becomes '/').
std::string MakePath(const std::string& text);
// Joins with one '/' unless the left part is empty or ends with '/' or ':',
// or the right part begins with a separator.
std::string JoinPath(const std::string& left, const std::string& right);

std::string GetCurrentPath();

// Within its scope the case-insensitive lookups of this thread take the
// current directory once instead of once a path (a search tries many).
class CurrentPathSnapshot
{
public:
    CurrentPathSnapshot();
    ~CurrentPathSnapshot();
    CurrentPathSnapshot(const CurrentPathSnapshot&) = delete;
    CurrentPathSnapshot& operator=(const CurrentPathSnapshot&) = delete;

    // The snapshot of the innermost scope (taken at the first call), or the
    // current directory when no scope is open.
    static std::string Get();
    // A number of this thread's outermost open scope, never used again; 0
    // outside any scope.
    static uint64_t Serial();
};
// The current directory as it was at the first call, for the life of the process.
std::string GetInitialPath();

bool CreateDirectory(const std::string& path);
bool CreateDirectories(const std::string& path);

} // namespace SYS
