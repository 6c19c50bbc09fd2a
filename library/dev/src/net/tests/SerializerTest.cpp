/*
 * Takes values through ToData and FromData and checks the bytes between, then checks the
 * reference-counted Data buffer that holds them. A type's serialize method runs for both
 * directions, so the order of its fields is the order in the body, behind a version word. Each
 * small struct puts one layout question into that order, such as padding before a 64-bit value or
 * a body within a body. ReadFailure turns a failed read into its text, so that failures can be
 * compared in tables. The DataTest cases compare counts of live buffers, for which their fixture
 * switches tracking on.
 */
#include "library/dev/src/net/Serializer.h"

#include <cstring>
#include <limits>
#include <list>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <gc/gc.h>
#include <gtest/gtest.h>

#include "library/dev/src/net/tests/support/WorkedBody.h"
#include "library/dev/src/sys/GarbageCollector.h"

namespace {

using NET::Data;
using NET::Serializer::Exception;
using Bytes = std::vector<int>;

// Outside 0 to 255, so it cannot be mistaken for a byte; this is why expected layouts are vectors
// of int.
const int kPadding = -1;

std::vector<std::uint8_t> BytesOf(const Data& data)
{
    const auto* const first = reinterpret_cast<const std::uint8_t*>(data.GetBytes());
    return std::vector<std::uint8_t>(first, first + data.GetSize());
}

Data DataOf(const std::vector<std::uint8_t>& bytes)
{
    return Data(static_cast<unsigned int>(bytes.size()), reinterpret_cast<const char*>(bytes.data()));
}

// Compares every byte but the padding.
void ExpectLayout(const Data& data, const Bytes& expected)
{
    const std::vector<std::uint8_t> actual = BytesOf(data);
    // The loop indexes both vectors by the expected size, so the sizes must agree first. A failed
    // assertion leaves only this helper, and the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] != kPadding) {
            EXPECT_EQ(int(actual[i]), expected[i]) << "offset " << i;
        }
    }
}

template <class T>
Data Encode(const T& value)
{
    Data data;
    NET::Serializer::ToData(value, data);
    return data;
}

template <class T>
T Decode(const Data& data)
{
    // The value starts with its type's default member values, and fields that serialize does not
    // read keep them. The test of an older sender's body depends on this.
    T value{};
    NET::Serializer::FromData(data, value);
    return value;
}

// Only the serializer's own exception is turned into text; another type of exception leaves the
// helper and fails the test. A successful read gives "no failure", which one test expects.
template <class T>
std::string ReadFailure(const std::vector<std::uint8_t>& bytes)
{
    try {
        Decode<T>(DataOf(bytes));
    } catch (const Exception& e) {
        return e.what();
    }
    return "no failure";
}

// Sends a single value through the archive's & operator. Its body is the version word and then the
// value, so the value starts at offset 4 or at the next offset that suits its alignment.
template <class T>
struct One
{
    T value{};
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & value;
    }
};

// Takes 16 bytes: the version at 0, small at 4, padding from 5 to 7 and wide at 8. Several tests
// rely on this size and on the place of the padding.
struct Inner
{
    std::uint8_t small = 9;
    std::uint64_t wide = 0x0102030405060708ull;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & small & wide;
    }
};

// The byte before the nested body pushes it to an offset that is no multiple of 8, and the byte
// after it shows whether the reader stopped at its exact end.
struct Outer
{
    std::uint8_t before = 1;
    Data nested;
    std::uint8_t after = 2;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & before & nested & after;
    }
};

// The length of the text moves the offset of wide, and last shows whether the position is still
// right after the aligned value.
struct LongThenWide
{
    std::string text;
    std::uint64_t wide = 0x1122334455667788ull;
    std::uint16_t last = 0xBEEF;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & text & wide & last;
    }
};

// The order looks at a alone, while equality also compares b: in a sorted container two records
// with the same a would be one key.
struct Record
{
    std::int16_t a = -2;
    std::string b = "rec";
    bool operator==(const Record& o) const { return a == o.a && b == o.b; }
    bool operator<(const Record& o) const { return a < o.a; }
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & a & b;
    }
};

