/*
 * Implements a Direct3D 9 style device that keeps its state in records and hands drawing to a back
 * end, with a memory back end as the fallback. Public calls generally take the device's guard,
 * pass through Enter(), where a test script may log or fail them, and then check arguments, update
 * the records and sign the change. The signatures add up to a digest of the frame, which Present()
 * compares with the last one shown to spot a repeated picture. Probe frames use the same digest
 * without drawing. Surfaces and textures are reference counted, and serials name them to back
 * ends.
 */
#include "platform/d3d9/D3D9Device.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include <boost/container_hash/hash.hpp>

#include "platform/d3d9/D3D9Buffers.h"
#include "platform/d3d9/D3D9Textures.h"
#include "platform/d3d9/D3D9Memory.h"

namespace D3D9 {

namespace {

// Built at first use, so it is ready even for a call made while other statics are being
// constructed. The functions that touch it hold GetAdapterScriptLock().
std::vector<std::string>& CallLog()
{
    static std::vector<std::string> log;
    return log;
}

// Off in the shipped client: the log would grow for every call of every frame.
bool& CallRecording()
{
    static bool on = false;
    return on;
}

// Whether any call may be logged or fail: when neither, a call skips the
// script's lock (every state call of every frame passes here).
std::atomic<bool>& Scripted()
{
    static std::atomic<bool> scripted{false};
    return scripted;
}

// A test that forgets to clear keeps the newest calls only.
constexpr std::size_t kMaxRecordedCalls = 1u << 20;

// The state behind every scripted answer. It has no lock of its own: the functions here take
// GetAdapterScriptLock() before they use it.
AdapterScript& Script()
{
    static AdapterScript script = AdapterScript::Default();
    return script;
}

// A pending scripted failure of the call, consumed.
int32_t TakeFailure(const std::string& call)
{
    // Copies the result before the entry may be erased. A count of 2 fails two calls and then
    // goes; a count of 0 or less is never decremented, so that failure stays until the script is
    // reset or the entry replaced.
    std::lock_guard<std::recursive_mutex> guard(GetAdapterScriptLock());
    auto& failures = Script().failures;
    const auto found = failures.find(call);
    if (found == failures.end())
        return Result::OK;
    const int32_t result = found->second.result;
    if (found->second.remaining > 0 && --found->second.remaining == 0) {
        failures.erase(found);
        // Removing the last failure lets later calls take the short way again, unless recording
        // still needs them to stop here.
        Scripted() = !failures.empty() || CallRecording();
    }
    return result;
}

// Takes the next result from the queue that the member pointer selects, or gives the caller's
// fallback when that queue is empty. It does not depend on Scripted(), so queued results work with
// recording off and no failure pending.
int32_t TakeQueued(std::deque<int32_t> AdapterScript::*queue, int32_t otherwise)
{
    std::lock_guard<std::recursive_mutex> guard(GetAdapterScriptLock());
    auto& results = Script().*queue;
    if (results.empty())
        return otherwise;
    const int32_t result = results.front();
    results.pop_front();
    return result;
}

void Log(const char* call)
{
    std::lock_guard<std::recursive_mutex> guard(GetAdapterScriptLock());
    if (!CallRecording())
        return;
    std::vector<std::string>& log = CallLog();
    // At 1,048,576 entries the oldest 524,288 go at once. Dropping one per call would shift the
    // whole vector each time.
    if (log.size() >= kMaxRecordedCalls)
        log.erase(log.begin(), log.begin() + kMaxRecordedCalls / 2);
    log.emplace_back(call);
}

} // namespace

// The adapter that tests and the memory device see until a script changes it: four display modes
// for X8R8G8B8, and an A8R8G8B8 entry that exists but lists none.
AdapterScript AdapterScript::Default()
{
    AdapterScript script;
    script.modes[Format::X8R8G8B8] = {{800, 600, 60, Format::X8R8G8B8},
                                      {1024, 768, 60, Format::X8R8G8B8},
                                      {1024, 768, 75, Format::X8R8G8B8},
                                      {1920, 1080, 60, Format::X8R8G8B8}};
    script.modes[Format::A8R8G8B8] = {};
    script.blendableFormats = {Format::R32F};
    script.identifier.Driver = "memory.drv";
    script.identifier.Description = "Memory adapter";
    // Four 16-bit fields packed from the top down, here version 6.14.10.1.
    script.identifier.DriverVersion = (int64_t(6) << 48) | (int64_t(14) << 32) | (int64_t(10) << 16) | 1;
    for (uint8_t i = 0; i < 16; ++i)
        script.identifier.DeviceIdentifier[i] = i;
    return script;
}

// Hands out the live script, not a copy, so hold GetAdapterScriptLock() for as long as the
// reference is used. Failures belong in through FailCall(), because an entry written straight into
// the map does not raise Scripted(), and calls would pass without looking at it.
AdapterScript& GetAdapterScript()
{
    return Script();
}

// Recursive, so that a caller already holding it around GetAdapterScript() can still use
// FailCall() or the log functions, which lock it again.
std::recursive_mutex& GetAdapterScriptLock()
{
    static std::recursive_mutex lock;
    return lock;
}

void ResetAdapterScript()
{
    std::lock_guard<std::recursive_mutex> guard(GetAdapterScriptLock());
    Script() = AdapterScript::Default();
    // Recording outlives the reset, so the flag is worked out again instead of simply being
    // lowered.
    Scripted() = !Script().failures.empty() || CallRecording();
}

// Replaces a failure already pending for the same name; the two counts do not add up. The name
// must match the string the call passes to Enter() or LogCall() exactly.
void FailCall(const std::string& call, int32_t result, int times)
{
    std::lock_guard<std::recursive_mutex> guard(GetAdapterScriptLock());
    Script().failures[call] = AdapterScript::Failure{result, times};
    Scripted() = true;
}

// Returns a copy made under the lock, so the caller can walk it while other threads go on logging.
std::vector<std::string> GetCallLog()
{
    std::lock_guard<std::recursive_mutex> guard(GetAdapterScriptLock());
    return CallLog();
}

int CountCalls(const std::string& call)
{
    std::lock_guard<std::recursive_mutex> guard(GetAdapterScriptLock());
    return static_cast<int>(std::count(CallLog().begin(), CallLog().end(), call));
}

// The entry point for calls outside the device: it logs first and then looks for a failure, so a
// call that is made to fail still shows in the log.
int32_t LogCall(const char* call)
{
    if (!Scripted().load(std::memory_order_acquire))
        return Result::OK;
    Log(call);
    return TakeFailure(call);
}

// Logs without any chance of failure, and takes the lock even when nothing is scripted; NoteCall()
// checks the flag first and so suits calls made often.
void RecordCall(const char* call)
{
    Log(call);
}

void NoteCall(const char* call)
{
    // A relaxed load will do, because the flag only decides whether to look: Log() takes the lock
    // and checks the recording switch again.
    if (Scripted().load(std::memory_order_relaxed))
        Log(call);
}

// Switching recording off also empties the log, so read it with GetCallLog() before that. Pending
// failures keep Scripted() raised in either case.
void SetCallRecording(bool on)
{
    std::lock_guard<std::recursive_mutex> guard(GetAdapterScriptLock());
    CallRecording() = on;
    Scripted() = on || !Script().failures.empty();
    if (!on)
        CallLog().clear();
}

bool IsCallRecording()
{
    std::lock_guard<std::recursive_mutex> guard(GetAdapterScriptLock());
    return CallRecording();
}

void ClearCallLog()
{
    std::lock_guard<std::recursive_mutex> guard(GetAdapterScriptLock());
    CallLog().clear();
}

// One shared matrix, built on first use. Transforms that were never set are compared with it and
// read back as it.
const Matrix& Matrix::Identity()
{
    static const Matrix identity = [] {
        Matrix m;
        for (int i = 0; i < 4; ++i)
            m.m[i][i] = 1.0f;
        return m;
    }();
    return identity;
}

// Destroys the object when the last reference goes. The count is kept in a local because the
// members no longer exist after the delete; a caller that gets 0 must drop its pointer.
uint32_t Unknown::Release()
{
    const uint32_t left = --references;
    if (left == 0)
        delete this;
    return left;
}

// Counts the default-pool resources alive on the device, which Device::Reset() requires to be
// none. A null device leaves the resource uncounted, as with the swap chain's own surfaces. The
// destructor tests the same condition, so the two stay in balance.
Resource::Resource(Device* device, uint32_t type, uint32_t pool) : device(device), type(type), pool(pool)
{
    if (device && pool == Pool::DEFAULT)
        ++device->liveDefaultPool;
}

Resource::~Resource()
{
    if (device && pool == Pool::DEFAULT)
        --device->liveDefaultPool;
}

namespace {

std::mutex& DeletedSerialsLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<uint64_t>& DeletedSerials()
{
    static std::vector<uint64_t> serials;
    return serials;
}

// Whether the list holds any: a back end looks at each draw, and the list is
// nearly always empty.
std::atomic<bool> deletedSerialsPending{false};

// Starts at 1, which leaves 0 free to stand for no texture or no surface in the frame digest.
std::atomic<uint64_t> nextResourceSerial{1};

} // namespace

uint64_t NewResourceSerial()
{
    return nextResourceSerial++;
}

// Tells back ends that the resource with this serial is gone, so that a copy kept under it can be
// dropped. Once 65,536 serials wait undrained, further ones are not noted.
void NoteDeletedSerial(uint64_t serial)
{
    std::lock_guard<std::mutex> guard(DeletedSerialsLock());
    // Only a back end that made copies drains the list; keep it bounded otherwise.
    if (DeletedSerials().size() < 65536) {
        DeletedSerials().push_back(serial);
        deletedSerialsPending.store(true, std::memory_order_release);
    }
}

std::vector<uint64_t> TakeDeletedSerials()
{
    std::vector<uint64_t> taken;
    // One noted after this look is taken at the next.
    if (!deletedSerialsPending.load(std::memory_order_acquire))
        return taken;
    std::lock_guard<std::mutex> guard(DeletedSerialsLock());
    // Swapping empties the shared list and keeps the lock short. The flag is lowered under the
    // same lock, so a serial noted by another thread cannot slip in between and be left without
    // its flag.
    taken.swap(DeletedSerials());
    deletedSerialsPending.store(false, std::memory_order_relaxed);
    return taken;
}

BaseTexture::BaseTexture(Device* device, uint32_t width, uint32_t height, uint32_t format, uint32_t pool)
    : Resource(device, ResourceType::TEXTURE, pool), width(width), height(height), format(format),
      serial(NewResourceSerial())
{
}

// Only the serial is passed on, never the pointer, since a later texture may be given the same
// address.
BaseTexture::~BaseTexture()
{
    NoteDeletedSerial(serial);
}

// Sizes the block by the larger of two counts. A 1 by 1 DXT1 level has one pixel, 4 bytes, but its
// single compressed block takes 8; a surface with no area still gets 4 bytes.
Surface::Surface(Device* device, uint32_t width, uint32_t height, uint32_t format, uint32_t pool)
    : Resource(device, ResourceType::SURFACE, pool), serial(NewResourceSerial()), width(width), height(height),
      format(format)
{
    // At least 4 bytes a pixel, what the back ends write; the format's own
    // layout when it needs more (small compressed levels).
    const std::size_t bytes = std::max<std::size_t>(std::max<std::size_t>(1, std::size_t(width) * height) * 4,
                                                    std::size_t(GetFormatPitch(format, width)) *
                                                        GetFormatRows(format, height));
    byteSize = bytes;
    // Pixels hold no pointers: the collector never scans them.
    pixels.reset(static_cast<uint32_t*>(AllocateBytes(bytes)));
    // A failed allocation leaves the surface without pixels instead of throwing here, so code that
    // reaches for them has to test for null, as Fill() and the depth clear do. Zeroed memory
    // counts as uniform from the start.
    if (pixels) {
        std::memset(pixels.get(), 0, bytes);
        uniformKnown = true;
    }
}

Surface::~Surface()
{
    // A render target of its own may have a drawing back end's copy.
    if (container || !(usage & Usage::RENDERTARGET))
        return;
    NoteDeletedSerial(serial);
}

// The block comes from AllocateBytes(), so the pointer's deleter must give it back through
// FreeBytes() and not through delete.
void Surface::FreePixels::operator()(uint32_t* block) const
{
    FreeBytes(block);
}

void Surface::Fill(uint32_t value)
{
    // Skips the write when the surface already holds the value throughout. This holds only as long
    // as anything else that writes pixels drops uniformKnown; a stale flag would make a clear do
    // nothing.
    if (!pixels || (uniformKnown && uniform == value))
        return;
    // Writes width * height words, which the constructor's minimum of 4 bytes a pixel leaves room
    // for in every format.
    std::fill(pixels.get(), pixels.get() + std::size_t(width) * height, value);
    uniformKnown = true;
    uniform = value;
}

// Clears the whole of both surfaces. Depth and stencil share one word, so clearing one of them has
// to preserve the other's bits.
void MemoryRenderBackEnd::Clear(DeviceRecords&, Surface* target, Surface* depth, uint32_t flags, uint32_t colour,
                                float z, uint32_t stencil)
{
    if (target && (flags & Clear::TARGET))
        target->Fill(colour);
    // The depth surface keeps z as its float bits in the low 24 bits' place
    // and the stencil in the top byte, enough to tell what was cleared.
    if (depth && (flags & (Clear::ZBUFFER | Clear::STENCIL))) {
        uint32_t zbits = 0;
        // The bits are copied because reading a float through an integer pointer is undefined. For
        // z = 1.0 they are 0x3F800000, and the shift leaves 0x003F8000, clear of the stencil byte.
        std::memcpy(&zbits, &z, 4);
        zbits >>= 8;
        // One mask and one value for the whole surface: a loop the compiler
        // vectorizes (the idle frame's largest cost on this back end).
        uint32_t keep = 0xFFFFFFFFu, set = 0;
        if (flags & Clear::ZBUFFER) {
            keep &= 0xFF000000u;
            set |= zbits;
        }
        if (flags & Clear::STENCIL) {
            keep &= 0x00FFFFFFu;
            set |= stencil << 24;
        }
        uint32_t held = 0;
        // With both parts cleared nothing is kept and held does not matter. With a uniform surface
        // the new word can be worked out once: 0x003F8000 with only the stencil cleared to 5 gives
        // 0x053F8000. Either way Fill() keeps the surface uniform, and the loop below is left for
        // mixed contents.
        if (keep == 0 || depth->GetUniformValue(held)) {
            depth->Fill((held & keep) | set);
            return;
        }
        uint32_t* pixels = depth->GetPixels();
        if (!pixels)
            return;
        const std::size_t count = std::size_t(depth->GetWidth()) * depth->GetHeight();
        for (std::size_t i = 0; i < count; ++i)
            pixels[i] = (pixels[i] & keep) | set;
    }
}

// The one lock over the records when the device was made multithreaded.
class Device::Guard
{
public:
    // Locks for the lifetime of the object, so early returns release it too. The flag is set when
    // the device is built and must not change while a guard lives, or lock and unlock would no
    // longer pair.
    explicit Guard(const Device& device) : device(device)
    {
        if (device.multithreaded)
            device.lock.lock();
    }
    ~Guard()
    {
        if (device.multithreaded)
            device.lock.unlock();
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    const Device& device;
};

// A null back end selects the memory one, so backEnd can be used without a test from here on. The
// parameters have to be in the records before CreateBuffers(), which reads its sizes and formats
// from there.
Device::Device(uint32_t behaviourFlags, void*, const PresentParameters& parameters,
               std::unique_ptr<RenderBackEnd_ABC> backEnd)
    : behaviourFlags(behaviourFlags), multithreaded((behaviourFlags & Create::MULTITHREADED) != 0),
      backEnd(backEnd ? std::move(backEnd) : std::make_unique<MemoryRenderBackEnd>())
{
    records.presentParameters = parameters;
    CreateBuffers();
}

Device::~Device()
{
    // Each bound texture holds a reference taken in SetTexture(); it is given back here, and the
    // pointer cleared so that nothing finds it afterwards.
    for (BaseTexture*& texture : records.textures) {
        if (texture)
            texture->Release();
        texture = nullptr;
    }
    ReleaseBuffers();
}

// Builds the back buffer and the depth surface and makes them current. Sizes of 0 become 1, and a
// depth surface is made even when no format is given, then as D24X8. Any earlier buffers must have
// gone through ReleaseBuffers(), because the pointers are simply overwritten.
void Device::CreateBuffers()
{
    const PresentParameters& p = records.presentParameters;
    // The swap chain's own surfaces are not counted as live default-pool
    // resources: the reset rebuilds them.
    backBuffer = new Surface(nullptr, std::max(1u, p.BackBufferWidth), std::max(1u, p.BackBufferHeight),
                             p.BackBufferFormat, Pool::DEFAULT);
    depthStencil = new Surface(nullptr, std::max(1u, p.BackBufferWidth), std::max(1u, p.BackBufferHeight),
                               p.AutoDepthStencilFormat ? p.AutoDepthStencilFormat : Format::D24X8, Pool::DEFAULT);
    renderTargets[0] = backBuffer;
    // The back buffer is held twice, once by backBuffer and once by target slot 0.
    // SetRenderTarget() can therefore release the slot's reference without destroying the surface;
    // the depth surface is held in the same way.
    backBuffer->AddRef();
    currentDepth = depthStencil;
    depthStencil->AddRef();
    records.viewport = Viewport{0, 0, backBuffer->GetWidth(), backBuffer->GetHeight(), 0.0f, 1.0f};
    backEnd->SetTargets(renderTargets[0], currentDepth, backBuffer);
}

void Device::ReleaseBuffers()
{
    // The back end lets go first, while the surfaces still exist; after the releases below its
    // pointers could be dangling.
    backEnd->SetTargets(nullptr, nullptr, nullptr);
    for (Surface*& target : renderTargets) {
        if (target)
            target->Release();
        target = nullptr;
    }
    if (currentDepth)
        currentDepth->Release();
    currentDepth = nullptr;
    if (backBuffer)
        backBuffer->Release();
    backBuffer = nullptr;
    if (depthStencil)
        depthStencil->Release();
    depthStencil = nullptr;
}

// The gate that the device calls pass before doing anything. With nothing scripted it costs one
// atomic load; otherwise the call is logged and may pick up a failure, which the caller returns in
// most cases before touching the records.
int32_t Device::Enter(const char* call)
{
    if (!Scripted().load(std::memory_order_acquire))
        return Result::OK;
    Log(call);
    return TakeFailure(call);
}

int32_t Device::TestCooperativeLevel()
{
    Guard guard(*this);
    int32_t result = Enter("TestCooperativeLevel");
    if (result == Result::OK)
        result = TakeQueued(&AdapterScript::cooperativeLevelResults, lost ? Result::DEVICENOTRESET : Result::OK);
    // A scripted loss sticks: later calls go on reporting it, after the queue has run dry, until a
    // Reset() succeeds.
    if (result == Result::DEVICELOST || result == Result::DEVICENOTRESET)
        lost = true;
    return result;
}

// Checks everything before it changes anything, so a refused reset leaves buffers and records as
// they were. One live default-pool resource is enough for INVALIDCALL, and that includes one still
// bound as a render target or texture, since the check comes before the releases.
int32_t Device::Reset(PresentParameters& parameters)
{
    Guard guard(*this);
    int32_t result = Enter("Reset");
    if (result == Result::OK)
        result = TakeQueued(&AdapterScript::resetResults, Result::OK);
    if (result == Result::OK && liveDefaultPool.load() > 0)
        result = Result::INVALIDCALL;
    if (Failed(result))
        return result;
    ReleaseBuffers();
    // A reset puts every state back to the device's defaults.
    for (BaseTexture*& texture : records.textures) {
        if (texture)
            texture->Release();
        texture = nullptr;
    }
    const bool dialogBoxMode = records.dialogBoxMode;
    const uint64_t presents = records.presents;
    // Replaces the records wholesale, which also closes an open scene. The textures had to be
    // released first, because their pointers are lost here. Only the count of presents and the
    // dialog box mode are carried over, the latter just for a full-screen device.
    records = DeviceRecords();
    records.presents = presents;
    records.dialogBoxMode = dialogBoxMode && !parameters.Windowed;
    records.presentParameters = parameters;
    CreateBuffers();
    lost = false;
    // What was presented before is gone with the buffers.
    Sign(++resets);
    return Result::OK;
}

// Ends a frame in one of two ways: a probe's present only compares digests, a normal one shows the
// back buffer unless it may skip a repeat. On success both start a new digest. After a failure the
// digest is kept, so the frame goes on from where it was.
int32_t Device::Present(const Rect*, const Rect*, void*, const void*)
{
    Guard guard(*this);
    int32_t result = Enter("Present");
    if (result == Result::OK)
        result = TakeQueued(&AdapterScript::presentResults, lost ? Result::DEVICELOST : Result::OK);
    if (result == Result::DEVICELOST)
        lost = true;
    if (probing) {
        // Nothing of a probe reaches the window; its present counts only as
        // a repeat.
        probePresented = true;
        // The comparison has to come before drawing is set to zero below. Neither branch for a
        // probe updates presentedDrawing, because the window still shows the earlier picture.
        probeRepeated = result == Result::OK && !probeDiffers && RepeatsPresented();
        probing = probeDiffers = false;
        if (result == Result::OK) {
            skipRepeatedPresent = false;
            if (probeRepeated)
                ++records.presents;
            drawing = 0;
            texturesSigned = false;
            digesting = digestWanted;
        }
    } else if (result == Result::OK) {
        // The permission to skip covers one successful present and is then used up. A skipped one
        // still counts in records.presents but not in shownPresents.
        const bool repeat = skipRepeatedPresent && RepeatsPresented();
        skipRepeatedPresent = false;
        ++records.presents;
        // A repeated picture costs its drawing but not the copy to the window.
        if (!repeat) {
            backEnd->Present(records, backBuffer);
            ++shownPresents;
        }
        // Remembers the digest together with whether it was kept at all: an undigested frame
        // leaves drawing at 0, and two such frames must not pass for the same picture.
        presentedDrawing = drawing;
        presentedDigested = digesting;
        drawing = 0;
        texturesSigned = false;
        digesting = digestWanted;
    }
    return result;
}

void Device::LendLastFrame()
{
    Guard guard(*this);
    backEnd->LendLastFrame();
}

// Reads the four values under one guard, so that they describe the same present.
Device::FrameSignature Device::GetPresentedFrameSignature() const
{
    Guard guard(*this);
    return FrameSignature{records.presents, presentedDrawing, shownPresents, presentedDigested};
}

void Device::SetSkipRepeatedPresent(bool skip)
{
    Guard guard(*this);
    skipRepeatedPresent = skip;
}

void Device::SetFrameDigest(bool wanted)
{
    Guard guard(*this);
    // Takes effect at the next frame: Present() copies it into digesting once a frame has ended. A
    // digest begun halfway would lack the calls before it.
    digestWanted = wanted;
}

// Starts a frame whose calls update the records and the digest while clears and draws are kept
// from the back end. The outcome comes from EndProbeFrame(), before or after the frame's present.
void Device::BeginProbeFrame()
{
    Guard guard(*this);
    probing = true;
    probeDiffers = probePresented = probeRepeated = false;
    // What this frame drew before, undigested, cannot be compared.
    if (!digesting) {
        probeDiffers = true;
        digesting = true;
    }
}

bool Device::EndProbeFrame()
{
    Guard guard(*this);
    // When the present has already come, its verdict is handed out once and the flag lowered, so a
    // second call without a new probe returns false.
    if (probePresented) {
        probePresented = false;
        return probeRepeated;
    }
    if (!probing)
        return false;
    // A present still to come stays a probe's, and counts nothing.
    if (!probeDiffers && RepeatsPresented())
        return true;
    // The digest can match at one moment and differ the next, so a mismatch is recorded: the
    // present that follows then cannot count as a repeat.
    probeDiffers = true;
    return false;
}

bool Device::RepeatsPresented() const
{
    // Both frames must have been digested from their start, and something must have been
    // presented, before equal digests mean anything.
    return records.presents > 0 && digesting && presentedDigested && drawing == presentedDrawing;
}

// Has the back end bring the surface's pixels up to date before a caller reads them. It takes no
// guard itself; GetBackBuffer() calls it with its own held.
void Device::ReadBack(Surface* surface)
{
    // A probe drew none of the pixels read: it can no longer count.
    probeDiffers = probeDiffers || probing;
    backEnd->ReadBack(records, surface);
}

void Device::Sign(uint64_t value)
{
    // Each value is folded into the running digest, so order matters: the same calls in another
    // order give another digest. Callers begin with a number of their own, 4 for a render state
    // and 5 for a sampler state, which keeps equal arguments of different calls apart.
    if (digesting)
        boost::hash_combine(drawing, value);
}

void Device::SignBytes(const void* bytes, std::size_t size)
{
    if (!digesting)
        return;
    // The size goes in first, so that a short block padded with zeros differs from a longer one
    // that ends in zeros. A depth value of 4 bytes signs the size 4 and one padded word; a 16-byte
    // rectangle signs 16 and two words. A null block signs its size alone.
    Sign(size);
    if (!bytes)
        return;
    // Small blocks (a matrix, a light, a few quads), several a draw: their
    // words mix in faster than a checksum call is set up.
    const auto* at = static_cast<const unsigned char*>(bytes);
    for (; size >= sizeof(uint64_t); at += sizeof(uint64_t), size -= sizeof(uint64_t)) {
        uint64_t word;
        // Copied instead of read in place, because the bytes may not be aligned for a 64-bit load.
        std::memcpy(&word, at, sizeof word);
        Sign(word);
    }
    if (size) {
        uint64_t word = 0;
        std::memcpy(&word, at, size);
        Sign(word);
    }
}

namespace {

// Whether a state set changes what the device holds: a set that repeats the
// current value draws nothing new, and frames that run without drawing (the
// idle pacer's) set their states again without changing the next picture.
template <typename Map, typename Value>
bool Changes(Map& map, uint32_t key, const Value& value, const Value& otherwise)
{
    const auto found = map.find(key);
    const Value& current = found == map.end() ? otherwise : found->second;
    // Compares bytes, not values, which suits plain integers here. A key that was never set counts
    // as holding the default, so setting a state to its default for the first time is no change.
    return std::memcmp(&current, &value, sizeof value) != 0;
}

bool Differ(const void* a, const void* b, std::size_t size)
{
    return std::memcmp(a, b, size) != 0;
}

} // namespace

void Device::SignBoundTextures()
{
    // Several a draw: each frame's digest takes in all of them at its first
    // draw and then what changed, which tells frames apart as well.
    if (!digesting)
        return;
    for (uint32_t stage = 0; stage < DeviceRecords::kSamplers; ++stage) {
        const BaseTexture* const texture = records.textures[stage];
        // The version is compared besides the serial, so a texture whose contents were rewritten
        // while it stayed bound is signed again. An empty stage has serial 0, which no texture
        // uses.
        const SignedTexture now{texture ? texture->GetSerial() : 0, texture ? texture->GetVersion() : 0};
        SignedTexture& was = signedTextures[stage];
        if (texturesSigned && was.serial == now.serial && was.version == now.version)
            continue;
        Sign(stage);
        Sign(now.serial);
        Sign(now.version);
        was = now;
    }
    texturesSigned = true;
}

int32_t Device::BeginScene()
{
    Guard guard(*this);
    const int32_t result = Enter("BeginScene");
    if (Failed(result))
        return result;
    // Scenes do not nest: a second begin without an end is refused and leaves the first one open.
    // EndScene() refuses the opposite case.
    if (records.sceneOpen)
        return Result::INVALIDCALL;
    records.sceneOpen = true;
    return Result::OK;
}

int32_t Device::EndScene()
{
    Guard guard(*this);
    const int32_t result = Enter("EndScene");
    if (Failed(result))
        return result;
    if (!records.sceneOpen)
        return Result::INVALIDCALL;
    records.sceneOpen = false;
    return Result::OK;
}

int32_t Device::Clear(uint32_t, const Rect*, uint32_t flags, uint32_t colour, float z, uint32_t stencil)
{
    Guard guard(*this);
    const int32_t result = Enter("Clear");
    if (Failed(result))
        return result;
    // A probe skips the drawing but still signs the clear, or its digest could not match that of
    // the frame on show.
    if (!probing)
        backEnd->Clear(records, renderTargets[0], currentDepth, flags, colour, z, stencil);
    Sign(1);
    Sign(flags);
    Sign(colour);
    SignBytes(&z, sizeof z);
    Sign(stencil);
    return Result::OK;
}

uint32_t Device::GetAvailableTextureMem()
{
    Guard guard(*this);
    // Logged without Enter(), because the return value is a size and has no room for a failure
    // code.
    Log("GetAvailableTextureMem");
    std::lock_guard<std::recursive_mutex> scriptGuard(GetAdapterScriptLock());
    // The script holds 64 bits and the call returns 32: 6 GB is reported as 0xFFFFFFFF instead of
    // wrapping round to 2 GB.
    return static_cast<uint32_t>(std::min<uint64_t>(Script().availableTextureMemory, 0xFFFFFFFFu));
}

int32_t Device::SetDialogBoxMode(bool enable)
{
    Guard guard(*this);
    const int32_t result = Enter("SetDialogBoxMode");
    if (Failed(result))
        return result;
    const PresentParameters& p = records.presentParameters;
    // Allowed only on a lockable, single-sampled back buffer.
    if (enable && (!(p.Flags & Present::LOCKABLE_BACKBUFFER) || p.MultiSampleType != 0))
        return Result::INVALIDCALL;
    records.dialogBoxMode = enable;
    return Result::OK;
}

int32_t Device::GetRenderTarget(uint32_t index, Surface** surface)
{
    Guard guard(*this);
    const int32_t result = Enter("GetRenderTarget");
    // The output pointer is checked before the scripted result and set to null at once, so after
    // any failure the caller finds null there. On success the caller receives a reference of its
    // own and has to release it.
    if (!surface)
        return Result::INVALIDCALL;
    *surface = nullptr;
    if (Failed(result))
        return result;
    if (index >= 4 || !renderTargets[index])
        return Result::NOTFOUND;
    *surface = renderTargets[index];
    (*surface)->AddRef();
    return Result::OK;
}

int32_t Device::SetRenderTarget(uint32_t index, Surface* surface)
{
    Guard guard(*this);
    const int32_t result = Enter("SetRenderTarget");
    if (Failed(result))
        return result;
    if (index >= 4 || (index == 0 && !surface))
        return Result::INVALIDCALL;
    // The new surface is referenced before the old one is released. Setting the surface that is
    // already bound could otherwise destroy it in between. Slot 0 must keep a surface, while slots
    // 1 to 3 accept null to unbind.
    if (surface)
        surface->AddRef();
    if (renderTargets[index])
        renderTargets[index]->Release();
    renderTargets[index] = surface;
    // As Direct3D 9 does: a new first target gets a viewport of its whole size.
    if (index == 0)
        records.viewport = Viewport{0, 0, surface->GetWidth(), surface->GetHeight(), 0.0f, 1.0f};
    backEnd->SetTargets(renderTargets[0], currentDepth, backBuffer);
    // Marks all the state as changed, as a new target calls for the back end to go over it afresh.
    records.allChanged = true;
    Sign(2);
    Sign(index);
    Sign(surface ? surface->GetSerial() : 0);
    return Result::OK;
}

int32_t Device::GetDepthStencilSurface(Surface** surface)
{
    Guard guard(*this);
    const int32_t result = Enter("GetDepthStencilSurface");
    if (!surface)
        return Result::INVALIDCALL;
    *surface = nullptr;
    if (Failed(result))
        return result;
    if (!currentDepth)
        return Result::NOTFOUND;
    *surface = currentDepth;
    currentDepth->AddRef();
    return Result::OK;
}

int32_t Device::SetDepthStencilSurface(Surface* surface)
{
    Guard guard(*this);
    const int32_t result = Enter("SetDepthStencilSurface");
    if (Failed(result))
        return result;
    if (surface)
        surface->AddRef();
    if (currentDepth)
        currentDepth->Release();
    // Null is accepted here, unlike for target 0, and leaves the device without a depth surface;
    // GetDepthStencilSurface() then answers NOTFOUND.
    currentDepth = surface;
    backEnd->SetTargets(renderTargets[0], currentDepth, backBuffer);
    records.allChanged = true;
    Sign(3);
    Sign(surface ? surface->GetSerial() : 0);
    return Result::OK;
}

int32_t Device::GetBackBuffer(uint32_t, uint32_t index, uint32_t, Surface** surface)
{
    Guard guard(*this);
    const int32_t result = Enter("GetBackBuffer");
    if (!surface)
        return Result::INVALIDCALL;
    *surface = nullptr;
    if (Failed(result))
        return result;
    if (index != 0 || !backBuffer)
        return Result::INVALIDCALL;
    // The caller is about to see the pixels, so they are fetched first. Doing this during a probe
    // spoils the probe, since its picture was never drawn.
    ReadBack(backBuffer);
    *surface = backBuffer;
    backBuffer->AddRef();
    return Result::OK;
}

int32_t Device::SetRenderState(uint32_t state, uint32_t value)
{
    Guard guard(*this);
    const int32_t result = Enter("SetRenderState");
    if (Failed(result))
        return result;
    const bool changes = Changes(records.renderStates, state, value, DefaultRenderState(state));
    // The value is stored even when nothing changes, after the comparison that needs the old one.
    // Setting ZENABLE to 1 on a new device adds an entry to the map but neither a change note nor
    // a signature.
    records.renderStates[state] = value;
    if (!changes)
        return Result::OK;
    records.NoteChange(DeviceRecords::kRenderStateChange, state);
    Sign(4);
    Sign(state);
    Sign(value);
    return Result::OK;
}

// Gives the value a state has before anyone sets it; those without an entry are 0, as are numbers
// from 256 up. SetRenderState() and GetRenderState() both use it, so a missing entry means the
// same to them.
uint32_t DefaultRenderState(uint32_t state)
{
    const uint32_t oneAsFloat = 0x3F800000u;
    static const std::map<uint32_t, uint32_t> nonZero = {
        {RenderState::ZENABLE, 1},
        {RenderState::FILLMODE, FillMode::SOLID},
        {RenderState::SHADEMODE, 2},
        {RenderState::ZWRITEENABLE, 1},
        {RenderState::SRCBLEND, BlendFactor::ONE},
        {RenderState::DESTBLEND, BlendFactor::ZERO},
        {RenderState::CULLMODE, Cull::CCW},
        {RenderState::ZFUNC, Compare::LESSEQUAL},
        {RenderState::ALPHAFUNC, Compare::ALWAYS},
        {RenderState::FOGEND, oneAsFloat},
        {RenderState::FOGDENSITY, oneAsFloat},
        {RenderState::TEXTUREFACTOR, 0xFFFFFFFFu},
        {RenderState::LIGHTING, 1},
        {RenderState::COLORVERTEX, 1},
        {142, 1},   // local viewer
        {168, 0xF}, // colour write enable
        {171, BlendOp::ADD},
        {RenderState::SRCBLENDALPHA, BlendFactor::ONE},
        {RenderState::DESTBLENDALPHA, BlendFactor::ZERO},
        {RenderState::BLENDOPALPHA, BlendOp::ADD},
    };
    // Read several times a draw by a drawing back end: a table, not a search.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> values{};
        for (const auto& entry : nonZero)
            values[entry.first] = entry.second;
        return values;
    }();
    return state < table.size() ? table[state] : 0;
}

int32_t Device::GetRenderState(uint32_t state, uint32_t* value)
{
    Guard guard(*this);
    const int32_t result = Enter("GetRenderState");
    if (Failed(result) || !value)
        return Failed(result) ? result : Result::INVALIDCALL;
    const auto found = records.renderStates.find(state);
    *value = found == records.renderStates.end() ? DefaultRenderState(state) : found->second;
    return Result::OK;
}

int32_t Device::SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value)
{
    Guard guard(*this);
    const int32_t result = Enter("SetSamplerState");
    if (Failed(result))
        return result;
    if (sampler >= DeviceRecords::kSamplers)
        return Result::INVALIDCALL;
    // Sampler and stage states count as 0 until they are set, and the matching getters return 0
    // for them too; keep the two sides alike.
    const bool changes = Changes(records.samplerStates[sampler], type, value, 0u);
    records.samplerStates[sampler][type] = value;
    if (!changes)
        return Result::OK;
    // Packs the sampler and the state type into one key, the type in the low 8 bits: type 5 of
    // sampler 2 becomes 0x205.
    records.NoteChange(DeviceRecords::kSamplerStateChange, sampler << 8 | type);
    Sign(5);
    Sign(sampler);
    Sign(type);
    Sign(value);
    return Result::OK;
}

