// A move action encoded and decoded through the serializer, side by side
// with raw ACE CDR writes and reads of the same 17 fields. The ratios are raw
// time over ours: each must stay at 0.9 or more.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include <ace/CDR_Stream.h>
#include <benchmark/benchmark.h>

#include "sledra/src/common/Actions.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/testsupport/BenchComparison.h"

namespace {

using Sledra::Common::MoveAction;

// Passed for both sides alike, so their times per call compare.
const int kRoundsPerSample = 2000;

// The fields set here differ from their defaults, so a decoder that skipped one would fail the
// check after the decoding loop. dirUp and dirAt keep their defaults.
MoveAction Sample()
{
    MoveAction move;
    move.SetAvatarId(12);
    move.SetDate(123456789);
    move.pos = {120.5f, -30.0f, 4000.25f};
    move.speed = {1.0f, 2.0f, 3.0f};
    move.inputs = 5;
    move.prevLocatorIndex = 42;
    return move;
}

// Plain ACE on the footing ours has: the first block on the stack.
struct RawOutput
{
    alignas(16) char bytes[ACE_CDR::DEFAULT_BUFSIZE];
    // DONT_DELETE because the buffer is a member, not heap memory that ACE may free. The block has
    // to be declared before `out`, which is built on it.
    ACE_Data_Block block{sizeof bytes, ACE_Message_Block::MB_DATA, bytes, nullptr, nullptr,
                         ACE_Message_Block::DONT_DELETE, nullptr};
    ACE_OutputCDR out{&block, 1, nullptr, 256, 1, 2};
};

void RawWrite(const MoveAction& move, ACE_OutputCDR& out)
{
    // The version, which the serializer writes ahead of the fields. With the id, the date, twelve
    // floats, the inputs and the locator it makes the 17 fields.
    out.write_ulong(0);
    out.write_ulong(move.GetAvatarId());
    out.write_ulonglong(move.GetDate());
    // The same order as MoveAction::serialize; the raw decoder reads bodies that the serializer
    // wrote, so the layouts must agree.
    for (const SPM::V3d* v : {&move.pos, &move.speed, &move.dirUp, &move.dirAt}) {
        out.write_float(v->x);
        out.write_float(v->y);
        out.write_float(v->z);
    }
    out.write_octet(move.inputs);
    out.write_ulong(move.prevLocatorIndex);
}

void RawEncode(const MoveAction& move)
{
    RawOutput raw;
    RawWrite(move, raw.out);
    NET::Data data = NET::Data::Allocate(static_cast<unsigned int>(raw.out.total_length()));
    char* bytes = data.GetWritableBytes();
    // The stream may have grown into a chain of blocks, so they are copied one after another into
    // a buffer of their total length.
    for (const ACE_Message_Block* block = raw.out.begin(); block; block = block->cont()) {
        std::memcpy(bytes, block->rd_ptr(), block->length());
        bytes += block->length();
    }
    // Keeps the compiler from dropping the encoding as unused work.
    benchmark::DoNotOptimize(data.GetBytes());
}

bool RawDecode(const NET::Data& body, MoveAction& move)
{
    // Wraps the body's bytes without a copy; DONT_DELETE leaves them owned by `body`, which has to
    // outlive the stream.
    ACE_Data_Block block(body.GetSize(), ACE_Message_Block::MB_DATA, body.GetBytes(), nullptr, nullptr,
                         ACE_Message_Block::DONT_DELETE, nullptr);
    // Reading starts at 0 and the write position is the body's size, so the whole body counts as
    // readable.
    ACE_InputCDR in(&block, ACE_Message_Block::DONT_DELETE, 0, body.GetSize(), 1, 1, 2);
    ACE_CDR::ULong version, avatarId, prevLocatorIndex;
    ACE_CDR::ULongLong date;
    // Read only to step past it to the avatar's id.
    in.read_ulong(version);
    in.read_ulong(avatarId);
    in.read_ulonglong(date);
    for (SPM::V3d* v : {&move.pos, &move.speed, &move.dirUp, &move.dirAt}) {
        in.read_float(v->x);
        in.read_float(v->y);
        in.read_float(v->z);
    }
    in.read_octet(move.inputs);
    in.read_ulong(prevLocatorIndex);
    move.SetAvatarId(avatarId);
    move.SetDate(date);
    move.prevLocatorIndex = prevLocatorIndex;
    benchmark::ClobberMemory();
    return in.good_bit();
}

void OurEncode(const MoveAction& move)
{
    // A new buffer holder for each call, so the cost of the output's memory is counted here as it
    // is in RawEncode.
    NET::Data data;
    NET::Serializer::ToData(move, data);
    benchmark::DoNotOptimize(data.GetBytes());
}

void OurDecode(const NET::Data& body, MoveAction& move)
{
    NET::Serializer::FromData(body, move);
    benchmark::DoNotOptimize(move.prevLocatorIndex);
}

void Report(benchmark::State& state, const TST::Comparison& c, const char* what)
{
    state.SetLabel("raw ACE CDR");
    state.counters["min_ratio"] = 0.9;
    // Above 1 the serializer is the faster one: 100 ns against 95 ns raw gives 0.95, which meets
    // the limit of 0.9.
    state.counters["ratio"] = c.raw / c.ours;
    std::printf("%s: ours %.0f ns, raw %.0f ns, ratio %.2f (needs 0.90)\n", what, c.ours * 1e9, c.raw * 1e9,
                c.raw / c.ours);
}

void EncodeVersusRawCdr(benchmark::State& state)
{
    const MoveAction move = Sample();
    TST::Comparison c;
    for (auto _ : state) {
        // Both sides are timed in the same iteration, so a slow spell of the machine touches both.
        // The minimum is kept because disturbances only add time.
        c.ours = std::min(c.ours, TST::TimePerCall([&] { OurEncode(move); }, kRoundsPerSample));
        c.raw = std::min(c.raw, TST::TimePerCall([&] { RawEncode(move); }, kRoundsPerSample));
    }
    Report(state, c, "Encoding a move");
}
BENCHMARK(EncodeVersusRawCdr)->Unit(benchmark::kMillisecond)->Iterations(60);

void DecodeVersusRawCdr(benchmark::State& state)
{
    NET::Data body;
    // Both decoders read this one body, written by the serializer.
    NET::Serializer::ToData(Sample(), body);
    MoveAction ours, raw;
    TST::Comparison c;
    for (auto _ : state) {
        c.ours = std::min(c.ours, TST::TimePerCall([&] { OurDecode(body, ours); }, kRoundsPerSample));
        c.raw = std::min(c.raw, TST::TimePerCall([&] { RawDecode(body, raw); }, kRoundsPerSample));
    }
    const MoveAction expected = Sample();
    // Checked after the timing, so the comparison is not part of it. A decoder that was quick but
    // wrong makes the benchmark an error, and the message names the side that differs.
    if (!(ours == expected) || !(raw == expected))
        state.SkipWithError(ours == expected ? "raw decoded move differs" : "our decoded move differs");
    Report(state, c, "Decoding a move");
}
BENCHMARK(DecodeVersusRawCdr)->Unit(benchmark::kMillisecond)->Iterations(60);

} // namespace

BENCHMARK_MAIN();
