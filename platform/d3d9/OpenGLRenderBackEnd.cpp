#include "platform/d3d9/OpenGLRenderBackEnd.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#define GL_GLEXT_PROTOTYPES 0
#include <GL/gl.h>
#include <GL/glext.h>

#include <glm/gtc/packing.hpp>
#include <openssl/evp.h>
#include <squish.h>

#include "platform/d3d9/D3D9Buffers.h"
#include "platform/d3d9/D3D9Textures.h"
#include "platform/d3d9/D3DXFvf.h"
#include "platform/window/GlContext.h"

namespace D3D9 {

namespace {

// States the display layer relies on beyond the named ones.
const uint32_t kRsSpecularEnable = 29;
const uint32_t kRsScissorTestEnable = 174;
const uint32_t kRsNormalizeNormals = 143;
const uint32_t kRsLocalViewer = 142;
const uint32_t kRsColorWriteEnable = 168;
const uint32_t kRsBlendOp = 171;
const uint32_t kTssTexCoordIndex = TextureStage::TEXCOORDINDEX;
const uint32_t kSsAddressW = 3;
const uint32_t kUsageRenderTarget = Usage::RENDERTARGET;

struct GlEntryPoints
{
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
    PFNGLGENRENDERBUFFERSPROC GenRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC BindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage = nullptr;
    PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer = nullptr;
    PFNGLBLENDFUNCSEPARATEPROC BlendFuncSeparate = nullptr;
    PFNGLBLENDEQUATIONSEPARATEPROC BlendEquationSeparate = nullptr;
    PFNGLACTIVETEXTUREPROC ActiveTexture = nullptr;
    void(APIENTRYP ClientActiveTexture)(GLenum) = nullptr;
    PFNGLCOMPRESSEDTEXIMAGE2DPROC CompressedTexImage2D = nullptr;
    // Optional: volume textures and buffer objects, used when present.
    PFNGLTEXIMAGE3DPROC TexImage3D = nullptr;
    PFNGLGENBUFFERSPROC GenBuffers = nullptr;
    PFNGLDELETEBUFFERSPROC DeleteBuffers = nullptr;
    PFNGLBINDBUFFERPROC BindBuffer = nullptr;
    PFNGLBUFFERDATAPROC BufferData = nullptr;
    PFNGLBUFFERSUBDATAPROC BufferSubData = nullptr;
};

template <typename T>
bool LoadEntry(T& entry, const char* name)
{
    entry = reinterpret_cast<T>(WND::GetGlProcAddress(name));
    return entry != nullptr;
}

bool LoadEntryPoints(GlEntryPoints& gl)
{
    return LoadEntry(gl.GenFramebuffers, "glGenFramebuffers") &&
           LoadEntry(gl.DeleteFramebuffers, "glDeleteFramebuffers") &&
           LoadEntry(gl.BindFramebuffer, "glBindFramebuffer") &&
           LoadEntry(gl.FramebufferRenderbuffer, "glFramebufferRenderbuffer") &&
           LoadEntry(gl.FramebufferTexture2D, "glFramebufferTexture2D") &&
           LoadEntry(gl.CheckFramebufferStatus, "glCheckFramebufferStatus") &&
           LoadEntry(gl.GenRenderbuffers, "glGenRenderbuffers") &&
           LoadEntry(gl.DeleteRenderbuffers, "glDeleteRenderbuffers") &&
           LoadEntry(gl.BindRenderbuffer, "glBindRenderbuffer") &&
           LoadEntry(gl.RenderbufferStorage, "glRenderbufferStorage") &&
           LoadEntry(gl.BlitFramebuffer, "glBlitFramebuffer") &&
           LoadEntry(gl.BlendFuncSeparate, "glBlendFuncSeparate") &&
           LoadEntry(gl.BlendEquationSeparate, "glBlendEquationSeparate") &&
           LoadEntry(gl.ActiveTexture, "glActiveTexture") &&
           LoadEntry(gl.ClientActiveTexture, "glClientActiveTexture") &&
           LoadEntry(gl.CompressedTexImage2D, "glCompressedTexImage2D");
}

bool LoadBufferEntryPoints(GlEntryPoints& gl)
{
    return LoadEntry(gl.GenBuffers, "glGenBuffers") && LoadEntry(gl.DeleteBuffers, "glDeleteBuffers") &&
           LoadEntry(gl.BindBuffer, "glBindBuffer") && LoadEntry(gl.BufferData, "glBufferData") &&
           LoadEntry(gl.BufferSubData, "glBufferSubData");
}

bool IsFloatFormat(uint32_t format)
{
    return format == Format::R16F || format == Format::G16R16F || format == Format::A16B16G16R16F ||
           format == Format::R32F;
}

// The float formats as RGBA floats: the channels a format lacks read 1, as
// Direct3D samples them (R16F and R32F give r, 1, 1, 1).
void ExpandFloatTexels(uint32_t format, const uint8_t* bytes, std::size_t count,
                       std::vector<float, PointerFreeBytesAllocator<float>>& out)
{
    const std::size_t channels = format == Format::A16B16G16R16F ? 4 : format == Format::G16R16F ? 2 : 1;
    const bool half = format != Format::R32F;
    out.assign(count * 4, 1.0f);
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t c = 0; c < channels; ++c) {
            const std::size_t at = i * channels + c;
            if (half) {
                uint16_t value;
                std::memcpy(&value, bytes + at * 2, 2);
                out[i * 4 + c] = glm::unpackHalf1x16(value);
            } else {
                std::memcpy(&out[i * 4 + c], bytes + at * 4, 4);
            }
        }
}

uint32_t StateOr(const std::map<uint32_t, uint32_t>& states, uint32_t key, uint32_t otherwise)
{
    const auto found = states.find(key);
    return found == states.end() ? otherwise : found->second;
}

// A render state as set, else the device's default for it.
uint32_t RenderStateOf(const std::map<uint32_t, uint32_t>& states, uint32_t key)
{
    const auto found = states.find(key);
    return found == states.end() ? DefaultRenderState(key) : found->second;
}

float FloatOf(uint32_t bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, 4);
    return value;
}

// D3DCOLOR: bytes B, G, R, A in memory, 0xAARRGGBB as a number.
void ColourOf(uint32_t argb, GLfloat out[4])
{
    out[0] = float((argb >> 16) & 0xFF) / 255.0f;
    out[1] = float((argb >> 8) & 0xFF) / 255.0f;
    out[2] = float(argb & 0xFF) / 255.0f;
    out[3] = float(argb >> 24) / 255.0f;
}

void ColourOf(const ColorValue& value, GLfloat out[4])
{
    out[0] = value.r;
    out[1] = value.g;
    out[2] = value.b;
    out[3] = value.a;
}

