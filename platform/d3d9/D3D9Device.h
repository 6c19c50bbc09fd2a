#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/d3d9/D3D9Constants.h"
#include "platform/d3d9/D3D9ShaderRecords.h"

// The Direct3D 9 interfaces the display layer calls, over records of their
// own: the device keeps its states and resources in plain structures that
// any drawing back end reads. The memory back end (the default, and the one
// tests script) clears into a software back buffer and draws nothing.
namespace D3D9 {

namespace DevType {
const uint32_t HAL = 1;
} // namespace DevType

namespace Multisample {
const uint32_t NONE = 0;
const uint32_t NONMASKABLE = 1;
const uint32_t MAXTYPE = 16;
} // namespace Multisample

namespace TextureCaps {
const uint32_t POW2 = 0x00000002;
const uint32_t CUBEMAP = 0x00000800;
const uint32_t VOLUMEMAP = 0x00002000;
} // namespace TextureCaps

namespace FvfCaps {
const uint32_t PSIZE = 0x00100000;
} // namespace FvfCaps

namespace Present {
const uint32_t LOCKABLE_BACKBUFFER = 0x1;
const uint32_t INTERVAL_IMMEDIATE = 0x80000000u;
} // namespace Present

namespace SwapEffect {
const uint32_t DISCARD = 1;
} // namespace SwapEffect

namespace SamplerState {
const uint32_t ADDRESSU = 1;
const uint32_t ADDRESSV = 2;
const uint32_t MAGFILTER = 5;
const uint32_t MINFILTER = 6;
const uint32_t MIPFILTER = 7;
} // namespace SamplerState

namespace Filter {
const uint32_t NONE = 0;
const uint32_t POINT = 1;
const uint32_t LINEAR = 2;
} // namespace Filter

namespace Primitive {
const uint32_t TRIANGLELIST = 4;
const uint32_t TRIANGLESTRIP = 5;
} // namespace Primitive

namespace Transform {
const uint32_t VIEW = 2;
const uint32_t PROJECTION = 3;
const uint32_t TEXTURE0 = 16;
const uint32_t WORLD = 256;
} // namespace Transform

namespace ResourceType {
const uint32_t SURFACE = 1;
const uint32_t TEXTURE = 3;
} // namespace ResourceType

namespace UsageQuery {
const uint32_t POSTPIXELSHADER_BLENDING = 0x00080000;
} // namespace UsageQuery

const uint32_t SDK_VERSION = 32;
const uint32_t D3DX_SDK_VERSION = 42;
const uint32_t ADAPTER_DEFAULT = 0;
const uint32_t VS_2_0 = 0xFFFE0200u;
const uint32_t PS_2_0 = 0xFFFF0200u;

struct Caps
{
    uint32_t MaxTextureWidth = 4096;
    uint32_t MaxTextureHeight = 4096;
    uint32_t TextureCaps = TextureCaps::CUBEMAP | TextureCaps::VOLUMEMAP;
    uint32_t MaxTextureBlendStages = 8;
    uint32_t MaxAnisotropy = 16;
    uint32_t TextureFilterCaps = 0x03030300;
    uint32_t MaxPrimitiveCount = 0xFFFFF;
    float MaxPointSize = 64.0f;
    uint32_t FVFCaps = FvfCaps::PSIZE | 8;
    // Below 2.0: the stand-in has fixed-function drawing only.
    uint32_t VertexShaderVersion = 0xFFFE0101u;
    uint32_t PixelShaderVersion = 0xFFFF0104u;
};

struct DisplayMode
{
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t RefreshRate = 0;
    uint32_t Format = 0;
};

struct AdapterIdentifier
{
    std::string Driver;
    std::string Description;
    // High part: product and version; low part: sub-version and build.
    int64_t DriverVersion = 0;
    std::array<uint8_t, 16> DeviceIdentifier{};
};

struct PresentParameters
{
    uint32_t BackBufferWidth = 0;
    uint32_t BackBufferHeight = 0;
    uint32_t BackBufferFormat = 0;
    uint32_t BackBufferCount = 0;
    uint32_t MultiSampleType = 0;
    uint32_t MultiSampleQuality = 0;
    uint32_t SwapEffect = 0;
    void* hDeviceWindow = nullptr;
    bool Windowed = false;
    bool EnableAutoDepthStencil = false;
    uint32_t AutoDepthStencilFormat = 0;
    uint32_t Flags = 0;
    uint32_t FullScreen_RefreshRateInHz = 0;
    uint32_t PresentationInterval = 0;
};

struct Viewport
{
    uint32_t X = 0;
    uint32_t Y = 0;
    uint32_t Width = 0;
    uint32_t Height = 0;
    float MinZ = 0.0f;
    float MaxZ = 1.0f;
};

struct Rect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct Matrix
{
    float m[4][4] = {};
    static const Matrix& Identity();
};

struct Vector3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct ColorValue
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

struct Material
{
    ColorValue Diffuse, Ambient, Specular, Emissive;
    float Power = 0.0f;
};

struct Light
{
    uint32_t Type = 3;
    ColorValue Diffuse, Specular, Ambient;
    Vector3 Position, Direction;
    float Range = 0.0f, Falloff = 0.0f, Attenuation0 = 0.0f, Attenuation1 = 0.0f, Attenuation2 = 0.0f;
    float Theta = 0.0f, Phi = 0.0f;
};

// Reference counted; the last Release deletes.
class Unknown
{
public:
    virtual ~Unknown() = default;
    uint32_t AddRef() { return ++references; }
    uint32_t Release();

protected:
    Unknown() = default;

private:
    std::atomic<uint32_t> references{1};
};

class Device;
class Query;
class PixelShader;
class VertexShader;
class BaseTexture;
class Texture;
class CubeTexture;
class VolumeTexture;
class VertexBuffer;
class IndexBuffer;
class VertexDeclaration;
struct LockedRect;
struct SurfaceDesc;
struct VertexElement;

// A resource in its pool; the device counts the default-pool ones alive,
// because a reset is refused while any is.
class Resource : public Unknown
{
public:
    ~Resource() override;
    uint32_t GetPool() const { return pool; }
    uint32_t GetType() const { return type; }

protected:
    Resource(Device* device, uint32_t type, uint32_t pool);

private:
    Device* device;
    uint32_t type;
    uint32_t pool;
};

// 32-bit pixels, 0xAARRGGBB, row after row.
class Surface : public Resource
{
public:
    Surface(Device* device, uint32_t width, uint32_t height, uint32_t format, uint32_t pool);
    ~Surface() override;
    uint32_t GetWidth() const { return width; }
    uint32_t GetHeight() const { return height; }
    uint32_t GetFormat() const { return format; }
    // Writable pixels: the surface no longer knows it holds one value.
    uint32_t* GetPixels()
    {
        uniformKnown = false;
        return pixels.get();
    }
    const uint32_t* GetPixels() const { return pixels.get(); }
    // Every pixel to one value; nothing to write when the surface is known
    // to hold it already (the memory back end's clear of an unchanged frame).
    void Fill(uint32_t value);
    // The one value every pixel holds, when known.
    bool GetUniformValue(uint32_t& value) const
    {
        value = uniform;
        return uniformKnown && pixels;
    }

