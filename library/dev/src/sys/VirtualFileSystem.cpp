/*
 * Serves files out of packed, scrambled volumes. Opening loads numbered split parts and then the
 * main volume, checking each index before publishing it in memory. A request picks a volume by
 * path prefix, hashes the normalised path with MD5 and searches the index for the digest; the hit
 * yields a VirtualMemFile that reads and descrambles content on demand. The first word of the
 * digest is also the seed of the content masks. Volumes and the files opened from them share one
 * descriptor, so an open file stays readable after its file system loads other volumes.
 */
#include "library/dev/src/sys/VirtualFileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <libintl.h>
#include <new>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <boost/filesystem/path.hpp>

#include "library/dev/src/sys/BusErrorGuard.h"
#include "library/dev/src/sys/ByteOrder.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/Md5.h"
#include "library/dev/src/sys/MessageBox.h"
#include "library/dev/src/sys/MultiFileSystem.h"

namespace SYS {

namespace {

// Refusals to open a volume are reported as errors on the first logger; the second carries the
// detailed reasons, read failures and open traces.
const LoggerPtr sysLogger = Log::GetLogger("Quarrow.SYS");
const LoggerPtr fsLogger = Log::GetLogger("Quarrow.SYS.FileSystem");

#if defined(__x86_64__)
bool HasAvx2()
{
    // The static keeps the answer, so the processor is asked once per process.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// `blocks` runs of 64 bytes, the first word masked with `mask`; the mask of
// the word after them.
__attribute__((target("avx2"))) uint32_t UnscrambleAvx2(const uint8_t* source, uint8_t* destination,
                                                          uint32_t blocks, uint32_t mask)
{
    const uint32_t step = VirtualFileSystem::kScrambleStep;
    // Lane i starts at mask + i * step, the mask of the i-th word from here. The additions wrap
    // modulo 2^32 exactly like the scalar arithmetic in Unscramble, which lets both paths share
    // one stream.
    __m256i masks = _mm256_add_epi32(_mm256_set1_epi32(int(mask)),
                                     _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                                        _mm256_set1_epi32(int(step))));
    const __m256i eightSteps = _mm256_set1_epi32(int(8 * step));
    for (uint32_t i = 0; i < blocks; ++i, source += 64, destination += 64) {
        const __m256i next = _mm256_add_epi32(masks, eightSteps);
        // Both halves are loaded before either is stored, and the unaligned forms are used because
        // content may start at any byte offset.
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination), _mm256_xor_si256(a, masks));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + 32), _mm256_xor_si256(b, next));
        masks = _mm256_add_epi32(next, eightSteps);
    }
    return mask + blocks * 16 * step;
}
#endif

// Content bytes [begin, end) of a file: byte p is stored XOR byte p % 4 (little
// endian) of seed + (p / 4 + 1) * step. `source` holds byte `begin` first and
// `destination` receives it first; in place when both are the same.
void Unscramble(const uint8_t* source, uint8_t* destination, uint32_t begin, uint32_t end, uint32_t seed)
{
    // A mask depends on the position in the content alone, so any range can be descrambled by
    // itself and in any order. For begin 6, bytes 6 and 7 belong to word 1 and take bits 16-23 and
    // 24-31 of seed + 2 * step; the word at 8 then uses seed + 3 * step.
    const uint32_t step = VirtualFileSystem::kScrambleStep;
    uint32_t p = begin;
    for (; p < end && (p & 3); ++p)
        destination[p - begin] = source[p - begin] ^ uint8_t((seed + (p / 4 + 1) * step) >> (8 * (p & 3)));
    uint32_t mask = seed + (p / 4 + 1) * step;
#if defined(__x86_64__)
    // The wide loops consume what they can and pass the next mask on. With 200 bytes left, three
    // 64-byte blocks cover 192, the SSE2 loop is skipped for the remaining 8, and the word loop
    // below does two words.
    if (end - p >= 64 && HasAvx2()) {
        mask = UnscrambleAvx2(source + (p - begin), destination + (p - begin), (end - p) / 64, mask);
        p += (end - p) / 64 * 64;
    }
#endif
#if defined(__SSE2__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (end - p >= 32) {
        __m128i masks = _mm_setr_epi32(int(mask), int(mask + step), int(mask + 2 * step), int(mask + 3 * step));
        const __m128i fourSteps = _mm_set1_epi32(int(4 * step));
        for (; end - p >= 32; p += 32) {
            const __m128i next = _mm_add_epi32(masks, fourSteps);
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + (p - begin)));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + (p - begin) + 16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + (p - begin)), _mm_xor_si128(a, masks));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + (p - begin) + 16), _mm_xor_si128(b, next));
            masks = _mm_add_epi32(next, fourSteps);
        }
        // Lane 0 holds the mask of the first word not yet done, which is where the word loop takes
        // over.
        mask = uint32_t(_mm_cvtsi128_si32(masks));
    }
