#pragma once

#include <cstdint>
#include <exception>
#include <list>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <ace/CDR_Stream.h>
#include <ace/Message_Block.h>

#include "library/dev/src/net/Data.h"

namespace NET {

// The type of a message without a body: nothing is encoded or decoded.
struct Empty
{
    template <class Archive>
    void serialize(Archive&, const unsigned int)
    {
    }
};

// Message bodies as ACE writes CDR: little-endian (byte-order flag 1), CDR
// 1.2, a 32-bit version word first, every value aligned to its size from the
// first byte of the body, strings and nested bodies as a 32-bit length and the
// bytes without terminator. A message type lists its fields once in
//   template <class Archive> void serialize(Archive& ar, const unsigned int version)
// with `ar & field;`, which writes into an OArchive and reads from an IArchive.
namespace Serializer {

// "Read Failed: <type>" or "Write Failed: <type>".
class Exception : public std::exception
{
public:
    explicit Exception(std::string message);
    const char* what() const noexcept override;

private:
    std::string message;
};

[[noreturn]] void Fail(const char* text);

// Tells IArchive that the caller keeps the body alive, unchanged, for the
// stream's whole life: the stream then takes no count of its own (two atomic
// operations a body).
struct Borrowed
{
};

namespace Detail {

// The streams' byte order (1: little-endian) and CDR version.
constexpr int kByteOrder = 1;
constexpr ACE_CDR::Octet kMajorVersion = 1;
constexpr ACE_CDR::Octet kMinorVersion = 2;
// ACE's tuning of its copies (its memcpy trade-off).
constexpr std::size_t kMemcpyTradeoff = 256;

// The first block of an output stream, ACE's default size: ACE chains the
// blocks it needs beyond it. Padding never carries earlier bytes: the block is
// the thread's own, kept zeroed (a stream zeroes what it wrote when it ends),
// or while that one serves an outer stream, a zeroed one on the stack.
struct OutputBlock
{
    OutputBlock()
        : bytes(FirstBytes(spare))
        , onThreadBlock(bytes != spare)
        , block(sizeof spare, ACE_Message_Block::MB_DATA, bytes, nullptr, nullptr, ACE_Message_Block::DONT_DELETE,
                nullptr)
    {
    }
    // The thread's block when free, else `spare` zeroed.
    static char* FirstBytes(char* spare);
    alignas(16) char spare[ACE_CDR::DEFAULT_BUFSIZE];
    char* const bytes;
    const bool onThreadBlock;
    ACE_Data_Block block;
};

// The bytes an input stream reads in place, held for the stream's life
// (or only pointed at, when the caller holds them: see Borrowed).
struct InputBlock
{
    explicit InputBlock(const Data& data);
    InputBlock(const Data& data, Borrowed)
        : block(data.GetSize(), ACE_Message_Block::MB_DATA, data.GetBytes() ? data.GetBytes() : kNoBytes, nullptr,
                nullptr, ACE_Message_Block::DONT_DELETE, nullptr)
    {
    }
    Data body;
    ACE_Data_Block block;

    // Given to an empty body's stream, which must not allocate a buffer of its own.
    static constexpr char kNoBytes[8] = {};
};

} // namespace Detail

class OArchive : private Detail::OutputBlock, public ACE_OutputCDR
{
public:
    OArchive()
        : ACE_OutputCDR(&block, Detail::kByteOrder, nullptr, Detail::kMemcpyTradeoff, Detail::kMajorVersion,
                        Detail::kMinorVersion)
    {
    }
    ~OArchive();
    OArchive(const OArchive&) = delete;
    OArchive& operator=(const OArchive&) = delete;