    // The texture whose level this is, if any (no reference held).
    BaseTexture* GetContainer() const { return container; }
    void SetContainer(BaseTexture* texture) { container = texture; }
    void SetCreation(uint32_t newUsage, uint32_t multisample, bool canLock)
    {
        usage = newUsage;
        multisampleType = multisample;
        lockable = canLock;
    }
    bool IsLockable() const { return lockable; }
    bool IsLocked() const { return locked; }
    uint32_t GetUsage() const { return usage; }
    // Names a render target of its own (no container) for a drawing back
    // end's copy, from the textures' series; never reused.
    uint64_t GetSerial() const { return serial; }
    // Bytes in the format's pitch and rows; INVALIDCALL when not lockable.
    int32_t LockRect(LockedRect* locked, const Rect* rect, uint32_t flags);
    int32_t UnlockRect();
    int32_t GetDesc(SurfaceDesc* desc) const;
    uint8_t* GetBytes() { return reinterpret_cast<uint8_t*>(GetPixels()); }
    std::size_t GetByteSize() const { return byteSize; }

private:
    BaseTexture* container = nullptr;
    uint64_t serial;
    uint32_t usage = 0;
    uint32_t multisampleType = 0;
    bool lockable = true;
    bool locked = false;
    bool uniformKnown = false;
    uint32_t uniform = 0;
    std::size_t byteSize = 0;
    struct FreePixels
    {
        void operator()(uint32_t* block) const;
    };
    uint32_t width;
    uint32_t height;
    uint32_t format;
    std::unique_ptr<uint32_t, FreePixels> pixels;
};

class BaseTexture : public Resource
{
public:
    BaseTexture(Device* device, uint32_t width, uint32_t height, uint32_t format, uint32_t pool);
    ~BaseTexture() override;
    uint32_t GetWidth() const { return width; }
    uint32_t GetHeight() const { return height; }
    uint32_t GetFormat() const { return format; }
    // Names the texture for a drawing back end's own copy, never reused.
    uint64_t GetSerial() const { return serial; }
    // Counts the unlocks of its levels: a back end's copy older than this
    // is uploaded again.
    uint32_t GetVersion() const { return version.load(); }
    void MarkChanged() { ++version; }

private:
    uint32_t width;
    uint32_t height;
    uint32_t format;
    uint64_t serial;
    std::atomic<uint32_t> version{0};
};

// What a render state reads before anything set it, as on a new Direct3D 9
// device with a depth buffer (0 for the states not listed).
uint32_t DefaultRenderState(uint32_t state);

// Serials name textures, surfaces and buffers for a drawing back end's own
// copies; one series, never reused.
uint64_t NewResourceSerial();
void NoteDeletedSerial(uint64_t serial);
// Serials of those deleted since the last call, for the back end that owns
// copies of them (any thread deletes; the drawing thread frees).
std::vector<uint64_t> TakeDeletedSerials();

// What the device holds, independent of how it is drawn.
struct DeviceRecords
{
    static constexpr uint32_t kSamplers = 16;
    static constexpr uint32_t kStages = 8;

