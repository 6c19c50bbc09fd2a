// A soccer status of 22 avatars: the record's decoding as the action handler
// runs it, beside bare ACE_InputCDR reads of the same fields into the same
// containers.
#include <cstdint>
#include <map>
#include <vector>

#include <ace/CDR_Stream.h>
#include <benchmark/benchmark.h>

#include "golara/src/common/IngameStatus.h"
#include "library/dev/src/net/Serializer.h"

namespace {

// Encodes the body that both benchmarks decode: 22 avatars with ids 1000 to 1021, two period
// scores and one shootout result. The two times compare only as long as both read these same
// bytes.
NET::Data MakeStatusBody()
{
    Golara::IngameStatus status;
    status.state = 1;
    for (std::uint32_t i = 0; i < 22; ++i) {
        status.AddAvatar(1000 + i);
        status.SetAvatarPosAndDir(1000 + i, SPM::V3d(float(i), 0, 2), SPM::V3d(0, 0, 1));
        status.SetAvatarCardEndTime(1000 + i, 5000 + i);
    }
    status.UpdatePeriodScore(1, 1, 2);
    status.UpdatePeriodScore(2, 2, 1);
    status.SetPenaltyShootoutResult(0, 1);
    NET::Serializer::OArchive ar;
    // Written ahead of the record, because both decoders take the version off the stream first.
    NET::Serializer::WriteVersion(0, ar);
    status.serialize(ar, 0);
    return NET::Serializer::GetData(ar);
}

// Times making, decoding and destroying one record. The body is built once before the loop, so
// encoding it is not measured.
void BM_StatusDecode(benchmark::State& state)
{
    const NET::Data body = MakeStatusBody();
    for (auto _ : state) {
        Golara::IngameStatus status;
        // A new archive for each round, since reading uses one up; the body it reads outlives the
        // loop.
        NET::Serializer::IArchive ar(body, NET::Serializer::Borrowed());
        NET::Serializer::ReadVersion(ar);
        status.serialize(ar, ar.version);
        // Makes the result count as used, so that the compiler cannot drop the decoding.
        benchmark::DoNotOptimize(status.matchTime);
    }
}
BENCHMARK(BM_StatusDecode);

// One avatar's fields in stream order. It is a plain aggregate, so BareAvatar{} sets them all to
// zero.
struct BareAvatar
{
    float pos[3];
    float dir[3];
    ACE_CDR::Long card;
    ACE_CDR::ULongLong cardEndTime;
    ACE_CDR::ULong cardCounter;
    ACE_CDR::Boolean flags[4];
};

// Reads a count and then that many numbers. The vector is cleared first because the caller may
// pass one that already holds default values, as mainScore does with its two zeros.
void ReadBareVector(ACE_InputCDR& in, std::vector<std::int32_t>& values)
{
    ACE_CDR::ULong count = 0;
    in.read_ulong(count);
    values.clear();
    for (ACE_CDR::ULong i = 0; i < count; ++i) {
        ACE_CDR::Long value = 0;
        in.read_long(value);
        values.push_back(value);
    }
}

// The same fields in the same order, the record's defaults made alike.
void BM_BareStatusReads(benchmark::State& state)
{
    const NET::Data body = MakeStatusBody();
    for (auto _ : state) {
        // The stream is read in the machine's own byte order; 1 and 2 are the major and minor
        // version of the encoding.
        ACE_InputCDR in(body.GetBytes(), body.GetSize(), ACE_CDR_BYTE_ORDER, 1, 2);
        ACE_CDR::ULong version = 0, count = 0;
        ACE_CDR::Boolean aftermatch = 0;
        in.read_ulong(version);
        in.read_boolean(aftermatch);
        std::vector<std::int32_t> mainScore{0, 0};
        ReadBareVector(in, mainScore);
        // Made with one period of two zeros and emptied at once, so that the cost of the record's
        // default is paid here too.
        std::vector<std::vector<std::int32_t>> periods{{0, 0}};
        periods.clear();
        in.read_ulong(count);
        for (ACE_CDR::ULong i = 0; i < count; ++i) {
            // The empty period goes into the list first and is filled in place, so no finished
            // vector has to be copied.
            periods.emplace_back();
            ReadBareVector(in, periods.back());
        }
        ACE_CDR::Long matchState = 0;
        in.read_long(matchState);
        std::map<std::uint32_t, BareAvatar> avatars;
        in.read_ulong(count);
        for (ACE_CDR::ULong i = 0; i < count; ++i) {
            ACE_CDR::ULong id = 0;
            in.read_ulong(id);
            BareAvatar avatar{};
            in.read_float_array(avatar.pos, 3);
            in.read_float_array(avatar.dir, 3);
            in.read_long(avatar.card);
            in.read_ulonglong(avatar.cardEndTime);
            in.read_ulong(avatar.cardCounter);
            in.read_boolean_array(avatar.flags, 4);
            // On a repeated id the first entry would stay; the ids here differ, so 22 entries
            // result.
            avatars.try_emplace(id, avatar);
        }
        // Room for the remaining fields. The reads below use words 0 to 21, bools 0 to 3 and all
        // 30 floats of vectors.
        ACE_CDR::ULong words[64];
        ACE_CDR::Boolean bools[8];
        ACE_CDR::Float vectors[30];
        ACE_CDR::Double transition = 0;
        ACE_CDR::UShort teams[3];
        std::vector<bool> results;
        in.read_ulong(words[0]);
        in.read_ulong(words[1]);
        in.read_boolean(bools[0]);
        in.read_ulong(words[2]);
        in.read_boolean(bools[1]);
        // CDR aligns a double to 8 bytes, so the padding skipped here depends on what was read
        // before. Dropping or moving an earlier read would shift this one and those after it.
        in.read_double(transition);
        in.read_float_array(vectors, 3);
        in.read_ulong(words[3]);
        in.read_ulong(words[4]);
        in.read_ulong(words[5]);
        in.read_float_array(vectors + 3, 3);
        in.read_boolean(bools[2]);
        in.read_ulong(words[6]);
        // Read one at a time, because a std::vector<bool> has no array of booleans that a bulk
        // read could fill.
        in.read_ulong(count);
        for (ACE_CDR::ULong i = 0; i < count; ++i) {
            ACE_CDR::Boolean result = 0;
            in.read_boolean(result);
            results.push_back(result != 0);
        }
        in.read_ulong(words[7]);
        in.read_ulong(words[8]);
        in.read_ushort(teams[0]);
        in.read_ulong(words[9]);
        in.read_float_array(vectors + 6, 6);
        in.read_ulong(words[10]);
        in.read_float_array(vectors + 12, 6);
        in.read_ulong(words[11]);
        in.read_ushort(teams[1]);
        in.read_ulong(words[12]);
        in.read_ulong(words[13]);
        in.read_ushort(teams[2]);
        in.read_boolean(bools[3]);
        in.read_ulong(words[14]);
        in.read_float_array(vectors + 18, 6);
        in.read_ulong(words[15]);
        in.read_float_array(vectors + 24, 6);
        for (int i = 16; i < 22; ++i)
            in.read_ulong(words[i]);
        benchmark::DoNotOptimize(words);
        benchmark::DoNotOptimize(vectors);
        benchmark::DoNotOptimize(avatars);
        benchmark::DoNotOptimize(results);
        benchmark::DoNotOptimize(periods);
    }
}
BENCHMARK(BM_BareStatusReads);

} // namespace

BENCHMARK_MAIN();
