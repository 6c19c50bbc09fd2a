#pragma once

// The readers of back-end reply bodies. A handler decodes its result with
// NET::RefCountedMessage::Read: the version word (kept in the stream, never
// compared), then the result in its NET::Serializer form. Records list their
// fields in serialize; sequences, maps and strings use the serializer's own
// readers (cleared first, first key wins, nothing reserved from a count, a
// string longer than the bytes left refused). Added here: a sequence of char
// as signed octets, enumerations as an unchecked long, and enumeration
// sequences bounded by the bytes left.
#include <cstdint>
#include <type_traits>
#include <vector>

#include "library/dev/src/net/Serializer.h"

namespace JavaNET {

// A long taken as the enumeration's value, without range check. A body that
// ends inside it leaves the value 0 and the stream failed, so that the next
// read, if any, reports it.
template <class Enum>
void ReadEnum(Enum& value, NET::Serializer::IArchive& ar)
{
    static_assert(std::is_enum<Enum>::value, "an enumeration");
    ACE_CDR::Long raw = 0;
    if (ar.read_long(raw)) {
        value = static_cast<Enum>(raw);
        return;
    }
    value = Enum{};
    // The stream would still hand out the odd bytes left to a shorter read.
    ar.skip_bytes(static_cast<ACE_CDR::ULong>(ar.GetBytesLeft()));
}

// A count that cannot fit in the bytes left is refused before any element:
// one reply could otherwise append up to 2^32 values.
template <class Enum, class Allocator>
void ReadEnumSequence(std::vector<Enum, Allocator>& value, NET::Serializer::IArchive& ar)
{
    value.clear();
    const std::uint32_t count = NET::Serializer::ReadCount(ar, "Read Failed: std::vector");
    if (count > ar.GetBytesLeft() / 4)
        NET::Serializer::Fail("Read Failed: std::vector");
    for (std::uint32_t i = 0; i < count; ++i) {
        std::int32_t raw = 0;
        NET::Serializer::ReadS32(raw, ar);
        value.push_back(static_cast<Enum>(raw));
    }
}

// Each element one octet, taken as a signed 8-bit value.
void ReadCharSequence(std::vector<char>& value, NET::Serializer::IArchive& ar);

} // namespace JavaNET

namespace NET {
namespace Serializer {

template <>
struct Form<std::vector<char>>
{
    static void Write(const std::vector<char>& value, OArchive& ar) { WriteVector(value, ar); }
    static void Read(std::vector<char>& value, IArchive& ar) { JavaNET::ReadCharSequence(value, ar); }
};

} // namespace Serializer
} // namespace NET
