/*
 * Creates, locks, binds and draws Direct3D 9 vertex and index buffers, and joins the vertex
 * formats of several streams into one declaration. A buffer must be constructed before it can be
 * locked, and its stream, indices and declaration must be set before a draw. Stream and
 * declaration calls go through a record shared by the whole process, which skips a device call
 * when the same binding is already in place. The record is only true while other code that changes
 * these bindings also updates or forgets it.
 */
#include "library/dev/src/dpy/D3D9VertexBuffer.h"

#include <atomic>
#include <vector>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/D3D9DeviceHandler.h"
#include "library/dev/src/dpy/DpyLog.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/sys/Log.h"

namespace DPY {

namespace {

// Works as a mask: Lock drops any caller flag outside this set before the device sees it.
const uint32_t kVertexLockFlags = D3D9::Lock::READONLY | D3D9::Lock::DISCARD | D3D9::Lock::NOOVERWRITE |
                                  D3D9::Lock::NO_DIRTY_UPDATE | D3D9::Lock::NOSYSLOCK;

void ReportBufferFailure(int32_t result, const char* message)
{
    DPY_DisplayErrorMsg(result);
    SYS_LOG_ERROR(logger, "D3D9VertexBuffer", "%s", message);
}

struct BoundStream
{
    // Compared by address only and never dereferenced, since the buffer may have been released
    // after it was recorded.
    const D3D9::VertexBuffer* buffer = nullptr;
    uint64_t serial = 0;
    uint32_t stride = 0;
    // False until a binding has succeeded, so that an empty entry is not taken for a bound null
    // buffer.
    bool known = false;
};

// Set and read on the drawing thread; forgotten by a reset, which runs while
// that thread waits.
BoundStream boundStreams[D3D9BoundStreams::kStreams];
// Zero means that no declaration is known to be set.
uint64_t boundDeclaration = 0;

uint64_t SerialOf(const D3D9::VertexBuffer* buffer)
{
    return buffer ? buffer->GetSerial() : 0;
}

// Handlers make their declarations on the loading thread too.
std::atomic<uint64_t> lastDeclarationSerial{0};

} // namespace

// The serial is checked besides the address because a new buffer can be allocated where a released
// one was. A stream number outside the table is never held, so its binding always reaches the
// device.
bool D3D9BoundStreams::Holds(StreamIndex stream, const D3D9::VertexBuffer* buffer, uint32_t stride)
{
    if (stream >= kStreams)
        return false;
    const BoundStream& bound = boundStreams[stream];
    return bound.known && bound.buffer == buffer && bound.stride == stride && bound.serial == SerialOf(buffer);
}

// A failed call is stored as unknown, which makes the next request try the device again.
void D3D9BoundStreams::Record(StreamIndex stream, const D3D9::VertexBuffer* buffer, uint32_t stride, bool applied)
{
    if (stream < kStreams)
        boundStreams[stream] = BoundStream{buffer, SerialOf(buffer), stride, applied};
}

bool D3D9BoundStreams::HoldsDeclaration(uint64_t serial)
{
    return serial != 0 && boundDeclaration == serial;
}

void D3D9BoundStreams::RecordDeclaration(uint64_t serial, bool applied)
{
    boundDeclaration = applied ? serial : 0;
}

void D3D9BoundStreams::ForgetDeclaration()
{
    boundDeclaration = 0;
}

void D3D9BoundStreams::Forget()
{
    for (BoundStream& bound : boundStreams)
        bound = BoundStream();
    boundDeclaration = 0;
}

D3D9VertexBuffer::D3D9VertexBuffer() : resource(new D3D9VertexBufferResource) {}

D3D9VertexBuffer::~D3D9VertexBuffer()
{
    delete resource;
}

// The old buffer goes first, so after any failure this object holds none and Lock returns null.
// Static buffers use the managed pool and dynamic ones system memory; neither has to be recreated
// after a device reset.
bool D3D9VertexBuffer::ConstructBuffer()
{
    resource->Release();
    D3D9::Device* const device = D3D9DeviceHandler::GetDevice();
    if (!device)
        return false;
    uint32_t usage = D3D9DeviceHandler::GetVertexProcessingUsage();
    uint32_t pool = D3D9::Pool::MANAGED;
    if (IsDynamic()) {
        usage |= D3D9::Usage::DYNAMIC | D3D9::Usage::WRITEONLY;
        pool = D3D9::Pool::SYSTEMMEM;
    }
    D3D9::VertexBuffer* buffer = nullptr;
    const int32_t result =
        device->CreateVertexBuffer(GetByteSize(), usage, GetVertexFormat(), pool, &buffer, nullptr);
    if (D3D9::Failed(result)) {
        ReportBufferFailure(result, "CreateVertexBuffer Failed");
        return false;
    }
    resource->Set(buffer);
    resource->SetSize(GetByteSize());
    return true;
}

// Counts are in vertices and turned into bytes here: with a stride of 32, 4 vertices from vertex
// 10 lock 128 bytes at offset 320. Null means there is nothing to write to.
void* D3D9VertexBuffer::Lock(uint32_t flags, uint32_t vertexCount, uint32_t firstVertex)
{
    D3D9::VertexBuffer* const buffer = resource->Get();
    if (!buffer)
        return nullptr;
    void* data = nullptr;
    const int32_t result = buffer->Lock(firstVertex * GetStride(), vertexCount * GetStride(), &data,
                                        flags & kVertexLockFlags);
    if (D3D9::Failed(result)) {
        ReportBufferFailure(result, "Lock Failed");
        return nullptr;
    }
    return data;
}

void D3D9VertexBuffer::Unlock()
{
    if (D3D9::VertexBuffer* const buffer = resource->Get())
        buffer->Unlock();
}

void D3D9VertexBuffer::SetStreamSource(StreamIndex stream)
{
    D3D9::Device* const device = D3D9DeviceHandler::GetDevice();
    D3D9::VertexBuffer* const buffer = resource->Get();
    if (device && D3D9BoundStreams::Holds(stream, buffer, GetStride()))
        return;
    const int32_t result =
        device ? device->SetStreamSource(stream, buffer, 0, GetStride()) : D3D9::Result::INVALIDCALL;
    // Recorded on failure too, which clears the earlier entry instead of leaving it to match
    // later.
    D3D9BoundStreams::Record(stream, buffer, GetStride(), !D3D9::Failed(result));
    if (D3D9::Failed(result))
        ReportBufferFailure(result, "SetStreamSource Failed");
}

void D3D9VertexBuffer::Render(PrimitiveType::Names type, uint32_t primitiveCount, uint32_t firstVertex)
{
    D3D9::Device* const device = D3D9DeviceHandler::GetDevice();
    const int32_t result = device ? device->DrawPrimitive(type, firstVertex, primitiveCount)
                                  : D3D9::Result::INVALIDCALL;
    if (D3D9::Failed(result))
        ReportBufferFailure(result, "DrawPrimitive Failed");
}

void D3D9VertexBuffer::RenderIndexed(PrimitiveType::Names type, uint32_t primitiveCount, uint32_t baseVertex,
                                     uint32_t firstIndex)
{
    D3D9::Device* const device = D3D9DeviceHandler::GetDevice();
    // The device adds baseVertex to each index, so the vertex range shrinks by it: 100 vertices
    // with a base of 40 leave 60. The subtraction is unsigned, so baseVertex must not exceed the
    // vertex count.
    const int32_t result =
        device ? device->DrawIndexedPrimitive(type, static_cast<int32_t>(baseVertex), 0,
                                              GetVertexCount() - baseVertex, firstIndex, primitiveCount)
               : D3D9::Result::INVALIDCALL;
    if (D3D9::Failed(result))
        ReportBufferFailure(result, "DrawIndexedPrimitive Failed");
}

D3D9IndexBuffer::~D3D9IndexBuffer()
{
    ReleaseBuffer();
}

// Clearing the pointer lets the destructor and ConstructBuffer both call this, whether or not a
// buffer exists.
void D3D9IndexBuffer::ReleaseBuffer()
{
    if (buffer)
        buffer->Release();
    buffer = nullptr;
}

bool D3D9IndexBuffer::ConstructBuffer()
{
    ReleaseBuffer();
    D3D9::Device* const device = D3D9DeviceHandler::GetDevice();
    if (!device)
        return false;
    // Indices are 16-bit, two bytes each: 36 indices need 72 bytes.
    const int32_t result = device->CreateIndexBuffer(2 * GetIndexCount(), D3D9DeviceHandler::GetVertexProcessingUsage(),
                                                     D3D9::Format::INDEX16, D3D9::Pool::MANAGED, &buffer, nullptr);
    if (D3D9::Failed(result)) {
        ReportBufferFailure(result, "CreateIndexBuffer failed");
        buffer = nullptr;
        return false;
    }
    return true;
}

uint16_t* D3D9IndexBuffer::Lock(uint32_t flags, uint32_t indexCount, uint32_t firstIndex)
{
    if (!buffer)
        return nullptr;
    // A managed buffer cannot be discarded: such a lock asks for nothing.
    if (flags & D3D9::Lock::DISCARD)
        flags = 0;
    void* data = nullptr;
    const int32_t result = buffer->Lock(firstIndex * 2, indexCount * 2, &data, flags);
    if (D3D9::Failed(result)) {
        ReportBufferFailure(result, "Index Buffer Lock Failed");
        return nullptr;
    }
    return static_cast<uint16_t*>(data);
}

void D3D9IndexBuffer::Unlock()
{
    if (buffer)
        buffer->Unlock();
}

// Not kept in the shared record, so each call reaches the device; without a buffer it unbinds the
// current indices.
void D3D9IndexBuffer::SetIndices()
{
    if (D3D9::Device* const device = D3D9DeviceHandler::GetDevice())
        device->SetIndices(buffer);
}

// The shared record needs no clearing here, because it compares serials and not pointers.
D3D9StreamSourceHandler::~D3D9StreamSourceHandler()
{
    if (declaration)
        declaration->Release();
}

// Must run again whenever the streams or their formats change, since ApplyStreamDeclaration uses
// only the stored result.
void D3D9StreamSourceHandler::UpdateStreamDeclaration()
{
    combinedFormat = 0;
    std::vector<D3D9::VertexElement> elements;
    D3D9::Device* const device = D3D9DeviceHandler::GetDevice();
    bool tooLong = false;
    for (const auto& [stream, buffer] : GetStreams()) {
        if (!buffer)
            continue;
        D3D9::VertexElement fromFormat[D3D9::kMaxVertexElements];
        int32_t result = D3D9::D3DXDeclaratorFromFVF(buffer->GetVertexFormat(), fromFormat);
        // Added before the check, so a stream that fails below still counts in the combined
        // format.
        combinedFormat |= buffer->GetVertexFormat();
        if (D3D9::Failed(result)) {
            ReportBufferFailure(result, "CreateVertexDeclaration Failed");
            continue;
        }
        // Read back through a declaration of the stream's own, as the device
        // normalises it; a stream whose declaration fails adds nothing.
        D3D9::VertexDeclaration* temporary = nullptr;
        result = device ? device->CreateVertexDeclaration(fromFormat, &temporary) : D3D9::Result::INVALIDCALL;
        if (D3D9::Failed(result)) {
            ReportBufferFailure(result, "CreateVertexDeclaration Failed");
            continue;
        }
        uint32_t count = 0;
        // The first call only asks for the number of elements, the second fills them in.
        temporary->GetDeclaration(nullptr, &count);
        std::vector<D3D9::VertexElement> own(count);
        temporary->GetDeclaration(own.data(), &count);
        temporary->Release();
        for (D3D9::VertexElement element : own) {
            // Each stream's end marker is left out; a single one is appended after the last
            // stream.
            if (element.stream == 0xFF)
                break;
            // A declaration made from a format code places everything in stream 0, so the real
            // stream number is put in.
            element.stream = static_cast<uint16_t>(stream);
            // Keeps stream 2 from claiming a usage that another stream has: its texture coordinate
            // set 0 becomes set 1.
            if (stream == 2)
                ++element.usageIndex;
            elements.push_back(element);
        }
    }
    // The declaration's limit, its end marker included: a longer set is
    // refused rather than cut.
    if (elements.size() + 1 > D3D9::kMaxDeclarationLength) {
        SYS_LOG_ERROR(logger, "D3D9StreamSourceHandler", "Vertex declaration needs %d elements, more than %d",
                      static_cast<int>(elements.size() + 1), static_cast<int>(D3D9::kMaxDeclarationLength));
        tooLong = true;
        elements.clear();
    }
    elements.push_back(D3D9::EndVertexElement());
    if (declaration)
        declaration->Release();
    declaration = nullptr;
    // Taken even if creation then fails, so the record of the previous declaration can no longer
    // match. Counting starts at 1, which keeps 0 free for "none".
    declarationSerial = ++lastDeclarationSerial;
    if (tooLong || !device)
        return;
    const int32_t result = device->CreateVertexDeclaration(elements.data(), &declaration);
    if (D3D9::Failed(result)) {
        declaration = nullptr;
        ReportBufferFailure(result, "CreateVertexDeclaration Failed");
    }
}

void D3D9StreamSourceHandler::ApplyStreamDeclaration() const
{
    D3D9::Device* const device = D3D9DeviceHandler::GetDevice();
    if (!device || !D3D9BoundStreams::HoldsDeclaration(declarationSerial)) {
        const int32_t result = device ? device->SetVertexDeclaration(declaration) : D3D9::Result::INVALIDCALL;
        D3D9BoundStreams::RecordDeclaration(declarationSerial, !D3D9::Failed(result));
        if (D3D9::Failed(result))
            ReportBufferFailure(result, "SetVertexDeclaration Failed");
    }
    // The driver is told the format even when the device call was skipped or failed.
    if (AbstractRenderer* const renderer = CurrentRenderer())
        if (AbstractDriver* const driver = renderer->GetDriver())
            driver->SetCurrentVertexFormat(combinedFormat);
}

} // namespace DPY
