#pragma once

// Multimedia file I/O: RIFF chunk navigation and buffered reading over a disk
// file or a block of memory (the "MEM " procedure).
#include <cstdint>

extern "C" {

typedef uint32_t FOURCC;
typedef struct MmioFile* HMMIO;

struct MMCKINFO
{
    FOURCC ckid;
    uint32_t cksize;
    FOURCC fccType;
    uint32_t dwDataOffset;
    uint32_t dwFlags;
};

// What a buffered reader sees of the I/O buffer.
struct MMIOINFO
{
    const char* pchNext;
    const char* pchEndRead;
};

#define MMIO_MAKEFOURCC(a, b, c, d) \
    (FOURCC(uint8_t(a)) | (FOURCC(uint8_t(b)) << 8) | (FOURCC(uint8_t(c)) << 16) | (FOURCC(uint8_t(d)) << 24))

enum : uint32_t
{
    MMIO_READ = 0x0000,
    MMIO_ALLOCBUF = 0x00010000,
    MMIO_FINDCHUNK = 0x0010,
    MMIO_FINDRIFF = 0x0020,
    MMSYSERR_NOERROR = 0,
    MMIOERR_CHUNKNOTFOUND = 265,
    MMIOERR_CANNOTSEEK = 266,
    MMIOERR_CANNOTREAD = 267,
};

// Null when the file cannot be opened.
HMMIO mmioOpenFile(const char* path, uint32_t flags);
// Reads the caller's block in place; the block must outlive the handle.
HMMIO mmioOpenMemory(const char* data, uint32_t size);
uint32_t mmioClose(HMMIO handle);
// The new position, -1 on failure.
int32_t mmioSeek(HMMIO handle, int32_t offset, int origin);
// The bytes read, 0 at the end, -1 on failure.
int32_t mmioRead(HMMIO handle, char* buffer, int32_t count);
// Enters the next chunk (with FINDCHUNK/FINDRIFF the next of that id, within
// the parent when one is given); the position is then its data.
uint32_t mmioDescend(HMMIO handle, MMCKINFO* chunk, const MMCKINFO* parent, uint32_t flags);
// Moves past the end of the chunk (and its pad byte).
uint32_t mmioAscend(HMMIO handle, MMCKINFO* chunk, uint32_t flags);
// Buffered reading: the current buffer, refilled by mmioAdvance.
uint32_t mmioGetInfo(HMMIO handle, MMIOINFO* info, uint32_t flags);
uint32_t mmioSetInfo(HMMIO handle, const MMIOINFO* info, uint32_t flags);
// Refills the buffer from the current file position; an empty buffer at the end.
uint32_t mmioAdvance(HMMIO handle, MMIOINFO* info, uint32_t flags);

} // extern "C"
