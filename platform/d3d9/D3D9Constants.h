/*
 * Supplies Direct3D 9 numbers as typed constants, grouped in namespaces so that names such as
 * NONE, DISABLE and DIFFUSE can recur with different values. The groups share plain integer types,
 * so the compiler will not object when a value of one is passed where another is wanted:
 * Cull::NONE is 1, while Fog::NONE is 0. Some groups are enumerations that take one value at a
 * time, others are bits to be joined with OR. Results are signed, which lets Failed() tell failure
 * from success by the sign alone.
 */
#pragma once

#include <cstdint>

// Numbers of the Direct3D 9 device interface that the display layer passes
// around: render states, their values, blend factors, formats, vertex-format
// bits and result codes (32-bit signed, as the device returns them).
namespace D3D9 {

namespace RenderState {
const uint32_t ZENABLE = 7;
const uint32_t FILLMODE = 8;
const uint32_t ZWRITEENABLE = 14;
const uint32_t ALPHATESTENABLE = 15;
const uint32_t SRCBLEND = 19;
const uint32_t DESTBLEND = 20;
const uint32_t CULLMODE = 22;
const uint32_t ZFUNC = 23;
const uint32_t ALPHAREF = 24;
const uint32_t ALPHAFUNC = 25;
const uint32_t ALPHABLENDENABLE = 27;
const uint32_t FOGENABLE = 28;
const uint32_t FOGCOLOR = 34;
const uint32_t FOGTABLEMODE = 35;
// The fog distances and the density are floats handed over by their bit pattern, not converted:
// 1.0f goes in as 0x3F800000, while the integer 1 would be read as a number next to zero. The two
// depth bias states below work the same way.
const uint32_t FOGSTART = 36;
const uint32_t FOGEND = 37;
const uint32_t FOGDENSITY = 38;
const uint32_t SHADEMODE = 9;
const uint32_t TEXTUREFACTOR = 60;
const uint32_t LIGHTING = 137;
const uint32_t AMBIENT = 139;
const uint32_t FOGVERTEXMODE = 140;
const uint32_t COLORVERTEX = 141;
const uint32_t VERTEXBLEND = 151;
const uint32_t INDEXEDVERTEXBLENDENABLE = 167;
const uint32_t SLOPESCALEDEPTHBIAS = 175;
const uint32_t DEPTHBIAS = 195;
const uint32_t SEPARATEALPHABLENDENABLE = 206;
const uint32_t SRCBLENDALPHA = 207;
const uint32_t DESTBLENDALPHA = 208;
const uint32_t BLENDOPALPHA = 209;
} // namespace RenderState

namespace TextureStage {
const uint32_t COLOROP = 1;
const uint32_t COLORARG1 = 2;
const uint32_t COLORARG2 = 3;
const uint32_t ALPHAOP = 4;
const uint32_t ALPHAARG1 = 5;
const uint32_t ALPHAARG2 = 6;
const uint32_t TEXCOORDINDEX = 11;
const uint32_t TEXTURETRANSFORMFLAGS = 24;
} // namespace TextureStage

namespace TextureOp {
const uint32_t DISABLE = 1;
const uint32_t SELECTARG1 = 2;
const uint32_t MODULATE = 4;
} // namespace TextureOp

namespace TextureArg {
const uint32_t DIFFUSE = 0;
const uint32_t CURRENT = 1;
const uint32_t TEXTURE = 2;
const uint32_t TFACTOR = 3;
} // namespace TextureArg

namespace TextureTransform {
const uint32_t DISABLE = 0;
const uint32_t COUNT2 = 2;
} // namespace TextureTransform

namespace FillMode {
const uint32_t POINT = 1;
const uint32_t WIREFRAME = 2;
const uint32_t SOLID = 3;
} // namespace FillMode

namespace Cull {
const uint32_t NONE = 1;
// The value names the winding that is dropped, not the one that is drawn: CCW removes
// counter-clockwise triangles and is what DefaultRenderState() gives.
const uint32_t CW = 2;
const uint32_t CCW = 3;
} // namespace Cull

namespace Compare {
const uint32_t NEVER = 1;
const uint32_t LESS = 2;
const uint32_t EQUAL = 3;
const uint32_t LESSEQUAL = 4;
const uint32_t GREATER = 5;
const uint32_t NOTEQUAL = 6;
const uint32_t GREATEREQUAL = 7;
const uint32_t ALWAYS = 8;
} // namespace Compare

namespace BlendFactor {
// The factors start at 1, so ZERO is 1 and ONE is 2; a literal 0 or 1 does not mean what it seems
// to.
const uint32_t ZERO = 1;
const uint32_t ONE = 2;
const uint32_t SRCCOLOR = 3;
const uint32_t INVSRCCOLOR = 4;
const uint32_t SRCALPHA = 5;
const uint32_t INVSRCALPHA = 6;
const uint32_t DESTALPHA = 7;
const uint32_t INVDESTALPHA = 8;
const uint32_t DESTCOLOR = 9;
const uint32_t INVDESTCOLOR = 10;
} // namespace BlendFactor

namespace BlendOp {
const uint32_t ADD = 1;
const uint32_t SUBTRACT = 2;
const uint32_t REVSUBTRACT = 3;
const uint32_t MIN = 4;
const uint32_t MAX = 5;
} // namespace BlendOp

namespace Fog {
const uint32_t NONE = 0;
const uint32_t EXP = 1;
const uint32_t EXP2 = 2;
const uint32_t LINEAR = 3;
} // namespace Fog

namespace TextureAddress {
const uint32_t WRAP = 1;
const uint32_t MIRROR = 2;
const uint32_t CLAMP = 3;
const uint32_t BORDER = 4;
const uint32_t MIRRORONCE = 5;
} // namespace TextureAddress

// Flexible vertex format bits.
namespace Fvf {
// The position kinds are values of one field under the mask 0x00E, not separate bits: XYZB1
// (0x006) has the bits of both XYZ and XYZRHW. Compare the masked field, since testing fvf & XYZ
// alone also accepts XYZB1, XYZB3 and XYZB5.
const uint32_t XYZ = 0x002;
const uint32_t XYZRHW = 0x004;
const uint32_t XYZB1 = 0x006;
const uint32_t XYZB2 = 0x008;
const uint32_t XYZB3 = 0x00A;
const uint32_t XYZB4 = 0x00C;
const uint32_t XYZB5 = 0x00E;
const uint32_t NORMAL = 0x010;
const uint32_t PSIZE = 0x020;
const uint32_t DIFFUSE = 0x040;
const uint32_t SPECULAR = 0x080;
// The number of texture coordinate sets is a count kept from bit 8 up, so TEX1 | TEX2 is 0x300 and
// means three sets, not the first and the second.
const uint32_t TEX1 = 0x100;
const uint32_t TEX2 = 0x200;
const uint32_t LASTBETA_UBYTE4 = 0x1000;
} // namespace Fvf

// Surface formats as the device numbers them.
namespace Format {
const uint32_t UNKNOWN = 0;
const uint32_t R8G8B8 = 20;
// Channel names run from the highest bits down: a pixel here is 0xAARRGGBB, which a little-endian
// machine stores as the bytes blue, green, red, alpha.
const uint32_t A8R8G8B8 = 21;
const uint32_t X8R8G8B8 = 22;
const uint32_t R5G6B5 = 23;
const uint32_t A4R4G4B4 = 26;
const uint32_t A8 = 28;
const uint32_t L8 = 50;
const uint32_t D16 = 80;
const uint32_t D24S8 = 75;
const uint32_t D24X8 = 77;
const uint32_t R32F = 114;
const uint32_t A16B16G16R16F = 113;
// The compressed formats are four-character codes with the first letter in the lowest byte: 0x44,
// 0x58, 0x54, 0x31 spell D, X, T, 1.
const uint32_t DXT1 = 0x31545844;
const uint32_t DXT3 = 0x33545844;
const uint32_t DXT5 = 0x35545844;
} // namespace Format

namespace Usage {
const uint32_t RENDERTARGET = 0x001;
const uint32_t DEPTHSTENCIL = 0x002;
const uint32_t WRITEONLY = 0x008;
const uint32_t SOFTWAREPROCESSING = 0x010;
const uint32_t DYNAMIC = 0x200;
const uint32_t AUTOGENMIPMAP = 0x400;
} // namespace Usage

// Device creation behaviour flags.
namespace Create {
const uint32_t FPU_PRESERVE = 0x02;
const uint32_t MULTITHREADED = 0x04;
const uint32_t PUREDEVICE = 0x10;
const uint32_t SOFTWARE_VERTEXPROCESSING = 0x20;
const uint32_t HARDWARE_VERTEXPROCESSING = 0x40;
const uint32_t MIXED_VERTEXPROCESSING = 0x80;
} // namespace Create

namespace Pool {
const uint32_t DEFAULT = 0;
// Values of this group exclude one another, unlike the usage bits above; DEFAULT is 0 and so
// cannot be tested with a mask.
const uint32_t MANAGED = 1;
const uint32_t SYSTEMMEM = 2;
const uint32_t SCRATCH = 3;
} // namespace Pool

namespace Clear {
const uint32_t TARGET = 1;
const uint32_t ZBUFFER = 2;
const uint32_t STENCIL = 4;
} // namespace Clear

// Result codes: facility 0x876 for the device, 0x877 for the helper library.
namespace Result {
const int32_t OK = 0;
// A success code other than OK: Failed() lets it pass, while a comparison with OK does not.
const int32_t FALSE_ = 1;
// The literal does not fit a signed 32-bit integer, so it is written unsigned and cast; the set
// top bit makes the result negative.
const int32_t FAIL = static_cast<int32_t>(0x80004005u);
const int32_t OUTOFMEMORY = static_cast<int32_t>(0x8007000Eu);
const int32_t INVALIDARG = static_cast<int32_t>(0x80070057u);
const int32_t WRONGTEXTUREFORMAT = static_cast<int32_t>(0x88760818u);
const int32_t UNSUPPORTEDCOLOROPERATION = static_cast<int32_t>(0x88760819u);
const int32_t UNSUPPORTEDCOLORARG = static_cast<int32_t>(0x8876081Au);
const int32_t UNSUPPORTEDALPHAOPERATION = static_cast<int32_t>(0x8876081Bu);
const int32_t UNSUPPORTEDALPHAARG = static_cast<int32_t>(0x8876081Cu);
const int32_t TOOMANYOPERATIONS = static_cast<int32_t>(0x8876081Du);
const int32_t CONFLICTINGTEXTUREFILTER = static_cast<int32_t>(0x8876081Eu);
const int32_t UNSUPPORTEDFACTORVALUE = static_cast<int32_t>(0x8876081Fu);
const int32_t CONFLICTINGRENDERSTATE = static_cast<int32_t>(0x88760821u);
const int32_t UNSUPPORTEDTEXTUREFILTER = static_cast<int32_t>(0x88760823u);
const int32_t CONFLICTINGTEXTUREPALETTE = static_cast<int32_t>(0x88760826u);
const int32_t DRIVERINTERNALERROR = static_cast<int32_t>(0x88760827u);
const int32_t NOTFOUND = static_cast<int32_t>(0x88760866u);
const int32_t MOREDATA = static_cast<int32_t>(0x88760867u);
const int32_t DEVICELOST = static_cast<int32_t>(0x88760868u);
const int32_t DEVICENOTRESET = static_cast<int32_t>(0x88760869u);
const int32_t NOTAVAILABLE = static_cast<int32_t>(0x8876086Au);
const int32_t OUTOFVIDEOMEMORY = static_cast<int32_t>(0x8876017Cu);
const int32_t INVALIDDEVICE = static_cast<int32_t>(0x88760885u);
const int32_t INVALIDCALL = static_cast<int32_t>(0x8876086Cu);
const int32_t DRIVERINVALIDCALL = static_cast<int32_t>(0x8876086Du);
const int32_t WASSTILLDRAWING = static_cast<int32_t>(0x8876021Cu);
const int32_t DEVICEREMOVED = static_cast<int32_t>(0x88760870u);
const int32_t X_CANNOTMODIFYINDEXBUFFER = static_cast<int32_t>(0x88760B54u);
const int32_t X_INVALIDMESH = static_cast<int32_t>(0x88760B55u);
const int32_t X_INVALIDDATA = static_cast<int32_t>(0x88760B5Fu);
const int32_t X_LOADEDMESHASNODATA = static_cast<int32_t>(0x88760B60u);
} // namespace Result

// Looks at the sign only: INVALIDCALL (0x8876086C) is negative and fails, OK (0) and FALSE_ (1) do
// not.
inline bool Failed(int32_t result) { return result < 0; }

} // namespace D3D9