int32_t Device::GetSamplerState(uint32_t sampler, uint32_t type, uint32_t* value)
{
    Guard guard(*this);
    const int32_t result = Enter("GetSamplerState");
    if (Failed(result))
        return result;
    if (sampler >= DeviceRecords::kSamplers || !value)
        return Result::INVALIDCALL;
    const auto found = records.samplerStates[sampler].find(type);
    *value = found == records.samplerStates[sampler].end() ? 0 : found->second;
    return Result::OK;
}

int32_t Device::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value)
{
    Guard guard(*this);
    const int32_t result = Enter("SetTextureStageState");
    if (Failed(result))
        return result;
    if (stage >= DeviceRecords::kStages)
        return Result::INVALIDCALL;
    const bool changes = Changes(records.stageStates[stage], type, value, 0u);
    records.stageStates[stage][type] = value;
    if (!changes)
        return Result::OK;
    records.NoteChange(DeviceRecords::kStageStateChange, stage << 8 | type);
    Sign(6);
    Sign(stage);
    Sign(type);
    Sign(value);
    return Result::OK;
}

int32_t Device::GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value)
{
    Guard guard(*this);
    const int32_t result = Enter("GetTextureStageState");
    if (Failed(result))
        return result;
    if (stage >= DeviceRecords::kStages || !value)
        return Result::INVALIDCALL;
    const auto found = records.stageStates[stage].find(type);
    *value = found == records.stageStates[stage].end() ? 0 : found->second;
    return Result::OK;
}

