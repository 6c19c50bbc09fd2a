#include "sys/VirtualFileSystem.h"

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

#include <boost/filesystem/path.hpp>

#include "sys/ByteOrder.h"
#include "sys/DiskFileSystem.h"
#include "sys/Log.h"
#include "sys/Md5.h"
#include "sys/MessageBox.h"
#include "sys/MultiFileSystem.h"

namespace SYS {

namespace {

const LoggerPtr sysLogger = Log::GetLogger("Quarrow.SYS");
const LoggerPtr fsLogger = Log::GetLogger("Quarrow.SYS.FileSystem");

// Views start on a multiple of it; read once, when a file system is built.
std::size_t allocationGranularity = 0;

// Content bytes [begin, end) of a file: byte p is stored XOR byte p % 4 (little
// endian) of seed + (p / 4 + 1) * step. `source` points at content byte 0,
// `destination` receives byte `begin` first; in place when it is source + begin.
void Unscramble(const uint8_t* source, uint8_t* destination, uint32_t begin, uint32_t end, uint32_t seed)
{
    const uint32_t step = VirtualFileSystem::kScrambleStep;
    uint32_t p = begin;
    for (; p < end && (p & 3); ++p)
        destination[p - begin] = source[p] ^ uint8_t((seed + (p / 4 + 1) * step) >> (8 * (p & 3)));
    uint32_t mask = seed + (p / 4 + 1) * step;
#if defined(__SSE2__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (end - p >= 32) {
        __m128i masks = _mm_setr_epi32(int(mask), int(mask + step), int(mask + 2 * step), int(mask + 3 * step));
        const __m128i fourSteps = _mm_set1_epi32(int(4 * step));
        for (; end - p >= 32; p += 32) {
            const __m128i next = _mm_add_epi32(masks, fourSteps);
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + p));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + p + 16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + (p - begin)), _mm_xor_si128(a, masks));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + (p - begin) + 16), _mm_xor_si128(b, next));
            masks = _mm_add_epi32(next, fourSteps);
        }
        mask = uint32_t(_mm_cvtsi128_si32(masks));
    }
#endif
    for (; end - p >= 4; p += 4, mask += step)
        StoreLe32(destination + (p - begin), LoadLe32(source + p) ^ mask);
    // The last, partial word: only its bytes inside the content exist.
    for (uint32_t i = 0; p + i < end; ++i)
        destination[p + i - begin] = source[p + i] ^ uint8_t(mask >> (8 * i));
}

