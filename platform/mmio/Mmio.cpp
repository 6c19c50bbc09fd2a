/*
 * Presents a disk file or a caller's memory block as one seekable stream, walks the RIFF chunks in
 * it and lends its read buffer to callers. The Raw helpers hide which source is behind a handle
 * and move the real position. Because a refill reads ahead, reads, seeks and chunk moves first
 * call DropBuffer, which takes the real position back to the first byte not handed out. A buffered
 * reader alternates mmioAdvance with mmioSetInfo, which reports how far it got.
 */
#include "platform/mmio/Mmio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

struct MmioFile
{
    // A non-null disk selects the file source and is closed by mmioClose; otherwise memory is
    // read, which stays the caller's.
    FILE* disk = nullptr;
    const char* memory = nullptr;
    uint32_t memorySize = 0;
    uint32_t memoryPosition = 0;
    std::vector<char> buffer;
    // Bytes of the buffer not yet handed out start here.
    uint32_t bufferNext = 0;
    // bufferNext never passes bufferEnd; equal values mean that nothing is left unread.
    uint32_t bufferEnd = 0;
};

namespace {

const uint32_t kBufferSize = 16384;

int64_t RawTell(MmioFile& file)
{
    if (file.disk)
        return std::ftell(file.disk);
    return file.memoryPosition;
}

int64_t RawSize(MmioFile& file)
{
    if (!file.disk)
        return file.memorySize;
    // The size is found by seeking to the end, so the old position is put back: mmioDescend asks
    // for the size before it reads.
    const long here = std::ftell(file.disk);
    std::fseek(file.disk, 0, SEEK_END);
    const long size = std::ftell(file.disk);
    std::fseek(file.disk, here, SEEK_SET);
    return size;
}

int32_t RawRead(MmioFile& file, char* destination, uint32_t count)
{
    if (file.disk)
        return static_cast<int32_t>(std::fread(destination, 1, count, file.disk));
    const uint32_t left = file.memorySize - std::min(file.memorySize, file.memoryPosition);
    const uint32_t copied = std::min(left, count);
    // An empty memory file may have a null pointer, which memcpy must not get even for zero bytes.
    if (copied)
        std::memcpy(destination, file.memory + file.memoryPosition, copied);
    file.memoryPosition += copied;
    return static_cast<int32_t>(copied);
}

bool RawSeek(MmioFile& file, int64_t target)
{
    // The end itself is a valid target; anything past it is refused for both sources, though fseek
    // alone would accept it.
    if (target < 0 || target > RawSize(file))
        return false;
    if (file.disk)
        return std::fseek(file.disk, static_cast<long>(target), SEEK_SET) == 0;
    file.memoryPosition = static_cast<uint32_t>(target);
    return true;
}

// The logical position: what the buffer has not handed out lies before it.
int64_t LogicalTell(MmioFile& file)
{
    // With 16384 bytes read from offset 0 and 100 of them handed out: 16384 - (16384 - 100) = 100.
    return RawTell(file) - (file.bufferEnd - file.bufferNext);
}

void DropBuffer(MmioFile& file)
{
    if (file.bufferNext != file.bufferEnd)
        RawSeek(file, LogicalTell(file));
    file.bufferNext = file.bufferEnd = 0;
}

bool ReadHeader(MmioFile& file, FOURCC& id, uint32_t& size)
{
    unsigned char header[8];
    if (RawRead(file, reinterpret_cast<char*>(header), 8) != 8)
        return false;
    // RIFF numbers are little-endian; building them from single bytes gives the same value on any
    // host.
    id = FOURCC(header[0]) | FOURCC(header[1]) << 8 | FOURCC(header[2]) << 16 | FOURCC(header[3]) << 24;
    size = uint32_t(header[4]) | uint32_t(header[5]) << 8 | uint32_t(header[6]) << 16 | uint32_t(header[7]) << 24;
    return true;
}

bool ReadFourcc(MmioFile& file, FOURCC& value)
{
    unsigned char bytes[4];
    if (RawRead(file, reinterpret_cast<char*>(bytes), 4) != 4)
        return false;
    value = FOURCC(bytes[0]) | FOURCC(bytes[1]) << 8 | FOURCC(bytes[2]) << 16 | FOURCC(bytes[3]) << 24;
    return true;
}

} // namespace

HMMIO mmioOpenFile(const char* path, uint32_t)
{
    FILE* const disk = path ? std::fopen(path, "rbe") : nullptr;
    if (!disk)
        return nullptr;
    MmioFile* const file = new MmioFile;
    file->disk = disk;
    file->buffer.resize(kBufferSize);
    return file;
}

HMMIO mmioOpenMemory(const char* data, uint32_t size)
{
    if (!data && size)
        return nullptr;
    MmioFile* const file = new MmioFile;
    file->memory = data;
    file->memorySize = size;
    file->buffer.resize(kBufferSize);
    return file;
}

uint32_t mmioClose(HMMIO handle)
{
    if (!handle)
        return MMSYSERR_NOERROR;
    if (handle->disk)
        std::fclose(handle->disk);
    delete handle;
    return MMSYSERR_NOERROR;
}

int32_t mmioSeek(HMMIO handle, int32_t offset, int origin)
{
    if (!handle)
        return -1;
    // Has to come before RawTell below: SEEK_CUR counts from what the caller has consumed, not
    // from the end of the read-ahead.
    DropBuffer(*handle);
    int64_t target = offset;
    if (origin == SEEK_CUR)
        target += RawTell(*handle);
    else if (origin == SEEK_END)
        target += RawSize(*handle);
    else if (origin != SEEK_SET)
        return -1;
    return RawSeek(*handle, target) ? static_cast<int32_t>(target) : -1;
}