GLenum CompareOf(uint32_t compare)
{
    switch (compare) {
    case Compare::NEVER: return GL_NEVER;
    case Compare::LESS: return GL_LESS;
    case Compare::EQUAL: return GL_EQUAL;
    case Compare::LESSEQUAL: return GL_LEQUAL;
    case Compare::GREATER: return GL_GREATER;
    case Compare::NOTEQUAL: return GL_NOTEQUAL;
    case Compare::GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

GLenum BlendFactorOf(uint32_t factor)
{
    switch (factor) {
    case BlendFactor::ZERO: return GL_ZERO;
    case BlendFactor::SRCCOLOR: return GL_SRC_COLOR;
    case BlendFactor::INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SRCALPHA: return GL_SRC_ALPHA;
    case BlendFactor::INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::DESTALPHA: return GL_DST_ALPHA;
    case BlendFactor::INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case BlendFactor::DESTCOLOR: return GL_DST_COLOR;
    case BlendFactor::INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case 11: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

GLenum BlendOpOf(uint32_t op)
{
    switch (op) {
    case BlendOp::SUBTRACT: return GL_FUNC_SUBTRACT;
    case BlendOp::REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOp::MIN: return GL_MIN;
    case BlendOp::MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

// The GL mode and the vertices of `count` primitives of a type.
bool PrimitiveOf(uint32_t type, uint32_t count, GLenum& mode, GLsizei& vertices)
{
    switch (type) {
    case 1: mode = GL_POINTS; vertices = GLsizei(count); return true;
    case 2: mode = GL_LINES; vertices = GLsizei(count * 2); return true;
    case 3: mode = GL_LINE_STRIP; vertices = GLsizei(count + 1); return true;
    case 4: mode = GL_TRIANGLES; vertices = GLsizei(count * 3); return true;
    case 5: mode = GL_TRIANGLE_STRIP; vertices = GLsizei(count + 2); return true;
    case 6: mode = GL_TRIANGLE_FAN; vertices = GLsizei(count + 2); return true;
    default: return false;
    }
}

struct UploadFormat
{
    GLint internal = 0;
    GLenum format = 0;
    GLenum type = 0;
    bool compressed = false;
};

bool UploadFormatOf(uint32_t format, UploadFormat& out)
{
    switch (format) {
    case Format::A8R8G8B8: out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV}; return true;
    case Format::X8R8G8B8: out = {GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV}; return true;
    case Format::R8G8B8: out = {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE}; return true;
    case Format::R5G6B5: out = {GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}; return true;
    case 24: out = {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV}; return true;
    case 25: out = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV}; return true;
    case Format::A4R4G4B4: out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV}; return true;
    case Format::A8: out = {GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE}; return true;
    case Format::L8: out = {GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE}; return true;
    case Format::A8L8: out = {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE}; return true;
    case Format::DXT1: out = {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true}; return true;
    case Format::DXT3: out = {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true}; return true;
    case Format::DXT5: out = {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true}; return true;
    default: return false;
    }
}

// The decompressor's name for a block format.
int SquishFlagsOf(uint32_t format)
{
    return format == Format::DXT1 ? squish::kDxt1 : format == Format::DXT3 ? squish::kDxt3 : squish::kDxt5;
}

GLint AddressOf(uint32_t address)
{
    switch (address) {
    case TextureAddress::MIRROR: return GL_MIRRORED_REPEAT;
    case TextureAddress::CLAMP: return GL_CLAMP_TO_EDGE;
    case TextureAddress::BORDER: return GL_CLAMP_TO_BORDER;
    case TextureAddress::MIRRORONCE: return GL_MIRRORED_REPEAT;
    default: return GL_REPEAT;
    }
}

bool HasExtension(const std::string& extensions, const char* name)
{
    const std::string wanted = std::string(" ") + name + " ";
    return (" " + extensions + " ").find(wanted) != std::string::npos;
}

// A texture-stage argument to a combiner source and operand.
// `texture` is where the stage's texel comes from.
void CombinerArgument(uint32_t argument, bool alpha, GLint texture, GLint& source, GLint& operand)
{
    switch (argument & 0x0F) {
    case TextureArg::DIFFUSE: source = GL_PRIMARY_COLOR; break;
    case TextureArg::TEXTURE: source = texture; break;
    case TextureArg::TFACTOR: source = GL_CONSTANT; break;
    default: source = GL_PREVIOUS; break;
    }
    const bool complement = (argument & 0x10) != 0;
    const bool replicate = alpha || (argument & 0x20) != 0;
    operand = replicate ? (complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA)
                        : (complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR);
}

} // namespace

class OpenGLRenderBackEnd::Impl
{
public:
    WND::WindowHandle window = 0;
    WND::GlContextHandle context = nullptr;
    GlEntryPoints gl;
    std::recursive_mutex mutex;
    std::thread::id owner;
    bool ownerTaken = false;
    bool ready = false;
    // The owner let go of the context (LendLastFrame) and takes it back at
    // its next call.
    bool lent = false;
    bool s3tc = false;
    bool anisotropy = false;
    bool floatTextures = false;
    bool bufferObjects = false;
    std::string renderer;
    std::string version;
    MemoryRenderBackEnd memory;

    Surface* target = nullptr;
    Surface* depth = nullptr;
    Surface* backBuffer = nullptr;

    // The frame: a framebuffer object of the back-buffer size, where the
    // back buffer is drawn when the window cannot take it as it is.
    GLuint frame = 0, frameColour = 0, frameDepth = 0;
    uint32_t frameWidth = 0, frameHeight = 0;
    // A back buffer of the window's own size is drawn straight into the
    // window's framebuffer: a present then copies nothing. Decided at the
    // first bind of the back buffer in a frame; the window's framebuffer
    // must have the depth and stencil bits of the device's.
    enum WindowDraw : uint8_t
    {
        kUndecided,
        kIntoWindow,
        kIntoFrame
    };
    WindowDraw windowDraw = kUndecided;
    bool windowHasDepthStencil = false;
    // The last frame shown was drawn into the window (the window's back
    // buffer still holds it).
    bool shownFromWindow = false;
    // Targets store their rows top first, as the device's surfaces do, all
    // but the window's framebuffer, whose first row is the picture's bottom.
    bool topFirst = true;
    // GL fills a pixel whose centre lies on an edge by the edge's side in
    // its own rows: in the window's, bottom first, that is the picture's
    // bottom edge where the device fills its top one. Moved up by this much
    // of a pixel (a few of the rasteriser's sub-pixel steps) the picture's
    // edges fall as the device's do.
    static constexpr double kWindowNudge = 1.0 / 64.0;
    // Render-target textures drawn through one more framebuffer object.
    GLuint offscreen = 0, offscreenDepth = 0;
    uint32_t offscreenDepthWidth = 0, offscreenDepthHeight = 0;
    // What a stage without a texture samples.
    GLuint whiteName = 0;

    struct TextureCopy
    {
        GLuint name = 0;
        GLenum target = GL_TEXTURE_2D;
        uint32_t version = ~0u;
        bool drawnInto = false;
        // The sampler parameters last set on the texture object.
        bool sampled = false;
        GLint sampler[6] = {};
    };
    std::map<uint64_t, TextureCopy> textures;

    // Vertex and index buffers as buffer objects, fed from the memory copy
    // again after each unlock.
    struct BufferCopy
    {
        GLuint name = 0;
        uint32_t version = ~0u;
    };
    std::map<uint64_t, BufferCopy> buffers;
    // The copy the last look found: a model's instances are drawn one after
    // the other. Dropped with its copy.
    uint64_t lastBufferSerial = 0;
    BufferCopy* lastBuffer = nullptr;

    // What GL was last told, so that a draw sends only what changed: each
    // state call costs the driver a revalidation at the next draw. Forget
    // makes all of it unknown (sent again at the next draw): when a deletion
    // may have reset bindings and names may come back, after a present or
    // a lend, whenever GL state was changed outside the draw path.
    enum MemoSlot : uint32_t
    {
        kProjectionMemo,
        kLightingMemo,
        kMaterialMemo,
        kFogMemo,
        kStageMemo,
        kMemoSlots = kStageMemo + DeviceRecords::kStages
    };
    struct Memo
    {
        bool known = false;
        std::vector<uint32_t> words;
    };
    Memo memos[kMemoSlots];
    // The words a section is about to send, compared with its memo.
    std::vector<uint32_t> words;
    // What GL's model-view holds: the two matrices its product came from, or
    // the identity of screen coordinates. Compared matrix to matrix, as a
    // draw of a moving body changes it every time.
    struct ModelView
    {
        bool known = false;
        bool screen = false;
        Matrix view, world;
    };
    ModelView modelView;
    // What GL holds of the capabilities and of the raster states, call by
    // call: a value is sent only when it differs from the one GL has. All
    // unknown after Forget.
    enum CapSlot : uint32_t
    {
        kDepthTestCap,
        kBlendCap,
        kAlphaTestCap,
        kCullFaceCap,
        kOffsetFillCap,
        kOffsetLineCap,
        kScissorCap,
        kLightingCap,
        kFogCap,
        kNormalizeCap,
        kColourMaterialCap,
        kLight0Cap,
        kCapSlots = kLight0Cap + 8
    };
    int caps[kCapSlots];
    enum GlSlot : uint32_t
    {
        kDepthFunc,
        kDepthMask,
        kColourMask,
        kStencilMask,
        kBlendFunc,
        kBlendEquation,
        kAlphaFunc,
        kFrontFace,
        kCullFace,
        kPolygonMode,
        kPolygonOffset,
        kScissorBox,
        kShadeModel,
        kDepthRange,
        kClearColour,
        kClearDepth,
        kClearStencil,
        kGlSlots
    };
    struct GlValue
    {
        bool known = false;
        uint32_t words[4] = {};
    };
    GlValue shadow[kGlSlots];
    // True (and remembered, and noted as the call sent) when GL holds other
    // words in the slot.
    bool Sends(GlSlot slot, const char* call, uint32_t a, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0);
    void DepthMask(bool on);
    void ColourMask(uint32_t mask);
    void ScissorBox(GLint x, GLint y, GLsizei width, GLsizei height);
    // What the last full ApplyStates read: a draw that finds the same (the
    // states the device names as changed hold their values again, the same
    // kind of draw and target, the textures' contents unchanged) sends the
    // world matrix only. A state unset and one set are told apart.
    static constexpr uint32_t kSnapshotTypes = 40;
    struct Applied
    {
        bool known = false;
        bool pretransformed = false, colourMaterial = false, topFirst = true;
        uint32_t width = 0, height = 0;
        uint64_t renderStates[256] = {};
        uint64_t samplerStates[DeviceRecords::kSamplers][kSnapshotTypes] = {};
        uint64_t stageStates[DeviceRecords::kStages][kSnapshotTypes] = {};
        // Serials, not addresses: a texture made where a deleted one was is another.
        uint64_t textures[DeviceRecords::kSamplers] = {};
        uint32_t textureVersions[DeviceRecords::kSamplers] = {};
        Material material;
    } applied;
    // The slot of the snapshot a change names, with the value it now has;
    // null for one out of the snapshot's range.
    uint64_t* SnapshotOf(const DeviceRecords& records, const DeviceRecords::Change& change, uint64_t& now);
    bool SameAsApplied(const DeviceRecords& records, bool pretransformed, bool colourMaterial, uint32_t width,
                       uint32_t height);
    void TakeSnapshot(const DeviceRecords& records, bool whole);
    void ApplyModelView(const DeviceRecords& records);
    // Set from any thread when the device's surfaces were made anew (a
    // reset): the owner forgets what GL holds at its next call.
    bool forgetPending = false;
    static constexpr uint32_t kDrawsPerFlush = 200;
    uint32_t drawsSinceFlush = 0;
    static constexpr GLuint kUnknown = ~0u;
    GLuint activeUnit = kUnknown, clientUnit = kUnknown;
    // Per unit: the enabled texture target (0 none) and the names bound to
    // 2D, cube and 3D.
    GLuint unitTarget[DeviceRecords::kStages];
    GLuint bound[DeviceRecords::kStages][3];
    GLuint arrayBuffer = kUnknown, elementBuffer = kUnknown;
    // Where a client array reads from, as its pointer call takes it.
    struct ArrayPointer
    {
        GLuint buffer = 0;
        GLint size = 0;
        GLenum type = 0;
        GLsizei stride = 0;
        const void* at = nullptr;
        bool operator==(const ArrayPointer& o) const
        {
            return buffer == o.buffer && size == o.size && type == o.type && stride == o.stride && at == o.at;
        }
    };
    struct ArrayShadow
    {
        int enabled = -1;
        bool pointed = false;
        ArrayPointer pointer;
    };
    enum ArraySlot : uint32_t
    {
        kVertexArray,
        kNormalArray,
        kColourArray,
        kTexCoordArray,
        kArraySlots = kTexCoordArray + DeviceRecords::kStages
    };
    ArrayShadow arrays[kArraySlots];
    bool colourMaterialSet = false;
    // The framebuffer the draws go to, as last bound and found complete.
    struct TargetShadow
    {
        bool known = false;
        Surface* target = nullptr;
        Surface* depth = nullptr;
        GLuint framebuffer = 0, colour = 0;
        uint32_t width = 0, height = 0;
    } boundTarget;

    void Forget();
    // True (and remembered) when `words` differ from what the slot sent last.
    bool Changed(MemoSlot slot);
    void SetCap(GLenum cap, bool on);
    void UseUnit(uint32_t unit);
    void UseClientUnit(uint32_t unit);
    // Binds on `unit`, made active only when the binding changes (a switch
    // of unit alone costs the driver a revalidation); kUnknown: the active one.
    void BindTexture(GLenum target, GLuint name, uint32_t unit = kUnknown);
    void EnableUnitTarget(uint32_t unit, GLenum target);
    void BindBuffer(GLenum target, GLuint name);
    // An array read by the next draw (with `at` within `buffer`), or not read.
    void PointArray(uint32_t slot, const ArrayPointer& pointer);
    void DropArray(uint32_t slot);

    // True when the calling thread holds (or has just taken) the context.
    bool Acquire();
    // Another thread, while the owner has lent the context: the last frame
    // shown again, whole and centred at the window's present size.
    void PresentLentFrame();
    // Frees the copies of textures and buffers deleted since the last call.
    void DropDeletedCopies();
    // The buffer object holding the bytes, bound to `target`; 0 without
    // buffer objects.
    GLuint BufferFor(GLenum target, const BufferStorage& storage, bool dynamic);
    void UploadVolume(VolumeTexture& volume, uint32_t format);
    GLuint StreamObject(const VertexBuffer& buffer)
    {
        return BufferFor(GL_ARRAY_BUFFER, buffer.GetStorage(), (buffer.GetUsage() & Usage::DYNAMIC) != 0);
    }
    bool BindTarget(uint32_t& width, uint32_t& height);
    bool EnsureFrame(uint32_t width, uint32_t height);
    bool DrawsIntoWindow(uint32_t width, uint32_t height);
    // The picture's rectangle (top row first) as the bound target's rows.
    GLint RowOf(GLint top, GLsizei rows, uint32_t targetHeight) const
    {
        return topFirst ? top : GLint(targetHeight) - top - GLint(rows);
    }
    // The last frame shown, copied into the frame buffer object, top row
    // first, when it was drawn into the window.
    void KeepShownFrame();
    TextureCopy* TextureFor(BaseTexture* texture);
    // The copy a render target without a texture is drawn into.
    TextureCopy* SurfaceTargetFor(Surface* surface);
    void Upload(BaseTexture* texture, TextureCopy& copy);
    // How the levels of one texture go to GL.
    struct LevelUpload
    {
        uint32_t format = 0;
        UploadFormat upload;
        bool floats = false;
        bool renderTarget = false;
    };
    void UploadLevel(const LevelUpload& how, GLenum face, uint32_t level, Surface& surface);
    void UploadWhiteInstead(TextureCopy& copy, uint32_t format);
    // `colourMaterial`: the vertex colours give the material's ambient and diffuse.
    void ApplyStates(DeviceRecords& records, bool pretransformed, bool colourMaterial, uint32_t width,
                     uint32_t height);
    // What the capabilities decided, read again by the states that follow them.
    struct RasterChoices
    {
        bool blend = false, alphaTest = false, offset = false, scissor = false;
        uint32_t cull = 0, biasBits = 0, slopeBits = 0;
    };
    RasterChoices ApplyCapabilities(const std::map<uint32_t, uint32_t>& rs);
    void ApplyDepthAndBlend(const std::map<uint32_t, uint32_t>& rs, const RasterChoices& choices);
    void ApplyRasterisation(const DeviceRecords& records, const RasterChoices& choices, uint32_t targetHeight);
    // Pretransformed vertices: the target's pixels, no lighting, no fog.
    void ApplyScreenTransforms(uint32_t width, uint32_t height);
    // True when the draw is lit.
    bool ApplyWorldTransforms(DeviceRecords& records, bool colourMaterial, uint32_t targetHeight);
    void ApplyProjection(const DeviceRecords& records, uint32_t targetHeight);
    void ApplyFog(const std::map<uint32_t, uint32_t>& rs);
    void ApplyLighting(DeviceRecords& records, bool colourMaterial);
    void ApplyMaterial(const Material& material, bool specular, bool colourMaterial);
    void ApplyLights(const DeviceRecords& records, bool specular);
    void SendLight(GLenum light, const Light& l, bool specular);
    void ApplyStages(DeviceRecords& records);
    // A stage the cascade reaches, with its colour operation.
    void ApplyStage(DeviceRecords& records, uint32_t stage, uint32_t colourOp);
    void BindWhite(uint32_t stage);
    void ApplySampler(const std::map<uint32_t, uint32_t>& ss, uint32_t stage, TextureCopy& copy);
    struct WantedArray
    {
        bool on = false;
        ArrayPointer pointer;
    };
    // The arrays the elements give; true when the positions are pretransformed.
    bool ArraysOf(const DeviceRecords& records, const VertexElement* elements, const uint8_t* const streams[16],
                  const uint32_t strides[16], const GLuint* objects, const std::size_t* offsets,
                  WantedArray (&wanted)[kArraySlots]);
    // A stream with a buffer object in `objects` reads from it at its
    // offset in `offsets`; indices with indexObject from that one.
    void Draw(DeviceRecords& records, uint32_t type, uint32_t count, const VertexElement* elements,
              const uint8_t* const streams[16], const uint32_t strides[16], const void* indices, bool wide,
              uint32_t startIndex, const GLuint* objects = nullptr, const std::size_t* offsets = nullptr,
              GLuint indexObject = 0);
    void SendDraw(GLenum mode, GLsizei vertices, const void* indices, bool wide, uint32_t startIndex,
                  GLuint indexObject);
};

bool OpenGLRenderBackEnd::Impl::Acquire()
{
    if (ownerTaken) {
        if (owner != std::this_thread::get_id() || !ready)
            return false;
        if (forgetPending)
            Forget();
        if (lent) {
            if (!WND::MakeGlCurrent(window, context)) {
                WND::Report(2, "OpenGL context could not be taken back: " + WND::GetLastError());
                return false;
            }
            lent = false;
            Forget();
        }
        return true;
    }
    // The window thread creates and resets; the loop thread draws.
    if (WND::IsWindowThread())
        return false;
    ownerTaken = true;
    owner = std::this_thread::get_id();
    Forget();
    if (!WND::MakeGlCurrent(window, context)) {
        WND::Report(2, "OpenGL context could not be made current: " + WND::GetLastError());
        return false;
    }
    if (!LoadEntryPoints(gl)) {
        WND::Report(2, "OpenGL 2.1 framebuffer calls are missing: nothing is drawn");
        return false;
    }
    WND::SetGlSwapInterval(0);
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const std::string list = extensions ? extensions : "";
    s3tc = HasExtension(list, "GL_EXT_texture_compression_s3tc");
    anisotropy = HasExtension(list, "GL_EXT_texture_filter_anisotropic");
    floatTextures = HasExtension(list, "GL_ARB_texture_float");
    LoadEntry(gl.TexImage3D, "glTexImage3D");
    bufferObjects = LoadBufferEntryPoints(gl);
    if (!bufferObjects)
        WND::Report(2, "OpenGL has no buffer objects: vertex buffers are drawn from memory");
    if (!s3tc)
        WND::Report(2, "OpenGL has no S3TC: compressed textures are decompressed in memory");
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    GLint depthBits = 0, stencilBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    windowHasDepthStencil = depthBits >= 24 && stencilBits >= 8;
    if (!windowHasDepthStencil)
        WND::Report(2, "OpenGL window has " + std::to_string(depthBits) + " depth and " +
                           std::to_string(stencilBits) + " stencil bits: frames are drawn off screen and copied");
    // Set, every frame takes the copying path (as a window of another size does).
    if (std::getenv("Brisk_GL_DRAW_INTO_FRAME"))
        windowHasDepthStencil = false;
    ready = true;
    return true;
}

void OpenGLRenderBackEnd::Impl::Forget()
{
    for (Memo& memo : memos)
        memo.known = false;
    modelView.known = false;
    for (int& cap : caps)
        cap = -1;
    for (GlValue& value : shadow)
        value.known = false;
    applied.known = false;
    forgetPending = false;
    activeUnit = clientUnit = kUnknown;
    for (uint32_t unit = 0; unit < DeviceRecords::kStages; ++unit) {
        unitTarget[unit] = kUnknown;
        for (GLuint& name : bound[unit])
            name = kUnknown;
    }
    arrayBuffer = elementBuffer = kUnknown;
    for (ArrayShadow& array : arrays)
        array = ArrayShadow();
    colourMaterialSet = false;
    boundTarget.known = false;
}

bool OpenGLRenderBackEnd::Impl::Changed(MemoSlot slot)
{
    Memo& memo = memos[slot];
    if (memo.known && memo.words == words)
        return false;
    memo.words = words;
    memo.known = true;
    return true;
}

namespace {

uint32_t CapSlotOf(GLenum cap)
{
    using Impl = OpenGLRenderBackEnd::Impl;
    switch (cap) {
    case GL_DEPTH_TEST: return Impl::kDepthTestCap;
    case GL_BLEND: return Impl::kBlendCap;
    case GL_ALPHA_TEST: return Impl::kAlphaTestCap;
    case GL_CULL_FACE: return Impl::kCullFaceCap;
    case GL_POLYGON_OFFSET_FILL: return Impl::kOffsetFillCap;
    case GL_POLYGON_OFFSET_LINE: return Impl::kOffsetLineCap;
    case GL_SCISSOR_TEST: return Impl::kScissorCap;
    case GL_LIGHTING: return Impl::kLightingCap;
    case GL_FOG: return Impl::kFogCap;
    case GL_NORMALIZE: return Impl::kNormalizeCap;
    case GL_COLOR_MATERIAL: return Impl::kColourMaterialCap;
    default: return cap >= GL_LIGHT0 && cap <= GL_LIGHT7 ? Impl::kLight0Cap + (cap - GL_LIGHT0) : Impl::kCapSlots;
    }
}

} // namespace

void OpenGLRenderBackEnd::Impl::SetCap(GLenum cap, bool on)
{
    const uint32_t slot = CapSlotOf(cap);
    if (slot < kCapSlots && caps[slot] == int(on))
        return;
    NoteCall(on ? "glEnable" : "glDisable");
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
    if (slot < kCapSlots)
        caps[slot] = int(on);
}

bool OpenGLRenderBackEnd::Impl::Sends(GlSlot slot, const char* call, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    GlValue& value = shadow[slot];
    if (value.known && value.words[0] == a && value.words[1] == b && value.words[2] == c && value.words[3] == d)
        return false;
    value.known = true;
    value.words[0] = a;
    value.words[1] = b;
    value.words[2] = c;
    value.words[3] = d;
    NoteCall(call);
    return true;
}

void OpenGLRenderBackEnd::Impl::DepthMask(bool on)
{
    if (Sends(kDepthMask, "glDepthMask", on))
        glDepthMask(on ? GL_TRUE : GL_FALSE);
}

void OpenGLRenderBackEnd::Impl::ColourMask(uint32_t mask)
{
    if (Sends(kColourMask, "glColorMask", mask & 0xF))
        glColorMask(mask & 1 ? GL_TRUE : GL_FALSE, mask & 2 ? GL_TRUE : GL_FALSE, mask & 4 ? GL_TRUE : GL_FALSE,
                    mask & 8 ? GL_TRUE : GL_FALSE);
}

void OpenGLRenderBackEnd::Impl::ScissorBox(GLint x, GLint y, GLsizei width, GLsizei height)
{
    if (Sends(kScissorBox, "glScissor", uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height)))
        glScissor(x, y, width, height);
}

void OpenGLRenderBackEnd::Impl::UseUnit(uint32_t unit)
{
    if (activeUnit == unit)
        return;
    gl.ActiveTexture(GL_TEXTURE0 + unit);
    activeUnit = unit;
}

void OpenGLRenderBackEnd::Impl::UseClientUnit(uint32_t unit)
{
    if (clientUnit == unit)
        return;
    gl.ClientActiveTexture(GL_TEXTURE0 + unit);
    clientUnit = unit;
}

void OpenGLRenderBackEnd::Impl::BindTexture(GLenum target, GLuint name, uint32_t unit)
{
    if (unit == kUnknown)
        unit = activeUnit < DeviceRecords::kStages ? activeUnit : 0;
    const int which = target == GL_TEXTURE_2D ? 0 : target == GL_TEXTURE_CUBE_MAP ? 1 : 2;
    GLuint& was = bound[unit][which];
    if (was == name)
        return;
    UseUnit(unit);
    glBindTexture(target, name);
    was = name;
}

void OpenGLRenderBackEnd::Impl::EnableUnitTarget(uint32_t unit, GLenum target)
{
    if (unitTarget[unit] == target)
        return;
    UseUnit(unit);
    for (const GLenum each : {GLenum(GL_TEXTURE_2D), GLenum(GL_TEXTURE_CUBE_MAP), GLenum(GL_TEXTURE_3D)})
        if (each != target)
            glDisable(each);
    if (target)
        glEnable(target);
    unitTarget[unit] = target;
}

void OpenGLRenderBackEnd::Impl::BindBuffer(GLenum target, GLuint name)
{
    if (!bufferObjects)
        return;
    GLuint& was = target == GL_ARRAY_BUFFER ? arrayBuffer : elementBuffer;
    if (was == name)
        return;
    gl.BindBuffer(target, name);
    was = name;
}

namespace {

GLenum ClientArrayOf(uint32_t slot)
{
    return slot == 0 ? GL_VERTEX_ARRAY : slot == 1 ? GL_NORMAL_ARRAY : slot == 2 ? GL_COLOR_ARRAY
                                                                               : GL_TEXTURE_COORD_ARRAY;
}

} // namespace

void OpenGLRenderBackEnd::Impl::PointArray(uint32_t slot, const ArrayPointer& p)
{
    ArrayShadow& array = arrays[slot];
    if (slot >= kTexCoordArray)
        UseClientUnit(slot - kTexCoordArray);
    if (!array.pointed || !(array.pointer == p)) {
        BindBuffer(GL_ARRAY_BUFFER, p.buffer);
        switch (slot) {
        case kVertexArray: glVertexPointer(p.size, p.type, p.stride, p.at); break;
        case kNormalArray: glNormalPointer(p.type, p.stride, p.at); break;
        case kColourArray: glColorPointer(p.size, p.type, p.stride, p.at); break;
        default: glTexCoordPointer(p.size, p.type, p.stride, p.at); break;
        }
        array.pointed = true;
        array.pointer = p;
    }
    if (array.enabled != 1) {
        glEnableClientState(ClientArrayOf(slot));
        array.enabled = 1;
    }
}

void OpenGLRenderBackEnd::Impl::DropArray(uint32_t slot)
{
    ArrayShadow& array = arrays[slot];
    if (array.enabled == 0)
        return;
    if (slot >= kTexCoordArray)
        UseClientUnit(slot - kTexCoordArray);
    glDisableClientState(ClientArrayOf(slot));
    array.enabled = 0;
}

void OpenGLRenderBackEnd::Impl::DropDeletedCopies()
{
    bool dropped = false;
    for (const uint64_t serial : TakeDeletedSerials()) {
        const auto texture = textures.find(serial);
        if (texture != textures.end()) {
            glDeleteTextures(1, &texture->second.name);
            textures.erase(texture);
            dropped = true;
        }
        const auto buffer = buffers.find(serial);
        if (buffer != buffers.end()) {
            if (bufferObjects)
                gl.DeleteBuffers(1, &buffer->second.name);
            if (buffer->first == lastBufferSerial)
                lastBuffer = nullptr;
            buffers.erase(buffer);
            dropped = true;
        }
    }
    // Bindings to the deleted names were reset, and the names may come back.
    if (dropped)
        Forget();
}

GLuint OpenGLRenderBackEnd::Impl::BufferFor(GLenum target, const BufferStorage& storage, bool dynamic)
{
    const uint8_t* const bytes = storage.Data();
    const uint32_t length = storage.GetLength();
    if (!bufferObjects || !bytes || length == 0)
        return 0;
    const uint64_t serial = storage.GetSerial();
    if (!lastBuffer || serial != lastBufferSerial) {
        lastBuffer = &buffers[serial];
        lastBufferSerial = serial;
    }
    BufferCopy& copy = *lastBuffer;
    if (!copy.name)
        gl.GenBuffers(1, &copy.name);
    BindBuffer(target, copy.name);
    const uint32_t version = storage.GetVersion();
    if (copy.version != version) {
        // A copy one lock behind takes only the bytes that lock handed out:
        // the interface's quads fill a few of a large buffer's bytes a flush.
        uint32_t offset = 0, size = 0;
        if (copy.version != ~0u && copy.version + 1 == version && storage.GetWrittenRange(version, offset, size)) {
            if (size != 0)
                gl.BufferSubData(target, GLintptr(offset), GLsizeiptr(size), bytes + offset);
        } else {
            gl.BufferData(target, GLsizeiptr(length), bytes, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        }
        copy.version = version;
    }
    return copy.name;
}

bool OpenGLRenderBackEnd::Impl::EnsureFrame(uint32_t width, uint32_t height)
{
    if (frame && frameWidth == width && frameHeight == height)
        return true;
    boundTarget.known = false;
    if (!frame) {
        gl.GenFramebuffers(1, &frame);
        gl.GenRenderbuffers(1, &frameColour);
        gl.GenRenderbuffers(1, &frameDepth);
    }
    gl.BindRenderbuffer(GL_RENDERBUFFER, frameColour);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, GLsizei(width), GLsizei(height));
    gl.BindRenderbuffer(GL_RENDERBUFFER, frameDepth);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(width), GLsizei(height));
    gl.BindFramebuffer(GL_FRAMEBUFFER, frame);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, frameColour);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, frameDepth);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, frameDepth);
    frameWidth = width;
    frameHeight = height;
    if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        WND::Report(2, "OpenGL frame buffer is incomplete");
        return false;
    }
    return true;
}

