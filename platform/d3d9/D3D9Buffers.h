#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/d3d9/D3D9Textures.h"
#include "platform/d3d9/D3DXFvf.h"

// Vertex and index buffers with their pool, usage and lock flags, and the
// vertex declarations that combine streams.
namespace D3D9 {

namespace Format {
const uint32_t INDEX16 = 101;
const uint32_t INDEX32 = 102;
} // namespace Format

// The most elements a declaration holds, its end marker included.
const uint32_t kMaxDeclarationLength = 64;

struct VertexBufferDesc
{
    uint32_t Format = 0;
    uint32_t Type = 0;
    uint32_t Usage = 0;
    uint32_t Pool = 0;
    uint32_t Size = 0;
    uint32_t FVF = 0;
};

struct IndexBufferDesc
{
    uint32_t Format = 0;
    uint32_t Type = 0;
    uint32_t Usage = 0;
    uint32_t Pool = 0;
    uint32_t Size = 0;
};

// Bytes in memory; a lock hands out a range of them and records its flags.
class BufferStorage
{
public:
    explicit BufferStorage(uint32_t length);
    ~BufferStorage();
    BufferStorage(const BufferStorage&) = delete;
    BufferStorage& operator=(const BufferStorage&) = delete;
    int32_t Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags, uint32_t usage);
    int32_t Unlock();
    uint32_t GetLength() const { return length; }
    uint32_t GetLastLockFlags() const { return lastLockFlags; }
    bool IsLocked() const { return locked; }
    const uint8_t* Data() const { return bytes.Data(); }
    // Names the buffer for a drawing back end's own copy, never reused.
    uint64_t GetSerial() const { return serial; }
    // Counts the unlocks: a back end's copy older than this is fed again.
    uint32_t GetVersion() const { return version.load(); }
    // The bytes the lock that made version `made` handed out, while that is
    // the newest version: a copy one version behind needs only them.
    bool GetWrittenRange(uint32_t made, uint32_t& offset, uint32_t& size) const;
    // A digest of the bytes [offset, offset + size) (clipped to the buffer),
    // kept for the version it was read at.
    uint64_t HashRange(uint64_t offset, uint64_t size) const;

private:
    struct HashedRange
    {
        uint32_t version = UINT32_MAX;
        uint64_t offset = 0;
        uint64_t size = 0;
        uint64_t value = 0;
    };
    mutable HashedRange hashed;
    // The range of the lock that made the current version, set with the
    // version and read by a back end on the drawing thread.
    mutable std::mutex writtenMutex;
    uint32_t writtenOffset = 0;
    uint32_t writtenSize = 0;
    uint32_t lockOffset = 0;
    uint32_t lockSize = 0;
    uint32_t length;
    PixelBlock bytes;
    uint64_t serial;
    std::atomic<uint32_t> version{0};
    uint32_t lastLockFlags = 0;
    bool locked = false;
};

class VertexBuffer : public Resource
{
public:
    VertexBuffer(Device* device, uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool);
    // Size 0 from offset 0 locks the whole buffer.
    int32_t Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags);
    int32_t Unlock() { return storage.Unlock(); }
    int32_t GetDesc(VertexBufferDesc* desc) const;
    uint32_t GetUsage() const { return usage; }
    uint32_t GetFVF() const { return fvf; }
    uint32_t GetLength() const { return storage.GetLength(); }
    uint32_t GetLastLockFlags() const { return storage.GetLastLockFlags(); }
    const uint8_t* Data() const { return storage.Data(); }
    uint64_t GetSerial() const { return storage.GetSerial(); }
    uint32_t GetVersion() const { return storage.GetVersion(); }
    uint64_t HashRange(uint64_t offset, uint64_t size) const { return storage.HashRange(offset, size); }
    const BufferStorage& GetStorage() const { return storage; }

private:
    uint32_t usage;
    uint32_t fvf;
    BufferStorage storage;
};

class IndexBuffer : public Resource
{
public:
    IndexBuffer(Device* device, uint32_t length, uint32_t usage, uint32_t format, uint32_t pool);
    int32_t Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags);
    int32_t Unlock() { return storage.Unlock(); }
    int32_t GetDesc(IndexBufferDesc* desc) const;
    uint32_t GetUsage() const { return usage; }
    uint32_t GetLength() const { return storage.GetLength(); }
    uint32_t GetLastLockFlags() const { return storage.GetLastLockFlags(); }
    const uint8_t* Data() const { return storage.Data(); }
    uint64_t GetSerial() const { return storage.GetSerial(); }
    uint32_t GetVersion() const { return storage.GetVersion(); }
    uint64_t HashRange(uint64_t offset, uint64_t size) const { return storage.HashRange(offset, size); }
    const BufferStorage& GetStorage() const { return storage; }

private:
    uint32_t usage;
    uint32_t format;
    BufferStorage storage;
};

// The vertices (or indices) a draw of that many primitives reads; 0 for a
// type the device does not draw.
uint64_t ElementsOfPrimitives(uint32_t type, uint32_t count);

class VertexDeclaration : public Unknown
{
public:
    explicit VertexDeclaration(std::vector<VertexElement> elements) : elements(std::move(elements)) {}
    // The elements with the end marker; with a null array only the count.
    int32_t GetDeclaration(VertexElement* out, uint32_t* count) const;
    const std::vector<VertexElement>& GetElements() const { return elements; }

private:
    std::vector<VertexElement> elements;
};

} // namespace D3D9
