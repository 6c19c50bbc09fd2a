#pragma once

#include <cstdint>

namespace NET {

// The bytes of one message body, shared by reference count between copies.
// Bytes and count are pointer-free uncollectable blocks, released with the
// last copy (small blocks to a cache of the releasing thread, for its next
// bodies). A body is never changed once built, so copies may share it. The
// count is atomic: copies travel between the loop and network threads. The
// bodies of a received packet share one block and its count: a body kept
// keeps the packet's bytes.
class Data
{
public:
    // No bytes, size 0, no count.
    Data() noexcept = default;
    // A copy of `size` bytes of `source`, count 1.
    Data(unsigned int size, const char* source);
    // Takes over `bytes`, which the caller got from
    // SYS::GarbageCollector::AllocatePointerFree; count 1.
    Data(char* bytes, unsigned int size);
    Data(const Data& other) noexcept;
    // Moves and the release of an empty body are inline: every encoded body
    // passes through them.
    // A view moved becomes a body of its own: it may outlive the view's holder.
    Data(Data&& other) noexcept
        : bytes(other.bytes)
        , size(other.size)
        , count(other.count)
        , oneBlock(other.oneBlock)
    {
        if (other.view)
            Hold();
        other.Forget();
    }
    Data& operator=(const Data& other) noexcept;
    Data& operator=(Data&& other) noexcept
    {
        if (this != &other) {
            if (count && !view)
                Release();
            bytes = other.bytes;
            size = other.size;
            count = other.count;
            oneBlock = other.oneBlock;
            view = false;
            if (other.view)
                Hold();
            other.Forget();
        }
        return *this;
    }
    ~Data()
    {
        if (count && !view)
            Release();
    }

    // `size` uninitialised bytes with count 1, for the one who fills them.
    static Data Allocate(unsigned int size);

    const char* GetBytes() const { return bytes; }
    // Only for the builder of a fresh body.
    char* GetWritableBytes() { return bytes; }
    unsigned int GetSize() const { return size; }
    // 0 for a default-constructed body.
    int GetRefCount() const { return count ? __atomic_load_n(count, __ATOMIC_RELAXED) : 0; }
    // A new buffer holding a copy of the bytes, count 1.
    Data DeepCopy() const;

    // Byte buffers allocated and not yet freed, process-wide, counted while
    // tracking is on (off by default: the count costs every body).
    static void TrackLiveBuffers(bool on);
    static int CountLiveBuffers();

private:
    friend class ApplicationLayer;

    // `size` bytes at `offset` of `block`'s bytes (a multiple of 16), taking
    // no count: the holder of `block` keeps it alive for the view's life, and
    // copies and moves of the view hold a count of their own.
    void MakeView(const Data& block, unsigned int offset, unsigned int size_) noexcept
    {
        if (count && !view)
            Release();
        bytes = size_ ? block.bytes + offset : nullptr;
        size = size_;
        count = block.count;
        oneBlock = block.oneBlock;
        view = true;
    }
    void Hold() noexcept
    {
        if (count)
            __atomic_add_fetch(count, 1, __ATOMIC_RELAXED);
    }
    void Release() noexcept;
    void Forget() noexcept
    {
        bytes = nullptr;
        size = 0;
        count = nullptr;
        oneBlock = false;
        view = false;
    }

    char* bytes = nullptr;
    unsigned int size = 0;
    int* count = nullptr;
    // Bytes and count in one block (the count first), freed together.
    bool oneBlock = false;
    // Counted by the holder of its block, not by itself.
    bool view = false;
};

} // namespace NET
