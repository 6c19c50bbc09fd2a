/*
 * Compiles HLSL source to a blob, reads such blobs back, and keeps shader constants on the device.
 * The blob carries a version, an entry-point name and constant records but no instructions.
 * D3DXCompileShader parses the source, describes the used uniforms, places them in registers and
 * encodes the result; DecodeBlob is the way back in for constant tables, disassembly and version
 * checks. A ConstantTable turns typed values into whole registers and passes them to the Device
 * setters, which store them for the pixel or vertex stage under the device lock.
 */
#include "platform/d3d9/D3DXShader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>


#include "platform/d3d9/HlslSource.h"
#include "platform/d3d9/D3D9Memory.h"

namespace D3D9 {

// The blob: a header of 10 little-endian words (version token, magic,
// format, total size, checksum of everything after the checksum word,
// constant count, string-table size, defaults size, creator and entry-point
// offsets in the string table), one record of 11 words a constant, the
// string table (zero-terminated texts) and the default values.
namespace {

const uint32_t kMagic = 0x4253464Cu; // "LFSB"
const uint32_t kFormat = 1;
const std::size_t kHeaderWords = 10;
const std::size_t kRecordWords = 11;
const std::size_t kHeaderBytes = kHeaderWords * 4;
const std::size_t kRecordBytes = kRecordWords * 4;
// Cannot clash with a real offset, since those are multiples of 4.
const uint32_t kNoDefault = 0xFFFFFFFFu;
const uint32_t kMaxElements = 65536;
const char* const kCreator = "Lumenfield shader stand-in 1.0";

// FNV-1a over the bytes: xor first, then multiply, with the product wrapping at 32 bits. A change
// to the order or to a constant makes existing blobs fail to decode.
uint32_t Checksum(const uint8_t* data, std::size_t size)
{
    uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= data[i];
        hash *= 16777619u;
    }
    return hash;
}

uint32_t ReadWord(const uint8_t* data)
{
    // Built byte by byte, so the data may be unaligned and the host's byte order does not matter.
    // The caller guarantees four readable bytes.
    return uint32_t(data[0]) | (uint32_t(data[1]) << 8) | (uint32_t(data[2]) << 16) | (uint32_t(data[3]) << 24);
}

void AppendWord(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Overwrites four bytes that already exist and does not grow the vector. EncodeBlob needs it for
// words known only once the rest is laid out.
void WriteWordAt(std::vector<uint8_t>& out, std::size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The high half gives the stage, 0xFFFF for pixel and 0xFFFE for vertex. A profile added to
// VersionOfProfile must be added here too, or DecodeBlob refuses the blobs compiled for it.
bool IsKnownVersion(uint32_t version)
{
    return version == 0xFFFF0200u || version == 0xFFFE0200u || version == 0xFFFF0300u || version == 0xFFFE0300u;
}

// The match is exact and case-sensitive. 0 stands for an unknown profile, which D3DXCompileShader
// reports as an error.
uint32_t VersionOfProfile(const std::string& profile)
{
    if (profile == "ps_2_0")
        return 0xFFFF0200u;
    if (profile == "vs_2_0")
        return 0xFFFE0200u;
    if (profile == "ps_3_0")
        return 0xFFFF0300u;
    if (profile == "vs_3_0")
        return 0xFFFE0300u;
    return 0;
}

std::string ProfileOfVersion(uint32_t version)
{
    // The major version sits in bits 8 to 15 and the minor one in bits 0 to 7, so 0xFFFF0300
    // becomes ps_3_0.
    return std::string(IsPixelShaderVersion(version) ? "ps" : "vs") + "_" + std::to_string((version >> 8) & 0xFF)
           + "_" + std::to_string(version & 0xFF);
}

// Owns copies of its texts and defaults, so it can outlive the bytes it was read from. DecodeBlob
// does not set the Name and DefaultValue pointers of the descriptions; the ConstantTable
// constructor does.
struct DecodedBlob
{
    uint32_t version = 0;
    std::string creator;
    std::string entry;
    std::vector<ConstantTable::Constant> constants;
};

// Every field is checked against the bytes given before it is used.
bool DecodeBlob(const void* code, std::size_t size, DecodedBlob* decoded)
{
    if (!code || size < kHeaderBytes)
        return false;
    const uint8_t* const data = static_cast<const uint8_t*>(code);
    uint32_t header[kHeaderWords];
    for (std::size_t i = 0; i < kHeaderWords; ++i)
        header[i] = ReadWord(data + 4 * i);
    const uint32_t version = header[0];
    // The stored size must equal the size given, so a cut or padded blob is refused.
    if (!IsKnownVersion(version) || header[1] != kMagic || header[2] != kFormat || header[3] != size)
        return false;
    // Byte 20 is the first after the checksum word. The four words before the checksum are outside
    // the sum and are compared directly above.
    if (header[4] != Checksum(data + 20, size - 20))
        return false;
    // Held in 64 bits so that the sum of the parts cannot wrap, even for a count near the 32-bit
    // limit times 44 bytes. Two constants with 30 bytes of strings and 16 of defaults must make
    // exactly 40 + 88 + 30 + 16 = 174 bytes.
    const uint64_t count = header[5];
    const uint64_t stringsSize = header[6];
    const uint64_t defaultsSize = header[7];
    if (kHeaderBytes + count * kRecordBytes + stringsSize + defaultsSize != size)
        return false;
    if (stringsSize == 0 || defaultsSize % 4 != 0)
        return false;
    const std::size_t stringsAt = kHeaderBytes + std::size_t(count) * kRecordBytes;
    const char* const strings = reinterpret_cast<const char*>(data + stringsAt);
    // With a zero as the last byte, a text that starts inside the table also ends inside it, so
    // the lambda below needs to check only the start.
    if (strings[stringsSize - 1] != '\0')
        return false;
    const uint8_t* const defaults = data + stringsAt + stringsSize;
    auto text = [&](uint32_t offset, std::string& out) {
        if (offset >= stringsSize)
            return false;
        out = strings + offset;
        return true;
    };
    DecodedBlob result;
    result.version = version;
    if (!text(header[8], result.creator) || !text(header[9], result.entry))
        return false;
    for (std::size_t c = 0; c < count; ++c) {
        uint32_t r[kRecordWords];
        for (std::size_t i = 0; i < kRecordWords; ++i)
            r[i] = ReadWord(data + kHeaderBytes + c * kRecordBytes + 4 * i);
        ConstantTable::Constant constant;
        if (!text(r[0], constant.name) || constant.name.empty())
            return false;
        ConstantDesc& desc = constant.desc;
        desc.RegisterSet = r[1];
        desc.RegisterIndex = r[2];
        desc.RegisterCount = r[3];
        desc.Class = r[4];
        desc.Type = r[5];
        desc.Rows = r[6];
        desc.Columns = r[7];
        desc.Elements = r[8];
        desc.Bytes = r[9];
        // Later code leans on these ranges: RegisterSet indexes the letters in
        // D3DXDisassembleShader, and Rows and Columns are divisors in ConstantTable::Write.
        if (desc.RegisterSet > RegisterSet::SAMPLER || desc.Class > ParameterClass::STRUCT
            || desc.Type > ParameterType::SAMPLERCUBE || desc.Rows < 1 || desc.Rows > 4 || desc.Columns < 1
            || desc.Columns > 4 || desc.Elements < 1 || desc.Elements > kMaxElements || desc.RegisterIndex > 65535
            || desc.RegisterCount > 4 * kMaxElements)
            return false;
        // Bytes could be derived from the shape, so it has to agree with it; it decides how much
        // default data is copied below.
        if (uint64_t(desc.Rows) * desc.Columns * desc.Elements * 4 != desc.Bytes)
            return false;
        const uint32_t defaultAt = r[10];
        if (defaultAt != kNoDefault) {
            // The sum is taken in 64 bits, so a large offset cannot wrap round to a small one.
            if (defaultAt % 4 != 0 || uint64_t(defaultAt) + desc.Bytes > defaultsSize)
                return false;
            constant.defaults.assign(defaults + defaultAt, defaults + defaultAt + desc.Bytes);
        }
        result.constants.push_back(std::move(constant));
    }
    // Handed over only after every record has passed, so a failure leaves decoded as it was. With
    // a null decoded the call only validates.
    if (decoded)
        *decoded = std::move(result);
    return true;
}

// Lays the blob out in the order DecodeBlob expects, so the two must change together. A constant
// with defaults must carry exactly desc.Bytes of them, since decoding takes that many from the
// stored offset.
std::vector<uint8_t> EncodeBlob(uint32_t version, const std::string& entry,
                                const std::vector<ConstantTable::Constant>& constants)
{
    std::string strings;
    // Returns the offset of the text. Texts are not shared: an entry point and a constant of the
    // same name are stored twice.
    auto add = [&strings](const std::string& text) {
        const uint32_t at = static_cast<uint32_t>(strings.size());
        strings += text;
        strings += '\0';
        return at;
    };
    const uint32_t creatorAt = add(kCreator);
    const uint32_t entryAt = add(entry);
    std::vector<uint8_t> defaults;
    std::vector<uint8_t> records;
    for (const ConstantTable::Constant& constant : constants) {
        const ConstantDesc& d = constant.desc;
        uint32_t defaultAt = kNoDefault;
        if (!constant.defaults.empty()) {
            defaultAt = static_cast<uint32_t>(defaults.size());
            defaults.insert(defaults.end(), constant.defaults.begin(), constant.defaults.end());
        }
        // A braced list is evaluated from left to right, and its order is that of r[0] to r[10] in
        // DecodeBlob.
        for (uint32_t word : {add(constant.name), d.RegisterSet, d.RegisterIndex, d.RegisterCount, d.Class, d.Type,
                              d.Rows, d.Columns, d.Elements, d.Bytes, defaultAt})
            AppendWord(records, word);
    }
    std::vector<uint8_t> out;
    // The two zeros hold the places of the total size and the checksum, at bytes 12 and 16. The
    // string size is final by now because the loop above has added the last name.
    for (uint32_t word : {version, kMagic, kFormat, 0u, 0u, static_cast<uint32_t>(constants.size()),
                          static_cast<uint32_t>(strings.size()), static_cast<uint32_t>(defaults.size()), creatorAt,
                          entryAt})
        AppendWord(out, word);
    out.insert(out.end(), records.begin(), records.end());
    out.insert(out.end(), strings.begin(), strings.end());
    out.insert(out.end(), defaults.begin(), defaults.end());
    // Both words lie before byte 20, outside the summed range, so filling them in does not disturb
    // the checksum.
    WriteWordAt(out, 12, static_cast<uint32_t>(out.size()));
    WriteWordAt(out, 16, Checksum(out.data() + 20, out.size() - 20));
    return out;
}

// A request for no bytes still asks for one, so a null return means that the allocation failed and
// not that the size was 0.
void* AllocateZeroedBytes(std::size_t size)
{
    // Code and texts hold no pointers: the collector never scans them.
    void* block = AllocateBytes(size ? size : 1);
    if (block)
        std::memset(block, 0, size ? size : 1);
    return block;
}

Buffer* MakeBuffer(const void* data, std::size_t size)
{
    Buffer* const buffer = new Buffer(size);
    // A Buffer whose allocation failed still exists as an object but has no storage, so it is
    // released and the caller gets null.
    if (!buffer->GetBufferPointer()) {
        buffer->Release();
        return nullptr;
    }
    if (size)
        std::memcpy(buffer->GetBufferPointer(), data, size);
    return buffer;
}

Buffer* MakeTextBuffer(const std::string& text)
{
    // With its terminating zero, as the compiler's messages come.
    return MakeBuffer(text.c_str(), text.size() + 1);
}

struct ProfileLimits
{
    uint32_t registers[4]; // by register set: bool, int4, float4, sampler
};

// A vertex shader of version 2 has no sampler registers, so AssignRegisters refuses a sampler used
// there: the first one already needs 1 of 0.
ProfileLimits LimitsOf(uint32_t version)
{
    const bool pixel = IsPixelShaderVersion(version);
    const bool three = ((version >> 8) & 0xFF) == 3;
    if (pixel)
        return {{16, 16, three ? 224u : 32u, 16}};
    return {{16, 16, 256, three ? 4u : 0u}};
}

// Indexed by register set, like the registers in ProfileLimits; only the error text in
// AssignRegisters uses it.
const char* const kSetNames[] = {"bool", "integer", "float", "sampler"};

uint32_t RegisterSetOf(const Hlsl::Uniform& uniform)
{
    // Bases other than the three scalar ones count as sampler kinds, and DescribeUniform relies on
    // that when it subtracts Sampler from the base.
    switch (uniform.base) {
    case Hlsl::Uniform::Bool:
        return RegisterSet::BOOL;
    case Hlsl::Uniform::Int:
        return RegisterSet::INT4;
    case Hlsl::Uniform::Float:
        return RegisterSet::FLOAT4;
    default:
        return RegisterSet::SAMPLER;
    }
}

ConstantTable::Constant DescribeUniform(const Hlsl::Uniform& uniform)
{
    ConstantTable::Constant constant;
    constant.name = uniform.name;
    ConstantDesc& desc = constant.desc;
    desc.RegisterSet = RegisterSetOf(uniform);
    // An arraySize of 0 marks a uniform that is no array; it counts as one element so that the
    // products below do not become 0.
    desc.Elements = uniform.arraySize ? uniform.arraySize : 1;
    desc.Rows = uniform.rows;
    desc.Columns = uniform.columns;
    uint32_t perElement = 1;
    if (desc.RegisterSet == RegisterSet::SAMPLER) {
        desc.Class = ParameterClass::OBJECT;
        // Indexed by the distance from Hlsl::Uniform::Sampler, so the sampler kinds in that enum
        // must stay consecutive and in this order.
        static const uint32_t types[] = {ParameterType::SAMPLER, ParameterType::SAMPLER1D, ParameterType::SAMPLER2D,
                                         ParameterType::SAMPLER3D, ParameterType::SAMPLERCUBE};
        desc.Type = types[uniform.base - Hlsl::Uniform::Sampler];
    } else {
        desc.Type = desc.RegisterSet == RegisterSet::BOOL  ? ParameterType::BOOL
                    : desc.RegisterSet == RegisterSet::INT4 ? ParameterType::INT
                                                            : ParameterType::FLOAT;
        if (uniform.matrix) {
            desc.Class = uniform.rowMajor ? ParameterClass::MATRIX_ROWS : ParameterClass::MATRIX_COLUMNS;
            // A matrix takes one register a row when stored by rows and one a column otherwise: a
            // row-major float3x4 takes 3 registers, a column-major one 4.
            perElement = uniform.rowMajor ? uniform.rows : uniform.columns;
        } else {
            desc.Class = uniform.vector ? ParameterClass::VECTOR : ParameterClass::SCALAR;
        }
    }
    desc.RegisterCount = perElement * desc.Elements;
    // Counts packed 32-bit values, not register space: float3[2] gives 3 * 2 * 4 = 24 bytes but
    // occupies 2 registers.
    desc.Bytes = desc.Rows * desc.Columns * desc.Elements * 4;
    if (uniform.hasDefault) {
        // The new bytes are zero, so missing initialisers read as zero; the loop ignores surplus
        // ones.
        constant.defaults.resize(desc.Bytes);
        for (std::size_t i = 0; i < uniform.defaults.size() && 4 * i < desc.Bytes; ++i) {
            const double value = uniform.defaults[i];
            uint8_t* const at = constant.defaults.data() + 4 * i;
            if (desc.Type == ParameterType::FLOAT) {
                const float f = static_cast<float>(value);
                std::memcpy(at, &f, 4);
            } else {
                // Clamped first: a cast of an out-of-range double is undefined.
                const double clamped =
                    std::isnan(value) ? 0.0 : std::max(-2147483648.0, std::min(2147483647.0, value));
                // A bool is tested before any conversion to an integer, so 0.5 is stored as 1 and
                // not cut to 0.
                const int32_t n =
                    desc.Type == ParameterType::BOOL ? (value != 0.0 ? 1 : 0) : static_cast<int32_t>(clamped);
                std::memcpy(at, &n, 4);
            }
        }
    }
    return constant;
}

// Explicit registers first, then the others in declaration order, each in
// the first free range of its register set.
bool AssignRegisters(uint32_t version, const std::vector<const Hlsl::Uniform*>& used,
                     std::vector<ConstantTable::Constant>& constants, Hlsl::Diagnostics& diagnostics)
{
    // The two lists run in parallel: constants[u] describes *used[u]. Each false return follows an
    // error put into diagnostics, which is what the caller goes by.
    const ProfileLimits limits = LimitsOf(version);
    std::vector<bool> taken[4];
    for (int set = 0; set < 4; ++set)
        taken[set].assign(limits.registers[set], false);
    static const char letters[] = {'b', 'i', 'c', 's'};
    auto fits = [&](uint32_t set, uint32_t first, uint32_t count) {
        // Adding in 64 bits keeps a huge explicit index from wrapping back into range.
        if (uint64_t(first) + count > taken[set].size())
            return false;
        for (uint32_t r = first; r < first + count; ++r)
            if (taken[set][r])
                return false;
        return true;
    };
    auto occupy = [&](uint32_t set, uint32_t first, uint32_t count) {
        for (uint32_t r = first; r < first + count; ++r)
            taken[set][r] = true;
    };
    std::vector<bool> placed(used.size(), false);
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t u = 0; u < used.size(); ++u) {
            const Hlsl::Uniform& uniform = *used[u];
            ConstantDesc& desc = constants[u].desc;
            const uint32_t set = desc.RegisterSet;
            const bool explicitRegister = uniform.registerLetter != 0;
            // Pass 0 takes the explicit registers and pass 1 the rest. With float4 a and then
            // float4 b : register(c0), b gets c0 first and a then gets c1.
            if (placed[u] || explicitRegister != (pass == 0))
                continue;
            if (explicitRegister) {
                // The letter has to suit the type: a float uniform bound to s0 is an error and is
                // not moved to a c register.
                if (uniform.registerLetter != letters[set]) {
                    diagnostics.Error(uniform.where, std::string("register ") + uniform.registerLetter
                                                         + std::to_string(uniform.registerIndex) + " cannot hold '"
                                                         + uniform.name + "'");
                    return false;
                }
                if (!fits(set, uniform.registerIndex, desc.RegisterCount)) {
                    diagnostics.Error(uniform.where, "register of '" + uniform.name + "' is taken or out of range");
                    return false;
                }
                desc.RegisterIndex = uniform.registerIndex;
            } else {
                uint32_t first = 0;
                const uint64_t end = taken[set].size();
                // Slides a window up one register at a time until it fits or would pass the end.
                // With c0 and c2 taken, a constant of two registers fails at 0, 1 and 2 and lands
                // on c3.
                while (uint64_t(first) + desc.RegisterCount <= end && !fits(set, first, desc.RegisterCount))
                    ++first;
                // Tells the two ways out of the loop apart: here the window no longer fits below
                // the limit, so no free range was found.
                if (uint64_t(first) + desc.RegisterCount > taken[set].size()) {
                    diagnostics.Error(uniform.where, std::string("too many ") + kSetNames[set] + " constants for "
                                                         + ProfileOfVersion(version) + " ('" + uniform.name + "')");
                    return false;
                }
                desc.RegisterIndex = first;
            }
            // Marking the range at once is what makes the next uniform avoid it.
            occupy(set, desc.RegisterIndex, desc.RegisterCount);
            placed[u] = true;
        }
    }
    return true;
}

} // namespace

