// Message bodies arrive from servers: whatever decodes must encode again and
// decode to the same value.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <list>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/net/tests/support/WorkedBody.h"

namespace {

// Compares representations because == fails a NaN against itself and takes 0.0 and -0.0 as equal.
// T must have no padding bytes, which float and double satisfy.
template <class T>
bool SameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameBytes(const NET::Data& a, const NET::Data& b)
{
    // Sizes are compared first, so memcmp never reads past the shorter body, and two empty bodies
    // match without their pointers being used.
    return a.GetSize() == b.GetSize()
           && (a.GetSize() == 0 || std::memcmp(a.GetBytes(), b.GetBytes(), a.GetSize()) == 0);
}

struct Inner
{
    std::uint8_t small = 0;
    double real = 0;
    std::string text;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & small & real & text;
    }
    bool operator==(const Inner& o) const { return small == o.small && SameBits(real, o.real) && text == o.text; }
};

// One value holding many field kinds, so a single input exercises them together. A new field
// belongs in both serialize and operator==: left out of the comparison, its damage would go
// unnoticed.
struct Everything
{
    std::uint8_t u8 = 0;
    std::int8_t s8 = 0;
    char c = 0;
    bool b = false;
    std::uint16_t u16 = 0;
    std::int16_t s16 = 0;
    std::uint32_t u32 = 0;
    std::int32_t s32 = 0;
    std::uint64_t u64 = 0;
    std::int64_t s64 = 0;
    float f = 0;
    double d = 0;
    std::string s;
    NET::Data nested;
    std::vector<std::uint32_t> v;
    std::list<std::string> l;
    std::set<std::int16_t> set;
    std::map<std::int32_t, Inner> map;
    std::unordered_map<std::string, std::uint64_t> hash;
    std::pair<std::uint8_t, Inner> pair;
    std::vector<std::map<std::uint8_t, std::vector<std::string>>> deep;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & u8 & s8 & c & b & u16 & s16 & u32 & s32 & u64 & s64 & f & d & s & nested & v & l & set & map & hash & pair
            & deep;
    }
    bool operator==(const Everything& o) const
    {
        return u8 == o.u8 && s8 == o.s8 && c == o.c && b == o.b && u16 == o.u16 && s16 == o.s16 && u32 == o.u32
               && s32 == o.s32 && u64 == o.u64 && s64 == o.s64 && SameBits(f, o.f) && SameBits(d, o.d) && s == o.s
               && SameBytes(nested, o.nested) && v == o.v && l == o.l && set == o.set && map == o.map
               && hash == o.hash && pair == o.pair && deep == o.deep;
    }
};

// Decodes, encodes the result and decodes that, then compares the two values rather than the
// bytes.
template <class T>
void CheckRoundTrip(const NET::Data& body)
{
    T first;
    try {
        NET::Serializer::FromData(body, first);
    } catch (const NET::Serializer::Exception&) {
        // Refusing malformed input is a valid outcome; another exception type would escape and end
        // the run.
        return;
    }
    NET::Data again;
    NET::Serializer::ToData(first, again);
    T second;
    // Outside the try on purpose: a body that ToData has just written must decode, so an exception
    // here counts as a failure.
    NET::Serializer::FromData(again, second);
    if (!(first == second))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The shift binds first: 1048576 bytes are still tried, 1048577 are not.
    if (size > 1 << 20)
        return 0;
    const NET::Data body(static_cast<unsigned int>(size), reinterpret_cast<const char*>(data));
    CheckRoundTrip<Everything>(body);
    CheckRoundTrip<NETTEST::WorkedBody>(body);
    // The nested body decodes on its own, from a buffer of its own.
    Everything outer;
    // Decoded again because CheckRoundTrip keeps its values to itself.
    try {
        NET::Serializer::FromData(body, outer);
    } catch (const NET::Serializer::Exception&) {
        return 0;
    }
    CheckRoundTrip<Inner>(outer.nested);
    return 0;
}
