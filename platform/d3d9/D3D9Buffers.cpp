/*
 * Implements vertex and index buffers, vertex declarations and the device calls that bind and draw
 * them. BufferStorage holds the bytes for both buffer kinds, allows one lock at a time and raises
 * its version on each unlock. Binding calls only fill the device's records; the draw calls check
 * ranges against those records before the back end reads them. Calls also feed a signature through
 * Sign, and draws add digests of the bytes they use, so equal drawing gives equal content digests.
 */
#include "platform/d3d9/D3D9Buffers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>

#include <zlib.h>

namespace D3D9 {

// Gives the vertices or indices a draw consumes: 10 primitives need 30 for type 4, 11 for type 3
// and 12 for types 5 and 6. The result has 64 bits because a product such as 2,000,000,000 * 3
// does not fit in 32.
uint64_t ElementsOfPrimitives(uint32_t type, uint32_t count)
{
    switch (type) {
    case 1: return count;
    case 2: return uint64_t(count) * 2;
    case 3: return uint64_t(count) + 1;
    case 4: return uint64_t(count) * 3;
    case 5:
    case 6: return uint64_t(count) + 2;
    default: return 0;
    }
}

namespace {

// The lock flags that are understood; BufferStorage::Lock refuses a call carrying any other bit.
const uint32_t kBufferLockFlags =
    Lock::READONLY | Lock::DISCARD | Lock::NOOVERWRITE | Lock::NOSYSLOCK | Lock::NO_DIRTY_UPDATE | Lock::DONOTWAIT;

// Shared by both buffer kinds. It refuses empty buffers, pools beyond SYSTEMMEM, dynamic buffers
// in the managed pool, and usages that only make sense for textures and surfaces.
int32_t CheckBufferCreation(uint32_t length, uint32_t usage, uint32_t pool)
{
    if (length == 0 || pool > Pool::SYSTEMMEM)
        return Result::INVALIDCALL;
    if ((usage & Usage::DYNAMIC) && pool == Pool::MANAGED)
        return Result::INVALIDCALL;
    if (usage & (Usage::RENDERTARGET | Usage::DEPTHSTENCIL | Usage::AUTOGENMIPMAP))
        return Result::INVALIDCALL;
    return Result::OK;
}

// Whether every bound stream holds the vertices [first, first + count).
bool StreamsHoldVertices(const DeviceRecords& records, int64_t first, uint64_t count)
{
    if (count == 0)
        return true;
    // An indexed draw can get here with a negative start, since its base vertex is signed. The
    // cast to unsigned below relies on this check.
    if (first < 0)
        return false;
    for (const auto& entry : records.streams) {
        const auto* const buffer = static_cast<const VertexBuffer*>(entry.second.buffer);
        if (!buffer)
            continue;
        // The end is counted in bytes. With offset 16, stride 32, first vertex 2 and count 3, the
        // buffer must hold 16 + 5 * 32 = 176 bytes.
        const uint64_t end = uint64_t(entry.second.offset) + (uint64_t(first) + count) * entry.second.stride;
        if (end > buffer->GetLength())
            return false;
    }
    return true;
}

// The smallest and largest of `count` indices from `first`; false when the
// range leaves the buffer.
bool IndexRange(const IndexBuffer& buffer, uint64_t first, uint64_t count, uint32_t& lowest, uint32_t& highest)
{
    IndexBufferDesc desc;
    buffer.GetDesc(&desc);
    const uint64_t size = desc.Format == Format::INDEX32 ? 4 : 2;
    // The count is turned into bytes before comparing: indices 6 to 11 of 16 bits need 24 bytes.
    if ((first + count) * size > buffer.GetLength() || !buffer.Data())
        return false;
    // Starting from the extremes lets the first index replace both. With a count of zero they
    // would stay crossed, so the caller asks only for ranges that are not empty.
    lowest = UINT32_MAX;
    highest = 0;
    for (uint64_t i = first; i < first + count; ++i) {
        uint32_t value = 0;
        if (size == 4) {
            // Copying the bytes avoids reading through a cast pointer, which would depend on
            // alignment and on the type of the storage.
            std::memcpy(&value, buffer.Data() + i * 4, 4);
        } else {
            uint16_t half = 0;
            std::memcpy(&half, buffer.Data() + i * 2, 2);
            value = half;
        }
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    return true;
}

} // namespace

BufferStorage::BufferStorage(uint32_t length) : length(length), bytes(length), serial(NewResourceSerial()) {}

BufferStorage::~BufferStorage()
{
    // Reports the serial as gone, so that whatever is tracked under it can be dropped.
    NoteDeletedSerial(serial);
}

int32_t BufferStorage::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags, uint32_t usage)
{
    if (!data)
        return Result::INVALIDCALL;
    *data = nullptr;
    // Locks do not nest: a second one fails until Unlock. Since the pointer is cleared beforehand,
    // a refused caller holds null.
    if (locked || (flags & ~kBufferLockFlags) || !bytes.Data())
        return Result::INVALIDCALL;
    // Discarding and not overwriting are promises only a dynamic buffer can keep.
    if ((flags & (Lock::DISCARD | Lock::NOOVERWRITE)) && !(usage & Usage::DYNAMIC))
        return Result::INVALIDCALL;
    // Zero for both means the whole buffer. For a length of 100, offset 40 with size 0 is not
    // widened and locks an empty range.
    if (size == 0 && offset == 0)
        size = length;
    // Added in 64 bits, because offset 0xFFFFFFF0 plus size 32 would wrap to 16 in 32 bits and
    // pass.
    if (uint64_t(offset) + size > length)
        return Result::INVALIDCALL;
    *data = bytes.Data() + offset;
    // The lock state is written only once every check has passed, so a failed call leaves the
    // earlier state alone.
    lastLockFlags = flags;
    lockOffset = offset;
    lockSize = size;
    locked = true;
    return Result::OK;
}

int32_t BufferStorage::Unlock()
{
    if (!locked)
        return Result::INVALIDCALL;
    locked = false;
    // The range and the version change under one mutex so that GetWrittenRange cannot pair a new
    // version with an old range.
    std::lock_guard<std::mutex> guard(writtenMutex);
    writtenOffset = lockOffset;
    writtenSize = lockSize;
    ++version;
    return Result::OK;
}

// Tells which bytes the unlock that produced version `made` covered. Only the latest range is
// kept: at version 5, asking for 5 succeeds and asking for 4 returns false, and the caller must
// then treat the whole buffer as changed.
bool BufferStorage::GetWrittenRange(uint32_t made, uint32_t& offset, uint32_t& size) const
{
    std::lock_guard<std::mutex> guard(writtenMutex);
    // Version 0 was made by no lock.
    if (made == 0 || version.load() != made)
        return false;
    offset = writtenOffset;
    size = writtenSize;
    return true;
}

uint64_t BufferStorage::HashRange(uint64_t offset, uint64_t size) const
{
    // The range is cut to the buffer, and the start is cut first so that the subtraction below
    // cannot go under zero. For a length of 100, offset 80 with size 50 becomes 20 bytes, and
    // offset 150 becomes none.
    const uint64_t from = std::min<uint64_t>(offset, length);
    const uint64_t count = std::min<uint64_t>(size, length - from);
    const uint32_t now = version.load();
    // One result is remembered. Drawing the same range again without an unlock in between skips
    // reading the bytes.
    if (hashed.version == now && hashed.offset == from && hashed.size == count)
        return hashed.value;
    // The checksum fills the low 32 bits of the digest and the byte count the high 32, so ranges
    // of different length differ even if their checksums agree. An empty range digests to 0.
    const uLong crc = bytes.Data() && count ? crc32_z(0, bytes.Data() + from, count) : 0;
    // Bytes only, not the version: a buffer written again with the same
    // bytes digests alike.
    hashed = HashedRange{now, from, count, (count << 32) ^ crc};
    return hashed.value;
}

VertexBuffer::VertexBuffer(Device* device, uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool)
    : Resource(device, ResourceTypeMore::VERTEXBUFFER, pool), usage(usage), fvf(fvf), storage(length)
{
}

int32_t VertexBuffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags)
{
    // The usage goes along because the storage does not know it and needs it to judge the discard
    // and no-overwrite flags.
    return storage.Lock(offset, size, data, flags, usage);
}

