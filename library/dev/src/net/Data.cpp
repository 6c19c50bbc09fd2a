#include "net/Data.h"

#include <atomic>
#include <cstring>
#include <new>
#include <utility>

#include "sys/GarbageCollector.h"

namespace NET {

namespace {

// The bytes keep the collector's 16-byte alignment, which CDR input needs
// (it aligns by address): the count sits in a header of that size.
const std::size_t kHeaderSize = 16;

std::atomic<int> liveBuffers{0};

void* AllocateOrThrow(std::size_t size)
{
    void* const block = SYS::GarbageCollector::AllocatePointerFree(size);
    if (!block)
        throw std::bad_alloc();
    return block;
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
        liveBuffers.fetch_add(1, std::memory_order_relaxed);
}

Data Data::Allocate(unsigned int size)
{
    char* const block = static_cast<char*>(AllocateOrThrow(kHeaderSize + size));
    Data data;
    data.count = reinterpret_cast<int*>(block);
    *data.count = 1;
    data.oneBlock = true;
    data.size = size;
    if (size) {
        data.bytes = block + kHeaderSize;
        liveBuffers.fetch_add(1, std::memory_order_relaxed);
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
        ++*count;
}

Data::Data(Data&& other) noexcept
    : bytes(std::exchange(other.bytes, nullptr))
    , size(std::exchange(other.size, 0u))
    , count(std::exchange(other.count, nullptr))
    , oneBlock(std::exchange(other.oneBlock, false))
{
}

Data& Data::operator=(const Data& other) noexcept
{
    if (this == &other || count == other.count)
        return *this;
    if (other.count)
        ++*other.count;
    Release();
    bytes = other.bytes;
    size = other.size;
    count = other.count;
    oneBlock = other.oneBlock;
    return *this;
}

Data& Data::operator=(Data&& other) noexcept
{
    if (this != &other) {
        Release();
        bytes = std::exchange(other.bytes, nullptr);
        size = std::exchange(other.size, 0u);
        count = std::exchange(other.count, nullptr);
        oneBlock = std::exchange(other.oneBlock, false);
    }
    return *this;
}

Data::~Data()
{
    Release();
}

Data Data::DeepCopy() const
{
    return Data(size, bytes);
}

int Data::CountLiveBuffers()
{
    return liveBuffers.load(std::memory_order_relaxed);
}

void Data::Release() noexcept
{
    if (!count || --*count != 0)
        return;
    if (bytes)
        liveBuffers.fetch_sub(1, std::memory_order_relaxed);
    if (!oneBlock && bytes)
        SYS::GarbageCollector::Free(bytes);
    SYS::GarbageCollector::Free(count);
    bytes = nullptr;
    size = 0;
    count = nullptr;
    oneBlock = false;
}

} // namespace NET