// Members are initialised in declaration order, so data has to be declared before size. When the
// allocation fails the buffer reports a size of 0.
Buffer::Buffer(std::size_t size) : data(AllocateZeroedBytes(size)), size(data ? size : 0) {}

Buffer::~Buffer()
{
    FreeBytes(data);
}

int32_t D3DXCreateBuffer(std::size_t size, Buffer** buffer)
{
    if (!buffer)
        return Result::INVALIDCALL;
    *buffer = new Buffer(size);
    // The new object exists even when its storage could not be had, so it is released and the
    // caller's pointer cleared.
    if (!(*buffer)->GetBufferPointer()) {
        (*buffer)->Release();
        *buffer = nullptr;
        return Result::OUTOFMEMORY;
    }
    return Result::OK;
}

ConstantTable::ConstantTable(uint32_t version, std::string creator, std::vector<Constant> constants)
    : version(version), creator(std::move(creator)), constants(std::move(constants))
{
    // Runs once the strings and defaults are in their final place, since moving a short string can
    // change its address. The vector must not change afterwards, or these pointers and the handles
    // given out would dangle. The plain name constants would mean the parameter, which has been
    // moved from.
    for (Constant& constant : this->constants) {
        constant.desc.Name = constant.name.c_str();
        constant.desc.DefaultValue = constant.defaults.empty() ? nullptr : constant.defaults.data();
    }
}