int32_t Device::SetTexture(uint32_t stage, BaseTexture* texture)
{
    Guard guard(*this);
    const int32_t result = Enter("SetTexture");
    if (Failed(result))
        return result;
    if (stage >= DeviceRecords::kSamplers)
        return Result::INVALIDCALL;
    // Binding the same texture again is no change and must not take another reference. A rewrite
    // of its contents is caught later by SignBoundTextures(), which looks at versions.
    if (records.textures[stage] == texture)
        return Result::OK;
    if (texture)
        texture->AddRef();
    if (records.textures[stage])
        records.textures[stage]->Release();
    records.textures[stage] = texture;
    records.NoteChange(DeviceRecords::kTextureChange, stage);
    Sign(7);
    Sign(stage);
    Sign(texture ? texture->GetSerial() : 0);
    return Result::OK;
}

int32_t Device::GetTexture(uint32_t stage, BaseTexture** texture)
{
    Guard guard(*this);
    const int32_t result = Enter("GetTexture");
    if (Failed(result))
        return result;
    if (stage >= DeviceRecords::kSamplers || !texture)
        return Result::INVALIDCALL;
    *texture = records.textures[stage];
    if (*texture)
        (*texture)->AddRef();
    return Result::OK;
}

int32_t Device::SetVertexShader(const void* shader)
{
    Guard guard(*this);
    const int32_t result = Enter("SetVertexShader");
    // Shaders are known by address alone: the device neither looks inside nor takes a reference,
    // so the caller keeps the shader alive while it is set.
    if (!Failed(result) && records.vertexShader != shader) {
        records.vertexShader = shader;
        Sign(8);
        Sign(reinterpret_cast<uintptr_t>(shader));
    }
    return result;
}