// One field for each form the archive handles, nested containers included. The defaults contain an
// empty string, an empty vector and an empty map, so counts of 0 in the middle of a body are
// covered too.
struct Everything
{
    std::int8_t s8 = -5;
    char c = 'z';
    // Neither this value nor the next fits in half its width: -70000 needs more than 16 bits and
    // minus 2 to the 40th more than 32, so a shortened value would differ.
    std::int32_t s32 = -70000;
    std::int64_t s64 = -(std::int64_t(1) << 40);
    float f = 1.5f;
    double d = -2.25;
    std::list<std::string> names{"x", "", "yy"};
    std::set<std::uint16_t> ids{9, 3};
    std::unordered_map<std::string, std::vector<Record>> groups{{"g", {Record(), Record()}}, {"h", {}}};
    std::pair<std::uint8_t, Record> pair{4, Record()};
    std::vector<std::map<std::uint32_t, std::list<double>>> nested{{{1, {0.5}}}, {}};
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & s8 & c & s32 & s64 & f & d & names & ids & groups & pair & nested;
    }
};

// A version word 0, then the bytes.
std::vector<std::uint8_t> Body(std::vector<std::uint8_t> fields)
{
    fields.insert(fields.begin(), {0, 0, 0, 0});
    return fields;
}

// Encodes an Inner while it is itself being written: a stream inside a stream.
struct EncodesWhileWritten
{
    // Kept as a member so that the test can compare the nested bytes with their copy in the outer
    // body.
    Data inner;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        inner = Encode(Inner());
        ar & inner;
    }
};

} // namespace