int32_t ConstantTable::GetDesc(ConstantTableDesc* desc) const
{
    if (!desc)
        return Result::INVALIDCALL;
    // Creator points into this table, so it is valid only as long as the table is.
    desc->Creator = creator.c_str();
    desc->Version = version;
    desc->Constants = static_cast<uint32_t>(constants.size());
    return Result::OK;
}

ConstantHandle ConstantTable::GetConstant(ConstantHandle parent, uint32_t index) const
{
    // A handle is the address of an element of constants. Constants have no nested members here,
    // so a lookup under a parent finds nothing.
    if (parent || index >= constants.size())
        return nullptr;
    return &constants[index];
}

ConstantHandle ConstantTable::GetConstantByName(ConstantHandle parent, const char* name) const
{
    if (parent || !name)
        return nullptr;
    // The name must match exactly, case included; the first match wins.
    for (const Constant& constant : constants)
        if (constant.name == name)
            return &constant;
    return nullptr;
}

// Compares addresses without following the handle, so a null or foreign one just yields null.
// GetConstantDesc, GetSamplerIndex and the setters go through it before they use a handle.
const ConstantTable::Constant* ConstantTable::Find(ConstantHandle handle) const
{
    for (const Constant& constant : constants)
        if (&constant == handle)
            return &constant;
    return nullptr;
}

