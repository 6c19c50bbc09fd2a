/*
 * Stores a mesh as its primitive type followed by four buffers, each written as a pointer to a
 * wrapper object that saves and loads the buffer's fields. Saving wraps the mesh's own buffers
 * without taking them over. Loading lets a wrapper create and fill a buffer, hands that buffer to
 * the mesh and finally rebinds the streams. Mesh version 3 keeps the buffer fields inline without
 * wrappers, and this code reads that form but does not write it. Failures detected here are thrown
 * as std::runtime_error.
 */
#pragma once

// The model archives' form of meshes and of the vertex and index buffers
// inside them; include only where model archives are read or written.
// Reading creates every buffer through the current renderer.

#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include <boost/serialization/binary_object.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/tracking.hpp>
#include <boost/serialization/version.hpp>

#include "platform/d3d9/D3DXFvf.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Mesh.h"
#include "library/dev/src/dpy/VertexBuffer.h"
#include "library/dev/src/dpy/VertexBufferCompressor.h"
#include "library/dev/src/sys/ArchiveSerialization.h"

namespace DPY {

// Refuses a stored size the rest of the payload cannot hold, before the
// buffer for it is allocated. Writers have nothing to check.
template <class Archive>
void CheckStoredSize(Archive&, uint64_t)
{
}
// The non-template overloads win over the template for the two bounded archives. They have to stay
// declared above the loaders: argument-dependent lookup searches the archive's namespace SYS, not
// DPY, so an overload declared later would be missed and the empty template used without any
// message.
inline void CheckStoredSize(SYS::BoundedBinaryIArchive& archive, uint64_t size)
{
    SYS::CheckArchiveLength(archive.GetPayload(), std::size_t(size));
}
inline void CheckStoredSize(SYS::BoundedXmlIArchive& archive, uint64_t size)
{
    SYS::CheckArchiveLength(archive.GetPayload(), std::size_t(size));
}

// Throws instead of returning null, so callers can use the result without a test of their own.
inline AbstractRenderer* ArchiveRenderer()
{
    const Core* const core = Core::PeekInstance();
    AbstractRenderer* const renderer = core ? core->GetRenderer() : nullptr;
    if (!renderer)
        throw std::runtime_error("No renderer to create archived buffers");
    return renderer;
}

// The vertex buffer fields as the given stored version has them.
template <class Archive>
void SaveVertexBufferFields(Archive& archive, AbstractVertexBuffer& buffer, unsigned version)
{
    const uint32_t count = buffer.GetVertexCount();
    const uint32_t caps = buffer.GetCapsAndStride();
    const uint32_t format = buffer.GetVertexFormat();
    archive << boost::serialization::make_nvp("NbrVertices", count);
    archive << boost::serialization::make_nvp("Caps", caps);
    archive << boost::serialization::make_nvp("FVF", format);
    // The flag exists from stored version 2 on. StoredVertexBuffer is registered as version 1, so
    // writing through it leaves the flag out.
    if (version >= 2) {
        const bool compressed = false;
        archive << boost::serialization::make_nvp("IsCompressed", compressed);
    }
    const uint32_t size = buffer.GetByteSize();
    // An empty buffer is not locked at all, so a null pointer counts as a failure only when there
    // are bytes to write.
    void* data = size ? buffer.Lock(0, count, 0) : nullptr;
    if (size && !data)
        throw std::runtime_error("Vertex buffer cannot be locked for writing");
    // Gives the binary object a real address when there are 0 bytes to transfer.
    char none = 0;
    archive << boost::serialization::make_nvp("Vertices",
                                               boost::serialization::make_binary_object(data ? data : &none, size));
    if (data)
        buffer.Unlock();
}

// Reads count, caps and format, constructs the buffer from them, then fills its memory directly or
// by way of the compressor. With a count of 0 Construct is skipped and the size the buffer itself
// reports decides how much is read.
template <class Archive>
void LoadVertexBufferFields(Archive& archive, AbstractVertexBuffer& buffer, unsigned version)
{
    uint32_t count = 0, caps = 0, format = 0;
    archive >> boost::serialization::make_nvp("NbrVertices", count);
    archive >> boost::serialization::make_nvp("Caps", caps);
    archive >> boost::serialization::make_nvp("FVF", format);
    if (count != 0) {
        const uint32_t layout = D3D9::D3DXGetFVFVertexSize(format);
        // The upper 16 bits of caps hold an explicit stride, and 0 there means the format's own
        // size. Caps of 0x00200000 give a stride of 32, which is accepted for a 24-byte format and
        // refused for a 36-byte one.
        const uint32_t stride = (caps >> 16) ? (caps >> 16) : layout;
        // A stride below the format's layout would let vertex access run past the buffer.
        if (stride < layout)
            throw std::runtime_error("Vertex stride smaller than its format");
        // Multiplied in 64 bits, because 134217728 vertices of 32 bytes would wrap to 0 in 32 bits
        // and pass the check.
        CheckStoredSize(archive, uint64_t(count) * stride);
        if (!buffer.Construct(count, format, caps))
            throw std::runtime_error("Vertex buffer cannot be created");
    }
    // Stays false for versions below 2, which sends them down the plain path.
    bool compressed = false;
    if (version >= 2)
        archive >> boost::serialization::make_nvp("IsCompressed", compressed);
    // The byte count is not stored; it follows from the constructed buffer, so it must match what
    // the writer's buffer reported for the same count, caps and format.
    const uint32_t size = buffer.GetByteSize();
    char none = 0;
    if (!compressed || size == 0) {
        void* const data = size ? buffer.Lock(0, buffer.GetVertexCount(), 0) : nullptr;
        if (size && !data)
            throw std::runtime_error("Vertex buffer cannot be locked");
        archive >> boost::serialization::make_nvp("Vertices",
                                                   boost::serialization::make_binary_object(data ? data : &none, size));
        if (data)
            buffer.Unlock();
        return;
    }
    // Built only now because its packed size is worked out from the buffer, which must already
    // have its count and format.
    VertexBufferCompressor compressor(&buffer);
    const int64_t packed = compressor.GetPackedSize();
    // The packed bytes are first read into the vertex buffer itself, so they may fill it but not
    // exceed it. The sign is tested before the cast to unsigned.
    if (packed < 0 || uint64_t(packed) > size)
        throw std::runtime_error("Compressed vertices do not fit their buffer");
    void* data = buffer.Lock(0, buffer.GetVertexCount(), 0);
    if (!data)
        throw std::runtime_error("Vertex buffer cannot be locked");
    archive >> boost::serialization::make_nvp("Vertices",
                                               boost::serialization::make_binary_object(data, std::size_t(packed)));
    // The first lock ends before the compressor works on the buffer, and the copy below takes a
    // new pointer rather than reusing the old one.
    buffer.Unlock();
    const void* const expanded = compressor.Decompress();
    if (!expanded)
        throw std::runtime_error("Compressed vertices cannot be expanded");
    data = buffer.Lock(0, buffer.GetVertexCount(), 0);
    if (!data)
        throw std::runtime_error("Vertex buffer cannot be locked");
    // Overwrites the packed bytes with the full buffer size, so the expanded block must hold at
    // least that much.
    std::memcpy(data, expanded, size);
    buffer.Unlock();
}

// Writes a signed count and then 2 bytes for each index, so 36 indices become the number 36 and 72
// bytes.
template <class Archive>
void SaveIndexBufferFields(Archive& archive, AbstractIndexBuffer& buffer)
{
    const int32_t count = int32_t(buffer.GetIndexCount());
    archive << boost::serialization::make_nvp("NbrIndices", count);
    const std::size_t size = std::size_t(count) * 2;
    void* data = size ? buffer.Lock(0, uint32_t(count), 0) : nullptr;
    if (size && !data)
        throw std::runtime_error("Index buffer cannot be locked for writing");
    char none = 0;
    archive << boost::serialization::make_nvp("Indices",
                                               boost::serialization::make_binary_object(data ? data : &none, size));
    if (data)
        buffer.Unlock();
}

// Mirrors the saving order. The count is signed in the archive, so a negative one is refused
// before the cast, where -1 would turn into 4294967295 indices.
template <class Archive>
void LoadIndexBufferFields(Archive& archive, AbstractIndexBuffer& buffer)
{
    int32_t count = 0;
    archive >> boost::serialization::make_nvp("NbrIndices", count);
    if (count < 0)
        throw std::runtime_error("Negative index count");
    if (count > 0) {
        CheckStoredSize(archive, uint64_t(count) * 2);
        if (!buffer.Construct(uint32_t(count)))
            throw std::runtime_error("Index buffer cannot be created");
    }
    // Taken from the buffer rather than the stored count, so the read cannot be longer than the
    // range that is locked.
    const std::size_t size = std::size_t(buffer.GetIndexCount()) * 2;
    void* const data = size ? buffer.Lock(0, buffer.GetIndexCount(), 0) : nullptr;
    if (size && !data)
        throw std::runtime_error("Index buffer cannot be locked");
    char none = 0;
    archive >> boost::serialization::make_nvp("Indices",
                                               boost::serialization::make_binary_object(data ? data : &none, size));
    if (data)
        buffer.Unlock();
}

// The stored object of a vertex buffer ("VertexBuffer"): writing wraps the
// mesh's buffer, reading creates one through the current renderer and hands
// it to the mesh.
class StoredVertexBuffer
{
public:
    // Used by the archive when it creates the object during a read; the wrapper then owns the
    // buffer that load makes.
    StoredVertexBuffer() = default;
    // Used for writing: the buffer is borrowed from the mesh and survives the wrapper.
    explicit StoredVertexBuffer(AbstractVertexBuffer* buffer) : buffer(buffer), owned(false) {}
    virtual ~StoredVertexBuffer()
    {
        if (owned)
            delete buffer;
    }
    StoredVertexBuffer(const StoredVertexBuffer&) = delete;
    StoredVertexBuffer& operator=(const StoredVertexBuffer&) = delete;