    PresentParameters presentParameters;
    std::map<uint32_t, uint32_t> renderStates;
    std::map<uint32_t, uint32_t> samplerStates[kSamplers];
    std::map<uint32_t, uint32_t> stageStates[kStages];
    BaseTexture* textures[kSamplers] = {};
    std::map<uint32_t, Matrix> transforms;
    std::map<uint32_t, Light> lights;
    std::map<uint32_t, bool> lightsEnabled;
    Material material;
    Viewport viewport;
    Rect scissor;
    uint32_t fvf = 0;
    // Bound buffers and declaration, for the record only (never followed).
    struct StreamBinding
    {
        const void* buffer = nullptr;
        uint32_t offset = 0;
        uint32_t stride = 0;
    };
    std::map<uint32_t, StreamBinding> streams;
    const void* indices = nullptr;
    const void* declaration = nullptr;
    // Whether the declaration was set after the FVF (the later one draws).
    bool declarationLatest = false;
    uint32_t primitivesDrawn = 0;
    const void* vertexShader = nullptr;
    const void* pixelShader = nullptr;
    ShaderConstantRecords vertexShaderConstants;
    ShaderConstantRecords pixelShaderConstants;
    bool softwareVertexProcessing = false;
    bool sceneOpen = false;
    bool dialogBoxMode = false;
    uint64_t presents = 0;
    // What changed since a drawing back end last looked, for it to compare
    // with what its last draw read: a draw after which only the world matrix
    // moved (states set and put back between draws) sends that matrix only.
    // `allChanged` stands for what the list does not name (targets,
    // transforms, lights, a reset) and for more changes than it holds.
    enum ChangeKind : uint32_t
    {
        kRenderStateChange,
        kSamplerStateChange,
        kStageStateChange,
        kTextureChange,
        kMaterialChange
    };
    struct Change
    {
        uint32_t kind = 0;
        uint32_t key = 0;
    };
    static constexpr uint32_t kChangeSlots = 64;
    Change changes[kChangeSlots];
    uint32_t changeCount = 0;
    bool allChanged = true;
    void NoteChange(uint32_t kind, uint32_t key)
    {
        if (changeCount < kChangeSlots)
            changes[changeCount++] = Change{kind, key};
        else
            allChanged = true;
    }
};

// Where a device's drawing goes. The memory back end clears the software
// back buffer and ignores primitives; an OpenGL one draws from the records.
class RenderBackEnd_ABC
{
public:
    virtual ~RenderBackEnd_ABC() = default;
    virtual void Clear(DeviceRecords& records, Surface* target, Surface* depth, uint32_t flags, uint32_t colour, float z,
                       uint32_t stencil) = 0;
    virtual void DrawPrimitiveUP(DeviceRecords& records, uint32_t type, uint32_t count, const void* data,
                                 uint32_t stride) = 0;
    virtual void Present(DeviceRecords& records, Surface* backBuffer) = 0;
    // Primitives from the bound streams (and indices).
    virtual void DrawPrimitive(DeviceRecords&, uint32_t /*type*/, uint32_t /*startVertex*/, uint32_t /*count*/) {}
    virtual void DrawIndexedPrimitive(DeviceRecords&, uint32_t /*type*/, int32_t /*baseVertex*/,
                                      uint32_t /*startIndex*/, uint32_t /*count*/)
    {
    }
    // The render target, depth surface and back buffer now in use.
    virtual void SetTargets(Surface* /*target*/, Surface* /*depth*/, Surface* /*backBuffer*/) {}
    // Brings the surface's memory pixels up to what was drawn into it.
    virtual void ReadBack(DeviceRecords&, Surface*) {}
    // Waits until everything asked so far is drawn.
    virtual void Finish() {}
    // The drawing thread, about to be busy elsewhere for long, lets go of
    // what it draws with; until it draws again, Present from another thread
    // (the window thread, on an expose) shows the last frame again.
    virtual void LendLastFrame() {}
};

class MemoryRenderBackEnd : public RenderBackEnd_ABC
{
public:
    void Clear(DeviceRecords& records, Surface* target, Surface* depth, uint32_t flags, uint32_t colour, float z,
               uint32_t stencil) override;
    void DrawPrimitiveUP(DeviceRecords&, uint32_t, uint32_t, const void*, uint32_t) override {}
    void Present(DeviceRecords&, Surface*) override {}
};

// The scripted behaviour of the one adapter and of the devices made on it:
// its caps, modes and checks, and the faults tests inject. Process-wide,
// read under its own lock.
struct AdapterScript
{
    Caps caps;
    // Modes enumerated per back-buffer format.
    std::map<uint32_t, std::vector<DisplayMode>> modes;
    DisplayMode desktop{1920, 1080, 60, Format::X8R8G8B8};
    std::set<uint32_t> multisampleTypes{0, 1, 2, 4};
    // Render-target formats that blend after the pixel shader.
    std::set<uint32_t> blendableFormats;
    // Texture formats the adapter does not offer: creating one fails with
    // NOTAVAILABLE, CheckDeviceFormat says so.
    std::set<uint32_t> unavailableTextureFormats;
    AdapterIdentifier identifier;
    bool d3dxVersionMatches = true;
    int32_t getDeviceCapsResult = Result::OK;
    int32_t createDeviceResult = Result::OK;
    uint64_t availableTextureMemory = 256ull << 20;
    // Results handed out in order before the usual ones.
    std::deque<int32_t> cooperativeLevelResults;
    std::deque<int32_t> presentResults;
    std::deque<int32_t> resetResults;
    // A named device call failing with a result, this many times (-1 always).
    struct Failure
    {
        int32_t result;
        int remaining;
    };
    std::map<std::string, Failure> failures;
    // Times an issued event query still answers busy before it completes.
    int queryBusyPolls = 0;
    // Where the devices made from now on draw; the memory back end when empty.
    std::function<std::unique_ptr<RenderBackEnd_ABC>()> backEndFactory;

