// An avatar characteristics record of 40 attributes and 10 texts at version
// 13 encoded and decoded, side by side with raw ACE CDR writes and reads of
// the same fields. The ratios are raw time over ours: each must stay at 0.9
// or more.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <string>

#include <ace/CDR_Stream.h>
#include <benchmark/benchmark.h>

#include "library/dev/src/msg/AvatarCharacteristicsMessage.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/testsupport/BenchComparison.h"

namespace {

using MESSAGE::AvatarCharacteristicsMessage;

// Many calls go into one sample, as a single encode or decode is too short to time well.
const int kRoundsPerSample = 1000;
const unsigned int kVersion = 13;

// Fields not set here keep their defaults but are still written, so both sides handle the full
// field list.
AvatarCharacteristicsMessage MakeRecord()
{
    AvatarCharacteristicsMessage record(4242);
    record.name = "Somebody_Long_Name";
    // The values run from 1.25 to 50 and are exact in a float, so decoded records can be compared
    // with plain equality.
    for (std::uint32_t i = 1; i <= 40; ++i)
        record.attributes[i] = static_cast<float>(i) * 1.25f;
    for (std::uint32_t i = 100; i < 110; ++i)
        record.stringAttributes[i] = "text value " + std::to_string(i);
    record.faction = "North";
    record.defaultArea = "Harbour";
    record.hair = "Hair-AB-12";
    record.head = "Head-BA-00";
    record.height = 180;
    record.weight = 75;
    record.build = 0.5f;
    record.numberPairs = {{1, 2}, {3, 4}};
    record.titleCode = "T1";
    record.timeToRegenerate = 600;
    record.nationality = "FR";
    return record;
}

// The length counts the bytes alone and no terminating zero is written, unlike ACE's own
// write_string.
void RawString(ACE_OutputCDR& out, const std::string& s)
{
    out.write_ulong(ACE_CDR::ULong(s.size()));
    out.write_octet_array(reinterpret_cast<const ACE_CDR::Octet*>(s.data()), ACE_CDR::ULong(s.size()));
}

// The length is checked against the bytes left before the resize, so a corrupt length cannot cause
// a huge allocation.
bool RawString(ACE_InputCDR& in, std::string& s)
{
    ACE_CDR::ULong length;
    if (!in.read_ulong(length) || length > in.length())
        return false;
    s.resize(length);
    return in.read_octet_array(reinterpret_cast<ACE_CDR::Octet*>(&s[0]), length);
}

// The stream carries no field names or tags, so order and widths here must match RawRead exactly;
// a field added to one must be added to the other at the same place.
void RawWrite(const AvatarCharacteristicsMessage& r, ACE_OutputCDR& out)
{
    out.write_ulong(kVersion);
    out.write_ulong(r.correlator);
    out.write_ulong(r.avatarId);
    RawString(out, r.name);
    // The entry count goes first, as it is the reader's only way to know where the pairs end.
    out.write_ulong(ACE_CDR::ULong(r.attributes.size()));
    for (const auto& entry : r.attributes) {
        // Ids travel as signed 32-bit numbers, and RawRead casts them back, so ids of 2^31 and
        // above survive the round trip.
        out.write_long(ACE_CDR::Long(entry.first));
        out.write_float(entry.second);
    }
    out.write_boolean(r.flag);
    out.write_ulong(r.secondNumber);
    out.write_ulong(ACE_CDR::ULong(r.stringAttributes.size()));
    for (const auto& entry : r.stringAttributes) {
        out.write_long(ACE_CDR::Long(entry.first));
        RawString(out, entry.second);
    }
    out.write_ulong(r.inventoryId);
    out.write_long(r.avatarType);
    out.write_boolean(r.genderSet);
    out.write_boolean(r.male);
    RawString(out, r.faction);
    out.write_ulong(r.level);
    out.write_ulong(r.rankingPoints);
    out.write_ulong(r.vehicleId);
    RawString(out, r.defaultArea);
    out.write_ulong(r.levelProgression);
    RawString(out, r.hair);
    RawString(out, r.head);
    out.write_ulong(r.height);
    out.write_ulong(r.weight);
    out.write_float(r.build);
    out.write_ulong(r.thirdNumber);
    out.write_ulong(r.fourthNumber);
    out.write_ulong(ACE_CDR::ULong(r.numberPairs.size()));
    for (const auto& entry : r.numberPairs) {
        out.write_long(entry.first);
        out.write_long(entry.second);
    }
    out.write_long(r.jailDuration);
    RawString(out, r.titleCode);
    out.write_ulong(r.timeToRegenerate);
    RawString(out, r.nationality);
    out.write_boolean(r.nationalityVisible);
}

// Reads in place from a block on the stack, as ours does (the plain
// (bytes, size) constructor would allocate a block every time).
bool RawRead(const char* bytes, std::size_t size, AvatarCharacteristicsMessage& r)
{
    // DONT_DELETE leaves the bytes with the caller, who must keep them alive until the read is
    // done.
    ACE_Data_Block block(size, ACE_Message_Block::MB_DATA, bytes, nullptr, nullptr, ACE_Message_Block::DONT_DELETE,
                         nullptr);
    // The write position is set to size, which marks the whole block as readable. The byte order
    // argument, 1, must equal the one given to the output stream.
    ACE_InputCDR in(&block, ACE_Message_Block::DONT_DELETE, 0, size, 1, 1, 2);
    ACE_CDR::ULong version, count;
    ACE_CDR::Boolean b;
    in.read_ulong(version);
    in.read_ulong(r.correlator);
    in.read_ulong(r.avatarId);
    RawString(in, r.name);
    // The benchmark decodes into the same record each round, and emplace does not replace an
    // existing key, so without the clear old entries would stay.
    r.attributes.clear();
    in.read_ulong(count);
    // A failed read ends the loop, so a corrupt count cannot keep it running long after the data
    // is used up.
    for (ACE_CDR::ULong i = 0; i < count && in.good_bit(); ++i) {
        ACE_CDR::Long id;
        ACE_CDR::Float value;
        in.read_long(id);
        in.read_float(value);
        r.attributes.emplace(std::uint32_t(id), value);
    }
    in.read_boolean(b);
    r.flag = b;
    in.read_ulong(r.secondNumber);
    r.stringAttributes.clear();
    in.read_ulong(count);
    for (ACE_CDR::ULong i = 0; i < count && in.good_bit(); ++i) {
        ACE_CDR::Long id;
        std::string value;
        in.read_long(id);
        RawString(in, value);
        r.stringAttributes.emplace(std::uint32_t(id), std::move(value));
    }
    in.read_ulong(r.inventoryId);
    in.read_long(r.avatarType);
    in.read_boolean(b);
    r.genderSet = b;
    in.read_boolean(b);
    r.male = b;
    RawString(in, r.faction);
    in.read_ulong(r.level);
    in.read_ulong(r.rankingPoints);
    in.read_ulong(r.vehicleId);
    RawString(in, r.defaultArea);
    in.read_ulong(r.levelProgression);
    RawString(in, r.hair);
    RawString(in, r.head);
    in.read_ulong(r.height);
    in.read_ulong(r.weight);
    in.read_float(r.build);
    in.read_ulong(r.thirdNumber);
    in.read_ulong(r.fourthNumber);
    r.numberPairs.clear();
    in.read_ulong(count);
    for (ACE_CDR::ULong i = 0; i < count && in.good_bit(); ++i) {
        ACE_CDR::Long key, value;
        in.read_long(key);
        in.read_long(value);
        r.numberPairs.emplace(key, value);
    }
    in.read_long(r.jailDuration);
    RawString(in, r.titleCode);
    in.read_ulong(r.timeToRegenerate);
    RawString(in, r.nationality);
    in.read_boolean(b);
    r.nationalityVisible = b;
    // A failed stream read clears this bit for good, so it is tested once here and not after each
    // field.
    return in.good_bit();
}

using TST::Comparison;

// The result is in seconds per call; Report multiplies it by 1e9 to print nanoseconds.
double TimeOf(const std::function<void()>& work, int rounds = kRoundsPerSample)
{
    return TST::TimePerCall(work, rounds);
}

// One figure a repetition: the best sample of each side, taken in turn.
void Report(benchmark::State& state, const Comparison& c, const char* what)
{
    state.SetLabel("raw ACE CDR");
    state.counters["min_ratio"] = 0.9;
    // Above 1 ours is the faster one: 900 ns raw against 1000 ns ours gives 0.90, just at the
    // bound.
    state.counters["ratio"] = c.raw / c.ours;
    std::printf("%s: ours %.0f ns, raw %.0f ns, ratio %.2f (needs 0.90)\n", what, c.ours * 1e9, c.raw * 1e9,
                c.raw / c.ours);
}

void EncodeVersusRawCdr(benchmark::State& state)
{
    // Built outside the timed calls, so only the encoding is measured.
    const AvatarCharacteristicsMessage record = MakeRecord();
    Comparison c;
    for (auto _ : state) {
        // Each iteration samples ours and then raw, so a slow change in machine load touches both,
        // and the minimum keeps the least disturbed sample of each.
        c.ours = std::min(c.ours, TimeOf([&] {
            const NET::Data data = MESSAGE::ToDataAtVersion(record, kVersion);
            // Makes the result count as used, so the optimizer cannot remove the encoding.
            benchmark::DoNotOptimize(data.GetBytes());
        }));
        c.raw = std::min(c.raw, TimeOf([&] {
            // The same first block on the stack as ours, and one copy out.
            alignas(16) char block[ACE_CDR::DEFAULT_BUFSIZE];
            // When the stack block is full, ACE continues in further blocks chained behind it,
            // which is why the copy below walks a chain.
            ACE_OutputCDR out(block, sizeof block, 1, nullptr, nullptr, nullptr, 256, 1, 2);
            RawWrite(record, out);
            // total_length sums the whole chain, so the buffer has room for every block copied
            // into it.
            NET::Data data = NET::Data::Allocate(static_cast<unsigned int>(out.total_length()));
            char* bytes = data.GetWritableBytes();
            for (const ACE_Message_Block* b = out.begin(); b; b = b->cont()) {
                std::memcpy(bytes, b->rd_ptr(), b->length());
                bytes += b->length();
            }
            benchmark::DoNotOptimize(data.GetBytes());
        }));
    }
    Report(state, c, "Encoding the characteristics record");
}
// The iteration count is fixed because each iteration already takes averaged samples: 40
// iterations ask for 40 * 1000 = 40,000 encodings a side.
BENCHMARK(EncodeVersusRawCdr)->Unit(benchmark::kMillisecond)->Iterations(40);

void DecodeVersusRawCdr(benchmark::State& state)
{
    // Both decoders read these same bytes, so the raw reader also has to agree with our
    // serializer's layout.
    const NET::Data data = MESSAGE::ToDataAtVersion(MakeRecord(), kVersion);
    // Both records live across all rounds, so each side equally reuses the storage its fields
    // already hold.
    AvatarCharacteristicsMessage ours, raw;
    Comparison c;
    for (auto _ : state) {
        c.ours = std::min(c.ours, TimeOf([&] {
            NET::Serializer::FromData(data, ours);
            benchmark::DoNotOptimize(ours.level);
        }));
        c.raw = std::min(c.raw, TimeOf([&] {
            RawRead(data.GetBytes(), data.GetSize(), raw);
            benchmark::DoNotOptimize(raw.level);
        }));
    }
    // Checked after the timing so that it costs neither side anything. Nationality is the last
    // text in the stream, so a slip in the position of an earlier field is likely to show there.
    if (ours.attributes != raw.attributes || ours.stringAttributes != raw.stringAttributes
        || ours.nationality != raw.nationality)
        state.SkipWithError("decoded records differ");
    Report(state, c, "Decoding the characteristics record");
}
BENCHMARK(DecodeVersusRawCdr)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

BENCHMARK_MAIN();
