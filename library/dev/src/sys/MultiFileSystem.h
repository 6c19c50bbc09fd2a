#pragma once

#include <string>
#include <vector>

#include "library/dev/src/sys/FileSystem.h"

namespace SYS {

// The file system through which the game opens its data: finds a path among
// the search roots and languages, then hands it to the file system that serves
// it (a mount for "..", the disk for absolute and disk data paths, else the
// default file system).
class MultiFileSystem : public SYS_FileSystem
{
public:
    static const int kMountSlots = 10;

    MultiFileSystem();
    ~MultiFileSystem() override;

    static MultiFileSystem& Instance();

    SYS_File* Open(const std::string& path, SYS_File::eAccess access) override;
    SYS_MemFile* OpenReadOnlyMem(const std::string& path) override;
    // The path as given, without search.
    bool IsWritable(const std::string& path) override;
    bool Exists(const std::string& path) override;
    bool IsDirectory(const std::string& path) override;
    bool GetFileInfo(const std::string& path, bool& isDirectory, unsigned& size) override;
    std::string FindCaseInsensitive(const std::string& path) override;

    // Adds, or replaces (deleting the old one), the file system of a prefix;
    // takes ownership of `fs` on success. False when all slots hold other
    // prefixes. With `strip` the prefix is removed before `fs` sees the path.
    bool Mount(const std::string& prefix, SYS_FileSystem* fs, bool strip);
    // Deletes the mounts, empties the search roots and the languages (which
    // keep their one empty entry); the disk data directories stay.
    void Reset();

    void AddSearchRoot(const std::string& path);
    void AddDiskDirectory(const std::string& path);
    void AddLanguage(const std::string& language);
    void SetDefaultFileSystem(SYS_FileSystem* fs);
    SYS_FileSystem* GetDefaultFileSystem() const { return defaultFileSystem; }

    // The path under which the file is found; when it is nowhere, the
    // normalised path itself.
    std::string FindFile(const std::string& path);
    // Whether the file is found and served by the disk (not a virtual file
    // system), so that its real path can be handed to a library.
    bool IsDiskFile(const std::string& path);

    const std::vector<std::string>& GetSearchRoots() const { return searchRoots; }
    const std::vector<std::string>& GetLanguages() const { return languages; }

private:
    struct Resolved
    {
        SYS_FileSystem* fs;
        std::string::size_type strip;
    };
    Resolved Resolve(const std::string& path) const;
    bool IsDiskDataPath(const std::string& path) const;
    bool BeginsWithDiskDirectory(const std::string& path, std::string::size_type from) const;
    SYS_FileSystem* DiskFileSystem() const;
    SYS_FileSystem* DefaultFileSystem() const;
    // Whether the candidate exists; `found` is its path with the letter case
    // found on disk when only a case-insensitive match exists.
    bool ExistingCandidate(const std::string& candidate, std::string& found);

    SYS_FileSystem* mounts[kMountSlots] = {};
    std::string mountPrefixes[kMountSlots];
    bool stripFlags[kMountSlots] = {};
    std::vector<std::string> diskDirectories;
    std::vector<std::string> searchRoots;
    std::vector<std::string> languages;
    SYS_FileSystem* defaultFileSystem = nullptr;
};

} // namespace SYS