bool OpenGLRenderBackEnd::Impl::DrawsIntoWindow(uint32_t width, uint32_t height)
{
    if (windowDraw == kUndecided) {
        int w = 0, h = 0;
        const bool sized = WND::GetGlDrawableSize(window, w, h) && uint32_t(w) == width && uint32_t(h) == height;
        windowDraw = sized && windowHasDepthStencil ? kIntoWindow : kIntoFrame;
    }
    return windowDraw == kIntoWindow;
}

void OpenGLRenderBackEnd::Impl::KeepShownFrame()
{
    if (!shownFromWindow || !backBuffer || !EnsureFrame(backBuffer->GetWidth(), backBuffer->GetHeight()))
        return;
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, frame);
    SetCap(GL_SCISSOR_TEST, false);
    gl.BlitFramebuffer(0, 0, GLint(frameWidth), GLint(frameHeight), 0, GLint(frameHeight), GLint(frameWidth), 0,
                       GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.BindFramebuffer(GL_FRAMEBUFFER, frame);
    boundTarget.known = false;
    shownFromWindow = false;
}

// Binds the framebuffer of the current render target; false for a target
// only the memory records hold (a plain render-target surface).
bool OpenGLRenderBackEnd::Impl::BindTarget(uint32_t& width, uint32_t& height)
{
    if (!target)
        return false;
    width = target->GetWidth();
    height = target->GetHeight();
    if (target == backBuffer) {
        if (DrawsIntoWindow(width, height)) {
            topFirst = false;
            if (!boundTarget.known || boundTarget.framebuffer != 0) {
                gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
                boundTarget = TargetShadow{true, target, depth, 0, 0, width, height};
            }
            return true;
        }
        topFirst = true;
        if (!EnsureFrame(width, height))
            return false;
        if (!boundTarget.known || boundTarget.framebuffer != frame) {
            gl.BindFramebuffer(GL_FRAMEBUFFER, frame);
            boundTarget = TargetShadow{true, target, depth, frame, 0, width, height};
        }
        return true;
    }
    topFirst = true;
    Texture* const texture = dynamic_cast<Texture*>(target->GetContainer());
    TextureCopy* copy = nullptr;
    if (texture && (texture->GetUsage() & kUsageRenderTarget))
        copy = TextureFor(texture);
    else if (!target->GetContainer() && (target->GetUsage() & kUsageRenderTarget))
        copy = SurfaceTargetFor(target);
    if (!copy)
        return false;
    copy->drawnInto = true;
    if (boundTarget.known && boundTarget.framebuffer == offscreen && boundTarget.target == target &&
        boundTarget.depth == depth && boundTarget.colour == copy->name && boundTarget.width == width &&
        boundTarget.height == height)
        return true;
    boundTarget.known = false;
    if (!offscreen)
        gl.GenFramebuffers(1, &offscreen);
    if (!offscreenDepth)
        gl.GenRenderbuffers(1, &offscreenDepth);
    if (offscreenDepthWidth != width || offscreenDepthHeight != height) {
        gl.BindRenderbuffer(GL_RENDERBUFFER, offscreenDepth);
        gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(width), GLsizei(height));
        offscreenDepthWidth = width;
        offscreenDepthHeight = height;
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, offscreen);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, copy->name, 0);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth ? offscreenDepth : 0);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth ? offscreenDepth : 0);
    if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return false;
    boundTarget = TargetShadow{true, target, depth, offscreen, copy->name, width, height};
    return true;
}