int32_t Device::SetPixelShader(const void* shader)
{
    Guard guard(*this);
    const int32_t result = Enter("SetPixelShader");
    if (!Failed(result) && records.pixelShader != shader) {
        records.pixelShader = shader;
        Sign(9);
        Sign(reinterpret_cast<uintptr_t>(shader));
    }
    return result;
}

int32_t Device::SetFVF(uint32_t fvf)
{
    Guard guard(*this);
    const int32_t result = Enter("SetFVF");
    // The same format set again still counts when declarationLatest is set, because it takes over
    // from the declaration as the description of the vertices.
    if (!Failed(result) && (records.fvf != fvf || records.declarationLatest)) {
        records.fvf = fvf;
        records.declarationLatest = false;
        Sign(10);
        Sign(fvf);
    }
    return result;
}

int32_t Device::GetFVF(uint32_t* fvf)
{
    Guard guard(*this);
    const int32_t result = Enter("GetFVF");
    if (Failed(result) || !fvf)
        return Failed(result) ? result : Result::INVALIDCALL;
    *fvf = records.fvf;
    return Result::OK;
}

// Goes straight to the back end without Enter(), so it is neither logged nor open to a scripted
// failure.
void Device::FinishDrawing()
{
    Guard guard(*this);
    backEnd->Finish();
}