TEST(SerializerTest, WorkedBodyHasTheDocumentedLayoutAndReadsBack)
{
    const Data data = Encode(NETTEST::WorkedBody());
    const int p = kPadding;
    // The p entries are padding: three bytes after the 07 bring the next value to offset 8, where
    // 1000, or 0x3E8, stands as E8 03 00 00. The text's length is at 12 and its bytes at 16, and
    // the p at 23 brings the next value to offset 24. The whole body has 56 bytes.
    ExpectLayout(data, {0x02, 0x00, 0x00, 0x00, 0x07, p,    p,    p,    0xE8, 0x03, 0x00, 0x00, 0x03, 0x00,
                        0x00, 0x00, 0x61, 0x62, 0x63, p,    0x05, 0x00, 0x01, p,    0x01, 0x00, 0x00, 0x00,
                        0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x14, 0x00,
                        0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(data.GetRefCount(), 1);

    NETTEST::WorkedBody read;
    // These fields are moved off their defaults, so the comparison below holds for them only if
    // they were really read.
    read.small = 0;
    read.text.clear();
    read.numbers.clear();
    read.table.clear();
    NET::Serializer::FromData(data, read);
    EXPECT_EQ(read, NETTEST::WorkedBody());
}

TEST(SerializerTest, StringsAreALengthAndTheBytesWithoutTerminator)
{
    // Given with its length, since the zeros inside would end the string early. In the body the
    // length word alone tells where the text ends.
    const std::string withZeros("a\0b\0\0c", 6);
    const struct
    {
        std::string text;
        Bytes bytes;
    } rows[] = {
        {"", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"x", {0, 0, 0, 0, 1, 0, 0, 0, 'x'}},
        {withZeros, {0, 0, 0, 0, 6, 0, 0, 0, 'a', 0, 'b', 0, 0, 'c'}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        One<std::string> one;
        one.value = row.text;
        const Data data = Encode(one);
        ExpectLayout(data, row.bytes);
        EXPECT_EQ(Decode<One<std::string>>(data).value, row.text);
    }
}

TEST(SerializerTest, AStringLengthIsCheckedAgainstTheBytesLeft)
{
    // Length 3 with 3 bytes after it: read, and nothing left.
    const Data exact = DataOf(Body({3, 0, 0, 0, 'a', 'b', 'c'}));
    NET::Serializer::IArchive ar(exact);
    // The version word has to be taken first; otherwise ReadString would read it as a length of 0.
    NET::Serializer::ReadVersion(ar);
    std::string text;
    NET::Serializer::ReadString(text, ar);
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(ar.GetBytesLeft(), 0u);

    // The length word is whole but promises four bytes where three are left, which is the "wrong
    // size" case. Two lines of a length word, as in the last check, give the text without that
    // addition.
    EXPECT_EQ(ReadFailure<One<std::string>>(Body({4, 0, 0, 0, 'a', 'b', 'c'})),
              "Read Failed: std::string (wrong size)");
    // A length near 2^32 is refused before anything is allocated.
    EXPECT_EQ(ReadFailure<One<std::string>>(Body({0xFF, 0xFF, 0xFF, 0xFF})), "Read Failed: std::string (wrong size)");
    EXPECT_EQ(ReadFailure<One<std::string>>(Body({3, 0})), "Read Failed: std::string");
}

TEST(SerializerTest, NestedBodiesKeepTheirOwnAlignment)
{
    Outer outer;
    outer.nested = Encode(Inner());
    ASSERT_EQ(outer.nested.GetSize(), 16u);
    const Data data = Encode(outer);
    // version, U8, padding, size 16, 16 bytes, U8: the nested body starts at
    // offset 12, which is not a multiple of 8.
    ASSERT_EQ(data.GetSize(), 29u);
    // Offset 12 is version 4, U8 1, padding 3 and size 4. The nested wide value is at 8 within its
    // own body, so at 20 in the outer one. Its padding must therefore be counted from the start of
    // the nested body; counted from the outer body it would be in another place.
    EXPECT_EQ(std::memcmp(data.GetBytes() + 12, outer.nested.GetBytes(), 16), 0);

    const Outer read = Decode<Outer>(data);
    EXPECT_EQ(read.after, 2);
    // The count of 1 shows that the nested Data holds a buffer of its own and does not share the
    // outer one. That buffer starts at a multiple of 8, so offsets aligned within the body are
    // aligned in memory as well.
    EXPECT_EQ(read.nested.GetRefCount(), 1);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(read.nested.GetBytes()) % 8, 0u);
    const Inner inner = Decode<Inner>(read.nested);
    EXPECT_EQ(inner.small, 9);
    EXPECT_EQ(inner.wide, 0x0102030405060708ull);

    // The two texts separate a whole size word that asks for more than is left, 5 against 4 bytes,
    // from a size word that is itself cut short. A size of 0 is valid and gives an empty Data.
    EXPECT_EQ(ReadFailure<One<Data>>(Body({5, 0, 0, 0, 1, 2, 3, 4})), "Read Failed: NET::Data (wrong size)");
    EXPECT_EQ(ReadFailure<One<Data>>(Body({5, 0})), "Read Failed: NET::Data (size)");
    EXPECT_EQ(Decode<One<Data>>(DataOf(Body({0, 0, 0, 0}))).value.GetSize(), 0u);
}

// Padding is zero whatever the thread encoded before, also for a body encoded
// while another is being written.
TEST(SerializerTest, PaddingNeverCarriesEarlierBytes)
{
    // Four hundred 0xFF bytes go through the serializer before each body under test, so padding
    // taken from reused memory without clearing would show up as 0xFF.
    LongThenWide dirty;
    dirty.text.assign(400, '\xff');
    for (int round = 0; round < 3; ++round) {
        Encode(dirty);
        const std::vector<std::uint8_t> inner = BytesOf(Encode(Inner()));
        ASSERT_EQ(inner.size(), 16u);
        // Offsets 5 to 7 are the gap between small at 4 and wide at 8.
        EXPECT_EQ(std::vector<std::uint8_t>(inner.begin() + 5, inner.begin() + 8), std::vector<std::uint8_t>(3, 0));

        Encode(dirty);
        EncodesWhileWritten outer;
        // Encoding outer runs its serialize method, which fills outer.inner on the way; the next
        // line can read it only after this one.
        const std::vector<std::uint8_t> bytes = BytesOf(Encode(outer));
        const std::vector<std::uint8_t> nested = BytesOf(outer.inner);
        ASSERT_EQ(nested.size(), 16u);
        EXPECT_EQ(std::vector<std::uint8_t>(nested.begin() + 5, nested.begin() + 8), std::vector<std::uint8_t>(3, 0));
        ASSERT_EQ(bytes.size(), 24u);
        // The outer body is the version at 0, the nested size at 4 and the 16 nested bytes from 8
        // on, 24 in all.
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 8, bytes.end()), nested);
    }
}