OpenGLRenderBackEnd::Impl::TextureCopy* OpenGLRenderBackEnd::Impl::SurfaceTargetFor(Surface* surface)
{
    TextureCopy& copy = textures[surface->GetSerial()];
    if (copy.name)
        return &copy;
    // Drawn single-sampled whatever its multisample type: read back, it
    // holds what the resolved picture would.
    glGenTextures(1, &copy.name);
    BindTexture(GL_TEXTURE_2D, copy.name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(surface->GetWidth()), GLsizei(surface->GetHeight()), 0, GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, surface->GetBytes());
    return &copy;
}

OpenGLRenderBackEnd::Impl::TextureCopy* OpenGLRenderBackEnd::Impl::TextureFor(BaseTexture* texture)
{
    if (!texture)
        return nullptr;
    TextureCopy& copy = textures[texture->GetSerial()];
    if (!copy.name) {
        glGenTextures(1, &copy.name);
        copy.target = dynamic_cast<CubeTexture*>(texture)     ? GL_TEXTURE_CUBE_MAP
                      : dynamic_cast<VolumeTexture*>(texture) ? GL_TEXTURE_3D
                                                              : GL_TEXTURE_2D;
    }
    // What the device drew into stays on this side: the memory copy is older.
    if (!copy.drawnInto && copy.version != texture->GetVersion())
        Upload(texture, copy);
    return &copy;
}

void OpenGLRenderBackEnd::Impl::Upload(BaseTexture* texture, TextureCopy& copy)
{
    copy.version = texture->GetVersion();
    BindTexture(copy.target, copy.name);
    LevelUpload how;
    how.format = texture->GetFormat();
    how.floats = IsFloatFormat(how.format) && floatTextures;
    if (how.floats)
        how.upload = {how.format == Format::R32F ? GL_RGBA32F_ARB : GL_RGBA16F_ARB, GL_RGBA, GL_FLOAT};
    const bool volume = copy.target == GL_TEXTURE_3D;
    if ((!how.floats && !UploadFormatOf(how.format, how.upload)) || (volume && !gl.TexImage3D)) {
        UploadWhiteInstead(copy, how.format);
        return;
    }
    if (volume) {
        UploadVolume(*static_cast<VolumeTexture*>(texture), how.format);
        return;
    }
    const Texture* const asPlain = dynamic_cast<const Texture*>(texture);
    how.renderTarget = asPlain && (asPlain->GetUsage() & kUsageRenderTarget);
    uint32_t levels = 1;
    if (Texture* const plain = dynamic_cast<Texture*>(texture)) {
        levels = plain->GetLevelCount();
        for (uint32_t level = 0; level < levels; ++level) {
            Surface* surface = nullptr;
            if (Failed(plain->GetSurfaceLevel(level, &surface)) || !surface)
                break;
            UploadLevel(how, GL_TEXTURE_2D, level, *surface);
            surface->Release();
        }
    } else if (CubeTexture* const cube = dynamic_cast<CubeTexture*>(texture)) {
        levels = cube->GetLevelCount();
        for (uint32_t face = 0; face < CubeFace::COUNT; ++face)
            for (uint32_t level = 0; level < levels; ++level) {
                Surface* surface = nullptr;
                if (Failed(cube->GetCubeMapSurface(face, level, &surface)) || !surface)
                    break;
                UploadLevel(how, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, *surface);
                surface->Release();
            }
    }
    glTexParameteri(copy.target, GL_TEXTURE_MAX_LEVEL, GLint(levels ? levels - 1 : 0));
}

void OpenGLRenderBackEnd::Impl::UploadWhiteInstead(TextureCopy& copy, uint32_t format)
{
    // A format the context cannot sample: drawn white rather than not
    // at all (the caps keep such textures from being made).
    static bool warned = false;
    if (!warned)
        WND::Report(2, "OpenGL back end cannot draw texture format " + std::to_string(format));
    warned = true;
    const bool volume = copy.target == GL_TEXTURE_3D;
    const uint32_t white = 0xFFFFFFFFu;
    if (volume && gl.TexImage3D)
        gl.TexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, 1, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &white);
    else if (!volume)
        glTexImage2D(copy.target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X : GL_TEXTURE_2D, 0,
                     GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &white);
    glTexParameteri(copy.target, GL_TEXTURE_MAX_LEVEL, 0);
}

void OpenGLRenderBackEnd::Impl::UploadLevel(const LevelUpload& how, GLenum face, uint32_t level, Surface& surface)
{
    const GLsizei width = GLsizei(surface.GetWidth()), height = GLsizei(surface.GetHeight());
    if (how.renderTarget) {
        glTexImage2D(face, GLint(level), GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     surface.GetBytes());
        return;
    }
    if (how.floats) {
        std::vector<float, PointerFreeBytesAllocator<float>> rgba;
        ExpandFloatTexels(how.format, surface.GetBytes(), std::size_t(width) * height, rgba);
        glTexImage2D(face, GLint(level), how.upload.internal, width, height, 0, GL_RGBA, GL_FLOAT, rgba.data());
        return;
    }
    if (!how.upload.compressed) {
        glTexImage2D(face, GLint(level), how.upload.internal, width, height, 0, how.upload.format, how.upload.type,
                     surface.GetBytes());
        return;
    }
    const GLsizei bytes = GLsizei(GetFormatPitch(how.format, surface.GetWidth()) *
                                  GetFormatRows(how.format, surface.GetHeight()));
    if (s3tc) {
        gl.CompressedTexImage2D(face, GLint(level), GLenum(how.upload.internal), width, height, 0, bytes,
                                surface.GetBytes());
        return;
    }
    std::vector<uint8_t, PointerFreeBytesAllocator<uint8_t>> rgba(std::size_t(width) * height * 4);
    squish::DecompressImage(rgba.data(), width, height, surface.GetBytes(), SquishFlagsOf(how.format));
    glTexImage2D(face, GLint(level), GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
}

void OpenGLRenderBackEnd::Impl::UploadVolume(VolumeTexture& volume, uint32_t format)
{
    UploadFormat upload;
    const bool floats = IsFloatFormat(format);
    if (!floats)
        UploadFormatOf(format, upload);
    const uint32_t levels = volume.GetLevelCount();
    for (uint32_t level = 0; level < levels; ++level) {
        VolumeDesc desc;
        const uint8_t* const bytes = volume.GetLevelBytes(level);
        if (Failed(volume.GetLevelDesc(level, &desc)) || !bytes)
            break;
        const GLsizei width = GLsizei(desc.Width), height = GLsizei(desc.Height), depth = GLsizei(desc.Depth);
        const std::size_t texels = std::size_t(width) * height * depth;
        if (floats) {
            std::vector<float, PointerFreeBytesAllocator<float>> rgba;
            ExpandFloatTexels(format, bytes, texels, rgba);
            gl.TexImage3D(GL_TEXTURE_3D, GLint(level), format == Format::R32F ? GL_RGBA32F_ARB : GL_RGBA16F_ARB,
                          width, height, depth, 0, GL_RGBA, GL_FLOAT, rgba.data());
        } else if (upload.compressed) {
            // Slice by slice: each is a 2D block image of its own.
            std::vector<uint8_t, PointerFreeBytesAllocator<uint8_t>> rgba(texels * 4);
            const std::size_t slice = std::size_t(GetFormatPitch(format, desc.Width)) *
                                      GetFormatRows(format, desc.Height);
            for (GLsizei z = 0; z < depth; ++z)
                squish::DecompressImage(rgba.data() + std::size_t(z) * width * height * 4, width, height,
                                        bytes + std::size_t(z) * slice, SquishFlagsOf(format));
            gl.TexImage3D(GL_TEXTURE_3D, GLint(level), GL_RGBA8, width, height, depth, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                          rgba.data());
        } else {
            gl.TexImage3D(GL_TEXTURE_3D, GLint(level), upload.internal, width, height, depth, 0, upload.format,
                          upload.type, bytes);
        }
    }
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, GLint(levels ? levels - 1 : 0));
}

namespace {

void PushWords(std::vector<uint32_t>& words, const void* data, std::size_t bytes)
{
    const std::size_t at = words.size();
    words.resize(at + bytes / 4);
    std::memcpy(words.data() + at, data, bytes / 4 * 4);
}

} // namespace

void OpenGLRenderBackEnd::Impl::ApplyLighting(DeviceRecords& records, bool colourMaterial)
{
    const bool specular = RenderStateOf(records.renderStates, kRsSpecularEnable) != 0;
    ApplyMaterial(records.material, specular, colourMaterial);
    ApplyLights(records, specular);
}

void OpenGLRenderBackEnd::Impl::ApplyMaterial(const Material& material, bool specular, bool colourMaterial)
{
    // The material has a memo of its own: vertex colours take its ambient
    // and diffuse from one draw to the next, and each light call would have
    // the driver rebuild its lighting.
    words.assign({specular, colourMaterial});
    // Under colour material ambient and diffuse follow the vertex colours:
    // neither sent nor compared.
    if (!colourMaterial) {
        PushWords(words, &material.Ambient, sizeof(ColorValue));
        PushWords(words, &material.Diffuse, sizeof(ColorValue));
    }
    PushWords(words, &material.Specular, sizeof(ColorValue));
    PushWords(words, &material.Emissive, sizeof(ColorValue));
    PushWords(words, &material.Power, sizeof(float));
    if (!Changed(kMaterialMemo))
        return;
    GLfloat colour[4];
    if (!colourMaterial) {
        ColourOf(material.Ambient, colour);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, colour);
        ColourOf(material.Diffuse, colour);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, colour);
    }
    ColourOf(specular ? material.Specular : ColorValue{}, colour);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, colour);
    ColourOf(material.Emissive, colour);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, colour);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::min(128.0f, std::max(0.0f, material.Power)));
}

void OpenGLRenderBackEnd::Impl::ApplyLights(const DeviceRecords& records, bool specular)
{
    const auto& rs = records.renderStates;
    const auto view = records.transforms.find(Transform::VIEW);
    const Matrix viewMatrix = view == records.transforms.end() ? Matrix::Identity() : view->second;
    words.clear();
    words.push_back(RenderStateOf(rs, RenderState::AMBIENT));
    words.push_back(RenderStateOf(rs, kRsLocalViewer));
    words.push_back(specular);
    PushWords(words, &viewMatrix, sizeof(Matrix));
    for (const auto& entry : records.lightsEnabled) {
        if (!entry.second)
            continue;
        const auto light = records.lights.find(entry.first);
        if (light != records.lights.end())
            PushWords(words, &light->second, sizeof(Light));
    }
    if (!Changed(kLightingMemo))
        return;
    GLfloat colour[4];
    ColourOf(RenderStateOf(rs, RenderState::AMBIENT), colour);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, colour);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, RenderStateOf(rs, kRsLocalViewer) ? GL_TRUE : GL_FALSE);
    // Light positions are given in eye space: the view alone is loaded.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixf(&viewMatrix.m[0][0]);
    GLenum next = GL_LIGHT0;
    for (const auto& entry : records.lightsEnabled) {
        if (!entry.second || next > GL_LIGHT7)
            continue;
        const auto light = records.lights.find(entry.first);
        if (light == records.lights.end())
            continue;
        SendLight(next, light->second, specular);
        ++next;
    }
    for (; next <= GL_LIGHT7; ++next)
        SetCap(next, false);
    glPopMatrix();
}

