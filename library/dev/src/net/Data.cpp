#include "library/dev/src/net/Data.h"

#include <atomic>
#include <cstring>
#include <new>
#include <utility>

#include "library/dev/src/sys/GarbageCollector.h"

namespace NET {

namespace {

// The bytes keep the collector's 16-byte alignment, which CDR input needs
// (it aligns by address): the count sits in a header of that size.
const std::size_t kHeaderSize = 16;

std::atomic<bool> trackingBuffers{false};
std::atomic<int> liveBuffers{0};

void CountBuffer(int change)
{
    if (trackingBuffers.load(std::memory_order_relaxed))
        liveBuffers.fetch_add(change, std::memory_order_relaxed);
}

void* AllocateOrThrow(std::size_t size)
{
    void* const block = SYS::GarbageCollector::AllocatePointerFree(size);
    if (!block)
        throw std::bad_alloc();
    return block;
}

// Bodies are built and dropped by the thousand a second, each a block of its
// own; the collector's allocation and release each take its global lock. The
// blocks of small bodies, and of the few packets' worth of received bodies,
// go back to a cache of the releasing thread instead, from which that
// thread's next bodies come: up to a full queue's worth of a busy frame (a
// thousand packets read before the loop handles them), within 256 KB a thread.
const std::size_t kGranule = 16;
const std::size_t kSmallClasses = 16; // blocks of 16 to 256 bytes
// Blocks of 512 to 8192 bytes, a power of two each: the bodies of a packet.
const std::size_t kLargeClasses = 5;
const std::size_t kCachedClasses = kSmallClasses + kLargeClasses;
const std::size_t kLargestCached = std::size_t(512) << (kLargeClasses - 1);
const std::uint32_t kBlocksPerClass = 2048;
const std::uint32_t kBlocksPerLargeClass = 4;
const std::size_t kCachedBytes = 256 * 1024;

// Small blocks in granules, less one; then the large classes in turn; the
// blocks beyond are not cached (their class is kCachedClasses or more).
std::size_t ClassOf(std::size_t blockSize)
{
    if (blockSize <= kSmallClasses * kGranule)
        return (blockSize + kGranule - 1) / kGranule - 1;
    if (blockSize > kLargestCached)
        return kCachedClasses;
    std::size_t blockClass = kSmallClasses;
    for (std::size_t room = 512; room < blockSize; room <<= 1)
        ++blockClass;
    return blockClass;
}

std::size_t SizeOfClass(std::size_t blockClass)
{
    return blockClass < kSmallClasses ? (blockClass + 1) * kGranule : std::size_t(512) << (blockClass - kSmallClasses);
}

std::uint32_t LimitOfClass(std::size_t blockClass)
{
    return blockClass < kSmallClasses ? kBlocksPerClass : kBlocksPerLargeClass;
}

// The header of a body's block: the count, then the block's class.
struct BlockHeader
{
    int count;
    std::uint32_t blockClass;
};
static_assert(sizeof(BlockHeader) <= kHeaderSize, "the header fits before the bytes");

// The cache itself is plain thread storage, reached without the guard a
// thread_local with a destructor costs every access; the drainer, armed by the
// first block kept, gives the blocks back when the thread ends. Blocks are
// kept only while the cache is armed. A class's slots are allocated with its
// first block kept; until then its room is 0.
struct BodyCache
{
    void** blocks[kCachedClasses];
    std::uint32_t counts[kCachedClasses];
    std::uint32_t rooms[kCachedClasses];
    // The bytes of the blocks kept, against kCachedBytes.
    std::size_t bytes;
    bool armed;
    // Set once drained: blocks released later in the thread's exit are freed.
    bool gone;
};

thread_local BodyCache bodyCache;

struct BodyCacheDrainer
{
    void Arm() { armed = true; }
    bool armed = false;
    ~BodyCacheDrainer()
    {
        bodyCache.armed = false;
        bodyCache.gone = true;
        for (std::size_t c = 0; c < kCachedClasses; ++c) {
            for (std::size_t i = 0; i < bodyCache.counts[c]; ++i)
                SYS::GarbageCollector::Free(bodyCache.blocks[c][i]);
            bodyCache.counts[c] = 0;
            bodyCache.rooms[c] = 0;
            SYS::GarbageCollector::Free(bodyCache.blocks[c]);
            bodyCache.blocks[c] = nullptr;
        }
        bodyCache.bytes = 0;
    }
};

thread_local BodyCacheDrainer bodyCacheDrainer;

[[gnu::noinline]] BlockHeader* AllocateNewBlock(std::size_t size, std::size_t blockClass)
{
    void* const block = AllocateOrThrow(blockClass < kCachedClasses ? SizeOfClass(blockClass) : kHeaderSize + size);
    BlockHeader* const header = static_cast<BlockHeader*>(block);
    header->blockClass = static_cast<std::uint32_t>(blockClass);
    return header;
}

inline BlockHeader* AllocateBlock(std::size_t size)
{
    const std::size_t blockClass = ClassOf(kHeaderSize + size);
    BlockHeader* header;
    std::uint32_t cached;
    if (blockClass < kCachedClasses && (cached = bodyCache.counts[blockClass]) != 0) {
        bodyCache.counts[blockClass] = cached - 1;
        bodyCache.bytes -= SizeOfClass(blockClass);
        // A cached block keeps its class in its header.
        header = static_cast<BlockHeader*>(bodyCache.blocks[blockClass][cached - 1]);
    } else {
        header = AllocateNewBlock(size, blockClass);
    }
    header->count = 1;
    return header;
}

// The first block a thread keeps arms its drainer, the first of a class
// gives the class its slots; a full class or cache, or a thread whose cache
// is gone, frees.
[[gnu::noinline]] void ReleaseBlockSlowly(BlockHeader* header)
{
    const std::size_t blockClass = header->blockClass;
    if (blockClass < kCachedClasses && !bodyCache.gone && bodyCache.counts[blockClass] < LimitOfClass(blockClass)
        && bodyCache.bytes + SizeOfClass(blockClass) <= kCachedBytes) {
        if (!bodyCache.armed) {
            bodyCacheDrainer.Arm();
            bodyCache.armed = true;
        }
        if (bodyCache.rooms[blockClass] == 0) {
            void* const slots = SYS::GarbageCollector::AllocatePointerFree(LimitOfClass(blockClass) * sizeof(void*));
            if (slots) {
                bodyCache.blocks[blockClass] = static_cast<void**>(slots);
                bodyCache.rooms[blockClass] = LimitOfClass(blockClass);
            }
        }
        if (bodyCache.counts[blockClass] < bodyCache.rooms[blockClass]) {
            bodyCache.blocks[blockClass][bodyCache.counts[blockClass]++] = header;
            bodyCache.bytes += SizeOfClass(blockClass);
            return;
        }
    }
    SYS::GarbageCollector::Free(header);
}

inline void ReleaseBlock(BlockHeader* header)
{
    const std::size_t blockClass = header->blockClass;
    if (blockClass < kCachedClasses) {
        std::uint32_t& cached = bodyCache.counts[blockClass];
        const std::size_t blockSize = SizeOfClass(blockClass);
        if (cached < bodyCache.rooms[blockClass] && bodyCache.bytes + blockSize <= kCachedBytes) {
            bodyCache.blocks[blockClass][cached++] = header;
            bodyCache.bytes += blockSize;
            return;
        }
    }
    ReleaseBlockSlowly(header);
}

[[gnu::noinline]] void FreeSeparately(char* bytes, int* count)
{
    if (bytes)
        SYS::GarbageCollector::Free(bytes);
    SYS::GarbageCollector::Free(count);
}

} // namespace

Data::Data(unsigned int size_, const char* source)
    : Data(Allocate(size_))
{
    if (size_)
        std::memcpy(bytes, source, size_);
}

Data::Data(char* bytes_, unsigned int size_)
    : bytes(bytes_)
    , size(size_)
    , count(static_cast<int*>(AllocateOrThrow(sizeof(int))))
{
    *count = 1;
    if (bytes)
        CountBuffer(1);
}

Data Data::Allocate(unsigned int size)
{
    BlockHeader* const header = AllocateBlock(size);
    char* const block = reinterpret_cast<char*>(header);
    Data data;
    data.count = &header->count;
    data.oneBlock = true;
    data.size = size;
    if (size) {
        data.bytes = block + kHeaderSize;
        CountBuffer(1);
    }
    return data;
}

Data::Data(const Data& other) noexcept
    : bytes(other.bytes)
    , size(other.size)
    , count(other.count)
    , oneBlock(other.oneBlock)
{
    if (count)
        __atomic_add_fetch(count, 1, __ATOMIC_RELAXED);
}

Data& Data::operator=(const Data& other) noexcept
{
    if (this == &other)
        return *this;
    // The same body again; bodies of one packet share a count, not bytes.
    if (!view && count == other.count && bytes == other.bytes && size == other.size)
        return *this;
    if (other.count)
        __atomic_add_fetch(other.count, 1, __ATOMIC_RELAXED);
    if (!view)
        Release();
    bytes = other.bytes;
    size = other.size;
    count = other.count;
    oneBlock = other.oneBlock;
    view = false;
    return *this;
}

Data Data::DeepCopy() const
{
    return Data(size, bytes);
}

void Data::TrackLiveBuffers(bool on)
{
    trackingBuffers.store(on);
}

int Data::CountLiveBuffers()
{
    return liveBuffers.load(std::memory_order_relaxed);
}

void Data::Release() noexcept
{
    int* const shared = count;
    if (!shared)
        return;
    // The only holder needs no atomic decrement: nobody else can copy a body
    // they do not hold. The acquire load sees the other holders' releases.
    if (__atomic_load_n(shared, __ATOMIC_ACQUIRE) != 1 && __atomic_sub_fetch(shared, 1, __ATOMIC_ACQ_REL) != 0)
        return;
    // The holder is going or takes another body: its fields need no reset.
    if (bytes)
        CountBuffer(-1);
    if (oneBlock)
        ReleaseBlock(reinterpret_cast<BlockHeader*>(shared));
    else
        FreeSeparately(bytes, shared);
}

} // namespace NET