    static AdapterScript Default();
};

// The script every Direct3D object reads; ResetAdapterScript puts the
// default back.
AdapterScript& GetAdapterScript();
void ResetAdapterScript();
std::recursive_mutex& GetAdapterScriptLock();
// Makes every device call `call` fail with `result` `times` times.
void FailCall(const std::string& call, int32_t result, int times = 1);
// The calls every device made since the last clear, by name: recorded only
// while a test has switched the record on (off by default), and bounded.
void SetCallRecording(bool on);
bool IsCallRecording();
std::vector<std::string> GetCallLog();
int CountCalls(const std::string& call);
void ClearCallLog();
// For the objects made by a device: logs the call and returns its pending
// scripted failure (OK when none).
int32_t LogCall(const char* call);
// Logs the call only: for calls no failure is scripted for.
void RecordCall(const char* call);
// Logs the call when the record is on, at the cost of one flag otherwise:
// for what a drawing back end sends below the device, draw after draw.
void NoteCall(const char* call);

class Device : public Unknown
{
public:
    Device(uint32_t behaviourFlags, void* focusWindow, const PresentParameters& parameters,
           std::unique_ptr<RenderBackEnd_ABC> backEnd);
    ~Device() override;

    int32_t TestCooperativeLevel();
    int32_t Reset(PresentParameters& parameters);
    int32_t Present(const Rect* source, const Rect* destination, void* window, const void* dirty);
    int32_t BeginScene();
    int32_t EndScene();
    int32_t Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t colour, float z, uint32_t stencil);
    uint32_t GetAvailableTextureMem();
    int32_t SetDialogBoxMode(bool enable);