void OpenGLRenderBackEnd::Impl::SendLight(GLenum light, const Light& l, bool specular)
{
    GLfloat colour[4];
    SetCap(light, true);
    ColourOf(l.Diffuse, colour);
    glLightfv(light, GL_DIFFUSE, colour);
    ColourOf(specular ? l.Specular : ColorValue{}, colour);
    glLightfv(light, GL_SPECULAR, colour);
    ColourOf(l.Ambient, colour);
    glLightfv(light, GL_AMBIENT, colour);
    if (l.Type == 3) {
        const GLfloat towards[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0.0f};
        glLightfv(light, GL_POSITION, towards);
        glLightf(light, GL_SPOT_CUTOFF, 180.0f);
        glLightf(light, GL_CONSTANT_ATTENUATION, 1.0f);
        glLightf(light, GL_LINEAR_ATTENUATION, 0.0f);
        glLightf(light, GL_QUADRATIC_ATTENUATION, 0.0f);
        return;
    }
    const GLfloat at[4] = {l.Position.x, l.Position.y, l.Position.z, 1.0f};
    glLightfv(light, GL_POSITION, at);
    glLightf(light, GL_CONSTANT_ATTENUATION, l.Attenuation0);
    glLightf(light, GL_LINEAR_ATTENUATION, l.Attenuation1);
    glLightf(light, GL_QUADRATIC_ATTENUATION, l.Attenuation2);
    if (l.Type == 2) {
        const GLfloat direction[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
        glLightfv(light, GL_SPOT_DIRECTION, direction);
        glLightf(light, GL_SPOT_CUTOFF, std::min(90.0f, l.Phi * 0.5f * 57.2957795f));
        glLightf(light, GL_SPOT_EXPONENT, std::min(128.0f, std::max(0.0f, l.Falloff)));
    } else {
        glLightf(light, GL_SPOT_CUTOFF, 180.0f);
    }
}

namespace {

// Whether a stage with a white texel gives out its current colour (or
// alpha): the current value selected, or modulated by the texel. At the
// first stage the current value is the diffuse one.
bool PassesThrough(uint32_t stage, uint32_t op, uint32_t arg1, uint32_t arg2)
{
    const auto current = [stage](uint32_t argument) {
        return argument == TextureArg::CURRENT || (stage == 0 && argument == TextureArg::DIFFUSE);
    };
    switch (op) {
    case TextureOp::SELECTARG1: return current(arg1);
    case 3: return current(arg2);
    case TextureOp::MODULATE:
        return (arg1 == TextureArg::TEXTURE && current(arg2)) || (current(arg1) && arg2 == TextureArg::TEXTURE);
    default: return false;
    }
}

// An alpha test every fragment passes: enabled in GL it would only cost the
// rasteriser its early depth test.
bool AlphaTestPassesAll(uint32_t compare, uint32_t reference)
{
    return compare == Compare::ALWAYS || (compare == Compare::GREATEREQUAL && reference == 0) ||
           (compare == Compare::LESSEQUAL && reference == 0xFF);
}

// One half (colour or alpha) of a stage's operation as the combiner of the
// active unit; `texel` is where the stage's texel comes from.
void SendCombiner(bool alpha, uint32_t op, uint32_t arg1, uint32_t arg2, GLint texel)
{
    const GLenum mode = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
    const GLenum source0 = alpha ? GL_SOURCE0_ALPHA : GL_SOURCE0_RGB;
    const GLenum source1 = alpha ? GL_SOURCE1_ALPHA : GL_SOURCE1_RGB;
    const GLenum source2 = alpha ? GL_SOURCE2_ALPHA : GL_SOURCE2_RGB;
    const GLenum operand0 = alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB;
    const GLenum operand1 = alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB;
    const GLenum operand2 = alpha ? GL_OPERAND2_ALPHA : GL_OPERAND2_RGB;
    const GLenum scale = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
    GLint s1, o1, s2, o2;
    CombinerArgument(arg1, alpha, texel, s1, o1);
    CombinerArgument(arg2, alpha, texel, s2, o2);
    GLint function = GL_MODULATE;
    GLfloat factorScale = 1.0f;
    switch (op) {
    case TextureOp::SELECTARG1: function = GL_REPLACE; break;
    case 3: function = GL_REPLACE; s1 = s2; o1 = o2; break;
    case 5: factorScale = 2.0f; break;
    case 6: factorScale = 4.0f; break;
    case 7: function = GL_ADD; break;
    case 8: function = GL_ADD_SIGNED; break;
    case 10: function = GL_SUBTRACT; break;
    case 12: case 13: case 14: case 16:
        function = GL_INTERPOLATE;
        break;
    default: break;
    }
    glTexEnvi(GL_TEXTURE_ENV, mode, function);
    glTexEnvi(GL_TEXTURE_ENV, source0, s1);
    glTexEnvi(GL_TEXTURE_ENV, operand0, o1);
    glTexEnvi(GL_TEXTURE_ENV, source1, s2);
    glTexEnvi(GL_TEXTURE_ENV, operand1, o2);
    if (function == GL_INTERPOLATE) {
        // BLENDDIFFUSEALPHA, BLENDTEXTUREALPHA, BLENDFACTORALPHA, BLENDCURRENTALPHA.
        const GLint by = op == 12 ? GL_PRIMARY_COLOR : op == 13 ? texel : op == 14 ? GL_CONSTANT : GL_PREVIOUS;
        glTexEnvi(GL_TEXTURE_ENV, source2, by);
        glTexEnvi(GL_TEXTURE_ENV, operand2, GL_SRC_ALPHA);
    }
    glTexEnvf(GL_TEXTURE_ENV, scale, factorScale);
}

// The active unit's texture matrix: the stage's, or none. Texture matrices
// take the display layer's two-component count.
void LoadTextureMatrix(uint32_t flags, const Matrix* matrix)
{
    glMatrixMode(GL_TEXTURE);
    if (matrix) {
        // A 2-count matrix keeps its translation in the third row.
        Matrix m = *matrix;
        if ((flags & 0xFF) == TextureTransform::COUNT2) {
            m.m[3][0] = m.m[2][0];
            m.m[3][1] = m.m[2][1];
            m.m[2][0] = m.m[2][1] = 0.0f;
        }
        glLoadMatrixf(&m.m[0][0]);
    } else {
        glLoadIdentity();
    }
    glMatrixMode(GL_MODELVIEW);
}

} // namespace

void OpenGLRenderBackEnd::Impl::ApplyStages(DeviceRecords& records)
{
    bool ended = false;
    for (uint32_t stage = 0; stage < DeviceRecords::kStages; ++stage) {
        const uint32_t colourOp =
            StateOr(records.stageStates[stage], TextureStage::COLOROP, stage == 0 ? TextureOp::MODULATE : 1);
        // A disabled stage ends the cascade.
        if (ended || colourOp == TextureOp::DISABLE) {
            ended = true;
            EnableUnitTarget(stage, 0);
            continue;
        }
        ApplyStage(records, stage, colourOp);
    }
}

void OpenGLRenderBackEnd::Impl::ApplyStage(DeviceRecords& records, uint32_t stage, uint32_t colourOp)
{
    const auto& ts = records.stageStates[stage];
    TextureCopy* const copy = TextureFor(records.textures[stage]);
    const uint32_t alphaOp = StateOr(ts, TextureStage::ALPHAOP, stage == 0 ? TextureOp::SELECTARG1 : 1);
    const uint32_t arguments[4] = {StateOr(ts, TextureStage::COLORARG1, TextureArg::TEXTURE),
                                   StateOr(ts, TextureStage::COLORARG2, TextureArg::CURRENT),
                                   StateOr(ts, TextureStage::ALPHAARG1, TextureArg::TEXTURE),
                                   StateOr(ts, TextureStage::ALPHAARG2, TextureArg::CURRENT)};
    const uint32_t alphaCombine = alphaOp == TextureOp::DISABLE ? 3 : alphaOp;
    // A stage without a texture that hands on what it is given (white
    // times the current colour, the current colour selected) is a unit
    // switched off: GL skips it, and the rasteriser neither carries its
    // coordinates nor combines per pixel.
    if (!copy && PassesThrough(stage, colourOp, arguments[0], arguments[1]) &&
        PassesThrough(stage, alphaCombine, arguments[2], arguments[3])) {
        EnableUnitTarget(stage, 0);
        return;
    }
    // Without a texture the texel is white: the stage's constant gives
    // it when the factor is not read, and the rasteriser samples nothing.
    bool whiteConstant = !copy && colourOp != 14 && alphaOp != 14;
    for (const uint32_t argument : arguments)
        if ((argument & 0x0F) == TextureArg::TFACTOR)
            whiteConstant = false;
    if (!copy) {
        BindWhite(stage);
    } else {
        EnableUnitTarget(stage, copy->target);
        BindTexture(copy->target, copy->name, stage);
        ApplySampler(records.samplerStates[stage], stage, *copy);
    }
    const auto flags = StateOr(ts, TextureStage::TEXTURETRANSFORMFLAGS, TextureTransform::DISABLE);
    const auto matrix = records.transforms.find(Transform::TEXTURE0 + stage);
    const bool transformed = flags != TextureTransform::DISABLE && matrix != records.transforms.end();
    const uint32_t factorColour =
        whiteConstant ? 0xFFFFFFFFu : RenderStateOf(records.renderStates, RenderState::TEXTUREFACTOR);
    words.assign({factorColour, whiteConstant, colourOp, arguments[0], arguments[1], alphaOp, arguments[2],
                  arguments[3], flags, transformed});
    if (transformed)
        PushWords(words, &matrix->second, sizeof(Matrix));
    if (!Changed(MemoSlot(kStageMemo + stage)))
        return;
    UseUnit(stage);
    GLfloat factor[4];
    ColourOf(factorColour, factor);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    const GLint texel = whiteConstant ? GL_CONSTANT : GL_TEXTURE;
    SendCombiner(false, colourOp, arguments[0], arguments[1], texel);
    SendCombiner(true, alphaCombine, arguments[2], arguments[3], texel);
    LoadTextureMatrix(flags, transformed ? &matrix->second : nullptr);
}

void OpenGLRenderBackEnd::Impl::BindWhite(uint32_t stage)
{
    // No texture: the stage passes what it is given, as a white texel would.
    if (!whiteName) {
        const uint32_t white = 0xFFFFFFFFu;
        glGenTextures(1, &whiteName);
        BindTexture(GL_TEXTURE_2D, whiteName, stage);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &white);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    EnableUnitTarget(stage, GL_TEXTURE_2D);
    BindTexture(GL_TEXTURE_2D, whiteName, stage);
}

void OpenGLRenderBackEnd::Impl::ApplySampler(const std::map<uint32_t, uint32_t>& ss, uint32_t stage,
                                             TextureCopy& copy)
{
    // Sampler states live in the texture object: set when they differ.
    const uint32_t mag = StateOr(ss, SamplerState::MAGFILTER, Filter::POINT);
    const uint32_t min = StateOr(ss, SamplerState::MINFILTER, Filter::POINT);
    const uint32_t mip = StateOr(ss, SamplerState::MIPFILTER, Filter::NONE);
    const bool linearMin = min != Filter::POINT;
    GLint minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
    if (mip == Filter::POINT)
        minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (mip == Filter::LINEAR)
        minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    const float anisotropyLevel =
        min == Filter::ANISOTROPIC ? float(std::max(1u, StateOr(ss, SamplerState::MAXANISOTROPY, 1))) : 1.0f;
    GLint sampler[6] = {minFilter,
                        mag == Filter::POINT ? GL_NEAREST : GL_LINEAR,
                        AddressOf(StateOr(ss, SamplerState::ADDRESSU, TextureAddress::WRAP)),
                        AddressOf(StateOr(ss, SamplerState::ADDRESSV, TextureAddress::WRAP)),
                        AddressOf(StateOr(ss, kSsAddressW, TextureAddress::WRAP)),
                        0};
    std::memcpy(&sampler[5], &anisotropyLevel, 4);
    if (copy.sampled && std::memcmp(sampler, copy.sampler, sizeof(sampler)) == 0)
        return;
    UseUnit(stage);
    glTexParameteri(copy.target, GL_TEXTURE_MIN_FILTER, sampler[0]);
    glTexParameteri(copy.target, GL_TEXTURE_MAG_FILTER, sampler[1]);
    glTexParameteri(copy.target, GL_TEXTURE_WRAP_S, sampler[2]);
    glTexParameteri(copy.target, GL_TEXTURE_WRAP_T, sampler[3]);
    if (copy.target == GL_TEXTURE_3D)
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, sampler[4]);
    if (anisotropy)
        glTexParameterf(copy.target, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropyLevel);
    std::memcpy(copy.sampler, sampler, sizeof(sampler));
    copy.sampled = true;
}

namespace {

// A state's value with whether it was set at all.
template <typename Map>
uint64_t Held(const Map& states, uint32_t key)
{
    const auto found = states.find(key);
    return found == states.end() ? 0 : (uint64_t(1) << 32 | found->second);
}

} // namespace

uint64_t* OpenGLRenderBackEnd::Impl::SnapshotOf(const DeviceRecords& records, const DeviceRecords::Change& change,
                                                uint64_t& now)
{
    const uint32_t unit = change.key >> 8, type = change.key & 0xFF;
    switch (change.kind) {
    case DeviceRecords::kRenderStateChange:
        if (change.key >= 256)
            return nullptr;
        now = Held(records.renderStates, change.key);
        return &applied.renderStates[change.key];
    case DeviceRecords::kSamplerStateChange:
        if (unit >= DeviceRecords::kSamplers || type >= kSnapshotTypes)
            return nullptr;
        now = Held(records.samplerStates[unit], type);
        return &applied.samplerStates[unit][type];
    case DeviceRecords::kStageStateChange:
        if (unit >= DeviceRecords::kStages || type >= kSnapshotTypes)
            return nullptr;
        now = Held(records.stageStates[unit], type);
        return &applied.stageStates[unit][type];
    default: return nullptr;
    }
}

bool OpenGLRenderBackEnd::Impl::SameAsApplied(const DeviceRecords& records, bool pretransformed, bool colourMaterial,
                                              uint32_t width, uint32_t height)
{
    if (!applied.known || records.allChanged || applied.pretransformed != pretransformed ||
        applied.colourMaterial != colourMaterial || applied.width != width || applied.height != height ||
        applied.topFirst != topFirst)
        return false;
    for (uint32_t i = 0; i < records.changeCount; ++i) {
        const DeviceRecords::Change& change = records.changes[i];
        if (change.kind == DeviceRecords::kTextureChange || change.kind == DeviceRecords::kMaterialChange)
            continue; // compared below, whatever the list says
        uint64_t now = 0;
        const uint64_t* const was = SnapshotOf(records, change, now);
        if (!was || *was != now)
            return false;
    }
    for (uint32_t stage = 0; stage < DeviceRecords::kSamplers; ++stage) {
        const BaseTexture* const texture = records.textures[stage];
        if ((texture ? texture->GetSerial() : 0) != applied.textures[stage] ||
            (texture ? texture->GetVersion() : 0) != applied.textureVersions[stage])
            return false;
    }
    return std::memcmp(&records.material, &applied.material, sizeof(Material)) == 0;
}