#endif
    for (; end - p >= 4; p += 4, mask += step)
        StoreLe32(destination + (p - begin), LoadLe32(source + (p - begin)) ^ mask);
    // The last, partial word: only its bytes inside the content exist.
    for (uint32_t i = 0; p + i < end; ++i)
        destination[p + i - begin] = source[p + i - begin] ^ uint8_t(mask >> (8 * i));
}

const char* const kVolumeEnds = "the volume ends before the file";

inline bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Reads exactly `length` bytes at `offset`.
bool ReadAt(int descriptor, void* buffer, std::size_t length, uint64_t offset)
{
    // pread may return fewer bytes than asked, so the loop continues until the length is met; a
    // return of 0 is the end of the file and counts as failure. It also leaves the descriptor's
    // own position alone, which matters because several open files share it.
    char* out = static_cast<char*>(buffer);
    while (length > 0) {
        const ssize_t n = ::pread(descriptor, out, length, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        out += n;
        length -= std::size_t(n);
        offset += uint64_t(n);
    }
    return true;
}

bool VolumeError(const std::string& path, const char* reason)
{
    // The constant false lets callers log and fail in a single return statement.
    SYS_LOG_WARN(fsLogger, "VirtualFileSystem", "VFS volume '%s' not loaded: %s", path.c_str(), reason);
    return false;
}

// A volume that exists but is damaged: refused like any failed open, with the
// reason for whoever reads the log.
bool RefuseVolume(const std::string& path, const char* reason)
{
    VolumeError(path, reason);
    SYS_LOG_ERROR(sysLogger, "VirtualFileSystem", "Error opening VFS file '%s' ! (invalid format?)", path.c_str());
    return false;
}

// The 4-byte word that holds content byte p starts here.
inline uint32_t WordStart(uint32_t p) { return p & ~3u; }

bool IsRegularFile(const std::string& path)
{
    // A path that cannot be examined counts as no regular file; LoadSplitParts takes that as the
    // end of the numbered parts.
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string FullPath(const char* name)
{
    // Relative names are anchored at the current path here, before part names are derived from the
    // result.
    const std::string path = MakePath(name);
    return path[0] == '/' ? path : JoinPath(GetCurrentPath(), path);
}

std::string PartPath(const std::string& fullPath, uint32_t part)
{
    // The number replaces the extension: part 1 of "/g/data.vfs" is "/g/data.001". Sixteen bytes
    // hold even the ten digits of the largest 32-bit number.
    char extension[16];
    std::snprintf(extension, sizeof extension, ".%03u", part);
    return boost::filesystem::path(fullPath).replace_extension(extension).generic_string();
}

} // namespace

const char* const VirtualFileSystem::kSplitDescriptionName = "@SplitVFS@";

// The open descriptor of a volume, closed when the volume and every file
// opened from it are gone.
class VolumeFile
{
public:
    // Takes ownership of an already open descriptor; copying is deleted because a second owner
    // would close it twice.
    VolumeFile(int descriptor, const std::string& path) : descriptor(descriptor), path(path) {}
    ~VolumeFile() { ::close(descriptor); }
    VolumeFile(const VolumeFile&) = delete;
    VolumeFile& operator=(const VolumeFile&) = delete;

    // The volume's current size, or 0 when it cannot be asked.
    uint64_t CurrentSize() const
    {
        // Asks the open descriptor and not the path, so it reports the very file being read. The 0
        // on failure makes size checks for non-empty content fail.
        struct stat info;
        return ::fstat(descriptor, &info) == 0 ? uint64_t(info.st_size) : 0;
    }

    const int descriptor;
    const std::string path;
};

// ---------------------------------------------------------------------------

void VirtualMemFile::PointerFreeDeleter::operator()(char* block) const
{
    GarbageCollector::Free(block);
}

// Nothing is read here. plainFrom equal to size means that no byte of the buffer is filled yet; it
// moves towards 0 as LoadFrom extends the plain tail downwards.
VirtualMemFile::VirtualMemFile(const std::string& path, std::shared_ptr<const VolumeFile> volume, uint64_t offset,
                               uint32_t seed, uint32_t size)
    : volume(std::move(volume)), offset(offset), seed(seed), size(size), plainFrom(size)
{
    name = path;
    position = 0;
}

VirtualMemFile::~VirtualMemFile() = default;

char* VirtualMemFile::Buffer()
{
    // The buffer has the full content size even when just a tail is wanted, so a content position
    // is also its buffer index and pointers handed out earlier stay valid as more is loaded. An
    // empty file gets no buffer.
    if (!content && size > 0) {
        // File contents hold no pointers: the collector never scans them.
        content.reset(static_cast<char*>(GarbageCollector::AllocatePointerFree(size)));
        if (!content)
            OutOfMemoryHandler(size);
    }
    return content.get();
}

const char* VirtualMemFile::GetData()
{
    // Null stands for an empty file as well as for a failed read. The pointer belongs to this
    // object and must not be used after it is gone.
    if (size == 0 || !LoadFrom(0))
        return nullptr;
    return content.get();
}

const char* VirtualMemFile::GetCurrentData()
{
    // Loads from the current position to the end and leaves the part before it unread. At the end
    // of the file the result is null.
    if (position >= size || !LoadFrom(position))
        return nullptr;
    return content.get() + position;
}

const char* VirtualMemFile::GetDataEnd()
{
    // Allocates the buffer if needed but reads nothing, so the end pointer can be taken before or
    // after the data pointer and matches it.
    return size == 0 ? nullptr : Buffer() + size;
}

unsigned VirtualMemFile::Read(void* buffer, unsigned count)
{
    if (position >= size)
        return 0;
    // Comparing with the remaining bytes avoids the overflow that position + count could cause. A
    // null buffer skips n bytes: the position moves and nothing is read.
    const uint32_t n = count < size - position ? count : size - position;
    if (buffer) {
        // What is not in the buffer yet goes from the volume straight into the
        // caller's buffer: sequential readers never hold the content twice.
        const uint32_t end = position + n;
        // The request is split at plainFrom. With size 100, plainFrom 60, position 40 and count
        // 50, end is 90: bytes 40-59 are fetched into the caller's buffer and bytes 60-89 are
        // copied from content to out + 20.
        const uint32_t fetchedEnd = end < plainFrom ? end : plainFrom;
        uint8_t* out = static_cast<uint8_t*>(buffer);
        // A failed fetch leaves the position where it was, though the caller's buffer may already
        // be partly overwritten.
        if (position < fetchedEnd && !Fetch(out, position, fetchedEnd))
            return 0;
        if (fetchedEnd < end) {
            // When the position is already past plainFrom nothing was fetched, and the copy starts
            // at the position itself.
            const uint32_t from = position > fetchedEnd ? position : fetchedEnd;
            std::memcpy(out + (from - position), content.get() + from, end - from);
        }
    }
    position += n;
    return n;
}

bool VirtualMemFile::LoadFrom(uint32_t from)
{
    if (from >= plainFrom)
        return true;
    // Only the gap below plainFrom is fetched, since descrambling bytes that are already plain
    // would scramble them again. With size 100, a request from 50 loads 48-99 and sets plainFrom
    // to 48; a later request from 0 loads 0-47.
    const uint32_t begin = WordStart(from);
    uint8_t* const bytes = reinterpret_cast<uint8_t*>(Buffer());
    if (!Fetch(bytes + begin, begin, plainFrom))
        return false;
    // Moved only after the whole gap succeeded, so bytes left by a failed fetch are never taken
    // for plain ones and the next call fetches them again.
    plainFrom = begin;
    return true;
}

bool VirtualMemFile::Fetch(uint8_t* out, uint32_t begin, uint32_t end) const
{
    // Only a mapping that could not be made falls through to pread. A failed mapped read is final
    // and has already been logged.
    if (end - begin >= kMappedFetchFrom) {
        const FetchResult mapped = FetchMapped(out, begin, end);
        if (mapped != FetchResult::NotMapped)
            return mapped == FetchResult::Done;
    }
    // In pieces that stay in the core's own cache (L2, commonly 512 KB or
    // more) between the read and the descrambling: a megabyte went out to the
    // shared cache and back.
    const uint32_t kPiece = 256 * 1024;
    for (uint32_t from = begin; from < end;) {
        const uint32_t to = end - from > kPiece ? from + kPiece : end;
        uint8_t* const piece = out + (from - begin);
        const ssize_t n = ::pread(volume->descriptor, piece, to - from, off_t(offset + from));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return ReadFailed(n == 0 ? kVolumeEnds : std::strerror(errno));
        // Each piece is descrambled as soon as it arrives, whatever its length. If pread stops
        // after 1001 bytes, the next round begins at 1001, inside a word, and Unscramble's byte
        // loop finishes that word first.
        Unscramble(piece, piece, from, from + uint32_t(n), seed);
        from += uint32_t(n);
    }
    return true;
}

// Large reads descramble straight out of a mapping of the volume, in one pass:
// a read into the buffer and a second pass over it cost about half as much
// again. A volume shrunk meanwhile raises SIGBUS in the pass, which fails the
// read like a short pread.
VirtualMemFile::FetchResult VirtualMemFile::FetchMapped(uint8_t* out, uint32_t begin, uint32_t end) const
{
    // Touching mapped pages beyond the end of the file raises SIGBUS, so a volume that is already
    // too short is refused first. The guard below covers one that shrinks after this check.
    if (volume->CurrentSize() < offset + end) {
        ReadFailed(kVolumeEnds);
        return FetchResult::Failed;
    }
    static const uint64_t page = uint64_t(::sysconf(_SC_PAGESIZE));
    const uint64_t from = offset + begin;
    // mmap accepts only page-aligned offsets. With 4096-byte pages and content at 10000, the
    // mapping starts at 8192 and skip is 1808; the length grows by the same 1808.
    const uint64_t start = from - from % page;
    const std::size_t skip = std::size_t(from - start);
    const std::size_t length = skip + (end - begin);
    // MAP_POPULATE brings the pages in up front instead of faulting on them one at a time during
    // the pass.
    void* const base = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, volume->descriptor, off_t(start));
    if (base == MAP_FAILED)
        return FetchResult::NotMapped;
    // The guarded callback receives a single context pointer and captures nothing, so its
    // arguments travel in this struct.
    struct Pass
    {
        const uint8_t* source;
        uint8_t* destination;
        uint32_t begin, end, seed;
    } pass{static_cast<const uint8_t*>(base) + skip, out, begin, end, seed};
    const bool whole = RunGuardingBusErrors(
        pass.source, end - begin,
        [](void* context) {
            const Pass& p = *static_cast<const Pass*>(context);
            Unscramble(p.source, p.destination, p.begin, p.end, p.seed);
        },
        &pass);
    ::munmap(base, length);
    // The mapping has been released by now on both outcomes. After a bus error the output is only
    // partly filled, so the caller must not treat it as content.
    if (!whole) {
        ReadFailed(kVolumeEnds);
        return FetchResult::Failed;
    }
    return FetchResult::Done;
}

