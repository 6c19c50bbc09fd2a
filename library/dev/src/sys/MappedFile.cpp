/*
 * Maps a range of a regular file into memory read-only and serves it through plain pointers. Open
 * asks Map for a view and keeps it in a shared pointer; the getters then compute addresses from
 * that view, so no file reads are issued here. An empty file cannot be mapped, so it is remembered
 * by a flag instead: Open succeeds, yet the size is 0 and the pointers are null.
 */
#include "library/dev/src/sys/MappedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "library/dev/src/sys/Log.h"

namespace SYS {

namespace {

std::string ErrorText(int error)
{
    return std::error_code(error, std::system_category()).message();
}

} // namespace

// A read-only view of part of a file; the descriptor is closed once mapped.
class ReadOnlyMapping
{
public:
    ReadOnlyMapping(void* base, std::size_t length, std::size_t skip, unsigned size)
        : base(base), length(length), data(static_cast<const char*>(base) + skip), size(size)
    {
    }
    // Unmapping takes the page-aligned base and full length, not `data`, which may lie inside the
    // first page.
    ~ReadOnlyMapping() { ::munmap(base, length); }
    ReadOnlyMapping(const ReadOnlyMapping&) = delete;
    ReadOnlyMapping& operator=(const ReadOnlyMapping&) = delete;

    // Null and `error` set when the file cannot be mapped.
    static std::shared_ptr<ReadOnlyMapping> Map(const std::string& path, unsigned size, unsigned offset,
                                                std::string& error);

    void* const base;
    const std::size_t length;
    const char* const data;
    const unsigned size;
};

std::shared_ptr<ReadOnlyMapping> ReadOnlyMapping::Map(const std::string& path, unsigned size, unsigned offset,
                                                      std::string& error)
{
    // A FIFO would block a plain open for ever; it is refused below like any
    // file that cannot be mapped.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        error = ErrorText(errno);
        return nullptr;
    }
    struct stat info;
    if (::fstat(descriptor, &info) != 0) {
        // The error text is taken before close, which may overwrite errno.
        error = ErrorText(errno);
        ::close(descriptor);
        return nullptr;
    }
    const uint64_t fileSize = static_cast<uint64_t>(info.st_size);
    uint64_t wanted = size;
    // This size means the rest of the file: offset 100 in a 250-byte file gives 150, and an offset
    // at or past the end gives 0, refused below.
    if (size == 0xFFFFFFFFu)
        wanted = fileSize > offset ? fileSize - offset : 0;
    if (S_ISDIR(info.st_mode)) {
        error = ErrorText(EISDIR);
    } else if (!S_ISREG(info.st_mode)) {
        error = ErrorText(ENODEV);
    } else if (wanted == 0 || offset + wanted > fileSize) {
        // The sum is 64-bit, so a large offset plus size cannot wrap past this check.
        error = ErrorText(EINVAL);
    } else if (wanted > 0xFFFFFFFEu) {
        error = ErrorText(EFBIG);
    } else {
        static const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
        // mmap accepts only page-aligned offsets. With 4096-byte pages, offset 5000 and 100 bytes
        // wanted: start 4096, skip 904, length 1004.
        const uint64_t start = offset - offset % page;
        const std::size_t skip = static_cast<std::size_t>(offset - start);
        const std::size_t length = static_cast<std::size_t>(wanted) + skip;
        void* base = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, descriptor, static_cast<off_t>(start));
        if (base != MAP_FAILED) {
            ::close(descriptor);
            return std::make_shared<ReadOnlyMapping>(base, length, skip, static_cast<unsigned>(wanted));
        }
        error = ErrorText(errno);
    }
    ::close(descriptor);
    return nullptr;
}

ReadOnlyMemFile::ReadOnlyMemFile() = default;
ReadOnlyMemFile::~ReadOnlyMemFile() = default;

bool ReadOnlyMemFile::Open(const std::string& path, unsigned size, unsigned offset)
{
    empty = false;
    // Pointers handed out earlier must not be used after this, even if the new open fails.
    mapping.reset();
    std::string error;
    mapping = ReadOnlyMapping::Map(path, size, offset, error);
    if (mapping) {
        name = path;
        position = 0;
        return true;
    }
    struct stat info;
    // Map refuses a zero length, so an empty regular file is recognised here, whatever size and
    // offset were asked.
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) {
        empty = true;
        name = path;
        position = 0;
        return true;
    }
    SYS_LOG_DEBUG(SysLogger(), "ReadOnlyMemFile", "Trying to open %s: %s", path.c_str(), error.c_str());
    return false;
}

unsigned ReadOnlyMemFile::GetSize()
{
    return empty || !mapping ? 0 : mapping->size;
}

const char* ReadOnlyMemFile::GetData()
{
    return empty || !mapping ? nullptr : mapping->data;
}

const char* ReadOnlyMemFile::GetCurrentData()
{
    // At or past the end there is no current byte, hence null.
    if (empty || !mapping || position >= mapping->size)
        return nullptr;
    return mapping->data + position;
}

const char* ReadOnlyMemFile::GetDataEnd()
{
    return empty || !mapping ? nullptr : mapping->data + mapping->size;
}

} // namespace SYS