int32_t Device::DrawPrimitiveUP(uint32_t type, uint32_t count, const void* data, uint32_t stride)
{
    Guard guard(*this);
    const int32_t result = Enter("DrawPrimitiveUP");
    if (Failed(result))
        return result;
    if (!data || stride == 0 || !records.sceneOpen)
        return Result::INVALIDCALL;
    if (!probing)
        backEnd->DrawPrimitiveUP(records, type, count, data, stride);
    Sign(11);
    Sign(type);
    // Textures are signed at the draw and not only when bound, because their contents may have
    // been rewritten since.
    SignBoundTextures();
    // Signs the vertex bytes themselves, as they live in the caller's memory and have no serial or
    // version. Two triangles of a list read 6 vertices, which at a stride of 24 makes 144 bytes.
    // The caller's array must hold that many.
    SignBytes(data, std::size_t(ElementsOfPrimitives(type, count)) * stride);
    return Result::OK;
}

int32_t Device::SetViewport(const Viewport* viewport)
{
    Guard guard(*this);
    const int32_t result = Enter("SetViewport");
    if (Failed(result))
        return result;
    if (!viewport)
        return Result::INVALIDCALL;
    // An unchanged viewport returns before allChanged is raised, which spares the back end a full
    // pass over its state.
    if (!Differ(&records.viewport, viewport, sizeof *viewport))
        return Result::OK;
    records.viewport = *viewport;
    records.allChanged = true;
    Sign(12);
    SignBytes(viewport, sizeof *viewport);
    return Result::OK;
}