inline bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Reads exactly `length` bytes at `offset`.
bool ReadAt(int descriptor, void* buffer, std::size_t length, uint64_t offset)
{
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

bool IsRegularFile(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string FullPath(const char* name)
{
    const std::string path = MakePath(name);
    return path[0] == '/' ? path : JoinPath(GetCurrentPath(), path);
}

std::string PartPath(const std::string& fullPath, uint32_t part)
{
    char extension[16];
    std::snprintf(extension, sizeof extension, ".%03u", part);
    return boost::filesystem::path(fullPath).replace_extension(extension).generic_string();
}

} // namespace

const char* const VirtualFileSystem::kSplitDescriptionName = "@SplitVFS@";

// ---------------------------------------------------------------------------

VirtualMemFile::VirtualMemFile(const std::string& path, void* viewBase, std::size_t viewLength, char* data,
                               uint32_t seed, uint32_t size)
    : viewBase(viewBase), viewLength(viewLength), data(data), seed(seed), size(size), plainFrom(size)
{
    name = path;
    position = 0;
}

VirtualMemFile::~VirtualMemFile()
{
    if (viewBase)
        ::munmap(viewBase, viewLength);
}

const char* VirtualMemFile::GetData()
{
    if (!data)
        return nullptr;
    DescrambleFrom(0);
    return data;
}

const char* VirtualMemFile::GetCurrentData()
{
    if (position >= size)
        return nullptr;
    DescrambleFrom(position);
    return data + position;
}

const char* VirtualMemFile::GetDataEnd()
{
    return data ? data + size : nullptr;
}

unsigned VirtualMemFile::Read(void* buffer, unsigned count)
{
    if (position >= size)
        return 0;
    const uint32_t n = count < size - position ? count : size - position;
    if (buffer) {
        // Descrambled on the way into the caller's buffer: the view's pages stay
        // shared with the page cache instead of each being copied on write.
        const uint32_t end = position + n;
        const uint32_t scrambledEnd = end < plainFrom ? end : plainFrom;
        uint8_t* out = static_cast<uint8_t*>(buffer);
        if (position < scrambledEnd)
            Unscramble(reinterpret_cast<const uint8_t*>(data), out, position, scrambledEnd, seed);
        if (scrambledEnd < end) {
            const uint32_t from = position > scrambledEnd ? position : scrambledEnd;
            std::memcpy(out + (from - position), data + from, end - from);
        }
    }
    position += n;
    return n;
}

void VirtualMemFile::DescrambleFrom(uint32_t from)
{
    if (from >= plainFrom)
        return;
    const uint32_t begin = from & ~3u;
    // One call breaks copy-on-write for the whole range instead of a page fault
    // a page; without it (older kernels) pages fault one by one.
#ifdef MADV_POPULATE_WRITE
    const uintptr_t first = reinterpret_cast<uintptr_t>(data + begin) & ~uintptr_t(allocationGranularity - 1);
    const uintptr_t last = reinterpret_cast<uintptr_t>(data + plainFrom);
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#endif
    uint8_t* bytes = reinterpret_cast<uint8_t*>(data);
    Unscramble(bytes, bytes + begin, begin, plainFrom, seed);
    plainFrom = begin;
}

// ---------------------------------------------------------------------------

VirtualFileSystem::Volume::Volume() { std::memset(buckets, 0, sizeof buckets); }

VirtualFileSystem::Volume::~Volume() { Release(); }

void VirtualFileSystem::Volume::Release()
{
    entries.reset();
    entryCount = 0;
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
    dataSize = 0;
    path.clear();
}

VirtualFileSystem::VirtualFileSystem()
{
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    allocationGranularity = pageSize > 0 ? std::size_t(pageSize) : 4096;
}

VirtualFileSystem::~VirtualFileSystem() { Release(); }

void VirtualFileSystem::Release()
{
    mainVolume.Release();
    splitVolumes.clear();
}

bool VirtualFileSystem::Open(const char* file, const char* common)
{
    Release();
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
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return VolumeError(path, std::strerror(errno));
    volume.descriptor = descriptor;
    volume.path = path;
    // A refused volume keeps nothing open.
    struct ReleaseUnlessLoaded
    {
        Volume& volume;
        ~ReleaseUnlessLoaded()
        {
            if (!volume.entries)
                volume.Release();
        }
    } releaseUnlessLoaded{volume};

    struct stat info;
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))
        return RefuseVolume(path, "not a regular file");
    const uint64_t fileSize = uint64_t(info.st_size);
    uint8_t trailer[kTrailerSize];
    if (fileSize < kTrailerSize || !ReadAt(descriptor, trailer, kTrailerSize, fileSize - kTrailerSize))
        return RefuseVolume(path, "no trailer");
    if (LoadLe32(trailer + 12) != kFormatVersion)
        return RefuseVolume(path, "unsupported format version");
    // Every stored number is checked against the file before anything is
    // read or mapped with it.
    const uint32_t indexSize = LoadLe32(trailer + 8);
    if (indexSize < kBucketTableSize || uint64_t(indexSize) + kTrailerSize > fileSize)
        return RefuseVolume(path, "index outside the file");
    const uint64_t dataSize = fileSize - kTrailerSize - indexSize;

    uint8_t bucketBytes[kBucketTableSize];
    if (!ReadAt(descriptor, bucketBytes, kBucketTableSize, dataSize))
        return RefuseVolume(path, "cannot read the bucket table");
    const uint32_t count = (indexSize - kBucketTableSize) / kEntrySize;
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
        // A view past the data area would fault on first access.
        if (entries[i].offset != kDirectoryOffset && uint64_t(entries[i].offset) + entries[i].size > dataSize)
            return RefuseVolume(path, "entry outside the data area");
    }
    volume.entries = std::move(entries);
    volume.entryCount = count;
    volume.dataSize = dataSize;
    return true;
}

