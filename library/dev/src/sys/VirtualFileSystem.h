#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/dev/src/sys/FileSystem.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/MemFile.h"

namespace SYS {

class VolumeFile;

// A file inside a virtual-file-system volume. Its content is read from the
// volume, from the first position handed out to the end, and descrambled in
// a pointer-free buffer; Read descrambles straight into the caller's buffer.
// Small reads use pread; large ones pass over a mapping that lives only for
// the read, guarded: a volume that shrinks under an open file (the launcher
// may rewrite it) gives failed reads, never a crash.
class VirtualMemFile : public SYS_MemFile
{
public:
    // `size` bytes at `offset` of the volume.
    VirtualMemFile(const std::string& path, std::shared_ptr<const VolumeFile> volume, uint64_t offset,
                   uint32_t seed, uint32_t size);
    ~VirtualMemFile() override;

    unsigned GetSize() override { return size; }
    // 0 (and an ERROR) when the volume no longer holds the bytes.
    unsigned Read(void* buffer, unsigned count) override;
    // Null (and an ERROR) when the volume no longer holds the content.
    const char* GetData() override;
    const char* GetCurrentData() override;
    const char* GetDataEnd() override;

private:
    struct PointerFreeDeleter
    {
        void operator()(char* block) const;
    };

    // Makes every byte from `from` on present and plain.
    bool LoadFrom(uint32_t from);
    enum class FetchResult { Done, Failed, NotMapped };
    // From this many bytes on, a fetch maps the volume instead of reading it.
    static const uint32_t kMappedFetchFrom = 256 * 1024;

    // Content bytes [begin, end), plain, into `out`.
    bool Fetch(uint8_t* out, uint32_t begin, uint32_t end) const;
    FetchResult FetchMapped(uint8_t* out, uint32_t begin, uint32_t end) const;
    // Logs why the content cannot be read; false.
    bool ReadFailed(const char* reason) const;
    char* Buffer();

    std::shared_ptr<const VolumeFile> volume;
    uint64_t offset;
    uint32_t seed;
    uint32_t size;
    std::unique_ptr<char, PointerFreeDeleter> content; // allocated on first in-place access
    uint32_t plainFrom;                                // content holds the plain bytes from here on
};

// A read-only file system over packed volumes: one main volume and any number
// of split volumes, each serving the paths that begin with one of its
// prefixes. Entries are found by the MD5 digest of the normalised path.
class VirtualFileSystem : public SYS_FileSystem
{
public:
    static const uint32_t kFormatVersion = 3;
    static const uint32_t kDirectoryOffset = 0xFFFFFFFFu;
    static const uint32_t kBucketTableSize = 257 * 4;
    static const uint32_t kEntrySize = 24;
    static const uint32_t kTrailerSize = 16;
    // Word k of a file's content is stored XOR (seed + (k + 1) * kScrambleStep).
    static const uint32_t kScrambleStep = 0x9E3779B9u;
    // The file holding a split volume's part number and path prefixes.
    static const char* const kSplitDescriptionName;

    VirtualFileSystem();
    ~VirtualFileSystem() override;

    // Loads the parts ".001", ".002", ... of `common` and then of `file` as
    // split volumes, then `file` as the main volume; false when the main
    // volume or any split part cannot be loaded. Either name may be null.
    bool Open(const char* file, const char* common);

    // Any access opens the file read-only.
    SYS_File* Open(const std::string& path, SYS_File::eAccess access) override;
    // Null when the path is missing or is a directory.
    SYS_MemFile* OpenReadOnlyMem(const std::string& path) override;
    bool IsWritable(const std::string& path) override;
    bool Exists(const std::string& path) override;
    bool IsDirectory(const std::string& path) override;
    // A directory reports the size stored in its entry.
    bool GetFileInfo(const std::string& path, bool& isDirectory, unsigned& size) override;

    // The key of a path: the digest of its normalised form ('\' and '/' are
    // separators; empty and "." elements vanish, "x/.." cancels out). False,
    // and no key, when the normalised form is longer than
    // kNormalizedPathCapacity: such a path names no entry.
    static bool ComputeKey(const std::string& path, uint8_t digest[16]);
    static bool NormalizePath(const std::string& path, std::string& normalized);
    static const std::size_t kNormalizedPathCapacity = 260;

    std::size_t GetSplitVolumeCount() const { return splitVolumes.size(); }
    const std::vector<std::string>& GetSplitPrefixes(std::size_t index) const
    {
        return splitVolumes[index]->prefixes;
    }

private:
    struct Entry
    {
        uint32_t key[4]; // the digest as four little-endian words
        uint32_t offset;
        uint32_t size;
    };

    struct PointerFreeDelete
    {
        void operator()(Entry* entries) const { GarbageCollector::Free(entries); }
    };

    struct Volume
    {
        Volume();
        ~Volume();
        Volume(const Volume&) = delete;
        Volume& operator=(const Volume&) = delete;
        void Release();

        uint32_t buckets[257];
        // Null when no volume is loaded; a large index is not for the collector to scan.
        std::unique_ptr<Entry[], PointerFreeDelete> entries;
        uint32_t entryCount = 0;
        // Shared with the files opened from it, which may outlive a new Open.
        std::shared_ptr<const VolumeFile> file;
        uint64_t dataSize = 0;
    };

    struct SplitVolume
    {
        std::vector<std::string> prefixes;
        Volume volume;
    };

    struct Found
    {
        const Volume* volume;
        const Entry* entry;
        uint32_t seed;
    };

    // `out` holds at least path.size() bytes; returns the normalised length.
    static std::size_t NormalizeInto(const std::string& path, char* out);
    template <class Use>
    static bool WithNormalized(const std::string& path, Use use);
    void Release();
    bool LoadVolume(const std::string& path, Volume& volume);
    bool LoadSplitParts(const std::string& name);
    bool LoadSplitVolume(const std::string& path, uint32_t part);
    // Replaces the newest split volume's prefixes by those of its description.
    bool ReadSplitDescription(uint32_t part);
    const Volume& ChooseVolume(const std::string& path) const;
    bool Lookup(const std::string& path, Found& found) const;

    std::vector<std::unique_ptr<SplitVolume>> splitVolumes;
    Volume mainVolume;
    std::string lastArchivePath; // shown in the trace of each open
};

// Opens the process's static virtual file system and makes it the default
// file system of the multi file system. Throws std::runtime_error with a
// translated text when the volumes cannot be loaded.
void Use_VFS(const char* file, const char* common);
VirtualFileSystem& GetStaticVirtualFileSystem();

} // namespace SYS