int32_t ConstantTable::GetConstantDesc(ConstantHandle handle, ConstantDesc* descs, uint32_t* count) const
{
    const Constant* const constant = Find(handle);
    if (!constant || !count)
        return Result::INVALIDCALL;
    // A null descs or a count of 0 asks only for the number, which comes back as 1. The copied
    // Name and DefaultValue still point into this table.
    if (descs && *count >= 1)
        descs[0] = constant->desc;
    *count = 1;
    return Result::OK;
}

uint32_t ConstantTable::GetSamplerIndex(ConstantHandle handle) const
{
    const Constant* const constant = Find(handle);
    // Register 0 is a valid sampler, so failure is told by 0xFFFFFFFF instead.
    if (!constant || constant->desc.RegisterSet != RegisterSet::SAMPLER)
        return static_cast<uint32_t>(-1);
    return constant->desc.RegisterIndex;
}

bool ConstantTable::IsPixelShaderTable() const
{
    return IsPixelShaderVersion(version);
}

int32_t ConstantTable::SetBool(Device* device, ConstantHandle handle, bool value) const
{
    const Constant* const constant = Find(handle);
    if (!constant || !device)
        return Result::INVALIDCALL;
    // Values go to Write as doubles, which hold every 32-bit integer and float exactly, so one
    // routine serves the three setters.
    const double number = value ? 1.0 : 0.0;
    return Write(device, *constant, &number, 1);
}