int32_t Device::GetViewport(Viewport* viewport)
{
    Guard guard(*this);
    const int32_t result = Enter("GetViewport");
    if (Failed(result))
        return result;
    if (!viewport)
        return Result::INVALIDCALL;
    *viewport = records.viewport;
    return Result::OK;
}

int32_t Device::SetScissorRect(const Rect* rect)
{
    Guard guard(*this);
    const int32_t result = Enter("SetScissorRect");
    if (Failed(result))
        return result;
    if (!rect)
        return Result::INVALIDCALL;
    if (!Differ(&records.scissor, rect, sizeof *rect))
        return Result::OK;
    records.scissor = *rect;
    records.allChanged = true;
    Sign(13);
    SignBytes(rect, sizeof *rect);
    return Result::OK;
}

int32_t Device::SetTransform(uint32_t transform, const Matrix* matrix)
{
    Guard guard(*this);
    const int32_t result = Enter("SetTransform");
    if (Failed(result))
        return result;
    if (!matrix)
        return Result::INVALIDCALL;
    // One lookup: a body's world matrix comes once a draw.
    const auto found = records.transforms.lower_bound(transform);
    const bool held = found != records.transforms.end() && found->first == transform;
    const bool changes = Differ(held ? &found->second : &Matrix::Identity(), matrix, sizeof *matrix);
    if (held)
        found->second = *matrix;
    else
        records.transforms.emplace_hint(found, transform, *matrix);
    if (!changes)
        return Result::OK;
    // The world matrix is left out because it changes from draw to draw, and marking everything
    // for it would undo the benefit of noting single changes. It is signed all the same.
    if (transform != Transform::WORLD)
        records.allChanged = true;
    Sign(14);
    Sign(transform);
    SignBytes(matrix, sizeof *matrix);
    return Result::OK;
}

