/*
 * Builds typed and string transfers on two raw byte calls that a derived class supplies. Typed
 * values travel as their in-memory bytes, so the machine's byte order is the stored one. A string
 * is a typed 32-bit length followed by a raw block: a short length is counted as a failure, while
 * a short text shows only as the result 0.
 */
#include "library/dev/src/sys/Stream.h"

#include <cstring>

unsigned SYS_Stream_ABC::CountRead(unsigned got, unsigned wanted)
{
    // The counter stops at 65535 instead of wrapping, so a non-zero count stays non-zero.
    if (got != wanted && readFailures < 0xFFFF)
        ++readFailures;
    return got;
}

unsigned SYS_Stream_ABC::CountWrite(unsigned put, unsigned wanted)
{
    if (put != wanted && writeFailures < 0xFFFF)
        ++writeFailures;
    return put;
}

#define SYS_STREAM_TYPED(type)                                                 \
    unsigned SYS_Stream_ABC::Read(type& value)                                 \
    {                                                                          \
        return CountRead(Read(static_cast<void*>(&value), sizeof(type)), sizeof(type)); \
    }                                                                          \
    unsigned SYS_Stream_ABC::Write(type value)                                 \
    {                                                                          \
        return CountWrite(Write(static_cast<const void*>(&value), sizeof(type)), sizeof(type)); \
    }

SYS_STREAM_TYPED(int64_t)
SYS_STREAM_TYPED(uint32_t)
SYS_STREAM_TYPED(int32_t)
SYS_STREAM_TYPED(float)
SYS_STREAM_TYPED(uint16_t)
SYS_STREAM_TYPED(int16_t)
SYS_STREAM_TYPED(uint8_t)
SYS_STREAM_TYPED(int8_t)

#undef SYS_STREAM_TYPED

unsigned SYS_Stream_ABC::WriteString(const char* text)
{
    if (!text)
        text = "";
    // The terminating zero is counted: "abc" is stored as length 4 plus 4 bytes, and the result is
    // 8.
    const uint32_t length = static_cast<uint32_t>(std::strlen(text) + 1);
    if (Write(length) != 4)
        return 0;
    if (Write(static_cast<const void*>(text), length) != length)
        return 0;
    return 4 + length;
}

unsigned SYS_Stream_ABC::ReadString(char (&buffer)[256])
{
    buffer[0] = '\0';
    uint32_t length = 0;
    if (Read(length) != 4)
        return 0;
    // For a length of 300, 256 bytes are kept, the last of them is overwritten by the zero, and 44
    // are skipped below.
    const unsigned kept = length < 256 ? length : 256;
    const unsigned got = Read(static_cast<void*>(buffer), kept);
    // A stored string carries its own zero, but the stream is outside input.
    buffer[got < 256 ? got : 255] = '\0';
    if (got != kept)
        return 0;
    // Whatever does not fit is consumed, so the next value reads in place.
    char scratch[256];
    uint32_t excess = length - kept;
    while (excess > 0) {
        const unsigned chunk = excess < sizeof scratch ? excess : static_cast<unsigned>(sizeof scratch);
        if (Read(static_cast<void*>(scratch), chunk) != chunk)
            return 0;
        excess -= chunk;
    }
    // Adding 4 to such a length would wrap round; 0xFFFFFFFC would give 0.
    if (length > 0xFFFFFFFFu - 4)
        return 0;
    return length + 4;
}