void OpenGLRenderBackEnd::Impl::TakeSnapshot(const DeviceRecords& records, bool whole)
{
    if (whole) {
        // A state the device does not hold reads 0: walking what it holds
        // costs a few entries, where a lookup of every number cost a thousand.
        const auto copy = [](const std::map<uint32_t, uint32_t>& states, uint64_t* into, uint32_t size) {
            std::fill(into, into + size, 0);
            for (auto it = states.begin(); it != states.end() && it->first < size; ++it)
                into[it->first] = uint64_t(1) << 32 | it->second;
        };
        copy(records.renderStates, applied.renderStates, 256);
        for (uint32_t unit = 0; unit < DeviceRecords::kSamplers; ++unit) {
            copy(records.samplerStates[unit], applied.samplerStates[unit], kSnapshotTypes);
            if (unit < DeviceRecords::kStages)
                copy(records.stageStates[unit], applied.stageStates[unit], kSnapshotTypes);
        }
    } else {
        for (uint32_t i = 0; i < records.changeCount; ++i) {
            uint64_t now = 0;
            if (uint64_t* const slot = SnapshotOf(records, records.changes[i], now))
                *slot = now;
        }
    }
    for (uint32_t stage = 0; stage < DeviceRecords::kSamplers; ++stage) {
        const BaseTexture* const texture = records.textures[stage];
        applied.textures[stage] = texture ? texture->GetSerial() : 0;
        applied.textureVersions[stage] = texture ? texture->GetVersion() : 0;
    }
    applied.material = records.material;
}

void OpenGLRenderBackEnd::Impl::ApplyModelView(const DeviceRecords& records)
{
    const auto find = [&](uint32_t which) -> const Matrix& {
        const auto found = records.transforms.find(which);
        return found == records.transforms.end() ? Matrix::Identity() : found->second;
    };
    const Matrix& view = find(Transform::VIEW);
    const Matrix& world = find(Transform::WORLD);
    if (modelView.known && !modelView.screen && std::memcmp(&modelView.world, &world, sizeof(Matrix)) == 0 &&
        std::memcmp(&modelView.view, &view, sizeof(Matrix)) == 0)
        return;
    // One load a draw: the product costs less here than GL's own multiply
    // and the analysis of a second matrix.
    Matrix product;
    D3DXMatrixMultiply(&product, &world, &view);
    NoteCall("glLoadMatrixf");
    glLoadMatrixf(&product.m[0][0]);
    modelView.known = true;
    modelView.screen = false;
    modelView.view = view;
    modelView.world = world;
}

void OpenGLRenderBackEnd::Impl::ApplyStates(DeviceRecords& records, bool pretransformed, bool colourMaterial,
                                            uint32_t width, uint32_t height)
{
    // Only the world matrix moved since the last draw (the common case
    // between the draws of one material): nothing else to look at.
    if (SameAsApplied(records, pretransformed, colourMaterial, width, height)) {
        records.changeCount = 0;
        if (!pretransformed)
            ApplyModelView(records);
        return;
    }
    const RasterChoices choices = ApplyCapabilities(records.renderStates);
    ApplyDepthAndBlend(records.renderStates, choices);
    ApplyRasterisation(records, choices, height);
    bool lit = false;
    if (pretransformed)
        ApplyScreenTransforms(width, height);
    else
        lit = ApplyWorldTransforms(records, colourMaterial, height);
    // GL takes the vertex colours into the material lit or not; only a lit
    // draw remembered that.
    if (colourMaterial && !lit)
        memos[kMaterialMemo].known = false;
    ApplyStages(records);
    // The snapshot is whole when what changed is not all listed.
    TakeSnapshot(records, !applied.known || records.allChanged);
    records.changeCount = 0;
    records.allChanged = false;
    applied.known = true;
    applied.pretransformed = pretransformed;
    applied.colourMaterial = colourMaterial;
    applied.topFirst = topFirst;
    applied.width = width;
    applied.height = height;
}

OpenGLRenderBackEnd::Impl::RasterChoices
OpenGLRenderBackEnd::Impl::ApplyCapabilities(const std::map<uint32_t, uint32_t>& rs)
{
    RasterChoices choices;
    SetCap(GL_DEPTH_TEST, depth != nullptr && RenderStateOf(rs, RenderState::ZENABLE) != 0);
    choices.blend = RenderStateOf(rs, RenderState::ALPHABLENDENABLE) != 0;
    SetCap(GL_BLEND, choices.blend);
    choices.alphaTest = RenderStateOf(rs, RenderState::ALPHATESTENABLE) != 0 &&
                        !AlphaTestPassesAll(RenderStateOf(rs, RenderState::ALPHAFUNC),
                                            RenderStateOf(rs, RenderState::ALPHAREF) & 0xFF);
    SetCap(GL_ALPHA_TEST, choices.alphaTest);
    choices.cull = RenderStateOf(rs, RenderState::CULLMODE);
    SetCap(GL_CULL_FACE, choices.cull != Cull::NONE);
    choices.biasBits = RenderStateOf(rs, RenderState::DEPTHBIAS);
    choices.slopeBits = RenderStateOf(rs, RenderState::SLOPESCALEDEPTHBIAS);
    choices.offset = FloatOf(choices.biasBits) != 0.0f || FloatOf(choices.slopeBits) != 0.0f;
    SetCap(GL_POLYGON_OFFSET_FILL, choices.offset);
    SetCap(GL_POLYGON_OFFSET_LINE, choices.offset);
    choices.scissor = RenderStateOf(rs, kRsScissorTestEnable) != 0;
    SetCap(GL_SCISSOR_TEST, choices.scissor);
    return choices;
}

void OpenGLRenderBackEnd::Impl::ApplyDepthAndBlend(const std::map<uint32_t, uint32_t>& rs,
                                                   const RasterChoices& choices)
{
    const uint32_t zFunc = RenderStateOf(rs, RenderState::ZFUNC);
    if (Sends(kDepthFunc, "glDepthFunc", zFunc))
        glDepthFunc(CompareOf(zFunc));
    DepthMask(RenderStateOf(rs, RenderState::ZWRITEENABLE) != 0);
    ColourMask(RenderStateOf(rs, kRsColorWriteEnable));
    if (choices.blend) {
        const bool separate = RenderStateOf(rs, RenderState::SEPARATEALPHABLENDENABLE) != 0;
        const GLenum source = BlendFactorOf(RenderStateOf(rs, RenderState::SRCBLEND));
        const GLenum destination = BlendFactorOf(RenderStateOf(rs, RenderState::DESTBLEND));
        const GLenum op = BlendOpOf(RenderStateOf(rs, kRsBlendOp));
        const GLenum sourceAlpha =
            separate ? BlendFactorOf(RenderStateOf(rs, RenderState::SRCBLENDALPHA)) : source;
        const GLenum destinationAlpha =
            separate ? BlendFactorOf(RenderStateOf(rs, RenderState::DESTBLENDALPHA)) : destination;
        const GLenum alphaOp = separate ? BlendOpOf(RenderStateOf(rs, RenderState::BLENDOPALPHA)) : op;
        if (Sends(kBlendFunc, "glBlendFuncSeparate", source, destination, sourceAlpha, destinationAlpha))
            gl.BlendFuncSeparate(source, destination, sourceAlpha, destinationAlpha);
        if (Sends(kBlendEquation, "glBlendEquationSeparate", op, alphaOp))
            gl.BlendEquationSeparate(op, alphaOp);
    }
    if (choices.alphaTest) {
        const uint32_t func = RenderStateOf(rs, RenderState::ALPHAFUNC);
        const uint32_t reference = RenderStateOf(rs, RenderState::ALPHAREF) & 0xFF;
        if (Sends(kAlphaFunc, "glAlphaFunc", func, reference))
            glAlphaFunc(CompareOf(func), float(reference) / 255.0f);
    }
}

void OpenGLRenderBackEnd::Impl::ApplyRasterisation(const DeviceRecords& records, const RasterChoices& choices,
                                                   uint32_t targetHeight)
{
    const auto& rs = records.renderStates;
    if (choices.cull != Cull::NONE) {
        // A target stored top row first mirrors the winding: a face the
        // device calls counter-clockwise is clockwise to GL there.
        const GLenum front = topFirst ? GL_CCW : GL_CW;
        if (Sends(kFrontFace, "glFrontFace", front))
            glFrontFace(front);
        const GLenum face = choices.cull == Cull::CCW ? GL_BACK : GL_FRONT;
        if (Sends(kCullFace, "glCullFace", face))
            glCullFace(face);
    }
    const uint32_t fill = RenderStateOf(rs, RenderState::FILLMODE);
    const GLenum polygonMode = fill == FillMode::POINT ? GL_POINT : fill == FillMode::WIREFRAME ? GL_LINE : GL_FILL;
    if (Sends(kPolygonMode, "glPolygonMode", polygonMode))
        glPolygonMode(GL_FRONT_AND_BACK, polygonMode);
    // The device's bias is a fraction of the depth range; GL's unit is one step of 24 bits.
    if (choices.offset && Sends(kPolygonOffset, "glPolygonOffset", choices.slopeBits, choices.biasBits))
        glPolygonOffset(FloatOf(choices.slopeBits), FloatOf(choices.biasBits) * 16777215.0f);
    if (choices.scissor) {
        const Rect& r = records.scissor;
        const GLsizei rows = std::max(0, r.bottom - r.top);
        ScissorBox(r.left, RowOf(r.top, rows, targetHeight), std::max(0, r.right - r.left), rows);
    }
    const GLenum shading = RenderStateOf(rs, RenderState::SHADEMODE) == 1 ? GL_FLAT : GL_SMOOTH;
    if (Sends(kShadeModel, "glShadeModel", shading))
        glShadeModel(shading);
    const Viewport& v = records.viewport;
    uint32_t nearBits = 0, farBits = 0;
    std::memcpy(&nearBits, &v.MinZ, 4);
    std::memcpy(&farBits, &v.MaxZ, 4);
    if (Sends(kDepthRange, "glDepthRange", nearBits, farBits))
        glDepthRange(v.MinZ, v.MaxZ);
}

void OpenGLRenderBackEnd::Impl::ApplyScreenTransforms(uint32_t width, uint32_t height)
{
    words.assign({1u, width, height, topFirst});
    if (Changed(kProjectionMemo)) {
        // Screen coordinates with pixel centres on integers, row 0 on top
        // (the first row of a target stored top first), depth 0..1.
        glViewport(0, 0, GLsizei(width), GLsizei(height));
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        if (topFirst) {
            glOrtho(-0.5, double(width) - 0.5, -0.5, double(height) - 0.5, 0.0, -1.0);
        } else {
            const double up = kWindowNudge;
            glOrtho(-0.5, double(width) - 0.5, double(height) - 0.5 + up, -0.5 + up, 0.0, -1.0);
        }
        glMatrixMode(GL_MODELVIEW);
    }
    if (!modelView.known || !modelView.screen) {
        glLoadIdentity();
        modelView.known = modelView.screen = true;
    }
    SetCap(GL_LIGHTING, false);
    SetCap(GL_FOG, false);
}

bool OpenGLRenderBackEnd::Impl::ApplyWorldTransforms(DeviceRecords& records, bool colourMaterial,
                                                     uint32_t targetHeight)
{
    const auto& rs = records.renderStates;
    ApplyProjection(records, targetHeight);
    ApplyModelView(records);
    const bool lit = RenderStateOf(rs, RenderState::LIGHTING) != 0;
    SetCap(GL_LIGHTING, lit);
    if (lit)
        ApplyLighting(records, colourMaterial);
    SetCap(GL_NORMALIZE, RenderStateOf(rs, kRsNormalizeNormals) != 0);
    ApplyFog(rs);
    return lit;
}

void OpenGLRenderBackEnd::Impl::ApplyProjection(const DeviceRecords& records, uint32_t targetHeight)
{
    const auto found = records.transforms.find(Transform::PROJECTION);
    const Matrix projection = found == records.transforms.end() ? Matrix::Identity() : found->second;
    const Viewport& v = records.viewport;
    words.assign({0u, v.X, v.Y, v.Width, v.Height, topFirst, targetHeight});
    PushWords(words, &projection, sizeof(Matrix));
    if (!Changed(kProjectionMemo))
        return;
    glViewport(GLint(v.X), RowOf(GLint(v.Y), GLsizei(v.Height), targetHeight), GLsizei(v.Width), GLsizei(v.Height));
    // Row-vector matrices load as GL's column ones; then y mirrored for
    // a target stored top first, half a pixel for the device's pixel
    // centres and depth 0..1 to GL's -1..1.
    const float mirror = topFirst ? -1.0f : 1.0f;
    const float rowShift = topFirst ? 1.0f : 2.0f * float(kWindowNudge) - 1.0f;
    const GLfloat fix[16] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, mirror, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f,
                             1.0f / float(std::max(1u, v.Width)), rowShift / float(std::max(1u, v.Height)),
                             -1.0f, 1.0f};
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(fix);
    glMultMatrixf(&projection.m[0][0]);
    glMatrixMode(GL_MODELVIEW);
}