    // Passes ownership to the caller. The pointer is cleared so that the destructor then deletes
    // null, which does nothing.
    AbstractVertexBuffer* Take()
    {
        AbstractVertexBuffer* const taken = buffer;
        buffer = nullptr;
        return taken;
    }

    // Needs a buffer; SaveStoredPointer ensures this by writing a null pointer instead of an empty
    // wrapper.
    template <class Archive>
    void save(Archive& archive, unsigned version) const
    {
        SaveVertexBufferFields(archive, *buffer, version);
    }
    template <class Archive>
    void load(Archive& archive, unsigned version)
    {
        if (!buffer)
            buffer = ArchiveRenderer()->CreateVertexBuffer();
        LoadVertexBufferFields(archive, *buffer, version);
    }
    // Generates the serialize method that calls save or load according to the archive's direction.
    BOOST_SERIALIZATION_SPLIT_MEMBER()

private:
    AbstractVertexBuffer* buffer = nullptr;
    bool owned = true;
};

// The stored object of an index buffer ("IndexBuffer").
class StoredIndexBuffer
{
public:
    // Same ownership scheme as the vertex wrapper: the default form owns what it loads, the
    // explicit form borrows.
    StoredIndexBuffer() = default;
    explicit StoredIndexBuffer(AbstractIndexBuffer* buffer) : buffer(buffer), owned(false) {}
    virtual ~StoredIndexBuffer()
    {
        if (owned)
            delete buffer;
    }
    StoredIndexBuffer(const StoredIndexBuffer&) = delete;
    StoredIndexBuffer& operator=(const StoredIndexBuffer&) = delete;