bool VirtualFileSystem::LoadSplitVolume(const std::string& path, uint32_t part)
{
    auto split = std::make_unique<SplitVolume>();
    split->prefixes.push_back(kSplitDescriptionName);
    if (!LoadVolume(path, split->volume))
        return false;
    splitVolumes.push_back(std::move(split));
    if (ReadSplitDescription(part))
        return true;
    splitVolumes.pop_back();
    return RefuseVolume(path, "no valid split description");
}

bool VirtualFileSystem::ReadSplitDescription(uint32_t part)
{
    const std::unique_ptr<SYS_MemFile> description(OpenReadOnlyMem(kSplitDescriptionName));
    if (!description)
        return false;
    uint8_t header[8];
    if (description->Read(header, 8) != 8 || LoadLe32(header) != part)
        return false;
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
        if (end > start)
            prefixes.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    splitVolumes.back()->prefixes = std::move(prefixes);
    return true;
}

std::size_t VirtualFileSystem::NormalizeInto(const std::string& path, char* out)
{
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
    if (path.size() > kNormalizedPathCapacity) {
        onHeap.resize(path.size());
        out = &onHeap[0];
    }
    const std::size_t length = NormalizeInto(path, out);
    // Cutting a longer path would give it the key of another one: refuse it.
    if (length > kNormalizedPathCapacity)
        return false;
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
    uint32_t key[4];
    for (int w = 0; w < 4; ++w)
        key[w] = LoadLe32(digest + 4 * w);

    uint32_t lo = volume.buckets[digest[0]];
    uint32_t hi = volume.buckets[digest[0] + 1];
    if (lo >= hi)
        return false;
    while (hi - lo > 1) {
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
        if (lo >= hi)
            return false;
    }
    const Entry& entry = volume.entries[lo];
    if (std::memcmp(entry.key, key, sizeof key) != 0)
        return false;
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
    if (!Lookup(path, found) || found.entry->offset == kDirectoryOffset)
        return nullptr;
    // Entries were checked against the data area when the volume was loaded.
    const Entry& entry = *found.entry;
    if (entry.size == 0)
        return new VirtualMemFile(path, nullptr, 0, nullptr, found.seed, 0);

    const std::size_t remainder = entry.offset % allocationGranularity;
    const std::size_t viewLength = remainder + entry.size;
    void* view = ::mmap(nullptr, viewLength, PROT_READ | PROT_WRITE, MAP_PRIVATE, found.volume->descriptor,
                        off_t(entry.offset - remainder));
    if (view == MAP_FAILED)
        OutOfMemoryHandler(uint32_t(viewLength));
    return new VirtualMemFile(path, view, viewLength, static_cast<char*>(view) + remainder, found.seed,
                              entry.size);
}

bool VirtualFileSystem::IsWritable(const std::string&) { return false; }

bool VirtualFileSystem::Exists(const std::string& path)
{
    Found found;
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
    static VirtualFileSystem vfs;
    return vfs;
}

void Use_VFS(const char* file, const char* common)
{
    VirtualFileSystem& vfs = GetStaticVirtualFileSystem();
    if (!vfs.Open(file, common)) {
        SYS_LOG_ERROR(sysLogger, "VirtualFileSystem", "Error opening VFS file '%s' ! (invalid format?)",
                      file ? file : "");
        throw std::runtime_error(gettext("Invalid filesystem !\n\nYou can try to reinstall the game using a full installer."));
    }
    MultiFileSystem::Instance().SetDefaultFileSystem(&vfs);
}

} // namespace SYS