void OpenGLRenderBackEnd::Impl::ApplyFog(const std::map<uint32_t, uint32_t>& rs)
{
    const uint32_t fogMode = RenderStateOf(rs, RenderState::FOGVERTEXMODE);
    const uint32_t tableMode = RenderStateOf(rs, RenderState::FOGTABLEMODE);
    const uint32_t mode = tableMode != Fog::NONE ? tableMode : fogMode;
    const bool fog = RenderStateOf(rs, RenderState::FOGENABLE) && mode != Fog::NONE;
    SetCap(GL_FOG, fog);
    if (!fog)
        return;
    words.assign({mode, RenderStateOf(rs, RenderState::FOGSTART), RenderStateOf(rs, RenderState::FOGEND),
                  RenderStateOf(rs, RenderState::FOGDENSITY), RenderStateOf(rs, RenderState::FOGCOLOR)});
    if (!Changed(kFogMemo))
        return;
    glFogi(GL_FOG_MODE, mode == Fog::EXP ? GL_EXP : mode == Fog::EXP2 ? GL_EXP2 : GL_LINEAR);
    glFogf(GL_FOG_START, FloatOf(RenderStateOf(rs, RenderState::FOGSTART)));
    glFogf(GL_FOG_END, FloatOf(RenderStateOf(rs, RenderState::FOGEND)));
    glFogf(GL_FOG_DENSITY, FloatOf(RenderStateOf(rs, RenderState::FOGDENSITY)));
    GLfloat colour[4];
    ColourOf(RenderStateOf(rs, RenderState::FOGCOLOR), colour);
    glFogfv(GL_FOG_COLOR, colour);
}

bool OpenGLRenderBackEnd::Impl::ArraysOf(const DeviceRecords& records, const VertexElement* elements,
                                         const uint8_t* const streams[16], const uint32_t strides[16],
                                         const GLuint* objects, const std::size_t* offsets,
                                         WantedArray (&wanted)[kArraySlots])
{
    bool pretransformed = false;
    for (const VertexElement* e = elements; e->stream != 0xFF; ++e) {
        if (e->usage == DeclUsage::POSITIONT)
            pretransformed = true;
        if (e->stream >= 16)
            continue;
        const GLuint object = objects && offsets ? objects[e->stream] : 0;
        if (!object && !streams[e->stream])
            continue;
        // Within a buffer object the address is the offset into it.
        const void* const at = object ? reinterpret_cast<const void*>(uintptr_t(offsets[e->stream] + e->offset))
                                      : static_cast<const void*>(streams[e->stream] + e->offset);
        const GLsizei stride = GLsizei(strides[e->stream]);
        const GLint components = e->type <= DeclType::FLOAT4 ? GLint(e->type) + 1 : 4;
        switch (e->usage) {
        case DeclUsage::POSITION:
        case DeclUsage::POSITIONT:
            if (e->usageIndex == 0 && e->type <= DeclType::FLOAT4)
                wanted[kVertexArray] = {true, {object, std::min<GLint>(3, std::max<GLint>(2, components)), GL_FLOAT,
                                               stride, at}};
            break;
        case DeclUsage::NORMAL:
            if (e->type == DeclType::FLOAT3)
                wanted[kNormalArray] = {true, {object, 3, GL_FLOAT, stride, at}};
            break;
        case DeclUsage::COLOR:
            if (e->usageIndex == 0 && e->type == DeclType::D3DCOLOR)
                wanted[kColourArray] = {true, {object, GL_BGRA, GL_UNSIGNED_BYTE, stride, at}};
            break;
        case DeclUsage::TEXCOORD:
            // Each stage reads the set its TEXCOORDINDEX names.
            for (uint32_t stage = 0; stage < DeviceRecords::kStages; ++stage) {
                const uint32_t set = StateOr(records.stageStates[stage], kTssTexCoordIndex, stage) & 0xFFFF;
                if (set != e->usageIndex || e->type > DeclType::FLOAT4)
                    continue;
                wanted[kTexCoordArray + stage] = {true, {object, components, GL_FLOAT, stride, at}};
            }
            break;
        default:
            break; // blend values: skinning is done before the device
        }
    }
    return pretransformed;
}

void OpenGLRenderBackEnd::Impl::Draw(DeviceRecords& records, uint32_t type, uint32_t count,
                                     const VertexElement* elements, const uint8_t* const streams[16],
                                     const uint32_t strides[16], const void* indices, bool wide, uint32_t startIndex,
                                     const GLuint* objects, const std::size_t* offsets, GLuint indexObject)
{
    GLenum mode = 0;
    GLsizei vertices = 0;
    if (!PrimitiveOf(type, count, mode, vertices) || vertices == 0)
        return;
    uint32_t width = 0, height = 0;
    if (!BindTarget(width, height))
        return;
    // The arrays this draw reads; the others are switched off.
    WantedArray wanted[kArraySlots];
    const bool pretransformed = ArraysOf(records, elements, streams, strides, objects, offsets, wanted);
    const bool colour = wanted[kColourArray].on;
    const bool colourMaterial = colour && RenderStateOf(records.renderStates, RenderState::COLORVERTEX);
    // Off before the material is sent, so that it is not taken from the colour.
    if (!colourMaterial)
        SetCap(GL_COLOR_MATERIAL, false);
    ApplyStates(records, pretransformed, colourMaterial, width, height);
    for (uint32_t slot = 0; slot < kArraySlots; ++slot) {
        const WantedArray& w = wanted[slot];
        if (w.on)
            PointArray(slot, w.pointer);
        else
            DropArray(slot);
    }
    if (!colour)
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    if (!wanted[kNormalArray].on)
        glNormal3f(0.0f, 0.0f, 0.0f);
    if (colourMaterial) {
        if (!colourMaterialSet) {
            glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
            colourMaterialSet = true;
        }
        SetCap(GL_COLOR_MATERIAL, true);
    }
    SendDraw(mode, vertices, indices, wide, startIndex, indexObject);
}

void OpenGLRenderBackEnd::Impl::SendDraw(GLenum mode, GLsizei vertices, const void* indices, bool wide,
                                         uint32_t startIndex, GLuint indexObject)
{
    if (indices || indexObject) {
        BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexObject);
        const std::size_t first = std::size_t(startIndex) * (wide ? 4 : 2);
        const void* const base = indexObject ? reinterpret_cast<const void*>(uintptr_t(first))
                                             : static_cast<const void*>(static_cast<const uint8_t*>(indices) + first);
        NoteCall("glDrawElements");
        glDrawElements(mode, vertices, wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, base);
    } else {
        NoteCall("glDrawArrays");
        glDrawArrays(mode, 0, vertices);
    }
    // A software rasteriser (Mesa's) starts on the draws it was handed only
    // at a flush: handing them on every so many lets it draw while this
    // thread prepares the next ones, instead of all of them after the last.
    if (++drawsSinceFlush >= kDrawsPerFlush) {
        drawsSinceFlush = 0;
        NoteCall("glFlush");
        glFlush();
    }
}

namespace {

// The elements the draw reads: the declaration when it was set last, else the FVF's.
bool ElementsOf(const DeviceRecords& records, VertexElement (&elements)[kMaxVertexElements])
{
    if (records.declarationLatest && records.declaration) {
        const auto& list = static_cast<const VertexDeclaration*>(records.declaration)->GetElements();
        const std::size_t n = std::min<std::size_t>(list.size(), kMaxVertexElements - 1);
        std::copy(list.begin(), list.begin() + long(n), elements);
        elements[n] = EndVertexElement();
        for (std::size_t i = 0; i < n; ++i)
            if (elements[i].stream == 0xFF)
                return true;
        return true;
    }
    return !Failed(D3DXDeclaratorFromFVF(records.fvf, elements));
}

} // namespace

OpenGLRenderBackEnd::OpenGLRenderBackEnd(std::unique_ptr<Impl> made) : impl(std::move(made)) {}

OpenGLRenderBackEnd::~OpenGLRenderBackEnd()
{
    std::lock_guard<std::recursive_mutex> guard(impl->mutex);
    if (impl->ready && impl->owner == std::this_thread::get_id() && impl->Acquire()) {
        for (auto& entry : impl->textures)
            glDeleteTextures(1, &entry.second.name);
        if (impl->bufferObjects)
            for (auto& entry : impl->buffers)
                impl->gl.DeleteBuffers(1, &entry.second.name);
        if (impl->frame) {
            impl->gl.DeleteFramebuffers(1, &impl->frame);
            impl->gl.DeleteRenderbuffers(1, &impl->frameColour);
            impl->gl.DeleteRenderbuffers(1, &impl->frameDepth);
        }
        if (impl->offscreen)
            impl->gl.DeleteFramebuffers(1, &impl->offscreen);
        if (impl->offscreenDepth)
            impl->gl.DeleteRenderbuffers(1, &impl->offscreenDepth);
        WND::MakeGlCurrent(impl->window, nullptr);
    }
    // Objects of a context current elsewhere go with the context.
    WND::DeleteGlContext(impl->context);
}