int32_t mmioRead(HMMIO handle, char* buffer, int32_t count)
{
    if (!handle || count < 0 || (!buffer && count))
        return -1;
    DropBuffer(*handle);
    return RawRead(*handle, buffer, static_cast<uint32_t>(count));
}

uint32_t mmioDescend(HMMIO handle, MMCKINFO* chunk, const MMCKINFO* parent, uint32_t flags)
{
    if (!handle || !chunk)
        return MMIOERR_CANNOTREAD;
    DropBuffer(*handle);
    // The caller's chunk is both search key and result, and the loop overwrites it with each
    // header, so the wanted values are saved first.
    const FOURCC wanted = chunk->ckid;
    const FOURCC wantedType = chunk->fccType;
    // The parent's size counts its type word: a RIFF at 0 with size 36 has data offset 8, so its
    // children end at 44.
    const int64_t limit = parent ? int64_t(parent->dwDataOffset) + parent->cksize : RawSize(*handle);
    for (;;) {
        const int64_t at = RawTell(*handle);
        FOURCC id = 0;
        uint32_t size = 0;
        if (at + 8 > limit || !ReadHeader(*handle, id, size))
            return MMIOERR_CHUNKNOTFOUND;
        chunk->ckid = id;
        chunk->cksize = size;
        chunk->dwDataOffset = static_cast<uint32_t>(at + 8);
        chunk->dwFlags = 0;
        chunk->fccType = 0;
        const bool riff = id == MMIO_MAKEFOURCC('R', 'I', 'F', 'F') || id == MMIO_MAKEFOURCC('L', 'I', 'S', 'T');
        if (riff && !ReadFourcc(*handle, chunk->fccType))
            return MMIOERR_CHUNKNOTFOUND;
        bool match = true;
        if (flags & MMIO_FINDCHUNK)
            match = id == wanted;
        else if (flags & MMIO_FINDRIFF)
            match = id == MMIO_MAKEFOURCC('R', 'I', 'F', 'F') && chunk->fccType == wantedType;
        // For a RIFF or LIST the position goes past the type word while dwDataOffset still points
        // at it: 12 and 8 for one at offset 0.
        if (match) {
            if (riff)
                RawSeek(*handle, at + 12);
            else
                RawSeek(*handle, at + 8);
            return MMSYSERR_NOERROR;
        }
        if (!(flags & (MMIO_FINDCHUNK | MMIO_FINDRIFF)))
            return MMSYSERR_NOERROR;
        // An odd chunk is followed by a pad byte that its size leaves out: a header at 12 with
        // size 5 has its data at 20 and the next header at 26.
        const int64_t next = at + 8 + int64_t(size) + (size & 1);
        if (next > limit || !RawSeek(*handle, next))
            return MMIOERR_CHUNKNOTFOUND;
    }
}

uint32_t mmioAscend(HMMIO handle, MMCKINFO* chunk, uint32_t)
{
    if (!handle || !chunk)
        return MMIOERR_CANNOTSEEK;
    DropBuffer(*handle);
    const int64_t end = int64_t(chunk->dwDataOffset) + chunk->cksize + (chunk->cksize & 1);
    // The clamp lets a last odd chunk without its pad byte be left: RawSeek would refuse a target
    // one past the end.
    return RawSeek(*handle, std::min(end, RawSize(*handle))) ? MMSYSERR_NOERROR : MMIOERR_CANNOTSEEK;
}

uint32_t mmioGetInfo(HMMIO handle, MMIOINFO* info, uint32_t)
{
    if (!handle || !info)
        return MMIOERR_CANNOTREAD;
    info->pchNext = handle->buffer.data() + handle->bufferNext;
    info->pchEndRead = handle->buffer.data() + handle->bufferEnd;
    return MMSYSERR_NOERROR;
}

uint32_t mmioSetInfo(HMMIO handle, const MMIOINFO* info, uint32_t)
{
    if (!handle || !info)
        return MMIOERR_CANNOTREAD;
    const char* const base = handle->buffer.data();
    // pchNext must still point into the filled part of this handle's buffer; pchEndRead is not
    // looked at.
    if (info->pchNext < base || info->pchNext > base + handle->bufferEnd)
        return MMIOERR_CANNOTREAD;
    handle->bufferNext = static_cast<uint32_t>(info->pchNext - base);
    return MMSYSERR_NOERROR;
}

uint32_t mmioAdvance(HMMIO handle, MMIOINFO* info, uint32_t flags)
{
    if (!handle)
        return MMIOERR_CANNOTREAD;
    if (info && mmioSetInfo(handle, info, 0) != MMSYSERR_NOERROR)
        return MMIOERR_CANNOTREAD;
    // Bytes the caller left unread are not lost: the position goes back to the first of them and
    // the refill starts there.
    DropBuffer(*handle);
    const int32_t read = RawRead(*handle, handle->buffer.data(), static_cast<uint32_t>(handle->buffer.size()));
    if (read < 0)
        return MMIOERR_CANNOTREAD;
    handle->bufferNext = 0;
    handle->bufferEnd = static_cast<uint32_t>(read);
    return info ? mmioGetInfo(handle, info, flags) : MMSYSERR_NOERROR;
}
