// Data paths come from levels, scripts and configuration files.
#include <cstddef>
#include <cstdint>
#include <string>

#include "library/dev/src/sys/MultiFileSystem.h"

namespace {

// Every lookup here fails, so MultiFileSystem has to work through its roots, languages and mounts
// without finding anything, and the handling of the path itself is what gets tested.
class NothingFileSystem : public SYS_FileSystem
{
public:
    SYS_File* Open(const std::string&, SYS_File::eAccess) override { return nullptr; }
    SYS_MemFile* OpenReadOnlyMem(const std::string&) override { return nullptr; }
    bool IsWritable(const std::string&) override { return false; }
    bool Exists(const std::string&) override { return false; }
    bool IsDirectory(const std::string&) override { return false; }
    bool GetFileInfo(const std::string&, bool& isDirectory, unsigned& size) override
    {
        isDirectory = false;
        size = 0;
        return false;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static NothingFileSystem nothing;
    // Set up once and reused for all inputs. It is never deleted, so no destructor order at exit
    // matters.
    static SYS::MultiFileSystem* multi = [] {
        auto* fs = new SYS::MultiFileSystem();
        fs->SetDefaultFileSystem(&nothing);
        fs->AddSearchRoot("data");
        fs->AddLanguage("fr");
        fs->AddDiskDirectory("Music");
        fs->Mount("../Common", new NothingFileSystem(), true);
        return fs;
    }();
    const std::string path(reinterpret_cast<const char*>(data), size);
    const std::string found = multi->FindFile(path);
    // The result may exceed the input by at most 16 characters, room for short additions such as
    // "data/". A 10-byte path may thus give up to 26, and anything longer traps.
    if (found.size() > path.size() + 16)
        __builtin_trap();
    bool isDirectory = false;
    unsigned fileSize = 0;
    multi->GetFileInfo(path, isDirectory, fileSize);
    multi->IsWritable(path);
    return 0;
}