std::unique_ptr<OpenGLRenderBackEnd> OpenGLRenderBackEnd::Create(uint32_t window, std::string& reason)
{
    if (!WND::HasRealVideoDriver()) {
        reason = "the video driver '" + WND::GetVideoDriverName() + "' shows no windows";
        return nullptr;
    }
    WND::GlContextHandle context = WND::CreateGlContext(window);
    if (!context) {
        reason = WND::GetLastError();
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->window = window;
    impl->context = context;
    // Names read once while the context is briefly current here.
    if (WND::MakeGlCurrent(window, context)) {
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        impl->renderer = renderer ? renderer : "";
        impl->version = version ? version : "";
        WND::MakeGlCurrent(window, nullptr);
    }
    return std::unique_ptr<OpenGLRenderBackEnd>(new OpenGLRenderBackEnd(std::move(impl)));
}

const std::string& OpenGLRenderBackEnd::GetRendererName() const
{
    return impl->renderer;
}

const std::string& OpenGLRenderBackEnd::GetVersionName() const
{
    return impl->version;
}

void OpenGLRenderBackEnd::SetTargets(Surface* target, Surface* depth, Surface* backBuffer)
{
    std::lock_guard<std::recursive_mutex> guard(impl->mutex);
    // New swap-chain surfaces: a reset, after which nothing GL was told is
    // taken for granted.
    if (backBuffer != impl->backBuffer) {
        impl->forgetPending = true;
        impl->windowDraw = Impl::kUndecided;
        impl->shownFromWindow = false;
    }
    impl->target = target;
    impl->depth = depth;
    impl->backBuffer = backBuffer;
}

void OpenGLRenderBackEnd::Clear(DeviceRecords& records, Surface* target, Surface* depth, uint32_t flags,
                                uint32_t colour, float z, uint32_t stencil)
{
    std::lock_guard<std::recursive_mutex> guard(impl->mutex);
    uint32_t width = 0, height = 0;
    if (!impl->Acquire() || !impl->BindTarget(width, height)) {
        impl->memory.Clear(records, target, depth, flags, colour, z, stencil);
        return;
    }
    impl->DropDeletedCopies();
    Impl& gl = *impl;
    GLbitfield mask = 0;
    if (flags & Clear::TARGET) {
        if (gl.Sends(Impl::kClearColour, "glClearColor", colour)) {
            GLfloat c[4];
            ColourOf(colour, c);
            glClearColor(c[0], c[1], c[2], c[3]);
        }
        gl.ColourMask(0xF);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & Clear::ZBUFFER) {
        uint32_t zBits = 0;
        std::memcpy(&zBits, &z, 4);
        if (gl.Sends(Impl::kClearDepth, "glClearDepth", zBits))
            glClearDepth(z);
        gl.DepthMask(true);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & Clear::STENCIL) {
        if (gl.Sends(Impl::kClearStencil, "glClearStencil", stencil))
            glClearStencil(GLint(stencil));
        if (gl.Sends(Impl::kStencilMask, "glStencilMask", 0xFF))
            glStencilMask(0xFF);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    // The viewport is what a clear without rectangles covers.
    const Viewport& v = records.viewport;
    gl.SetCap(GL_SCISSOR_TEST, true);
    gl.ScissorBox(GLint(v.X), gl.RowOf(GLint(v.Y), GLsizei(v.Height), height), GLsizei(v.Width), GLsizei(v.Height));
    NoteCall("glClear");
    glClear(mask);
    // Masks and scissor are the clear's now: the next draw looks at all its states.
    gl.applied.known = false;
}

void OpenGLRenderBackEnd::DrawPrimitiveUP(DeviceRecords& records, uint32_t type, uint32_t count, const void* data,
                                          uint32_t stride)
{
    std::lock_guard<std::recursive_mutex> guard(impl->mutex);
    if (!impl->Acquire())
        return;
    VertexElement elements[kMaxVertexElements];
    if (!ElementsOf(records, elements))
        return;
    const uint8_t* streams[16] = {static_cast<const uint8_t*>(data)};
    uint32_t strides[16] = {stride};
    impl->Draw(records, type, count, elements, streams, strides, nullptr, false, 0);
}

void OpenGLRenderBackEnd::DrawPrimitive(DeviceRecords& records, uint32_t type, uint32_t startVertex, uint32_t count)
{
    std::lock_guard<std::recursive_mutex> guard(impl->mutex);
    if (!impl->Acquire())
        return;
    VertexElement elements[kMaxVertexElements];
    if (!ElementsOf(records, elements))
        return;
    const uint8_t* streams[16] = {};
    uint32_t strides[16] = {};
    GLuint objects[16] = {};
    std::size_t offsets[16] = {};
    impl->DropDeletedCopies();
    for (const auto& entry : records.streams) {
        if (entry.first >= 16 || !entry.second.buffer)
            continue;
        const auto* buffer = static_cast<const VertexBuffer*>(entry.second.buffer);
        strides[entry.first] = entry.second.stride;
        offsets[entry.first] = entry.second.offset + std::size_t(startVertex) * entry.second.stride;
        objects[entry.first] = impl->StreamObject(*buffer);
        streams[entry.first] = buffer->Data() + offsets[entry.first];
    }
    impl->Draw(records, type, count, elements, streams, strides, nullptr, false, 0, objects, offsets);
}

void OpenGLRenderBackEnd::DrawIndexedPrimitive(DeviceRecords& records, uint32_t type, int32_t baseVertex,
                                               uint32_t startIndex, uint32_t count)
{
    std::lock_guard<std::recursive_mutex> guard(impl->mutex);
    if (!impl->Acquire() || !records.indices)
        return;
    VertexElement elements[kMaxVertexElements];
    if (!ElementsOf(records, elements))
        return;
    const uint8_t* streams[16] = {};
    uint32_t strides[16] = {};
    GLuint objects[16] = {};
    std::size_t offsets[16] = {};
    impl->DropDeletedCopies();
    for (const auto& entry : records.streams) {
        if (entry.first >= 16 || !entry.second.buffer)
            continue;
        const auto* buffer = static_cast<const VertexBuffer*>(entry.second.buffer);
        strides[entry.first] = entry.second.stride;
        // The base vertex moves the pointers, so indices stay as they are.
        const std::ptrdiff_t offset =
            std::ptrdiff_t(entry.second.offset) + std::ptrdiff_t(baseVertex) * std::ptrdiff_t(entry.second.stride);
        // A base vertex before the buffer's start cannot be an offset into it.
        objects[entry.first] = offset >= 0 ? impl->StreamObject(*buffer) : 0;
        offsets[entry.first] = offset >= 0 ? std::size_t(offset) : 0;
        streams[entry.first] = buffer->Data() + offset;
    }
    const auto* indexBuffer = static_cast<const IndexBuffer*>(records.indices);
    IndexBufferDesc desc;
    indexBuffer->GetDesc(&desc);
    const GLuint indexObject =
        impl->BufferFor(GL_ELEMENT_ARRAY_BUFFER, indexBuffer->GetStorage(), (indexBuffer->GetUsage() & Usage::DYNAMIC) != 0);
    impl->Draw(records, type, count, elements, streams, strides, indexBuffer->Data(), desc.Format == Format::INDEX32,
               startIndex, objects, offsets, indexObject);
}

void OpenGLRenderBackEnd::Present(DeviceRecords&, Surface* backBuffer)
{
    std::lock_guard<std::recursive_mutex> guard(impl->mutex);
    if (impl->lent && impl->owner != std::this_thread::get_id()) {
        impl->PresentLentFrame();
        return;
    }
    // From a thread without the context nothing is presented.
    if (!impl->Acquire() || !backBuffer)
        return;
    if (impl->windowDraw == Impl::kIntoWindow) {
        // Drawn where it is shown: the window's back buffer becomes its picture.
        WND::SwapGlWindow(impl->window);
        impl->drawsSinceFlush = 0;
        impl->windowDraw = Impl::kUndecided;
        impl->shownFromWindow = true;
        impl->boundTarget.known = false;
        impl->applied.known = false;
        return;
    }
    impl->windowDraw = Impl::kUndecided;
    impl->shownFromWindow = false;
    if (!impl->EnsureFrame(backBuffer->GetWidth(), backBuffer->GetHeight()))
        return;
    int width = 0, height = 0;
    WND::GetGlDrawableSize(impl->window, width, height);
    impl->gl.BindFramebuffer(GL_READ_FRAMEBUFFER, impl->frame);
    impl->gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    impl->SetCap(GL_SCISSOR_TEST, false);
    // The frame's first row is the picture's top: flipped on the way, and
    // stretched to the window as the device does.
    // At the frame's own size each window pixel is one frame pixel: the
    // nearest texel is the filtered one, at a fraction of the cost.
    const bool sameSize = uint32_t(width) == impl->frameWidth && uint32_t(height) == impl->frameHeight;
    NoteCall("glBlitFramebuffer");
    impl->gl.BlitFramebuffer(0, 0, GLint(impl->frameWidth), GLint(impl->frameHeight), 0, height, width, 0,
                             GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
    WND::SwapGlWindow(impl->window);
    impl->drawsSinceFlush = 0;
    impl->gl.BindFramebuffer(GL_FRAMEBUFFER, impl->frame);
    // The blit changed the bindings and the scissor only: every other state
    // GL holds stays what the shadow says.
    impl->boundTarget.known = false;
    impl->applied.known = false;
}

void OpenGLRenderBackEnd::Impl::PresentLentFrame()
{
    if (!frame || frameWidth == 0 || frameHeight == 0 || !WND::MakeGlCurrent(window, context))
        return;
    int width = 0, height = 0;
    WND::GetGlDrawableSize(window, width, height);
    // The window may have been resized since the frame was drawn: the frame
    // keeps its proportions, with black bars where it does not reach.
    int w = width, h = height;
    if (uint64_t(frameWidth) * uint64_t(height) > uint64_t(frameHeight) * uint64_t(width))
        h = int(uint64_t(frameHeight) * uint64_t(width) / frameWidth);
    else
        w = int(uint64_t(frameWidth) * uint64_t(height) / frameHeight);
    const int x0 = (width - w) / 2, y0 = (height - h) / 2;
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    GLfloat clear[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, frame);
    gl.BlitFramebuffer(0, 0, GLint(frameWidth), GLint(frameHeight), x0, y0 + h, x0 + w, y0, GL_COLOR_BUFFER_BIT,
                       GL_LINEAR);
    WND::SwapGlWindow(window);
    gl.BindFramebuffer(GL_FRAMEBUFFER, frame);
    Forget();
    // The owner finds it as it left it: current on no thread.
    WND::MakeGlCurrent(window, nullptr);
}

void OpenGLRenderBackEnd::LendLastFrame()
{
    std::lock_guard<std::recursive_mutex> guard(impl->mutex);
    if (!impl->ownerTaken || impl->lent || !impl->ready || impl->owner != std::this_thread::get_id())
        return;
    // The borrower shows the last frame from the frame buffer object.
    impl->KeepShownFrame();
    glFlush();
    if (WND::MakeGlCurrent(impl->window, nullptr))
        impl->lent = true;
}

void OpenGLRenderBackEnd::ReadBack(DeviceRecords&, Surface* surface)
{
    std::lock_guard<std::recursive_mutex> guard(impl->mutex);
    if (!surface || !surface->GetPixels() || !impl->Acquire())
        return;
    const uint32_t format = surface->GetFormat();
    if (format != Format::A8R8G8B8 && format != Format::X8R8G8B8)
        return;
    // The window's rows come bottom first: turned over once read.
    bool bottomFirst = false;
    if (surface == impl->backBuffer && (impl->windowDraw == Impl::kIntoWindow ||
                                        (impl->windowDraw == Impl::kUndecided && impl->shownFromWindow))) {
        // Drawn into the window, or shown from it with nothing drawn since:
        // the window's back buffer holds the picture.
        impl->gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        impl->boundTarget.known = false;
        bottomFirst = true;
    } else if (surface == impl->backBuffer) {
        if (!impl->frame || impl->frameWidth != surface->GetWidth() || impl->frameHeight != surface->GetHeight())
            return;
        impl->gl.BindFramebuffer(GL_FRAMEBUFFER, impl->frame);
        impl->boundTarget.known = false;
    } else {
        // A target of its own that was never drawn into: its memory is the picture.
        if (!surface->GetContainer() && !impl->textures.count(surface->GetSerial()))
            return;
        Surface* const saved = impl->target;
        impl->target = surface;
        uint32_t width = 0, height = 0;
        const bool bound = impl->BindTarget(width, height);
        impl->target = saved;
        if (!bound)
            return;
    }
    glReadPixels(0, 0, GLsizei(surface->GetWidth()), GLsizei(surface->GetHeight()), GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, surface->GetPixels());
    if (bottomFirst) {
        const std::size_t width = surface->GetWidth(), rows = surface->GetHeight();
        uint32_t* const pixels = surface->GetPixels();
        for (std::size_t row = 0; row < rows / 2; ++row)
            std::swap_ranges(pixels + row * width, pixels + (row + 1) * width, pixels + (rows - 1 - row) * width);
    }
    if (format == Format::X8R8G8B8) {
        uint32_t* pixels = surface->GetPixels();
        for (std::size_t i = 0; i < std::size_t(surface->GetWidth()) * surface->GetHeight(); ++i)
            pixels[i] |= 0xFF000000u;
    }
}

void OpenGLRenderBackEnd::Finish()
{
    std::lock_guard<std::recursive_mutex> guard(impl->mutex);
    if (impl->Acquire())
        glFinish();
}

namespace {

// Whether new devices are meant to draw through OpenGL.
bool OpenGLWanted()
{
    const char* forced = std::getenv("Brisk_D3D9_BACKEND");
    const std::string choice = forced ? forced : "";
    if (choice == "memory")
        return false;
    return choice == "opengl" || WND::HasRealVideoDriver();
}

} // namespace

namespace {

// The driver asked once: a probe makes a window and a context.
bool ProbeOpenGLAdapter(AdapterScript& script)
{
    // A hidden window of its own: the adapter is asked before any device is made.
    const WND::WindowHandle probe = WND::CreateWindow("OpenGL probe", 16, 16, 0);
    WND::GlContextHandle context = probe ? WND::CreateGlContext(probe) : nullptr;
    if (!context || !WND::MakeGlCurrent(probe, context)) {
        WND::DeleteGlContext(context);
        if (probe)
            WND::DestroyWindow(probe);
        return false;
    }
    const auto text = [](GLenum name) {
        const char* value = reinterpret_cast<const char*>(glGetString(name));
        return std::string(value ? value : "");
    };
    const std::string vendor = text(GL_VENDOR), renderer = text(GL_RENDERER), version = text(GL_VERSION);
    const std::string extensions = text(GL_EXTENSIONS);
    GLint size = 0, units = 0, volume = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &volume);
    GLfloat anisotropy = 1.0f;
    if (HasExtension(extensions, "GL_EXT_texture_filter_anisotropic"))
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
    else
        WND::Report(2, "OpenGL has no anisotropic filtering: maximum anisotropy 1");
    WND::MakeGlCurrent(probe, nullptr);
    WND::DeleteGlContext(context);
    WND::DestroyWindow(probe);

    // Without float textures the float formats are not offered at all.
    script.unavailableTextureFormats.clear();
    if (!HasExtension(extensions, "GL_ARB_texture_float")) {
        WND::Report(2, "OpenGL has no float textures: the float formats are not offered");
        script.unavailableTextureFormats = {Format::R16F, Format::G16R16F, Format::A16B16G16R16F, Format::R32F};
    }
    Caps& caps = script.caps;
    caps.MaxTextureWidth = caps.MaxTextureHeight = uint32_t(std::max(64, size));
    // OpenGL 2.0 and later sample any size: no POW2 flag.
    caps.TextureCaps = TextureCaps::CUBEMAP | (volume > 0 ? TextureCaps::VOLUMEMAP : 0);
    caps.MaxTextureBlendStages = uint32_t(std::min(8, std::max(1, units)));
    caps.MaxAnisotropy = uint32_t(std::max(1.0f, anisotropy));
    // The frame and the render targets are drawn single-sampled: offering a
    // multisample type would claim antialiasing that never shows.
    script.multisampleTypes = {Multisample::NONE};
    script.identifier.Driver = "opengl";
    script.identifier.Description = renderer;
    // The shader-cache marker follows the driver.
    const std::string named = vendor + renderer + version;
    unsigned int length = 0;
    EVP_Digest(named.data(), named.size(), script.identifier.DeviceIdentifier.data(), &length, EVP_md5(), nullptr);
    std::vector<DisplayMode> modes;
    for (const WND::DisplayModeInfo& mode : WND::GetDisplayModes())
        modes.push_back(DisplayMode{uint32_t(mode.width), uint32_t(mode.height), uint32_t(mode.refreshRate),
                                    Format::X8R8G8B8});
    if (!modes.empty()) {
        std::reverse(modes.begin(), modes.end());
        script.modes[Format::X8R8G8B8] = modes;
    }
    WND::DisplayModeInfo desktop;
    if (WND::GetDesktopMode(desktop))
        script.desktop = DisplayMode{uint32_t(desktop.width), uint32_t(desktop.height),
                                     uint32_t(desktop.refreshRate), Format::X8R8G8B8};
    return true;
}

} // namespace

void DescribeOpenGLAdapter(AdapterScript& script)
{
    if (script.backEndFactory || !OpenGLWanted() || !WND::IsWindowThread())
        return;
    static std::mutex probeLock;
    static bool probed = false, described = false;
    static AdapterScript driver;
    std::lock_guard<std::mutex> guard(probeLock);
    if (!probed) {
        probed = true;
        driver = script;
        described = ProbeOpenGLAdapter(driver);
    }
    if (!described)
        return;
    script.caps = driver.caps;
    script.unavailableTextureFormats = driver.unavailableTextureFormats;
    script.multisampleTypes = driver.multisampleTypes;
    script.identifier = driver.identifier;
    script.modes = driver.modes;
    script.desktop = driver.desktop;
}

std::unique_ptr<RenderBackEnd_ABC> ChooseRenderBackEnd(void* window)
{
    if (!OpenGLWanted())
        return nullptr;
    std::string reason;
    auto made = OpenGLRenderBackEnd::Create(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)), reason);
    if (!made) {
        WND::Report(2, "Direct3D 9 draws in memory: no OpenGL context (" + reason + ")");
        return nullptr;
    }
    WND::Report(1, "Direct3D 9 draws through OpenGL: GL_RENDERER = " + made->GetRendererName() +
                       ", GL_VERSION = " + made->GetVersionName());
    return made;
}

} // namespace D3D9
