// The example record of the container encodings (S32, string, S32, S64, S32
// and two maps from S32 to S32) through ToData and Read, side by side with
// raw ACE CDR writes and reads of the same fields. The raw side is given what
// ours has: a first block on the stack and reads in place from the body. The
// ratios are raw time over ours: each must stay at 0.9 or more.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include <ace/CDR_Stream.h>
#include <benchmark/benchmark.h>

#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/testsupport/BenchComparison.h"

namespace {

const int kRoundsPerSample = 2000;

struct Record
{
    std::int32_t id = 4711;
    std::string name = "Lumenfield avatar";
    std::int32_t level = 42;
    std::int64_t score = 9876543210LL;
    std::int32_t rank = -3;
    std::map<std::int32_t, std::int32_t> attributes{{1, 10}, {2, 20}, {3, 30}, {4, 40}, {5, 50}, {6, 60}};
    std::map<std::int32_t, std::int32_t> items{{-7, 1}, {100, 2}, {2000, 3}, {30000, 4}};

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & id & name & level & score & rank & attributes & items;
    }
    bool operator==(const Record& o) const
    {
        return id == o.id && name == o.name && level == o.level && score == o.score && rank == o.rank
               && attributes == o.attributes && items == o.items;
    }
};

void RawWriteMap(const std::map<std::int32_t, std::int32_t>& map, ACE_OutputCDR& out)
{
    out.write_ulong(ACE_CDR::ULong(map.size()));
    for (const auto& entry : map) {
        out.write_long(entry.first);
        out.write_long(entry.second);
    }
}

void RawReadMap(ACE_InputCDR& in, std::map<std::int32_t, std::int32_t>& map)
{
    map.clear();
    ACE_CDR::ULong count = 0;
    in.read_ulong(count);
    for (ACE_CDR::ULong i = 0; i < count && in.good_bit(); ++i) {
        ACE_CDR::Long key, value;
        in.read_long(key);
        in.read_long(value);
        map.emplace(key, value);
    }
}

std::size_t RawEncode(const Record& record)
{
    // A first block on the stack, as ours has: no allocation for a short body.
    alignas(16) char first[ACE_CDR::DEFAULT_BUFSIZE];
    ACE_Data_Block block(sizeof first, ACE_Message_Block::MB_DATA, first, nullptr, nullptr,
                         ACE_Message_Block::DONT_DELETE, nullptr);
    ACE_OutputCDR out(&block, 1, nullptr, 256, 1, 2);
    out.write_ulong(0);
    out.write_long(record.id);
    out.write_ulong(ACE_CDR::ULong(record.name.size()));
    out.write_octet_array(reinterpret_cast<const ACE_CDR::Octet*>(record.name.data()),
                          ACE_CDR::ULong(record.name.size()));
    out.write_long(record.level);
    out.write_longlong(record.score);
    out.write_long(record.rank);
    RawWriteMap(record.attributes, out);
    RawWriteMap(record.items, out);
    // What a body needs: the bytes in one piece.
    NET::Data data = NET::Data::Allocate(static_cast<unsigned int>(out.total_length()));
    char* to = data.GetWritableBytes();
    for (const ACE_Message_Block* block = out.begin(); block; block = block->cont()) {
        std::copy(block->rd_ptr(), block->rd_ptr() + block->length(), to);
        to += block->length();
    }
    return data.GetSize();
}

bool RawDecode(const NET::Data& data, Record& record)
{
    // Read in place from the body's bytes through a block on the stack, as
    // ours reads: no copy and no allocated block.
    ACE_Data_Block block(data.GetSize(), ACE_Message_Block::MB_DATA, data.GetBytes(), nullptr, nullptr,
                         ACE_Message_Block::DONT_DELETE, nullptr);
    ACE_InputCDR in(&block, ACE_Message_Block::DONT_DELETE, 0, data.GetSize(), 1, 1, 2);
    ACE_CDR::ULong version, length;
    in.read_ulong(version);
    in.read_long(record.id);
    in.read_ulong(length);
    if (length > in.length())
        return false;
    record.name.resize(length);
    in.read_octet_array(reinterpret_cast<ACE_CDR::Octet*>(&record.name[0]), length);
    in.read_long(record.level);
    ACE_CDR::LongLong score;
    in.read_longlong(score);
    record.score = score;
    in.read_long(record.rank);
    RawReadMap(in, record.attributes);
    RawReadMap(in, record.items);
    return in.good_bit();
}

using TST::Comparison;

double TimeOf(const std::function<void()>& work, int rounds = kRoundsPerSample)
{
    return TST::TimePerCall(work, rounds);
}

void Report(benchmark::State& state, const Comparison& c, const char* what)
{
    state.counters["ratio"] = c.raw / c.ours;
    state.counters["min_ratio"] = 0.9;
    state.SetLabel("raw ACE");
    std::printf("%s: ours %.0f ns, raw %.0f ns, ratio %.2f (needs 0.90)\n", what, c.ours * 1e9, c.raw * 1e9,
                c.raw / c.ours);
}

void RecordToDataVersusRawCdr(benchmark::State& state)
{
    const Record record;
    Comparison c;
    for (auto _ : state) {
        c.ours = std::min(c.ours, TimeOf([&] {
            NET::Data data;
            NET::Serializer::ToData(record, data);
            benchmark::DoNotOptimize(data.GetBytes());
        }));
        c.raw = std::min(c.raw, TimeOf([&] { benchmark::DoNotOptimize(RawEncode(record)); }));
    }
    Report(state, c, "Writing the example record");
}
BENCHMARK(RecordToDataVersusRawCdr)->Unit(benchmark::kMillisecond)->Iterations(60);

void RecordReadVersusRawCdr(benchmark::State& state)
{
    NET::Data data;
    NET::Serializer::ToData(Record(), data);
    NET::Message message;
    message.GetApplicationLayer().AddMessage(0x41, data);
    const NET::RefCountedMessage handle(message, 0);
    Record ours, raw;
    Comparison c;
    for (auto _ : state) {
        c.ours = std::min(c.ours, TimeOf([&] {
            handle.Read(ours);
            benchmark::DoNotOptimize(ours.id);
        }));
        c.raw = std::min(c.raw, TimeOf([&] {
            RawDecode(data, raw);
            benchmark::DoNotOptimize(raw.id);
        }));
    }
    if (!(ours == Record()) || !(raw == Record()))
        state.SkipWithError("decoded records differ");
    Report(state, c, "Reading the example record");
}
BENCHMARK(RecordReadVersusRawCdr)->Unit(benchmark::kMillisecond)->Iterations(60);

} // namespace

BENCHMARK_MAIN();