int32_t Device::GetTransform(uint32_t transform, Matrix* matrix)
{
    Guard guard(*this);
    const int32_t result = Enter("GetTransform");
    if (Failed(result))
        return result;
    if (!matrix)
        return Result::INVALIDCALL;
    const auto found = records.transforms.find(transform);
    *matrix = found == records.transforms.end() ? Matrix::Identity() : found->second;
    return Result::OK;
}

int32_t Device::SetLight(uint32_t index, const Light* light)
{
    Guard guard(*this);
    const int32_t result = Enter("SetLight");
    if (Failed(result))
        return result;
    if (!light)
        return Result::INVALIDCALL;
    const auto found = records.lights.find(index);
    // A light has no default to compare with, so the first set of an index counts as a change
    // whatever it holds. LightEnable() treats a first call in the same way, even one that
    // disables.
    const bool changes = found == records.lights.end() || Differ(&found->second, light, sizeof *light);
    records.lights[index] = *light;
    if (!changes)
        return Result::OK;
    records.allChanged = true;
    Sign(15);
    Sign(index);
    SignBytes(light, sizeof *light);
    return Result::OK;
}

int32_t Device::LightEnable(uint32_t index, bool enable)
{
    Guard guard(*this);
    const int32_t result = Enter("LightEnable");
    if (Failed(result))
        return result;
    const auto found = records.lightsEnabled.find(index);
    const bool changes = found == records.lightsEnabled.end() || found->second != enable;
    records.lightsEnabled[index] = enable;
    if (!changes)
        return Result::OK;
    records.allChanged = true;
    Sign(16);
    Sign(index);
    Sign(enable);
    return Result::OK;
}