TEST(SerializerTest, MapsGoOutInKeyOrderAndTheFirstOfEqualKeysStays)
{
    One<std::map<std::int32_t, std::int32_t>> one;
    one.value = {{3, 30}, {1, 10}, {2, 20}};
    ExpectLayout(Encode(one), {0, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 10, 0, 0, 0, 2, 0, 0, 0, 20,
                               0, 0, 0, 3, 0, 0, 0, 30, 0, 0, 0});

    // Count 2, then key 7 with 1 and key 7 with 2. Both kinds of map read the same bytes and keep
    // the 1.
    const Data repeated = DataOf(Body({2, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 2, 0, 0, 0}));
    const auto map = Decode<One<std::map<std::int32_t, std::int32_t>>>(repeated).value;
    EXPECT_EQ(map, (std::map<std::int32_t, std::int32_t>{{7, 1}}));
    const auto hashMap = Decode<One<std::unordered_map<std::int32_t, std::int32_t>>>(repeated).value;
    EXPECT_EQ(hashMap, (std::unordered_map<std::int32_t, std::int32_t>{{7, 1}}));
    const auto set = Decode<One<std::set<std::int32_t>>>(DataOf(Body({2, 0, 0, 0, 7, 0, 0, 0, 7, 0, 0, 0}))).value;
    EXPECT_EQ(set, std::set<std::int32_t>{7});
}

TEST(SerializerTest, AnyNonZeroBoolByteReadsTrue)
{
    // A byte other than 0 or 1 is no valid bool in memory, so the reader has to compare it with 0
    // instead of copying it.
    EXPECT_TRUE(Decode<One<bool>>(DataOf(Body({2}))).value);
    EXPECT_TRUE(Decode<One<bool>>(DataOf(Body({0xFF}))).value);
    EXPECT_FALSE(Decode<One<bool>>(DataOf(Body({0}))).value);
}