int32_t VertexBuffer::GetDesc(VertexBufferDesc* desc) const
{
    if (!desc)
        return Result::INVALIDCALL;
    *desc = VertexBufferDesc{0, ResourceTypeMore::VERTEXBUFFER, usage, GetPool(), storage.GetLength(), fvf};
    return Result::OK;
}

IndexBuffer::IndexBuffer(Device* device, uint32_t length, uint32_t usage, uint32_t format, uint32_t pool)
    : Resource(device, ResourceTypeMore::INDEXBUFFER, pool), usage(usage), format(format), storage(length)
{
}

int32_t IndexBuffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags)
{
    return storage.Lock(offset, size, data, flags, usage);
}

int32_t IndexBuffer::GetDesc(IndexBufferDesc* desc) const
{
    if (!desc)
        return Result::INVALIDCALL;
    *desc = IndexBufferDesc{format, ResourceTypeMore::INDEXBUFFER, usage, GetPool(), storage.GetLength()};
    return Result::OK;
}

// Call it with a null `out` to learn the number of elements, then again with room for that many.
// The count includes the end marker, which is stored with the list.
int32_t VertexDeclaration::GetDeclaration(VertexElement* out, uint32_t* count) const
{
    if (!count)
        return Result::INVALIDCALL;
    *count = static_cast<uint32_t>(elements.size());
    if (out)
        std::copy(elements.begin(), elements.end(), out);
    return Result::OK;
}