bool VirtualMemFile::ReadFailed(const char* reason) const
{
    SYS_LOG_ERROR(fsLogger, "VirtualFileSystem", "Cannot read VFS file '%s' from %s: %s", name.c_str(),
                  volume->path.c_str(), reason);
    return false;
}

// ---------------------------------------------------------------------------

VirtualFileSystem::Volume::Volume() { std::memset(buckets, 0, sizeof buckets); }

VirtualFileSystem::Volume::~Volume() { Release(); }

void VirtualFileSystem::Volume::Release()
{
    // Null entries are the mark of an unloaded volume, which Lookup tests before touching the
    // buckets; that is why the buckets can keep old values. Resetting file drops this volume's
    // share, and the descriptor stays open while a VirtualMemFile still holds one.
    entries.reset();
    entryCount = 0;
    file.reset();
    dataSize = 0;
}

VirtualFileSystem::VirtualFileSystem() = default;

VirtualFileSystem::~VirtualFileSystem() { Release(); }

void VirtualFileSystem::Release()
{
    mainVolume.Release();
    splitVolumes.clear();
}

bool VirtualFileSystem::Open(const char* file, const char* common)
{
    Release();
    // Of the common name only the numbered parts are loaded, never the file of that name itself.
    // They come first, so their prefixes take precedence in ChooseVolume.
    if (common && *common && !LoadSplitParts(FullPath(common)))
        return false;
    if (!file || !*file)
        return VolumeError("", "no file name");
    const std::string full = FullPath(file);
    if (!LoadSplitParts(full))
        return false;
    lastArchivePath = full;
    return LoadVolume(full, mainVolume);
}