TEST(SerializerTest, ShortBodiesRaiseTheTextOfTheFirstMissingValue)
{
    // A count beyond the elements fails on the first missing one, even a
    // count near 2^32 (nothing is reserved).
    EXPECT_EQ(ReadFailure<One<std::vector<std::uint32_t>>>(Body({3, 0, 0, 0, 1, 0, 0, 0})), "Read Failed: U32");
    EXPECT_EQ(ReadFailure<One<std::vector<std::uint32_t>>>(Body({0xFF, 0xFF, 0xFF, 0xFF})), "Read Failed: U32");

    // With the version word present and nothing behind it, reading gets past the version and fails
    // on the value itself, so each row shows the text of its own type.
    const std::vector<std::uint8_t> versionOnly = Body({});
    // The reads run while this table is built; the loop below only compares texts. In the last row
    // the count 2 is at offset 4, the length 1 at 8, the letter at 12 and padding from 13 to 15.
    // The second length, 9, is at 16 with nothing behind it.
    const std::pair<std::string, std::string> rows[] = {
        {ReadFailure<One<std::uint8_t>>(versionOnly), "Read Failed: U8"},
        {ReadFailure<One<std::int8_t>>(versionOnly), "Read Failed: S8"},
        {ReadFailure<One<char>>(versionOnly), "Read Failed: char"},
        {ReadFailure<One<bool>>(versionOnly), "Read Failed: boolean"},
        {ReadFailure<One<std::uint16_t>>(versionOnly), "Read Failed: U16"},
        {ReadFailure<One<std::int16_t>>(versionOnly), "Read Failed: S16"},
        {ReadFailure<One<std::uint32_t>>(versionOnly), "Read Failed: U32"},
        {ReadFailure<One<std::int32_t>>(versionOnly), "Read Failed: S32"},
        {ReadFailure<One<std::uint64_t>>(versionOnly), "Read Failed: U64"},
        {ReadFailure<One<std::int64_t>>(versionOnly), "Read Failed: S64"},
        {ReadFailure<One<float>>(versionOnly), "Read Failed: float"},
        {ReadFailure<One<double>>(versionOnly), "Read Failed: double"},
        {ReadFailure<One<std::string>>(versionOnly), "Read Failed: std::string"},
        {ReadFailure<One<std::vector<std::uint8_t>>>(versionOnly), "Read Failed: std::vector"},
        {ReadFailure<One<std::list<std::uint8_t>>>(versionOnly), "Read Failed: std::list"},
        {ReadFailure<One<std::set<std::uint8_t>>>(versionOnly), "Read Failed: std::set"},
        {ReadFailure<One<std::map<std::uint8_t, std::uint8_t>>>(versionOnly), "Read Failed: std::map"},
        {ReadFailure<One<std::unordered_map<std::uint8_t, std::uint8_t>>>(versionOnly), "Read Failed: std::hash_map"},
        // The value of a map entry is missing.
        {ReadFailure<One<std::map<std::uint8_t, double>>>(Body({1, 0, 0, 0, 5})), "Read Failed: double"},
        // The second element of a vector of strings is cut short.
        {ReadFailure<One<std::vector<std::string>>>(Body({2, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 0, 0, 9, 0, 0, 0})),
         "Read Failed: std::string (wrong size)"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.first, row.second);
}

TEST(SerializerTest, AnEmptyBodyIsOnlyAnEmptyMessage)
{
    Data empty;
    // An Empty writes no version word, so its body has no bytes and no buffer. Reading it back
    // must not throw, although the same empty body is refused for a type with fields.
    NET::Serializer::ToData(NET::Empty(), empty);
    EXPECT_EQ(empty.GetSize(), 0u);
    EXPECT_EQ(empty.GetBytes(), nullptr);
    NET::Empty nothing;
    NET::Serializer::FromData(empty, nothing);
    EXPECT_EQ(ReadFailure<NETTEST::WorkedBody>({}), "Read Failed: Version not found");
    EXPECT_EQ(ReadFailure<NET::Empty>({}), "no failure");
}

TEST(SerializerTest, BytesAfterTheLastFieldAreIgnored)
{
    // The value is the 42 at offset 4, and eight bytes are left over. A body with more fields at
    // its end can thus be read by a type that does not know them.
    EXPECT_EQ(Decode<One<std::uint8_t>>(DataOf(Body({42, 1, 2, 3, 4, 5, 6, 7, 8}))).value, 42);
}

TEST(SerializerTest, ValuesAfterALongStringAreAlignedAcrossTheStreamBlocks)
{
    {
        // The string goes to a second block of the stream's chain.
        NET::Serializer::OArchive ar;
        NET::Serializer::WriteVersion(0, ar);
        NET::Serializer::WriteString(std::string(5000, 'q'), ar);
        // begin() is the first ACE message block of the stream and cont() the one chained to it.
        // If 5000 characters fitted into the first block, the loop below would not cross from one
        // block to the next.
        ASSERT_NE(ar.begin()->cont(), nullptr);
    }
    // Eight lengths in a row give every remainder modulo 8, so each possible amount of padding, 0
    // to 7 bytes, comes up once.
    for (std::size_t length = 5000; length < 5008; ++length) {
        SCOPED_TRACE(length);
        LongThenWide value;
        value.text.assign(length, 'q');
        const Data data = Encode(value);
        // The text starts at 8, behind the version and its length word, and its end is rounded up
        // to a multiple of 8. Length 5001 ends at 5009, so wide is at 5016 and the body has 5026
        // bytes.
        const std::size_t wideOffset = (8 + length + 7) / 8 * 8;
        ASSERT_EQ(data.GetSize(), wideOffset + 8 + 2);
        std::uint64_t wide;
        std::memcpy(&wide, data.GetBytes() + wideOffset, 8);
        EXPECT_EQ(wide, value.wide);
        const LongThenWide read = Decode<LongThenWide>(data);
        EXPECT_EQ(read.text, value.text);
        EXPECT_EQ(read.wide, value.wide);
        EXPECT_EQ(read.last, value.last);
    }
}

TEST(SerializerTest, EveryFormRoundTrips)
{
    // The fields are compared one at a time, so that a failure names the form that did not come
    // back.
    const Everything value;
    const Everything read = Decode<Everything>(Encode(value));
    EXPECT_EQ(read.s8, value.s8);
    EXPECT_EQ(read.c, value.c);
    EXPECT_EQ(read.s32, value.s32);
    EXPECT_EQ(read.s64, value.s64);
    EXPECT_EQ(read.f, value.f);
    EXPECT_EQ(read.d, value.d);
    EXPECT_EQ(read.names, value.names);
    EXPECT_EQ(read.ids, value.ids);
    EXPECT_EQ(read.groups, value.groups);
    EXPECT_EQ(read.pair, value.pair);
    EXPECT_EQ(read.nested, value.nested);
}

namespace {

// A field added later comes last and is guarded by the version, so both directions agree on
// whether it is in the body.
struct Versioned
{
    std::uint32_t base = 1;
    std::uint32_t addedInVersion3 = 0;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        ar & base;
        if (version >= 3)
            ar & addedInVersion3;
    }
};

} // namespace