int32_t Device::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                   VertexBuffer** buffer, void*)
{
    // The lock is taken only for a device marked multithreaded. The guard exists either way, so
    // each return path below releases it if it was taken.
    std::unique_lock<std::recursive_mutex> held(lock, std::defer_lock);
    if (multithreaded)
        held.lock();
    const int32_t result = Enter("CreateVertexBuffer");
    // Checked before the result of Enter, so that the caller's pointer can be cleared even when
    // Enter reports a failure.
    if (!buffer)
        return Result::INVALIDCALL;
    *buffer = nullptr;
    if (Failed(result))
        return result;
    if (Failed(CheckBufferCreation(length, usage, pool)))
        return Result::INVALIDCALL;
    // A buffer with a format must hold whole vertices of it.
    const uint32_t vertexSize = fvf ? D3DXGetFVFVertexSize(fvf) : 0;
    // Only room for the first vertex is checked, not a multiple of the size: with 32-byte vertices
    // a length of 31 is refused and 40 passes. Without a format the test is skipped.
    if (fvf && (vertexSize == 0 || length < vertexSize))
        return Result::INVALIDCALL;
    *buffer = new VertexBuffer(this, length, usage, fvf, pool);
    return Result::OK;
}

int32_t Device::CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                  IndexBuffer** buffer, void*)
{
    std::unique_lock<std::recursive_mutex> held(lock, std::defer_lock);
    if (multithreaded)
        held.lock();
    const int32_t result = Enter("CreateIndexBuffer");
    if (!buffer)
        return Result::INVALIDCALL;
    *buffer = nullptr;
    if (Failed(result))
        return result;
    if (Failed(CheckBufferCreation(length, usage, pool)) || (format != Format::INDEX16 && format != Format::INDEX32))
        return Result::INVALIDCALL;
    *buffer = new IndexBuffer(this, length, usage, format, pool);
    return Result::OK;
}