bool VirtualFileSystem::LoadSplitParts(const std::string& name)
{
    // Numbering must be gapless: with .001, .002 and .004 present, the search ends at the missing
    // .003 and .004 is not loaded. Having no parts at all is a success.
    for (uint32_t part = 1;; ++part) {
        const std::string partPath = PartPath(name, part);
        if (!IsRegularFile(partPath))
            return true;
        lastArchivePath = partPath;
        if (!LoadSplitVolume(partPath, part))
            return false;
    }
}

bool VirtualFileSystem::LoadVolume(const std::string& path, Volume& volume)
{
    volume.Release();
    // Without O_NONBLOCK a FIFO would block the open itself, before the
    // regular-file check below could refuse it; reads of a regular file do
    // not see the flag.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return VolumeError(path, std::strerror(errno));
    // From here the descriptor has an owner, so each early return below closes it through the
    // release guard.
    volume.file = std::make_shared<const VolumeFile>(descriptor, path);
    // A refused volume keeps nothing open.
    struct ReleaseUnlessLoaded
    {
        Volume& volume;
        ~ReleaseUnlessLoaded()
        {
            // The entries are moved in only after the last check, so null here means the load was
            // refused or threw.
            if (!volume.entries)
                volume.Release();
        }
    } releaseUnlessLoaded{volume};

    // The layout is data, index (257 bucket words, then 24-byte entries) and a 16-byte trailer
    // with the index size at +8 and the version at +12. For a 10000-byte file with two entries the
    // index takes 1028 + 48 = 1076 bytes: the data area is 8908 bytes, the buckets start at 8908,
    // the entries at 9936 and the trailer at 9984.
    struct stat info;
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))
        return RefuseVolume(path, "not a regular file");
    const uint64_t fileSize = uint64_t(info.st_size);
    uint8_t trailer[kTrailerSize];
    // The size test must come first, as the subtraction would wrap for a file shorter than the
    // trailer.
    if (fileSize < kTrailerSize || !ReadAt(descriptor, trailer, kTrailerSize, fileSize - kTrailerSize))
        return RefuseVolume(path, "no trailer");
    if (LoadLe32(trailer + 12) != kFormatVersion)
        return RefuseVolume(path, "unsupported format version");
    // Every stored number is checked against the file before anything is
    // read with it.
    const uint32_t indexSize = LoadLe32(trailer + 8);
    // The sum is made in 64 bits so that a huge stored size cannot wrap past the test. The lower
    // bound keeps the entry count below from underflowing.
    if (indexSize < kBucketTableSize || uint64_t(indexSize) + kTrailerSize > fileSize)
        return RefuseVolume(path, "index outside the file");
    const uint64_t dataSize = fileSize - kTrailerSize - indexSize;

    uint8_t bucketBytes[kBucketTableSize];
    if (!ReadAt(descriptor, bucketBytes, kBucketTableSize, dataSize))
        return RefuseVolume(path, "cannot read the bucket table");
    const uint32_t count = (indexSize - kBucketTableSize) / kEntrySize;
    // Entries whose digest begins with byte b occupy [buckets[b], buckets[b + 1]); the 257th word
    // is the end of bucket 255.
    for (int b = 0; b < 257; ++b) {
        volume.buckets[b] = LoadLe32(bucketBytes + 4 * b);
        // Lookups index the entry table with these: none may point past it.
        if (volume.buckets[b] > count)
            return RefuseVolume(path, "bucket table points past the entries");
        if (b > 0 && volume.buckets[b] < volume.buckets[b - 1])
            return RefuseVolume(path, "bucket table out of order");
    }

    ByteBuffer entryBytes(std::size_t(count) * kEntrySize);
    if (count && !ReadAt(descriptor, entryBytes.data(), entryBytes.size(), dataSize + kBucketTableSize))
        return RefuseVolume(path, "cannot read the entry table");
    std::unique_ptr<Entry[], PointerFreeDelete> entries(
        static_cast<Entry*>(GarbageCollector::AllocatePointerFree(std::size_t(count) * sizeof(Entry))));
    if (!entries)
        throw std::bad_alloc();
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = entryBytes.data() + std::size_t(i) * kEntrySize;
        for (int w = 0; w < 4; ++w)
            entries[i].key[w] = LoadLe32(p + 4 * w);
        entries[i].offset = LoadLe32(p + 16);
        entries[i].size = LoadLe32(p + 20);
        // Content past the data area would be read from the index.
        if (entries[i].offset != kDirectoryOffset && uint64_t(entries[i].offset) + entries[i].size > dataSize)
            return RefuseVolume(path, "entry outside the data area");
    }
    // Published last, because non-null entries declare the volume loaded.
    volume.entries = std::move(entries);
    volume.entryCount = count;
    volume.dataSize = dataSize;
    return true;
}