int32_t ConstantTable::SetIntArray(Device* device, ConstantHandle handle, const int32_t* values, uint32_t count) const
{
    const Constant* const constant = Find(handle);
    // Null values are accepted with a count of 0; Write then sends nothing to the device.
    if (!constant || !device || (!values && count))
        return Result::INVALIDCALL;
    std::vector<double> numbers(values, values + count);
    return Write(device, *constant, numbers.data(), count);
}

int32_t ConstantTable::SetFloatArray(Device* device, ConstantHandle handle, const float* values, uint32_t count) const
{
    const Constant* const constant = Find(handle);
    if (!constant || !device || (!values && count))
        return Result::INVALIDCALL;
    // The constant's own type decides the final conversion in Write: 2.7 given to an int constant
    // arrives as 2.
    std::vector<double> numbers(values, values + count);
    return Write(device, *constant, numbers.data(), count);
}

// Spreads a packed list of values over four-component registers and sends them to the stage this
// table was made for. Values beyond the constant's size are ignored, and array elements that count
// does not reach keep what the device holds.
int32_t ConstantTable::Write(Device* device, const Constant& constant, const double* values, uint32_t count) const
{
    const ConstantDesc& desc = constant.desc;
    if (desc.RegisterSet == RegisterSet::SAMPLER)
        return Result::INVALIDCALL;
    const uint32_t rows = desc.Rows;
    const uint32_t columns = desc.Columns;
    const uint32_t perElement = desc.Class == ParameterClass::MATRIX_COLUMNS ? columns
                                : desc.Class == ParameterClass::MATRIX_ROWS  ? rows
                                                                             : 1;
    const uint32_t used = std::min<uint64_t>(count, uint64_t(rows) * columns * desc.Elements);
    // Rounded up, so an element given in part is written as a whole: 4 values for a float3[5]
    // touch (4 + 2) / 3 = 2 elements, hence 2 registers.
    const uint32_t elementsTouched = (used + rows * columns - 1) / (rows * columns);
    const uint32_t registers = std::min(desc.RegisterCount, elementsTouched * perElement);
    if (registers == 0)
        return Result::OK;
    // Components that get no value are sent as zero. With those 4 values the second register
    // becomes the fourth value followed by three zeros.
    std::vector<std::array<double, 4>> block(registers, std::array<double, 4>{});
    for (uint32_t v = 0; v < used; ++v) {
        const uint32_t element = v / (rows * columns);
        const uint32_t row = (v % (rows * columns)) / columns;
        const uint32_t column = v % columns;
        uint32_t reg;
        uint32_t component;
        // Values come in row by row. In a float4x4, value 6 is row 1, column 2: stored by columns
        // it goes to component 1 of register 2, stored by rows to component 2 of register 1.
        if (desc.Class == ParameterClass::MATRIX_COLUMNS) {
            reg = element * perElement + column;
            component = row;
        } else if (desc.Class == ParameterClass::MATRIX_ROWS) {
            reg = element * perElement + row;
            component = column;
        } else {
            reg = element;
            component = column;
        }
        // DecodeBlob does not compare RegisterCount with the shape, so a blob may give fewer
        // registers than the matrix needs; values past them are dropped.
        if (reg < registers && component < 4)
            block[reg][component] = values[v];
    }
    const bool pixel = IsPixelShaderTable();
    if (desc.RegisterSet == RegisterSet::FLOAT4) {
        std::vector<float> floats;
        for (const auto& r : block)
            for (double d : r)
                floats.push_back(static_cast<float>(d));
        return pixel ? device->SetPixelShaderConstantF(desc.RegisterIndex, floats.data(), registers)
                     : device->SetVertexShaderConstantF(desc.RegisterIndex, floats.data(), registers);
    }
    auto toInt = [](double d) {
        // NaN becomes 0 and the rest is clamped first, as casting either kind of value straight to
        // an integer is undefined.
        return std::isnan(d) ? 0 : static_cast<int32_t>(std::max(-2147483648.0, std::min(2147483647.0, d)));
    };
    if (desc.RegisterSet == RegisterSet::INT4) {
        std::vector<int32_t> ints;
        for (const auto& r : block)
            for (double d : r)
                ints.push_back(toInt(d));
        return pixel ? device->SetPixelShaderConstantI(desc.RegisterIndex, ints.data(), registers)
                     : device->SetVertexShaderConstantI(desc.RegisterIndex, ints.data(), registers);
    }
    std::vector<int32_t> bools;
    // The device takes a boolean register as one integer, not four, so only the first component is
    // passed on.
    for (const auto& r : block)
        bools.push_back(r[0] != 0.0 ? 1 : 0);
    return pixel ? device->SetPixelShaderConstantB(desc.RegisterIndex, bools.data(), registers)
                 : device->SetVertexShaderConstantB(desc.RegisterIndex, bools.data(), registers);
}