    // The version of the type being written, handed to its serialize.
    unsigned int version = 0;
};

// The input stream aligns by memory address: it reads in place from the
// body's own buffer, whose first byte lies at a multiple of 16 (NET::Data).
class IArchive : private Detail::InputBlock, public ACE_InputCDR
{
public:
    explicit IArchive(const Data& data);
    IArchive(const Data& data, Borrowed)
        : InputBlock(data, Borrowed())
        , ACE_InputCDR(&block, ACE_Message_Block::DONT_DELETE, 0, data.GetSize(), Detail::kByteOrder,
                       Detail::kMajorVersion, Detail::kMinorVersion)
    {
    }
    IArchive(const IArchive&) = delete;
    IArchive& operator=(const IArchive&) = delete;

    std::size_t GetBytesLeft() const { return length(); }

    // The version word read from the body, handed to the type's serialize.
    unsigned int version = 0;
};

// A type's version number; most are 0 (NET_SERIALIZER_VERSION sets another).
template <class T>
struct Version
{
    static constexpr unsigned int value = 0;
};

[[noreturn]] void FailVersion(bool writing);

inline OArchive& WriteVersion(const unsigned int& version, OArchive& ar)
{
    ar.version = version;
    if (!ar.write_ulong(version))
        FailVersion(true);
    return ar;
}
inline IArchive& ReadVersion(IArchive& ar)
{
    ACE_CDR::ULong version;
    if (!ar.read_ulong(version))
        FailVersion(false);
    ar.version = version;
    return ar;
}

// Primitives: the writer takes (value, archive), the reader (value&, archive).
inline OArchive& WriteU8(const std::uint8_t& value, OArchive& ar)
{
    if (!ar.write_octet(value))
        Fail("Write Failed: U8");
    return ar;
}
inline IArchive& ReadU8(std::uint8_t& value, IArchive& ar)
{
    ACE_CDR::Octet x;
    if (!ar.read_octet(x))
        Fail("Read Failed: U8");
    value = x;
    return ar;
}
inline OArchive& WriteS8(const std::int8_t& value, OArchive& ar)
{
    if (!ar.write_char(static_cast<ACE_CDR::Char>(value)))
        Fail("Write Failed: S8");
    return ar;
}
inline IArchive& ReadS8(std::int8_t& value, IArchive& ar)
{
    ACE_CDR::Char x;
    if (!ar.read_char(x))
        Fail("Read Failed: S8");
    value = static_cast<std::int8_t>(x);
    return ar;
}
inline OArchive& WriteChar(const char& value, OArchive& ar)
{
    if (!ar.write_char(value))
        Fail("Write Failed: char");
    return ar;
}
inline IArchive& ReadChar(char& value, IArchive& ar)
{
    ACE_CDR::Char x;
    if (!ar.read_char(x))
        Fail("Read Failed: char");
    value = x;
    return ar;
}
inline OArchive& WriteBool(const bool& value, OArchive& ar)
{
    if (!ar.write_boolean(value))
        Fail("Write Failed: boolean");
    return ar;
}
// Any byte but 0 reads as true.
inline IArchive& ReadBool(bool& value, IArchive& ar)
{
    ACE_CDR::Boolean x;
    if (!ar.read_boolean(x))
        Fail("Read Failed: boolean");
    value = x;
    return ar;
}
inline OArchive& WriteU16(const std::uint16_t& value, OArchive& ar)
{
    if (!ar.write_ushort(value))
        Fail("Write Failed: U16");
    return ar;
}
inline IArchive& ReadU16(std::uint16_t& value, IArchive& ar)
{
    ACE_CDR::UShort x;
    if (!ar.read_ushort(x))
        Fail("Read Failed: U16");
    value = x;
    return ar;
}
inline OArchive& WriteS16(const std::int16_t& value, OArchive& ar)
{
    if (!ar.write_short(value))
        Fail("Write Failed: S16");
    return ar;
}
inline IArchive& ReadS16(std::int16_t& value, IArchive& ar)
{
    ACE_CDR::Short x;
    if (!ar.read_short(x))
        Fail("Read Failed: S16");
    value = x;
    return ar;
}
inline OArchive& WriteU32(const std::uint32_t& value, OArchive& ar)
{
    if (!ar.write_ulong(value))
        Fail("Write Failed: U32");
    return ar;
}
inline IArchive& ReadU32(std::uint32_t& value, IArchive& ar)
{
    ACE_CDR::ULong x;
    if (!ar.read_ulong(x))
        Fail("Read Failed: U32");
    value = x;
    return ar;
}
inline OArchive& WriteS32(const std::int32_t& value, OArchive& ar)
{
    if (!ar.write_long(value))
        Fail("Write Failed: S32");
    return ar;
}
inline IArchive& ReadS32(std::int32_t& value, IArchive& ar)
{
    ACE_CDR::Long x;
    if (!ar.read_long(x))
        Fail("Read Failed: S32");
    value = x;
    return ar;
}
inline OArchive& WriteU64(const std::uint64_t& value, OArchive& ar)
{
    if (!ar.write_ulonglong(value))
        Fail("Write Failed: U64");
    return ar;
}
inline IArchive& ReadU64(std::uint64_t& value, IArchive& ar)
{
    ACE_CDR::ULongLong x;
    if (!ar.read_ulonglong(x))
        Fail("Read Failed: U64");
    value = x;
    return ar;
}
inline OArchive& WriteS64(const std::int64_t& value, OArchive& ar)
{
    if (!ar.write_longlong(value))
        Fail("Write Failed: S64");
    return ar;
}
inline IArchive& ReadS64(std::int64_t& value, IArchive& ar)
{
    ACE_CDR::LongLong x;
    if (!ar.read_longlong(x))
        Fail("Read Failed: S64");
    value = x;
    return ar;
}
inline OArchive& WriteFloat(const float& value, OArchive& ar)
{
    if (!ar.write_float(value))
        Fail("Write Failed: float");
    return ar;
}
inline IArchive& ReadF32(float& value, IArchive& ar)
{
    ACE_CDR::Float x;
    if (!ar.read_float(x))
        Fail("Read Failed: float");
    value = x;
    return ar;
}
inline OArchive& WriteDouble(const double& value, OArchive& ar)
{
    if (!ar.write_double(value))
        Fail("Write Failed: double");
    return ar;
}
inline IArchive& ReadF64(double& value, IArchive& ar)
{
    ACE_CDR::Double x;
    if (!ar.read_double(x))
        Fail("Read Failed: double");
    value = x;
    return ar;
}

// The length as a U32, then the bytes (ACE's own string writer would add a
// terminator that the wire does not have).
inline OArchive& WriteString(const std::string& value, OArchive& ar)
{
    const ACE_CDR::ULong length = static_cast<ACE_CDR::ULong>(value.size());
    if (length != value.size() || !ar.write_ulong(length)
        || !ar.write_octet_array(reinterpret_cast<const ACE_CDR::Octet*>(value.data()), length))
        Fail("Write Failed: std::string");
    return ar;
}
// A length beyond the bytes left is refused before anything is allocated.
inline IArchive& ReadString(std::string& value, IArchive& ar)
{
    ACE_CDR::ULong length;
    if (!ar.read_ulong(length))
        Fail("Read Failed: std::string");
    if (length > ar.GetBytesLeft())
        Fail("Read Failed: std::string (wrong size)");
    value.resize(length);
    if (length && !ar.read_octet_array(reinterpret_cast<ACE_CDR::Octet*>(&value[0]), length))
        Fail("Read Failed: std::string");
    return ar;
}
// A nested body: its size as a U32, then its bytes.
OArchive& WriteData(const Data& value, OArchive& ar);
// The bytes go to a buffer of their own, so the nested body decodes with its
// own alignment.
IArchive& ReadData(Data& value, IArchive& ar);

// The element count of a container.
inline OArchive& WriteCount(std::size_t count, OArchive& ar)
{
    if (count != static_cast<ACE_CDR::ULong>(count) || !ar.write_ulong(static_cast<ACE_CDR::ULong>(count)))
        Fail("Write Failed: U32");
    return ar;
}
inline std::uint32_t ReadCount(IArchive& ar, const char* failure)
{
    ACE_CDR::ULong count;
    if (!ar.read_ulong(count))
        Fail(failure);
    return count;
}

// How a value of type T is written and read. The general form is a record:
// its own serialize lists its members, with nothing between them.
template <class T, class Enable = void>
struct Form
{
    static void Write(const T& value, OArchive& ar) { const_cast<T&>(value).serialize(ar, ar.version); }
    static void Read(T& value, IArchive& ar) { value.serialize(ar, ar.version); }
};

#define NET_SERIALIZER_PRIMITIVE_FORM(Type, Writer, Reader)                    \
    template <>                                                                \
    struct Form<Type>                                                          \
    {                                                                          \
        static void Write(const Type& value, OArchive& ar) { Writer(value, ar); } \
        static void Read(Type& value, IArchive& ar) { Reader(value, ar); }     \
    };

NET_SERIALIZER_PRIMITIVE_FORM(std::uint8_t, WriteU8, ReadU8)
NET_SERIALIZER_PRIMITIVE_FORM(std::int8_t, WriteS8, ReadS8)
NET_SERIALIZER_PRIMITIVE_FORM(char, WriteChar, ReadChar)
NET_SERIALIZER_PRIMITIVE_FORM(bool, WriteBool, ReadBool)
NET_SERIALIZER_PRIMITIVE_FORM(std::uint16_t, WriteU16, ReadU16)
NET_SERIALIZER_PRIMITIVE_FORM(std::int16_t, WriteS16, ReadS16)
NET_SERIALIZER_PRIMITIVE_FORM(std::uint32_t, WriteU32, ReadU32)
NET_SERIALIZER_PRIMITIVE_FORM(std::int32_t, WriteS32, ReadS32)
NET_SERIALIZER_PRIMITIVE_FORM(std::uint64_t, WriteU64, ReadU64)
NET_SERIALIZER_PRIMITIVE_FORM(std::int64_t, WriteS64, ReadS64)
NET_SERIALIZER_PRIMITIVE_FORM(float, WriteFloat, ReadF32)
NET_SERIALIZER_PRIMITIVE_FORM(double, WriteDouble, ReadF64)
NET_SERIALIZER_PRIMITIVE_FORM(std::string, WriteString, ReadString)
NET_SERIALIZER_PRIMITIVE_FORM(Data, WriteData, ReadData)

#undef NET_SERIALIZER_PRIMITIVE_FORM

template <class T>
inline OArchive& Write(const T& value, OArchive& ar)
{
    Form<T>::Write(value, ar);
    return ar;
}
template <class T>
inline IArchive& Read(T& value, IArchive& ar)
{
    Form<T>::Read(value, ar);
    return ar;
}

// Containers: the count as a U32, then each element in its own form. Reading
// empties the target first and reserves nothing from the count, so a count
// beyond the elements present fails on the first missing one; of equal keys
// the first stays.
template <class T, class A>
OArchive& WriteVector(const std::vector<T, A>& value, OArchive& ar)
{
    WriteCount(value.size(), ar);
    for (const T& element : value)
        Form<T>::Write(element, ar);
    return ar;
}
template <class T, class A>
IArchive& ReadVector(std::vector<T, A>& value, IArchive& ar)
{
    value.clear();
    const std::uint32_t count = ReadCount(ar, "Read Failed: std::vector");
    for (std::uint32_t i = 0; i < count; ++i) {
        if constexpr (std::is_arithmetic<T>::value) {
            // A plain value is read whole before it is kept.
            T element{};
            Form<T>::Read(element, ar);
            value.push_back(element);
        } else {
            // Decoded where it stays, without a temporary to move; a failed
            // element goes again, so that only whole ones are kept.
            value.emplace_back();
            try {
                Form<T>::Read(value.back(), ar);
            } catch (...) {
                value.pop_back();
                throw;
            }
        }
    }
    return ar;
}
template <class T, class A>
OArchive& WriteList(const std::list<T, A>& value, OArchive& ar)
{
    WriteCount(value.size(), ar);
    for (const T& element : value)
        Form<T>::Write(element, ar);
    return ar;
}
template <class T, class A>
IArchive& ReadList(std::list<T, A>& value, IArchive& ar)
{
    value.clear();
    const std::uint32_t count = ReadCount(ar, "Read Failed: std::list");
    for (std::uint32_t i = 0; i < count; ++i) {
        T element{};
        Form<T>::Read(element, ar);
        value.push_back(std::move(element));
    }
    return ar;
}
template <class T, class C, class A>
OArchive& WriteSet(const std::set<T, C, A>& value, OArchive& ar)
{
    WriteCount(value.size(), ar);
    for (const T& element : value)
        Form<T>::Write(element, ar);
    return ar;
}
template <class T, class C, class A>
IArchive& ReadSet(std::set<T, C, A>& value, IArchive& ar)
{
    value.clear();
    const std::uint32_t count = ReadCount(ar, "Read Failed: std::set");
    for (std::uint32_t i = 0; i < count; ++i) {
        T element{};
        Form<T>::Read(element, ar);
        value.insert(std::move(element));
    }
    return ar;
}

namespace Detail {

// Inline into the record's own writer, as a hand-written loop would be.
template <class MapType>
[[gnu::always_inline]] inline void WriteEntries(const MapType& value, OArchive& ar)
{
    WriteCount(value.size(), ar);
    for (const auto& entry : value) {
        Form<typename MapType::key_type>::Write(entry.first, ar);
        Form<typename MapType::mapped_type>::Write(entry.second, ar);
    }
}

template <class MapType>
[[gnu::always_inline]] inline void ReadEntries(MapType& value, IArchive& ar, const char* failure)
{
    value.clear();
    const std::uint32_t count = ReadCount(ar, failure);
    for (std::uint32_t i = 0; i < count; ++i) {
        typename MapType::key_type key{};
        Form<typename MapType::key_type>::Read(key, ar);
        if constexpr (std::is_arithmetic<typename MapType::mapped_type>::value) {
            // A plain value is read first and the entry made once; written
            // from a std::map the keys come in order, so the end is where
            // each goes. A repeated key keeps the first value.
            typename MapType::mapped_type mapped{};
            Form<typename MapType::mapped_type>::Read(mapped, ar);
            value.emplace_hint(value.end(), std::move(key), mapped);
            continue;
        }
        // A new key's value is decoded in its entry, which goes again if the
        // value fails; a repeated key's value is read and dropped.
        const auto entry = value.try_emplace(std::move(key));
        if (!entry.second) {
            typename MapType::mapped_type dropped{};
            Form<typename MapType::mapped_type>::Read(dropped, ar);
            continue;
        }
        try {
            Form<typename MapType::mapped_type>::Read(entry.first->second, ar);
        } catch (...) {
            value.erase(entry.first);
            throw;
        }
    }
}

} // namespace Detail

template <class K, class V, class C, class A>
OArchive& WriteMap(const std::map<K, V, C, A>& value, OArchive& ar)
{
    Detail::WriteEntries(value, ar);
    return ar;
}
template <class K, class V, class C, class A>
IArchive& ReadMap(std::map<K, V, C, A>& value, IArchive& ar)
{
    Detail::ReadEntries(value, ar, "Read Failed: std::map");
    return ar;
}
// In the table's own iteration order.
template <class K, class V, class H, class E, class A>
OArchive& WriteHashMap(const std::unordered_map<K, V, H, E, A>& value, OArchive& ar)
{
    Detail::WriteEntries(value, ar);
    return ar;
}
template <class K, class V, class H, class E, class A>
IArchive& ReadHashMap(std::unordered_map<K, V, H, E, A>& value, IArchive& ar)
{
    Detail::ReadEntries(value, ar, "Read Failed: std::hash_map");
    return ar;
}
template <class F, class S>
OArchive& WritePair(const std::pair<F, S>& value, OArchive& ar)
{
    Form<F>::Write(value.first, ar);
    Form<S>::Write(value.second, ar);
    return ar;
}
template <class F, class S>
IArchive& ReadPair(std::pair<F, S>& value, IArchive& ar)
{
    Form<F>::Read(value.first, ar);
    Form<S>::Read(value.second, ar);
    return ar;
}

template <class T, class A>
struct Form<std::vector<T, A>>
{
    static void Write(const std::vector<T, A>& value, OArchive& ar) { WriteVector(value, ar); }
    static void Read(std::vector<T, A>& value, IArchive& ar) { ReadVector(value, ar); }
};
template <class T, class A>
struct Form<std::list<T, A>>
{
    static void Write(const std::list<T, A>& value, OArchive& ar) { WriteList(value, ar); }
    static void Read(std::list<T, A>& value, IArchive& ar) { ReadList(value, ar); }
};
template <class T, class C, class A>
struct Form<std::set<T, C, A>>
{
    static void Write(const std::set<T, C, A>& value, OArchive& ar) { WriteSet(value, ar); }
    static void Read(std::set<T, C, A>& value, IArchive& ar) { ReadSet(value, ar); }
};
template <class K, class V, class C, class A>
struct Form<std::map<K, V, C, A>>
{
    static void Write(const std::map<K, V, C, A>& value, OArchive& ar) { WriteMap(value, ar); }
    static void Read(std::map<K, V, C, A>& value, IArchive& ar) { ReadMap(value, ar); }
};
template <class K, class V, class H, class E, class A>
struct Form<std::unordered_map<K, V, H, E, A>>
{
    static void Write(const std::unordered_map<K, V, H, E, A>& value, OArchive& ar) { WriteHashMap(value, ar); }
    static void Read(std::unordered_map<K, V, H, E, A>& value, IArchive& ar) { ReadHashMap(value, ar); }
};
template <class F, class S>
struct Form<std::pair<F, S>>
{
    static void Write(const std::pair<F, S>& value, OArchive& ar) { WritePair(value, ar); }
    static void Read(std::pair<F, S>& value, IArchive& ar) { ReadPair(value, ar); }
};

// `ar & field` inside a type's serialize.
template <class T>
inline OArchive& operator&(OArchive& ar, const T& value)
{
    Form<T>::Write(value, ar);
    return ar;
}
template <class T>
inline IArchive& operator&(IArchive& ar, T& value)
{
    Form<T>::Read(value, ar);
    return ar;
}

// The stream's bytes, copied once into a new body (count 1).
Data GetData(OArchive& ar);
// The same, into `out` (its earlier body released).
void GetData(OArchive& ar, Data& out);

// The version word of T, then T in its form: a record's fields, or one
// value (ToData<std::string>, ToData<unsigned int>: version 0 first).
template <class T>
void ToData(const T& value, Data& out)
{
    OArchive ar;
    WriteVersion(Version<T>::value, ar);
    Form<T>::Write(value, ar);
    GetData(ar, out);
}

// A message without arguments has an empty body: no version word.
inline void ToData(const Empty&, Data& out)
{
    out = Data();
}

// Reads a whole body into T: the version word, then T's fields; bytes after
// the last field are ignored.
template <class T>
void FromData(const Data& body, T& value)
{
    IArchive ar(body, Borrowed());
    ReadVersion(ar);
    Form<T>::Read(value, ar);
}

inline void FromData(const Data&, Empty&)
{
}

} // namespace Serializer
} // namespace NET

// At global scope: NET_SERIALIZER_VERSION(MyMessage, 2)
#define NET_SERIALIZER_VERSION(Type, Number)     \
    namespace NET {                              \
    namespace Serializer {                       \
    template <>                                  \
    struct Version<Type>                         \
    {                                            \
        static constexpr unsigned int value = Number;\
    };                                           \
    }                                            \
    }