// Fixes the version word that is written for this type. When reading, serialize gets the version
// found in the body instead.
NET_SERIALIZER_VERSION(Versioned, 3)

TEST(SerializerTest, TheVersionWordComesFirstAndGuardsLaterFields)
{
    Versioned value;
    value.addedInVersion3 = 8;
    // Written with version 3, the body holds both fields: the version 3, base 1 and the added 8.
    // The body read next says version 2 and ends after base, so reading the added field without
    // the guard would throw.
    ExpectLayout(Encode(value), {3, 0, 0, 0, 1, 0, 0, 0, 8, 0, 0, 0});
    // An older sender's body leaves the field at its default.
    const Versioned old = Decode<Versioned>(DataOf({2, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(old.base, 1u);
    EXPECT_EQ(old.addedInVersion3, 0u);
}

// Tracking is switched for Data as a whole and not for one buffer, so it is turned off again after
// each test.
class DataTest : public ::testing::Test
{
protected:
    void SetUp() override { Data::TrackLiveBuffers(true); }
    void TearDown() override { Data::TrackLiveBuffers(false); }
};

TEST_F(DataTest, CopiesShareOneBufferThatTheLastReleaseFrees)
{
    // Counts are compared with this starting value, not with 0, so buffers that are already live
    // do not matter.
    const int before = Data::CountLiveBuffers();
    {
        Data first(3, "abc");
        EXPECT_EQ(first.GetRefCount(), 1);
        EXPECT_EQ(Data::CountLiveBuffers(), before + 1);
        // Assigning a Data to itself: with one holder, releasing the old buffer before taking the
        // new reference would free the bytes still in use.
        Data& alias = first;
        first = alias;
        EXPECT_EQ(first.GetRefCount(), 1);
        {
            // One holder comes from copy construction and one from assignment; both raise the
            // count of the same buffer, so there are three holders and still one buffer.
            Data second(first);
            Data third;
            third = second;
            EXPECT_EQ(first.GetRefCount(), 3);
            EXPECT_EQ(third.GetBytes(), first.GetBytes());
            EXPECT_EQ(Data::CountLiveBuffers(), before + 1);
        }
        EXPECT_EQ(first.GetRefCount(), 1);
        EXPECT_EQ(Data::CountLiveBuffers(), before + 1);
        // Assignment releases the old buffer first.
        first = Data(2, "xy");
        EXPECT_EQ(Data::CountLiveBuffers(), before + 1);
        EXPECT_EQ(std::string(first.GetBytes(), first.GetSize()), "xy");
    }
    EXPECT_EQ(Data::CountLiveBuffers(), before);

    const Data none;
    EXPECT_EQ(none.GetRefCount(), 0);
    EXPECT_EQ(none.GetBytes(), nullptr);
}

TEST_F(DataTest, CopyingDuplicatesTheBytesAndAdoptionTakesTheBuffer)
{
    const int before = Data::CountLiveBuffers();
    // The source is changed after the copy is made, so a Data that only kept the pointer would
    // read "jello".
    char source[] = "hello";
    const Data copy(5, source);
    source[0] = 'j';
    EXPECT_EQ(std::string(copy.GetBytes(), 5), "hello");
    // A start at a multiple of 16 keeps the aligned offsets in a body aligned in memory.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(copy.GetBytes()) % 16, 0u);

    char* const block = static_cast<char*>(SYS::GarbageCollector::AllocatePointerFree(4));
    std::memcpy(block, "abcd", 4);
    {
        // The order of the arguments decides who owns the bytes: size first, as above, copies
        // them, while pointer first takes over the block itself. A block to be adopted therefore
        // comes from the collector's allocator.
        const Data adopted(block, 4);
        EXPECT_EQ(adopted.GetBytes(), block);
        EXPECT_EQ(adopted.GetRefCount(), 1);
        const Data deep = adopted.DeepCopy();
        EXPECT_NE(deep.GetBytes(), block);
        EXPECT_EQ(std::string(deep.GetBytes(), 4), "abcd");
        // Three buffers are live: the copy, the adopted block and the deep copy. After the inner
        // scope only the first is left.
        EXPECT_EQ(Data::CountLiveBuffers(), before + 3);
    }
    EXPECT_EQ(Data::CountLiveBuffers(), before + 1);
}

TEST_F(DataTest, BodiesMadeAndDroppedOnShortLivedThreadsSurviveCollections)
{
    const int before = Data::CountLiveBuffers();
    for (int round = 0; round < 30; ++round) {
        // The slots exist before the threads start and each thread writes only the one with its
        // own number, so no lock is needed.
        std::vector<Data> handedOver(8);
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([t, &handedOver] {
                std::vector<Data> kept;
                // The sizes run 0, 7, 14 and so on up to 294, so the body at index n has 7 * n
                // bytes, and an empty one is among them.
                for (unsigned int size = 0; size < 300; size += 7)
                    kept.emplace_back(size, std::string(size, char('a' + t)).data());
                // For thread 2 this is index 5 with 35 letters 'c'. The copy shares the buffer
                // with kept, whose own reference goes when the thread ends.
                handedOver[t] = kept[t + 3];
            });
        for (std::thread& thread : threads)
            thread.join();
        // Collecting after the threads are gone and before the bytes are compared shows whether a
        // body still held here could be taken for garbage.
        SYS::GarbageCollector::FullCollect();
        for (int t = 0; t < 8; ++t)
            EXPECT_EQ(std::string(handedOver[t].GetBytes(), handedOver[t].GetSize()),
                      std::string(7 * (t + 3), char('a' + t)));
    }
    // The slots of each round are destroyed at its end, so no body from the 30 rounds may be left.
    EXPECT_EQ(Data::CountLiveBuffers(), before);
}

TEST_F(DataTest, AQueuesWorthOfBodiesComesBackToItsThreadWithinABound)
{
    // The measurements below use the collector's own byte counter, which says nothing about
    // buffers from another allocator.
    if (!SYS::GarbageCollector::IsBuiltIn())
        GTEST_SKIP() << "counted on the collector's heap; built without the collector";
    // On a thread of its own, whose cache starts empty; what the collector
    // hands out is counted around the bodies' making only.
    std::thread([] {
        std::vector<Data> bodies;
        // Room for the largest round is made in advance, so that the vector does not grow while
        // bytes are being counted.
        bodies.reserve(8000);
        const auto allocatedMaking = [&bodies](std::size_t count, unsigned int size) {
            // The bodies of the previous call are released before the counter is read, which makes
            // their blocks available to the new ones.
            bodies.clear();
            // The counter is a running total that does not go down when memory is freed, so the
            // difference is what was newly taken from the collector; reused blocks add nothing.
            const std::size_t before = GC_get_total_bytes();
            for (std::size_t i = 0; i < count; ++i)
                bodies.push_back(Data::Allocate(size));
            return GC_get_total_bytes() - before;
        };
        // Blocks of a 16-byte header and the body, in steps of 16 bytes.
        const std::size_t block = 64 + 16;
        // With an empty cache all thousand bodies need new blocks, at least 1000 * 80 = 80000
        // bytes. The second call must stay below 800.
        EXPECT_GE(allocatedMaking(1000, 64), 1000 * block);
        // A frame's queue of a thousand packets: released, its blocks make the next thousand.
        EXPECT_LT(allocatedMaking(1000, 64), 10 * block);
        // A flood's worth is not all kept: the thread holds at most 256 KB.
        const std::size_t larger = 208 + 16;
        allocatedMaking(8000, 208);
        // The 8000 bodies take 8000 * 224 = 1792000 bytes. At most 262144 of them may come from
        // kept blocks, so at least 1529856 must be new.
        EXPECT_GE(allocatedMaking(8000, 208), 8000 * larger - 256 * 1024);
        bodies.clear();
    }).join();
}