ShaderObject::ShaderObject(const void* source, std::size_t bytes) : code(AllocateBytes(bytes)), size(bytes)
{
    // Keeps its own copy, so the caller may free source afterwards. If the allocation fails code
    // stays null, which DecodeBlob refuses, and GetVersion then returns 0.
    if (code && bytes)
        std::memcpy(code, source, bytes);
}

ShaderObject::~ShaderObject()
{
    FreeBytes(code);
}

uint32_t ShaderObject::GetVersion() const
{
    // Decodes and checks the whole blob again on each call; the version is not cached.
    return GetShaderCodeVersion(code, size);
}

uint32_t GetShaderCodeVersion(const void* code, std::size_t size)
{
    DecodedBlob decoded;
    // 0 covers every way DecodeBlob can fail, and it is none of the versions IsKnownVersion
    // accepts.
    return DecodeBlob(code, size, &decoded) ? decoded.version : 0;
}

int32_t D3DXGetShaderConstantTable(const void* code, std::size_t size, ConstantTable** table)
{
    if (!table)
        return Result::INVALIDCALL;
    *table = nullptr;
    // The table takes over the decoded copies, so code may be freed once this returns.
    DecodedBlob decoded;
    if (!DecodeBlob(code, size, &decoded))
        return Result::INVALIDCALL;
    *table = new ConstantTable(decoded.version, decoded.creator, std::move(decoded.constants));
    return Result::OK;
}