    // Add a reference to the surface given out.
    int32_t GetRenderTarget(uint32_t index, Surface** surface);
    int32_t SetRenderTarget(uint32_t index, Surface* surface);
    int32_t GetDepthStencilSurface(Surface** surface);
    int32_t SetDepthStencilSurface(Surface* surface);
    int32_t GetBackBuffer(uint32_t swapChain, uint32_t index, uint32_t type, Surface** surface);

    int32_t SetRenderState(uint32_t state, uint32_t value);
    int32_t GetRenderState(uint32_t state, uint32_t* value);
    int32_t SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value);
    int32_t GetSamplerState(uint32_t sampler, uint32_t type, uint32_t* value);
    int32_t SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value);
    int32_t GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value);
    int32_t SetTexture(uint32_t stage, BaseTexture* texture);
    int32_t GetTexture(uint32_t stage, BaseTexture** texture);
    int32_t SetVertexShader(const void* shader);
    int32_t SetPixelShader(const void* shader);
    // Shaders and their constants (D3DXShader.cpp): the code is checked, so
    // a damaged blob is refused with INVALIDCALL.
    int32_t CreatePixelShader(const void* code, std::size_t size, PixelShader** shader);
    int32_t CreateVertexShader(const void* code, std::size_t size, VertexShader** shader);
    int32_t SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count);
    int32_t SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count);
    int32_t SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count);
    int32_t SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count);
    int32_t SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count);
    int32_t SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count);
    int32_t SetSoftwareVertexProcessing(bool software);
    bool GetSoftwareVertexProcessing() const;
    int32_t SetFVF(uint32_t fvf);
    int32_t GetFVF(uint32_t* fvf);
    int32_t DrawPrimitiveUP(uint32_t type, uint32_t count, const void* data, uint32_t stride);
    int32_t SetViewport(const Viewport* viewport);
    int32_t GetViewport(Viewport* viewport);
    int32_t SetScissorRect(const Rect* rect);
    int32_t SetTransform(uint32_t transform, const Matrix* matrix);
    int32_t GetTransform(uint32_t transform, Matrix* matrix);
    int32_t SetLight(uint32_t index, const Light* light);
    int32_t LightEnable(uint32_t index, bool enable);
    int32_t SetMaterial(const Material* material);
    int32_t GetMaterial(Material* material);
    int32_t CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                          uint32_t pool, BaseTexture** texture, void* shared);
    // An output of null only tests whether the type is supported.
    int32_t CreateQuery(uint32_t type, Query** query);

    // Resources (D3D9Textures.cpp, D3D9Buffers.cpp).
    int32_t CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                          uint32_t pool, Texture** texture, void* shared);
    int32_t CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool,
                              CubeTexture** texture, void* shared);
    int32_t CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels, uint32_t usage,
                                uint32_t format, uint32_t pool, VolumeTexture** texture, void* shared);
    int32_t CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multisample,
                               uint32_t quality, bool lockable, Surface** surface, void* shared);
    int32_t CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multisample,
                                      uint32_t quality, bool discard, Surface** surface, void* shared);
    int32_t CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t pool,
                                        Surface** surface, void* shared);
    int32_t GetRenderTargetData(Surface* renderTarget, Surface* destination);
    int32_t StretchRect(Surface* source, const Rect* sourceRect, Surface* destination, const Rect* destinationRect,
                        uint32_t filter);
    int32_t CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool, VertexBuffer** buffer,
                               void* shared);
    int32_t CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool, IndexBuffer** buffer,
                              void* shared);
    int32_t SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride);
    int32_t SetIndices(IndexBuffer* buffer);
    int32_t DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount);
    int32_t DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                                 uint32_t startIndex, uint32_t primitiveCount);
    int32_t CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** declaration);
    int32_t SetVertexDeclaration(VertexDeclaration* declaration);

    // Waits until the back end has drawn everything asked so far (event
    // queries).
    void FinishDrawing();

    // A copy of the records, taken under the device lock.
    DeviceRecords GetRecords() const;
    // The presents so far and a digest of what the last presented frame drew
    // (every drawing call, its arguments and the contents it read, and the
    // resets): a caller tells by it a frame that repeats the one before.
    struct FrameSignature
    {
        uint64_t presents = 0;
        uint64_t drawing = 0;
        // The presents copied to the window: not the probes nor the
        // repeated pictures left out.
        uint64_t shown = 0;
        // False when the last presented frame was drawn without its digest
        // (see SetFrameDigest): its drawing tells nothing.
        bool digested = true;
        bool operator==(const FrameSignature& other) const
        {
            return presents == other.presents && drawing == other.drawing;
        }
    };
    FrameSignature GetPresentedFrameSignature() const;
    // For the next present only: a frame that drew exactly what the last
    // presented one drew counts as a present but leaves the window alone:
    // the window shows that picture already. The caller sets it only when
    // nothing else (an expose, a resize) can have changed what the window
    // shows since.
    void SetSkipRepeatedPresent(bool skip);
    // Whether the frames after the next present are digested (on at the
    // start). Only a caller that tells repeated frames apart needs the
    // digest; without it a draw hashes none of its calls and contents, and
    // such a frame never counts as a repeat. A probe frame is digested
    // either way.
    void SetFrameDigest(bool wanted);
    // A probe frame: from now until its present, the drawing is digested but
    // not drawn. EndProbeFrame, once its drawing is done (before or after its
    // present): true when it repeats the last presented picture, which the
    // window shows already: its present counts and leaves the window alone.
    // False when it differs, or read back pixels it did not draw: its present
    // counts nothing and leaves the window alone, and the caller draws the
    // next frame for real.
    void BeginProbeFrame();
    bool EndProbeFrame();
    // See RenderBackEnd_ABC::LendLastFrame.
    void LendLastFrame();
    bool IsMultithreaded() const { return multithreaded; }
    uint32_t GetBehaviourFlags() const { return behaviourFlags; }
    int LiveDefaultPoolResources() const { return liveDefaultPool.load(); }

