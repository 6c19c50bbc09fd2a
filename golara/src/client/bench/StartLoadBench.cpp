// A soccer start-load of 22 positions: the record's decoding as the start-load
// handler runs it, beside bare ACE_InputCDR reads of the same fields.
#include <cstdint>
#include <map>

#include <ace/CDR_Stream.h>
#include <benchmark/benchmark.h>

#include "golara/src/common/GolaraStartLoadingMessage.h"
#include "library/dev/src/net/Serializer.h"

namespace {

// Encodes 11 human positions, ids 100 to 110, and 11 AI positions, ids 200 to 210. The AI ones
// alternate between managers 1 and 2: even i goes to 1 and odd i to 2, which gives them 6 and 5
// positions.
NET::Data MakeBody()
{
    Golara::StartLoadingMessage record;
    for (std::uint32_t i = 0; i < 11; ++i)
        record.AddHumanPosition(100 + i, static_cast<std::int32_t>(i));
    for (std::uint32_t i = 0; i < 11; ++i)
        record.AddAIPosition(1 + i % 2, 200 + i, static_cast<std::int32_t>(i));
    NET::Serializer::OArchive ar;
    NET::Serializer::WriteVersion(0, ar);
    record.serialize(ar, 0);
    return NET::Serializer::GetData(ar);
}

// Times making, decoding and destroying a record; taking off the time of BM_RecordOnly leaves
// roughly the decoding.
void BM_RecordDecode(benchmark::State& state)
{
    const NET::Data body = MakeBody();
    for (auto _ : state) {
        Golara::StartLoadingMessage record;
        // Made inside the loop because reading uses the archive up.
        NET::Serializer::IArchive ar(body);
        NET::Serializer::ReadVersion(ar);
        record.serialize(ar, ar.version);
        benchmark::DoNotOptimize(record.nbrPlayer);
    }
}
BENCHMARK(BM_RecordDecode);

// What the record costs without decoding: made and destroyed.
void BM_RecordOnly(benchmark::State& state)
{
    for (auto _ : state) {
        Golara::StartLoadingMessage record;
        // Without this use the compiler could remove the unused record, and the loop would time
        // nothing.
        benchmark::DoNotOptimize(record.nbrPlayer);
    }
}
BENCHMARK(BM_RecordOnly);

// The same fields into the same containers, read straight from the stream
// (the tail of the common body is empty here).
void BM_BareCdrReads(benchmark::State& state)
{
    const NET::Data body = MakeBody();
    for (auto _ : state) {
        ACE_InputCDR in(body.GetBytes(), body.GetSize(), ACE_CDR_BYTE_ORDER, 1, 2);
        ACE_CDR::ULong version = 0, avatars = 0, gameType = 0, count = 0;
        in.read_ulong(version);
        in.read_ulong(avatars);
        in.read_ulong(gameType);
        std::map<std::uint32_t, std::int32_t> humans;
        in.read_ulong(count);
        for (ACE_CDR::ULong i = 0; i < count; ++i) {
            ACE_CDR::ULong id = 0;
            ACE_CDR::Long job = 0;
            in.read_ulong(id);
            in.read_long(job);
            humans.try_emplace(id, job);
        }
        // Nested as on the wire: a count of managers, then for each its id, its own count and that
        // many pairs of id and job.
        std::map<std::uint32_t, std::map<std::uint32_t, std::int32_t>> managers;
        in.read_ulong(count);
        for (ACE_CDR::ULong m = 0; m < count; ++m) {
            ACE_CDR::ULong manager = 0, inner = 0;
            in.read_ulong(manager);
            in.read_ulong(inner);
            // Makes the manager's empty map on first sight, so one with no positions would still
            // get an entry.
            auto& positions = managers[manager];
            for (ACE_CDR::ULong i = 0; i < inner; ++i) {
                ACE_CDR::ULong id = 0;
                ACE_CDR::Long job = 0;
                in.read_ulong(id);
                in.read_long(job);
                positions.try_emplace(id, job);
            }
        }
        // The 15 words that follow the managers. Their number must keep up with the record's
        // fields, or this loop no longer reads the same data as BM_RecordDecode.
        ACE_CDR::ULong options[9 + 6];
        for (ACE_CDR::ULong& option : options)
            in.read_ulong(option);
        benchmark::DoNotOptimize(options);
        benchmark::DoNotOptimize(humans);
        benchmark::DoNotOptimize(managers);
    }
}
BENCHMARK(BM_BareCdrReads);

} // namespace

BENCHMARK_MAIN();