int32_t D3DXDisassembleShader(const void* code, std::size_t size, bool, const char* comments, Buffer** disassembly)
{
    if (!disassembly)
        return Result::INVALIDCALL;
    *disassembly = nullptr;
    DecodedBlob decoded;
    if (!DecodeBlob(code, size, &decoded))
        return Result::INVALIDCALL;
    std::string text;
    if (comments)
        text += std::string("// ") + comments + "\n";
    text += "// Generated by " + decoded.creator + "\n//\n// Registers:\n//\n";
    static const char letters[] = {'b', 'i', 'c', 's'};
    for (const ConstantTable::Constant& constant : decoded.constants) {
        char line[160];
        // DecodeBlob has bounded RegisterSet, so it can index letters. The columns are name, first
        // register and register count: a four-register matrix placed at c4 shows c4 and 4.
        std::snprintf(line, sizeof line, "//   %-32s %c%-5u %u\n", constant.name.c_str(),
                      letters[constant.desc.RegisterSet], constant.desc.RegisterIndex, constant.desc.RegisterCount);
        text += line;
    }
    text += "//\n" + ProfileOfVersion(decoded.version) + "\n// entry point " + decoded.entry + "\n";
    *disassembly = MakeTextBuffer(text);
    return *disassembly ? Result::OK : Result::OUTOFMEMORY;
}

int32_t D3DXCompileShader(const char* source, std::size_t length, const Macro* defines, Include_ABC* include,
                          const char* function, const char* profile, uint32_t, Buffer** shader,
                          Buffer** errorMessages, ConstantTable** constantTable)
{
    // The outputs are cleared before the arguments are checked, so the caller finds null in them
    // even after INVALIDCALL.
    if (shader)
        *shader = nullptr;
    if (errorMessages)
        *errorMessages = nullptr;
    if (constantTable)
        *constantTable = nullptr;
    if (!source || !function || !profile || !shader)
        return Result::INVALIDCALL;
    Hlsl::Diagnostics diagnostics;
    const uint32_t version = VersionOfProfile(profile);
    std::vector<Hlsl::Token> tokens;
    Hlsl::Program program;
    std::vector<const Hlsl::Uniform*> used;
    std::vector<ConstantTable::Constant> constants;
    // An unknown profile goes through diagnostics like an error in the source, so the caller gets
    // FAIL with a message and not INVALIDCALL.
    if (!version) {
        diagnostics.Error(0, 1, 1, std::string("invalid profile '") + profile + "'");
    } else if (Hlsl::Preprocess(source, length, defines, include, tokens, diagnostics)
               && Hlsl::ParseDeclarations(tokens, program, diagnostics)) {
        // Looked up before the uniforms are gathered, so a missing entry point gets a message of
        // its own.
        const bool defined = std::any_of(program.functions.begin(), program.functions.end(),
                                         [function](const Hlsl::Function& f) { return f.name == function; });
        if (!defined) {
            diagnostics.Error(0, 1, 1, std::string("entry point '") + function + "' not found");
        } else {
            used = Hlsl::FindUsedUniforms(program, tokens, function);
            // Keeps constants in the same order as used, which AssignRegisters needs.
            for (const Hlsl::Uniform* uniform : used)
                constants.push_back(DescribeUniform(*uniform));
            // The return value can be dropped because a failure also stands in diagnostics, which
            // is tested next.
            AssignRegisters(version, used, constants, diagnostics);
        }
    }
    if (diagnostics.Failed()) {
        // Messages are handed out only on failure; after a success errorMessages stays null.
        if (errorMessages)
            *errorMessages = MakeTextBuffer(diagnostics.GetMessages());
        return Result::FAIL;
    }
    // Has to come before the table is built below, because that moves constants away.
    const std::vector<uint8_t> blob = EncodeBlob(version, function, constants);
    *shader = MakeBuffer(blob.data(), blob.size());
    if (!*shader)
        return Result::OUTOFMEMORY;
    // Built last, so when the shader buffer cannot be made the caller has no table to release.
    if (constantTable)
        *constantTable = new ConstantTable(version, kCreator, std::move(constants));
    return Result::OK;
}

// Device side: shader objects and constant registers.

