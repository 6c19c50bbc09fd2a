// Volumes come from the installation directory: a damaged or hostile file
// must be refused or served within its bounds, never crash the reader.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <log4cxx/logger.h>

#include "library/dev/src/sys/VirtualFileSystem.h"
#include "library/dev/src/sys/testing/FuzzInputFile.h"

namespace {

std::string dir;

void WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    if (size && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);
}

volatile unsigned sink;

void Exercise(SYS::VirtualFileSystem& vfs)
{
    static const char* const names[] = {"a.txt", "Levels/a.wld", "Levels", "empty.txt", "Models/big.bin",
                                        "@SplitVFS@", "Models/m.mdx", "tail3"};
    for (const char* name : names) {
        bool isDirectory = false;
        unsigned size = 0;
        sink = sink + vfs.Exists(name) + vfs.IsDirectory(name) + vfs.GetFileInfo(name, isDirectory, size);
        const std::unique_ptr<SYS_MemFile> file(vfs.OpenReadOnlyMem(name));
        if (!file)
            continue;
        const unsigned fileSize = file->GetSize();
        // Read descrambles while it copies, the data accessors in place: both,
        // from an unaligned position first.
        char piece[13];
        file->Seek(int(fileSize / 3 + 1), 0);
        for (unsigned n; (n = file->Read(piece, sizeof piece)) > 0;)
            sink = sink + uint8_t(piece[n - 1]);
        file->Seek(int(fileSize / 2 + 1), 0);
        if (const char* p = file->GetCurrentData())
            sink = sink + uint8_t(p[0]) + uint8_t(p[fileSize - file->Tell() - 1]);
        if (const char* p = file->GetData())
            for (unsigned i = 0; i < fileSize; ++i)
                sink = sink + uint8_t(p[i]);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    dir = SYSTEST::MakeFuzzScratchDir("vfs-fuzz");
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The same bytes as a main volume, then as the first split part of one.
    const std::string main = dir + "/main.vfs";
    const std::string split = dir + "/split.vfs";
    WriteFile(main, data, size);
    WriteFile(dir + "/split.001", data, size);
    WriteFile(split, data, size);

    SYS::VirtualFileSystem vfs;
    vfs.Open(main.c_str(), nullptr);
    Exercise(vfs);
    vfs.Open(split.c_str(), nullptr);
    Exercise(vfs);
    return 0;
}
