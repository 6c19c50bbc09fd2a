#pragma once

#include <string>

#include "library/dev/src/sys/File.h"
#include "library/dev/src/sys/MemFile.h"

// How files are opened and tested: the disk, the multi file system and the
// virtual file system implement it. Paths are narrow strings with '/'.
// Failures are a null object or false, never an exception.
class SYS_FileSystem
{
public:
    SYS_FileSystem() = default;
    SYS_FileSystem(const SYS_FileSystem&) = delete;
    SYS_FileSystem& operator=(const SYS_FileSystem&) = delete;

    // The caller owns the file and deletes it; null when it cannot be opened.
    virtual SYS_File* Open(const std::string& path, SYS_File::eAccess access) = 0;
    virtual SYS_MemFile* OpenReadOnlyMem(const std::string& path) = 0;
    virtual bool IsWritable(const std::string& path) = 0;
    // A file or a directory.
    virtual bool Exists(const std::string& path) = 0;
    virtual bool IsDirectory(const std::string& path) = 0;
    // False (isDirectory false, size 0) when the entry does not exist; a
    // directory has size 0 unless the file system stores one.
    virtual bool GetFileInfo(const std::string& path, bool& isDirectory, unsigned& size) = 0;

    // Data is authored for a case-insensitive file system: the path of an
    // entry whose name differs from `path` only by letter case, or an empty
    // string. Only file systems whose names are case-sensitive on this
    // platform (the disk) need to answer; the default finds nothing.
    virtual std::string FindCaseInsensitive(const std::string& path);

    virtual ~SYS_FileSystem() = default;
};