int32_t Device::CreatePixelShader(const void* code, std::size_t size, PixelShader** shader)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    const int32_t result = Enter("CreatePixelShader");
    // When Enter refuses the call, *shader keeps its old value; it is cleared only further down.
    if (Failed(result))
        return result;
    if (!shader)
        return Result::INVALIDCALL;
    *shader = nullptr;
    // A blob that does not decode reports version 0 and a vertex shader starts with 0xFFFE, so
    // neither is accepted as a pixel shader.
    if (!IsPixelShaderVersion(GetShaderCodeVersion(code, size)))
        return Result::INVALIDCALL;
    *shader = new PixelShader(code, size);
    return Result::OK;
}

int32_t Device::CreateVertexShader(const void* code, std::size_t size, VertexShader** shader)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    const int32_t result = Enter("CreateVertexShader");
    if (Failed(result))
        return result;
    if (!shader)
        return Result::INVALIDCALL;
    *shader = nullptr;
    // The mirror of the test in CreatePixelShader: here pixel code is the kind turned away.
    if (!IsVertexShaderVersion(GetShaderCodeVersion(code, size)))
        return Result::INVALIDCALL;
    *shader = new VertexShader(code, size);
    return Result::OK;
}

// The one path behind the six setters below. The argument kind picks the stage and set the
// register type, while start and count are in registers, not in single values.
int32_t Device::SetShaderConstants(const char* call, ShaderConstantRecords DeviceRecords::*kind, char set,
                                   uint32_t start, const void* data, uint32_t count)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    const int32_t result = Enter(call);
    if (Failed(result))
        return result;
    const bool pixel = kind == &DeviceRecords::pixelShaderConstants;
    // The limits go by stage and not by shader version: pixel float register 100 is accepted here,
    // although AssignRegisters stops at 31 for ps_2_0.
    const uint32_t limit = set == 'f' ? (pixel ? 224u : 256u) : 16u;
    // Null data is refused even when count is 0. The sum is made in 64 bits so that a large start
    // cannot wrap.
    if (!data || uint64_t(start) + count > limit)
        return Result::INVALIDCALL;
    ShaderConstantRecords& target = records.*kind;
    // Only the registers from start to start + count - 1 are replaced; the others keep their
    // earlier values.
    for (uint32_t i = 0; i < count; ++i) {
        if (set == 'f') {
            std::array<float, 4> value;
            std::memcpy(value.data(), static_cast<const float*>(data) + 4 * i, sizeof value);
            target.floats[start + i] = value;
        } else if (set == 'i') {
            std::array<int32_t, 4> value;
            std::memcpy(value.data(), static_cast<const int32_t*>(data) + 4 * i, sizeof value);
            target.integers[start + i] = value;
        } else {
            target.booleans[start + i] = static_cast<const int32_t*>(data)[i];
        }
    }
    // Reached only by accepted calls. The second word joins stage and type, 0x166 for pixel floats
    // and 0x66 for vertex floats, so equal data meant for different targets is told apart.
    Sign(25);
    Sign(uint64_t(pixel) << 8 | uint8_t(set));
    Sign(start);
    // A boolean register is 4 bytes of input and the other kinds are 16, matching what the loop
    // above read.
    SignBytes(data, std::size_t(count) * (set == 'b' ? 4 : 16));
    return Result::OK;
}

// The data holds four floats for each register, so 3 registers need 12 floats.
int32_t Device::SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count)
{
    return SetShaderConstants("SetVertexShaderConstantF", &DeviceRecords::vertexShaderConstants, 'f', start, data,
                              count);
}

int32_t Device::SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count)
{
    return SetShaderConstants("SetVertexShaderConstantI", &DeviceRecords::vertexShaderConstants, 'i', start, data,
                              count);
}

int32_t Device::SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count)
{
    return SetShaderConstants("SetVertexShaderConstantB", &DeviceRecords::vertexShaderConstants, 'b', start, data,
                              count);
}

// Goes into the pixel stage's records, apart from the vertex ones, and is held to 224 registers
// instead of 256.
int32_t Device::SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count)
{
    return SetShaderConstants("SetPixelShaderConstantF", &DeviceRecords::pixelShaderConstants, 'f', start, data,
                              count);
}

int32_t Device::SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count)
{
    return SetShaderConstants("SetPixelShaderConstantI", &DeviceRecords::pixelShaderConstants, 'i', start, data,
                              count);
}

int32_t Device::SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count)
{
    return SetShaderConstants("SetPixelShaderConstantB", &DeviceRecords::pixelShaderConstants, 'b', start, data,
                              count);
}

int32_t Device::SetSoftwareVertexProcessing(bool software)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    const int32_t result = Enter("SetSoftwareVertexProcessing");
    // The flag changes only when Enter accepts the call; its result goes back to the caller either
    // way.
    if (!Failed(result))
        records.softwareVertexProcessing = software;
    return result;
}

bool Device::GetSoftwareVertexProcessing() const
{
    // Takes the lock but does not call Enter, so the flag can be read even when the setter would
    // be refused.
    std::lock_guard<std::recursive_mutex> guard(lock);
    return records.softwareVertexProcessing;
}

} // namespace D3D9