private:
    friend class Resource;
    class Guard;

    // Logs the call; the scripted failure of the call when one is pending.
    int32_t Enter(const char* call);
    void CreateBuffers();
    void ReleaseBuffers();
    int32_t SetShaderConstants(const char* call, ShaderConstantRecords DeviceRecords::*kind, char set, uint32_t start,
                               const void* data, uint32_t count);
    // Whether the frame drawn so far repeats the last presented one.
    bool RepeatsPresented() const;
    // Brings the surface's memory pixels up to what the back end drew.
    void ReadBack(Surface* surface);
    // Mix into the digest of the frame being drawn (see FrameSignature).
    void Sign(uint64_t value);
    void SignBytes(const void* bytes, std::size_t size);
    // The bound textures and their contents, when they differ from what the
    // frame's digest took in last.
    void SignBoundTextures();
    void SignStreams(int64_t firstVertex, uint64_t count);

    uint32_t behaviourFlags;
    bool multithreaded;
    mutable std::recursive_mutex lock;
    std::unique_ptr<RenderBackEnd_ABC> backEnd;
    DeviceRecords records;
    Surface* backBuffer = nullptr;
    Surface* depthStencil = nullptr;
    Surface* renderTargets[4] = {};
    Surface* currentDepth = nullptr;
    std::atomic<int> liveDefaultPool{0};
    bool lost = false;
    uint64_t drawing = 0;
    uint64_t presentedDrawing = 0;
    uint64_t shownPresents = 0;
    bool skipRepeatedPresent = false;
    // The frame being drawn is digested; wanted for the frames after the
    // next present; the last presented frame was.
    bool digesting = true;
    bool digestWanted = true;
    bool presentedDigested = true;
    bool probing = false;
    // The probe differs, or read back pixels it did not draw: its present
    // counts nothing.
    bool probeDiffers = false;
    // The probe was presented before its end, and whether that counted.
    bool probePresented = false;
    bool probeRepeated = false;
    uint64_t resets = 0;
    // What the digest took in of the bound textures since the frame began.
    struct SignedTexture
    {
        uint64_t serial = 0;
        uint32_t version = 0;
    };
    SignedTexture signedTextures[DeviceRecords::kSamplers];
    bool texturesSigned = false;
};

// Helper library.
bool D3DXCheckVersion(uint32_t d3dSdkVersion, uint32_t d3dxSdkVersion);
Matrix* D3DXMatrixMultiply(Matrix* out, const Matrix* a, const Matrix* b);
// Null (out untouched) when the matrix is singular.
Matrix* D3DXMatrixInverse(Matrix* out, float* determinant, const Matrix* m);
Vector3* D3DXVec3TransformNormal(Vector3* out, const Vector3* v, const Matrix* m);

namespace ImageFileFormat {
const uint32_t PNG = 3;
} // namespace ImageFileFormat

// 32-bit pixels to PNG here; every other format and file format through
// D3DXSaveSurfaceToFileInMemory (D3DXTextureFile.h). INVALIDCALL for a
// format it cannot read, FAIL when the file fails.
int32_t D3DXSaveSurfaceToFile(const std::string& path, uint32_t fileFormat, Surface* surface, const void* palette,
                              const Rect* rect);

} // namespace D3D9
