#include "d3d9/D3D9Buffers.h"

#include <mutex>

namespace D3D9 {

namespace {

const uint32_t kBufferLockFlags =
    Lock::READONLY | Lock::DISCARD | Lock::NOOVERWRITE | Lock::NOSYSLOCK | Lock::NO_DIRTY_UPDATE | Lock::DONOTWAIT;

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

} // namespace

BufferStorage::BufferStorage(uint32_t length) : length(length), bytes(length), serial(NewResourceSerial()) {}

BufferStorage::~BufferStorage()
{
    NoteDeletedSerial(serial);
}

int32_t BufferStorage::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags, uint32_t usage)
{
    if (!data)
        return Result::INVALIDCALL;
    *data = nullptr;
    if (locked || (flags & ~kBufferLockFlags) || !bytes.Data())
        return Result::INVALIDCALL;
    // Discarding and not overwriting are promises only a dynamic buffer can keep.
    if ((flags & (Lock::DISCARD | Lock::NOOVERWRITE)) && !(usage & Usage::DYNAMIC))
        return Result::INVALIDCALL;
    if (size == 0 && offset == 0)
        size = length;
    if (uint64_t(offset) + size > length)
        return Result::INVALIDCALL;
    *data = bytes.Data() + offset;
    lastLockFlags = flags;
    locked = true;
    return Result::OK;
}

int32_t BufferStorage::Unlock()
{
    if (!locked)
        return Result::INVALIDCALL;
    locked = false;
    ++version;
    return Result::OK;
}

VertexBuffer::VertexBuffer(Device* device, uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool)
    : Resource(device, ResourceTypeMore::VERTEXBUFFER, pool), usage(usage), fvf(fvf), storage(length)
{
}

int32_t VertexBuffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags)
{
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
    std::unique_lock<std::recursive_mutex> held(lock, std::defer_lock);
    if (multithreaded)
        held.lock();
    const int32_t result = Enter("CreateVertexBuffer");
    if (!buffer)
        return Result::INVALIDCALL;
    *buffer = nullptr;
    if (Failed(result))
        return result;
    if (Failed(CheckBufferCreation(length, usage, pool)))
        return Result::INVALIDCALL;
    // A buffer with a format must hold whole vertices of it.
    const uint32_t vertexSize = fvf ? D3DXGetFVFVertexSize(fvf) : 0;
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
    if (stream >= 16)
        return Result::INVALIDCALL;
    if (!buffer) {
        records.streams.erase(stream);
        return Result::OK;
    }
    records.streams[stream] = DeviceRecords::StreamBinding{buffer, offset, stride};
    return Result::OK;
}

int32_t Device::SetIndices(IndexBuffer* buffer)
{
    std::unique_lock<std::recursive_mutex> held(lock, std::defer_lock);
    if (multithreaded)
        held.lock();
    const int32_t result = Enter("SetIndices");
    if (!Failed(result))
        records.indices = buffer;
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
    if (!records.sceneOpen || type == 0 || type > 6 || !records.streams.count(0))
        return Result::INVALIDCALL;
    records.primitivesDrawn += primitiveCount;
    backEnd->DrawPrimitive(records, type, startVertex, primitiveCount);
    return Result::OK;
}

int32_t Device::DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t, uint32_t, uint32_t startIndex,
                                     uint32_t primitiveCount)
{
    std::unique_lock<std::recursive_mutex> held(lock, std::defer_lock);
    if (multithreaded)
        held.lock();
    const int32_t result = Enter("DrawIndexedPrimitive");
    if (Failed(result))
        return result;
    if (!records.sceneOpen || type == 0 || type > 6 || !records.streams.count(0) || !records.indices)
        return Result::INVALIDCALL;
    records.primitivesDrawn += primitiveCount;
    backEnd->DrawIndexedPrimitive(records, type, baseVertex, startIndex, primitiveCount);
    return Result::OK;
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
        if (i >= kMaxDeclarationLength)
            return Result::INVALIDCALL;
        list.push_back(elements[i]);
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
    }
    return result;
}

} // namespace D3D9
