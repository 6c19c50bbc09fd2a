/*
 * Unbuffered disk access over a POSIX descriptor. New maps the access to open flags, rejects
 * directories and hands the descriptor to the object, whose destructor closes it. Read, Write and
 * Seek share the one position the kernel keeps for that descriptor, so a Read also moves where the
 * next Write lands.
 */
#include "library/dev/src/sys/File.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/Log.h"

namespace SYS {

Win32File* Win32File::New(const std::string& path, SYS_File::eAccess access)
{
    int flags = 0;
    switch (access) {
    case eRead:
        flags = O_RDONLY;
        break;
    case eWrite:
        flags = O_WRONLY | O_CREAT | O_TRUNC;
        break;
    case eReadWrite:
        flags = O_RDWR | O_CREAT;
        break;
    default:
        SYS_LOG_DEBUG(SysLogger(), "Win32File",
                      ">>> Brisk_ERROR: SYS_Win32DiskFileSystem::FileConstruct() - Bad access type.\n");
        return nullptr;
    }
    // The mode 0644, narrowed by the umask, matters only when this open creates the file.
    const int descriptor = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return nullptr;
    // Open succeeds on a directory for reading; it is no file.
    struct stat info;
    if (::fstat(descriptor, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(descriptor);
        return nullptr;
    }
    // A writing open may just have created the entry, which a listing taken earlier would lack.
    if (access != eRead)
        SYS_DiskFileSystem::InvalidateListing(path);
    return new Win32File(descriptor, access);
}

Win32File::Win32File(int descriptor, SYS_File::eAccess access) : SYS_File(access), descriptor(descriptor) {}

Win32File::~Win32File()
{
    if (descriptor >= 0)
        ::close(descriptor);
}

unsigned Win32File::Read(void* buffer, unsigned size)
{
    // Declared outside the branch so that it lives until the loop is done with it.
    ByteBuffer scratch;
    if (!buffer) {
        scratch.resize(size);
        buffer = scratch.data();
    }
    unsigned total = 0;
    // One call may deliver less than asked, so it repeats until size or the end: asking 100 with
    // 60 left gets 60, then 0, and returns 60.
    while (total < size) {
        const ssize_t got = ::read(descriptor, static_cast<char*>(buffer) + total, size - total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return 0;
        if (got == 0)
            break;
        total += static_cast<unsigned>(got);
    }
    return total;
}

unsigned Win32File::Write(const void* buffer, unsigned size)
{
    if (!buffer)
        return 0;
    unsigned total = 0;
    while (total < size) {
        const ssize_t put = ::write(descriptor, static_cast<const char*>(buffer) + total, size - total);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return 0;
        total += static_cast<unsigned>(put);
    }
    return total;
}

// Seek(-4, 2) in a 10-byte file moves to 6 and returns 6.
unsigned Win32File::Seek(int offset, int origin)
{
    int whence;
    switch (origin) {
    case 0:
        whence = SEEK_SET;
        break;
    case 1:
        whence = SEEK_CUR;
        break;
    case 2:
        whence = SEEK_END;
        break;
    default:
        return 0;
    }
    const off_t result = ::lseek(descriptor, offset, whence);
    if (result < 0)
        return 0xFFFFFFFFu;
    // Keeps the low 32 bits: position 0x100000005 is returned as 5.
    return static_cast<unsigned>(static_cast<uint64_t>(result) & 0xFFFFFFFFu);
}

unsigned Win32File::Tell()
{
    // Moving by 0 from the current position changes nothing and yields it.
    return Seek(0, 1);
}

unsigned Win32File::GetSize()
{
    struct stat info;
    if (::fstat(descriptor, &info) != 0)
        return 0;
    return static_cast<unsigned>(static_cast<uint64_t>(info.st_size) & 0xFFFFFFFFu);
}

} // namespace SYS