bool VirtualFileSystem::LoadSplitVolume(const std::string& path, uint32_t part)
{
    auto split = std::make_unique<SplitVolume>();
    // A temporary prefix routes the description's name to this new volume, so the ordinary open
    // path can read it. The volume must therefore be in splitVolumes before ReadSplitDescription
    // runs.
    split->prefixes.push_back(kSplitDescriptionName);
    if (!LoadVolume(path, split->volume))
        return false;
    splitVolumes.push_back(std::move(split));
    if (ReadSplitDescription(part))
        return true;
    // Dropped again so that no volume stays reachable under the temporary prefix.
    splitVolumes.pop_back();
    return RefuseVolume(path, "no valid split description");
}

bool VirtualFileSystem::ReadSplitDescription(uint32_t part)
{
    const std::unique_ptr<SYS_MemFile> description(OpenReadOnlyMem(kSplitDescriptionName));
    if (!description)
        return false;
    // The description is the part number, a text length and then prefixes separated by ';'. The
    // number must match the file's extension, which rejects a renamed part.
    uint8_t header[8];
    if (description->Read(header, 8) != 8 || LoadLe32(header) != part)
        return false;
    // The 8 header bytes were read in full, so the size is at least 8 and the subtraction cannot
    // wrap.
    const uint32_t length = LoadLe32(header + 4);
    // The stored length is outside input: never trust it beyond the file.
    if (length > description->GetSize() - 8)
        return false;
    std::string text(length, '\0');
    if (length && description->Read(&text[0], length) != length)
        return false;

    std::vector<std::string> prefixes;
    std::string::size_type start = 0;
    while (start <= text.size()) {
        std::string::size_type end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        // Empty pieces are dropped because an empty prefix would match any path: "Maps/;;Sound/;"
        // gives just "Maps/" and "Sound/".
        if (end > start)
            prefixes.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    splitVolumes.back()->prefixes = std::move(prefixes);
    return true;
}

std::size_t VirtualFileSystem::NormalizeInto(const std::string& path, char* out)
{
    // Elements are judged when their separator arrives: "Data\Maps//./../a.txt" becomes
    // "Data/a.txt". A leading separator vanishes, letter case is kept, and a final "." or ".."
    // without a separator after it stays. At most one character is written per character read,
    // which is why path.size() bytes suffice.
    std::size_t length = 0;
    std::size_t elementStart = 0;
    for (const char c : path) {
        if (!IsSeparator(c)) {
            out[length++] = c;
            continue;
        }
        const std::size_t elementLength = length - elementStart;
        if (elementLength == 0)
            continue;
        if (elementLength == 1 && out[elementStart] == '.') {
            length = elementStart;
            continue;
        }
        if (elementLength == 2 && out[elementStart] == '.' && out[elementStart + 1] == '.' && elementStart > 0) {
            // Drop ".." and the element before it, back to the separator in front of that one.
            std::size_t previous = elementStart - 1;
            // The scan starts at the separator that closes the previous element. Separators
            // already written are '/', so no other kind needs testing.
            while (previous > 0 && out[previous - 1] != '/')
                --previous;
            length = elementStart = previous;
            continue;
        }
        out[length++] = '/';
        elementStart = length;
    }
    return length;
}

template <class Use>
bool VirtualFileSystem::WithNormalized(const std::string& path, Use use)
{
    // The normal form is never longer than the path: short paths, nearly all
    // of them, are normalised on the stack without allocating.
    char onStack[kNormalizedPathCapacity];
    std::string onHeap;
    char* out = onStack;
    // The length before normalising does not decide: a 300-character path that shrinks to 200 is
    // accepted, using the heap buffer.
    if (path.size() > kNormalizedPathCapacity) {
        onHeap.resize(path.size());
        out = &onHeap[0];
    }
    const std::size_t length = NormalizeInto(path, out);
    // Cutting a longer path would give it the key of another one: refuse it.
    if (length > kNormalizedPathCapacity)
        return false;
    // The text has no terminating null and lives only during this call, so the callback must use
    // the length and copy what it keeps. On refusal it is not called.
    use(out, length);
    return true;
}

bool VirtualFileSystem::NormalizePath(const std::string& path, std::string& normalized)
{
    normalized.clear();
    return WithNormalized(path, [&normalized](const char* text, std::size_t length) { normalized.assign(text, length); });
}

bool VirtualFileSystem::ComputeKey(const std::string& path, uint8_t digest[16])
{
    return WithNormalized(path, [digest](const char* text, std::size_t length) {
        Md5Context context;
        Md5Init(context);
        Md5Update(context, text, length);
        Md5Final(context, digest);
    });
}

const VirtualFileSystem::Volume& VirtualFileSystem::ChooseVolume(const std::string& path) const
{
    // The first match in load order wins, and a path claimed by a split volume is not looked for
    // in the main one. Prefixes are compared with the path as given, before normalising, so
    // "./Maps/a" does not match "Maps/".
    for (const auto& split : splitVolumes)
        for (const std::string& prefix : split->prefixes)
            if (path.compare(0, prefix.size(), prefix) == 0)
                return split->volume;
    return mainVolume;
}

bool VirtualFileSystem::Lookup(const std::string& path, Found& found) const
{
    const Volume& volume = ChooseVolume(path);
    if (!volume.entries)
        return false;

    uint8_t digest[16];
    if (!ComputeKey(path, digest))
        return false;
    // The words are compared as little-endian numbers, word 0 first; the entries of a bucket must
    // be sorted in that same order for the search to find them.
    uint32_t key[4];
    for (int w = 0; w < 4; ++w)
        key[w] = LoadLe32(digest + 4 * w);

    uint32_t lo = volume.buckets[digest[0]];
    uint32_t hi = volume.buckets[digest[0] + 1];
    if (lo >= hi)
        return false;
    while (hi - lo > 1) {
        // The midpoint leans low: lo 4 and hi 9 give 6, after which the range is [4, 6) or [7, 9).
        const uint32_t mid = lo + (hi - lo - 1) / 2;
        const Entry& entry = volume.entries[mid];
        int order = 0;
        for (int w = 0; w < 4 && order == 0; ++w)
            order = key[w] < entry.key[w] ? -1 : key[w] > entry.key[w] ? 1 : 0;
        if (order == 0) {
            found = {&volume, &entry, key[0]};
            return true;
        }
        if (order < 0)
            hi = mid;
        else
            lo = mid + 1;
        // Going left can empty the range: lo 4 and hi 6 give mid 4 and then hi 4. The single-entry
        // test after the loop needs a range that still holds one.
        if (lo >= hi)
            return false;
    }
    const Entry& entry = volume.entries[lo];
    if (std::memcmp(entry.key, key, sizeof key) != 0)
        return false;
    // The first key word becomes the seed, so content is tied to its path: the same bytes under
    // another path are stored with other masks.
    found = {&volume, &entry, key[0]};
    return true;
}

SYS_File* VirtualFileSystem::Open(const std::string& path, SYS_File::eAccess)
{
    return OpenReadOnlyMem(path);
}

SYS_MemFile* VirtualFileSystem::OpenReadOnlyMem(const std::string& path)
{
    SYS_LOG_DEBUG(fsLogger, "VirtualFileSystem", "opening VFS file '%s' from %s", path.c_str(),
                  lastArchivePath.c_str());
    Found found;
    // The lookup has to come first, since found is filled in only when it succeeds.
    if (!Lookup(path, found) || found.entry->offset == kDirectoryOffset)
        return nullptr;
    const Entry& entry = *found.entry;
    // Entries were checked against the data area when the volume was loaded;
    // the launcher may have rewritten the volume since.
    if (entry.size > 0 && found.volume->file->CurrentSize() < uint64_t(entry.offset) + entry.size) {
        SYS_LOG_ERROR(fsLogger, "VirtualFileSystem", "Cannot read VFS file '%s' from %s: %s", path.c_str(),
                      found.volume->file->path.c_str(), "the volume ends before the file");
        return nullptr;
    }
    // The caller owns the result. It takes its own share of the volume's descriptor and refers to
    // no index entry, so it can outlive the loaded index.
    return new VirtualMemFile(path, found.volume->file, entry.offset, found.seed, entry.size);
}

bool VirtualFileSystem::IsWritable(const std::string&) { return false; }

bool VirtualFileSystem::Exists(const std::string& path)
{
    Found found;
    // True for directory entries too; use IsDirectory to tell them apart.
    return Lookup(path, found);
}

bool VirtualFileSystem::IsDirectory(const std::string& path)
{
    Found found;
    return Lookup(path, found) && found.entry->offset == kDirectoryOffset;
}

bool VirtualFileSystem::GetFileInfo(const std::string& path, bool& isDirectory, unsigned& size)
{
    Found found;
    if (!Lookup(path, found)) {
        // Both outputs are set even for a missing path, so callers never see stale values.
        isDirectory = false;
        size = 0;
        return false;
    }
    isDirectory = found.entry->offset == kDirectoryOffset;
    size = found.entry->size;
    return true;
}

// ---------------------------------------------------------------------------

VirtualFileSystem& GetStaticVirtualFileSystem()
{
    // Built on first use and kept until the process exits, so the pointer Use_VFS registers stays
    // valid.
    static VirtualFileSystem vfs;
    return vfs;
}

void Use_VFS(const char* file, const char* common)
{
    VirtualFileSystem& vfs = GetStaticVirtualFileSystem();
    // Registration comes after a successful load: when this throws, the default file system has
    // not been changed here.
    if (!vfs.Open(file, common)) {
        SYS_LOG_ERROR(sysLogger, "VirtualFileSystem", "Error opening VFS file '%s' ! (invalid format?)",
                      file ? file : "");
        throw std::runtime_error(gettext("Invalid filesystem !\n\nYou can try to reinstall the game using a full installer."));
    }
    MultiFileSystem::Instance().SetDefaultFileSystem(&vfs);
}

} // namespace SYS
