// The web engine hands "vfs:/" paths from pages to the stream: any UTF-16
// text must open a file below the data directory or fail cleanly.
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "library/dev/src/sys/testing/FuzzInputFile.h"
#include "library/dev/src/wdx/VfsStream.h"

namespace {

// Creates a scratch directory with one readable page and makes it the working directory, since the
// stream is constructed without being told of any directory.
std::string MakeDataDirectory()
{
    const std::string directory = SYSTEST::MakeFuzzScratchDir("lumen-vfs");
    const std::string page = directory + "/index.html";
    FILE* const file = std::fopen(page.c_str(), "wb");
    if (!file)
        std::abort();
    std::fputs("<title>seed</title>", file);
    std::fclose(file);
    if (chdir(directory.c_str()) != 0)
        std::abort();
    return directory;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const SYSTEST::FuzzInputFile quiet("unused");
    static const std::string directory = MakeDataDirectory();
    std::u16string path;
    // Two bytes make one unit, low byte first: 0x2F 0x00 is "/". An odd last byte is dropped, and
    // unpaired surrogates can occur.
    for (std::size_t i = 0; i + 1 < size; i += 2)
        path += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    WDX::VfsStream stream;
    // Cleared first, so that the 2 (ENOENT) demanded after a failure must have been set by this
    // Open.
    errno = 0;
    const int64_t handle = stream.Open(path);
    if (handle == -1) {
        if (errno != 2)
            std::abort();
        return 0;
    }
    if (handle <= 0)
        std::abort();
    char buffer[64];
    while (stream.Read(handle, buffer, sizeof buffer) > 0) {
    }
    stream.Close(handle);
    // Closing a handle twice must do no harm: the count of open files still has to be 0.
    stream.Close(handle);
    if (WDX::VfsStream::GetOpenFileCount() != 0)
        std::abort();
    return 0;
}