int32_t Device::SetMaterial(const Material* material)
{
    Guard guard(*this);
    const int32_t result = Enter("SetMaterial");
    if (Failed(result))
        return result;
    if (!material)
        return Result::INVALIDCALL;
    // The comparison covers the whole structure byte for byte, so every field takes part; an equal
    // material is neither noted nor signed.
    if (!Differ(&records.material, material, sizeof *material))
        return Result::OK;
    records.material = *material;
    records.NoteChange(DeviceRecords::kMaterialChange, 0);
    Sign(17);
    SignBytes(material, sizeof *material);
    return Result::OK;
}

int32_t Device::GetMaterial(Material* material)
{
    Guard guard(*this);
    const int32_t result = Enter("GetMaterial");
    if (Failed(result))
        return result;
    if (!material)
        return Result::INVALIDCALL;
    *material = records.material;
    return Result::OK;
}

int32_t Device::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                              uint32_t pool, BaseTexture** texture, void* shared)
{
    if (!texture)
        return Result::INVALIDCALL;
    // A pointer to a Texture pointer does not convert to a pointer to a BaseTexture pointer, so
    // the other overload fills a local and the single pointer is converted. It starts as null,
    // which is what the caller gets if creation fails without setting it.
    Texture* made = nullptr;
    const int32_t result = CreateTexture(width, height, levels, usage, format, pool, &made, shared);
    *texture = made;
    return result;
}

// Copies all the records under the guard, maps included, which makes it costly to call per draw.
// The textures in the copy are plain pointers, good only while the device or someone else holds
// them.
DeviceRecords Device::GetRecords() const
{
    Guard guard(*this);
    return records;
}

bool D3DXCheckVersion(uint32_t d3dSdkVersion, uint32_t d3dxSdkVersion)
{
    std::lock_guard<std::recursive_mutex> guard(GetAdapterScriptLock());
    // Both version numbers must match the constants, and the script can still force a mismatch
    // through its flag.
    return Script().d3dxVersionMatches && d3dSdkVersion == SDK_VERSION && d3dxSdkVersion == D3DX_SDK_VERSION;
}

} // namespace D3D9