int32_t Device::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride)
{
    std::unique_lock<std::recursive_mutex> held(lock, std::defer_lock);
    if (multithreaded)
        held.lock();
    const int32_t result = Enter("SetStreamSource");
    if (Failed(result))
        return result;
    // Streams are numbered 0 to 15.
    if (stream >= 16)
        return Result::INVALIDCALL;
    // A null buffer removes the entry altogether, which is what lets the draw calls test for
    // stream 0 by looking up its key.
    if (!buffer) {
        records.streams.erase(stream);
        return Result::OK;
    }
    // Offset and stride are stored unchecked; whether they fit the buffer is decided at each draw,
    // when the vertex range is known.
    records.streams[stream] = DeviceRecords::StreamBinding{buffer, offset, stride};
    // The leading number differs for each kind of call, so the same values passed to another call
    // do not sign alike.
    Sign(20);
    Sign(stream);
    Sign(buffer->GetSerial());
    Sign(offset);
    Sign(stride);
    return Result::OK;
}

int32_t Device::SetIndices(IndexBuffer* buffer)
{
    std::unique_lock<std::recursive_mutex> held(lock, std::defer_lock);
    if (multithreaded)
        held.lock();
    const int32_t result = Enter("SetIndices");
    if (!Failed(result)) {
        // Null is accepted and unbinds the buffer; it signs as 0, and an indexed draw then fails.
        records.indices = buffer;
        Sign(21);
        Sign(buffer ? buffer->GetSerial() : 0);
    }
    return result;
}

int32_t Device::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount)
{
    std::unique_lock<std::recursive_mutex> held(lock, std::defer_lock);
    if (multithreaded)
        held.lock();
    const int32_t result = Enter("DrawPrimitive");
    if (Failed(result))
        return result;
    // Drawing needs an open scene, a type from 1 to 6 and a buffer on stream 0.
    if (!records.sceneOpen || type == 0 || type > 6 || !records.streams.count(0))
        return Result::INVALIDCALL;
    // A range beyond the buffers would be read out of bounds by the back end.
    if (!StreamsHoldVertices(records, startVertex, ElementsOfPrimitives(type, primitiveCount)))
        return Result::INVALIDCALL;
    records.primitivesDrawn += primitiveCount;
    // While probing nothing reaches the back end, but the checks, the primitive count and the
    // signature go on as usual.
    if (!probing)
        backEnd->DrawPrimitive(records, type, startVertex, primitiveCount);
    Sign(22);
    Sign(type);
    Sign(startVertex);
    Sign(primitiveCount);
    SignBoundTextures();
    SignStreams(startVertex, ElementsOfPrimitives(type, primitiveCount));
    return Result::OK;
}

