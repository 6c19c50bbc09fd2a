/*
 * Serves reads, seeks and line splitting from a block of memory that a subclass supplies through
 * GetSize, GetCurrentData and GetDataEnd. One shared position links the calls: a read or a line
 * starts where the previous call stopped. Writing stores nothing and reports 0 bytes.
 */
#include "library/dev/src/sys/MemFile.h"

#include <cstring>

unsigned SYS_MemFile::Read(void* buffer, unsigned size)
{
    const unsigned fileSize = GetSize();
    if (position >= fileSize)
        return 0;
    const unsigned remaining = fileSize - position;
    const unsigned n = size < remaining ? size : remaining;
    const char* p = GetCurrentData();
    if (!p)
        return 0;
    // A null buffer copies nothing but still skips n bytes.
    if (buffer)
        std::memcpy(buffer, p, n);
    position += n;
    return n;
}

unsigned SYS_MemFile::Write(const void*, unsigned)
{
    return 0;
}

unsigned SYS_MemFile::Seek(int offset, int origin)
{
    const uint32_t size = GetSize();
    if (origin == 0)
        position = 0;
    else if (origin == 2)
        position = size;
    // A negative offset relies on unsigned wrap-around: position 10 with offset -4 gives 6, while
    // position 2 with offset -5 gives 4294967293, which the clamp below turns into the size.
    position += static_cast<uint32_t>(offset);
    if (position > size)
        position = size;
    return position;
}

namespace {

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

} // namespace

unsigned SYS_MemFile::ReadLine(char* buffer, std::size_t capacity)
{
    if (!buffer || capacity == 0)
        return 0;
    buffer[0] = '\0';
    const char* p = GetCurrentData();
    if (!p)
        return 0;
    const char* end = GetDataEnd();
    const char* q = p;
    while (q < end && !IsLineEnd(*q) && static_cast<std::size_t>(q - p) < capacity - 1)
        ++q;
    const unsigned length = static_cast<unsigned>(q - p);
    std::memcpy(buffer, p, length);
    buffer[length] = '\0';
    // The whole run of line ends is consumed, so blank lines vanish: "a\n\nb" gives "a", then "b".
    while (q < end && IsLineEnd(*q))
        ++q;
    position += static_cast<uint32_t>(q - p);
    return length;
}

unsigned SYS_MemFile::ReadLine(std::string& line)
{
    line.clear();
    const char* p = GetCurrentData();
    if (!p)
        return 0;
    const char* end = GetDataEnd();
    const char* q = p;
    while (q < end && !IsLineEnd(*q))
        ++q;
    line.assign(p, q);
    while (q < end && IsLineEnd(*q))
        ++q;
    position += static_cast<uint32_t>(q - p);
    return static_cast<unsigned>(line.size());
}
