#pragma once

// Header only: fuzz builds link no test support.
#include <cstddef>
#include <cstdint>
#include <string>

#include "library/dev/src/sys/MemFile.h"
#include "library/dev/src/sys/MultiFileSystem.h"

namespace SYSTEST {

// The current fuzz input as the one file of a volume that is not the disk,
// mounted under "../mem" (mount prefixes are matched only on paths that
// begin with ".."), so loaders read it from memory through the file system.
class FuzzMemoryVolume : public SYS_FileSystem
{
public:
    // Mounts a volume serving `name`; `Path()` is what loaders open.
    static FuzzMemoryVolume& Mount(const std::string& name)
    {
        FuzzMemoryVolume* const volume = new FuzzMemoryVolume(name);
        SYS::MultiFileSystem::Instance().Mount(kPrefix, volume, true);
        return *volume;
    }

    // Serves `name` as the whole default file system instead, for loaders
    // that build their own path under a data folder.
    static FuzzMemoryVolume& ServeAsDefault(const std::string& name)
    {
        FuzzMemoryVolume* const volume = new FuzzMemoryVolume(name);
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(volume);
        return *volume;
    }

    void SetInput(const uint8_t* value, std::size_t length)
    {
        data = value;
        size = length;
    }
    std::string Path() const { return std::string(kPrefix) + "/" + name; }

    SYS_File* Open(const std::string& path, SYS_File::eAccess) override { return OpenReadOnlyMem(path); }
    SYS_MemFile* OpenReadOnlyMem(const std::string& path) override { return path == name ? new File(*this) : nullptr; }
    bool IsWritable(const std::string&) override { return false; }
    bool Exists(const std::string& path) override { return path == name; }
    bool IsDirectory(const std::string&) override { return false; }
    bool GetFileInfo(const std::string& path, bool& isDirectory, unsigned& length) override
    {
        isDirectory = false;
        length = static_cast<unsigned>(size);
        return path == name;
    }

private:
    static constexpr const char* kPrefix = "../mem";

    class File : public SYS_MemFile
    {
    public:
        explicit File(const FuzzMemoryVolume& volume) : volume(volume) {}
        unsigned GetSize() override { return static_cast<unsigned>(volume.size); }
        const char* GetData() override { return volume.size ? reinterpret_cast<const char*>(volume.data) : nullptr; }
        const char* GetCurrentData() override { return Tell() < GetSize() ? GetData() + Tell() : nullptr; }
        const char* GetDataEnd() override { return GetData() ? GetData() + GetSize() : nullptr; }

    private:
        const FuzzMemoryVolume& volume;
    };

    explicit FuzzMemoryVolume(std::string name) : name(std::move(name)) {}

    std::string name;
    const uint8_t* data = nullptr;
    std::size_t size = 0;
};

} // namespace SYSTEST