int32_t Device::DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                                     uint32_t startIndex, uint32_t primitiveCount)
{
    std::unique_lock<std::recursive_mutex> held(lock, std::defer_lock);
    if (multithreaded)
        held.lock();
    const int32_t result = Enter("DrawIndexedPrimitive");
    if (Failed(result))
        return result;
    if (!records.sceneOpen || type == 0 || type > 6 || !records.streams.count(0) || !records.indices)
        return Result::INVALIDCALL;
    // The index range must lie in the index buffer, its values in the range
    // the caller declared, and the vertices they name in every stream.
    const uint64_t indexCount = ElementsOfPrimitives(type, primitiveCount);
    uint32_t lowest = 0, highest = 0;
    if (indexCount > 0) {
        if (!IndexRange(*static_cast<const IndexBuffer*>(records.indices), startIndex, indexCount, lowest, highest))
            return Result::INVALIDCALL;
        // With minIndex 4 and vertexCount 6 the indices may run from 4 to 9. The sum is made in 64
        // bits so that a large vertexCount cannot wrap.
        if (lowest < minIndex || uint64_t(highest) >= uint64_t(minIndex) + vertexCount)
            return Result::INVALIDCALL;
        // Indices 4 to 9 with base vertex 100 touch vertices 104 to 109, so 6 vertices from 104
        // are checked. A base of -5 with lowest index 3 starts at -2 and is refused.
        if (!StreamsHoldVertices(records, int64_t(baseVertex) + lowest, uint64_t(highest - lowest) + 1))
            return Result::INVALIDCALL;
    }
    records.primitivesDrawn += primitiveCount;
    if (!probing)
        backEnd->DrawIndexedPrimitive(records, type, baseVertex, startIndex, primitiveCount);
    Sign(23);
    Sign(type);
    Sign(uint32_t(baseVertex));
    Sign(startIndex);
    Sign(primitiveCount);
    // Leaves before the digests, which would otherwise read all the index and vertex bytes of
    // every draw.
    if (!digesting)
        return Result::OK;
    SignBoundTextures();
    const auto* const indices = static_cast<const IndexBuffer*>(records.indices);
    IndexBufferDesc desc;
    indices->GetDesc(&desc);
    const uint64_t indexSize = desc.Format == Format::INDEX32 ? 4 : 2;
    // Covers just the indices this draw uses, in bytes: start index 6 with 16-bit indices begins
    // at byte 12.
    Sign(indices->HashRange(startIndex * indexSize, indexCount * indexSize));
    if (indexCount > 0)
        SignStreams(int64_t(baseVertex) + lowest, uint64_t(highest - lowest) + 1);
    return Result::OK;
}

// Digests the vertices of a draw in each bound stream, so that changed vertex data changes the
// signature even when the calls are the same.
void Device::SignStreams(int64_t firstVertex, uint64_t count)
{
    if (!digesting)
        return;
    for (const auto& entry : records.streams) {
        const auto* const buffer = static_cast<const VertexBuffer*>(entry.second.buffer);
        if (!buffer || firstVertex < 0)
            continue;
        const uint64_t from = uint64_t(entry.second.offset) + uint64_t(firstVertex) * entry.second.stride;
        Sign(entry.first);
        Sign(buffer->HashRange(from, count * entry.second.stride));
    }
}

int32_t Device::CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** declaration)
{
    std::unique_lock<std::recursive_mutex> held(lock, std::defer_lock);
    if (multithreaded)
        held.lock();
    const int32_t result = Enter("CreateVertexDeclaration");
    if (!declaration)
        return Result::INVALIDCALL;
    *declaration = nullptr;
    if (Failed(result))
        return result;
    if (!elements)
        return Result::INVALIDCALL;
    std::vector<VertexElement> list;
    for (uint32_t i = 0;; ++i) {
        // Bounds the walk over the caller's array: a list with no end marker within the limit is
        // refused instead of being read on and on.
        if (i >= kMaxDeclarationLength)
            return Result::INVALIDCALL;
        // The element is added before the end test so that the marker is kept as the last entry.
        list.push_back(elements[i]);
        // Must come before the range check, since the marker's stream value of 0xFF would fail the
        // limit of 16.
        if (elements[i].stream == 0xFF)
            break;
        if (elements[i].type > DeclType::UNUSED || elements[i].stream >= 16)
            return Result::INVALIDCALL;
    }
    *declaration = new VertexDeclaration(std::move(list));
    return Result::OK;
}

int32_t Device::SetVertexDeclaration(VertexDeclaration* declaration)
{
    std::unique_lock<std::recursive_mutex> held(lock, std::defer_lock);
    if (multithreaded)
        held.lock();
    const int32_t result = Enter("SetVertexDeclaration");
    if (!Failed(result)) {
        records.declaration = declaration;
        records.declarationLatest = true;
        Sign(24);
        Sign(reinterpret_cast<uintptr_t>(declaration));
    }
    return result;
}

} // namespace D3D9