    AbstractIndexBuffer* Take()
    {
        AbstractIndexBuffer* const taken = buffer;
        buffer = nullptr;
        return taken;
    }

    // The version is ignored in both directions, since the index fields have a single layout.
    template <class Archive>
    void save(Archive& archive, unsigned /*version*/) const
    {
        SaveIndexBufferFields(archive, *buffer);
    }
    template <class Archive>
    void load(Archive& archive, unsigned /*version*/)
    {
        if (!buffer)
            buffer = ArchiveRenderer()->CreateIndexBuffer();
        LoadIndexBufferFields(archive, *buffer);
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()

private:
    AbstractIndexBuffer* buffer = nullptr;
    bool owned = true;
};

namespace detail {

// Writes the wrapper of a buffer, or the null pointer.
template <class Archive, class Stored, class Buffer>
void SaveStoredPointer(Archive& archive, const char* name, Buffer* buffer)
{
    // The wrapper lives on the stack for this one write. Tracking is switched off for its class,
    // so a later wrapper at the same address is not taken for an object already stored.
    Stored stored(buffer);
    Stored* pointer = buffer ? &stored : nullptr;
    archive << boost::serialization::make_nvp(name, pointer);
}

template <class Archive, class Stored, class Buffer>
Buffer* LoadStoredPointer(Archive& archive, const char* name)
{
    Stored* pointer = nullptr;
    archive >> boost::serialization::make_nvp(name, pointer);
    if (!pointer)
        return nullptr;
    // The buffer has to be taken out before the wrapper is deleted, or the wrapper would delete it
    // too.
    Buffer* const buffer = pointer->Take();
    delete pointer;
    return buffer;
}

} // namespace detail

// Serves both directions. The primitive type travels as a 32-bit integer and comes first, and the
// buffers follow in an order that LoadFromArchive must repeat.
template <class Archive>
void Mesh::serialize(Archive& archive, unsigned version)
{
    int32_t type = int32_t(primitiveType);
    archive& boost::serialization::make_nvp("PrimitiveType", type);
    // Resolved at compile time so that the writing calls are not instantiated for a reading
    // archive, nor the reading calls for a writing one.
    if constexpr (!Archive::is_loading::value) {
        detail::SaveStoredPointer<Archive, StoredVertexBuffer>(archive, "VertexBuffer", vertexBuffer);
        detail::SaveStoredPointer<Archive, StoredIndexBuffer>(archive, "IndexBuffer", indexBuffer);
        detail::SaveStoredPointer<Archive, StoredVertexBuffer>(archive, "ColorBuffer", secondStream);
        detail::SaveStoredPointer<Archive, StoredVertexBuffer>(archive, "AdditionalUVSet", lightMap);
    } else {
        LoadFromArchive(archive, type, version);
    }
}

template <class Archive>
void Mesh::LoadFromArchive(Archive& archive, int32_t type, unsigned version)
{
    primitiveType = PrimitiveType::Names(type);
    if (version != 3) {
        // The new buffer is read while the arguments are evaluated, before the old one is deleted,
        // so a read that throws leaves the old buffer in place. A stored null pointer empties the
        // member.
        auto take = [](auto*& member, auto* loaded) {
            delete member;
            member = loaded;
        };
        take(vertexBuffer,
             detail::LoadStoredPointer<Archive, StoredVertexBuffer, AbstractVertexBuffer>(archive, "VertexBuffer"));
        take(indexBuffer,
             detail::LoadStoredPointer<Archive, StoredIndexBuffer, AbstractIndexBuffer>(archive, "IndexBuffer"));
        take(secondStream,
             detail::LoadStoredPointer<Archive, StoredVertexBuffer, AbstractVertexBuffer>(archive, "ColorBuffer"));
        take(lightMap,
             detail::LoadStoredPointer<Archive, StoredVertexBuffer, AbstractVertexBuffer>(archive, "AdditionalUVSet"));
    } else {
        // Without wrappers there is no class version per buffer, so the versions are stored as
        // plain fields. The vertex one also governs the colour and UV buffers below.
        uint32_t vertexVersion = 0, indexVersion = 0;
        archive >> boost::serialization::make_nvp("VertexBufferVersion", vertexVersion);
        archive >> boost::serialization::make_nvp("IndexBufferVersion", indexVersion);
        // Called for its exception alone: it stops the read before the buffers are recreated
        // without a renderer.
        ArchiveRenderer();
        RecreateBuffers();
        LoadVertexBufferFields(archive, *vertexBuffer, vertexVersion);
        LoadIndexBufferFields(archive, *indexBuffer);
        // Flags take the place of null pointers in this layout. A set flag means the buffer must
        // be created first, because the field loader dereferences it.
        bool hasColour = false, hasUvSet = false;
        archive >> boost::serialization::make_nvp("HasColorBuffer", hasColour);
        if (hasColour) {
            RecreateSecondStreamBuffer();
            LoadVertexBufferFields(archive, *secondStream, vertexVersion);
        }
        archive >> boost::serialization::make_nvp("HasAdditionalUvSet", hasUvSet);
        if (hasUvSet) {
            RecreateLightMapBuffer();
            LoadVertexBufferFields(archive, *lightMap, vertexVersion);
        }
    }
    // Needed after either layout, since the buffers the streams referred to may have been
    // replaced.
    BindStreamsAfterRead();
}

} // namespace DPY

// These versions select the layout. The mesh must not be written as version 3 while serialize
// stores wrappers, because the reader would then expect inline fields.
BOOST_CLASS_VERSION(DPY::Mesh, 2)
BOOST_CLASS_TRACKING(DPY::Mesh, boost::serialization::track_never)
BOOST_CLASS_VERSION(DPY::StoredVertexBuffer, 1)
BOOST_CLASS_TRACKING(DPY::StoredVertexBuffer, boost::serialization::track_never)
BOOST_CLASS_VERSION(DPY::StoredIndexBuffer, 1)
BOOST_CLASS_TRACKING(DPY::StoredIndexBuffer, boost::serialization::track_never)
