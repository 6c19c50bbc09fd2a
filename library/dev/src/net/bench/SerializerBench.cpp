// The worked 56-byte body encoded and decoded, and a packet of 20 of them
// framed and parsed back, side by side with raw ACE CDR writes and reads of
// the same fields (and, for the packet, bodies of their own framed by hand). The ratios are
// raw time over ours, the throughput we keep: each must stay at 0.9 or more.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include <ace/CDR_Stream.h>
#include <benchmark/benchmark.h>

#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/Protocol.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/net/tests/support/WorkedBody.h"
#include "library/dev/src/testsupport/BenchComparison.h"

namespace {

using NETTEST::WorkedBody;

const int kMessagesPerPacket = 20;
const int kRoundsPerSample = 1000;

// Plain ACE on the footing ours has: the first block on the stack (ACE's
// default size), ACE chaining more only when it needs them.
struct RawOutput
{
    // Zeroed only for the check of the bytes: ACE leaves its padding as the
    // block had it, which on the stack is whatever was there.
    explicit RawOutput(bool zeroed = false)
    {
        if (zeroed)
            std::memset(bytes, 0, sizeof bytes);
    }
    alignas(16) char bytes[ACE_CDR::DEFAULT_BUFSIZE];
    ACE_Data_Block block{sizeof bytes, ACE_Message_Block::MB_DATA, bytes, nullptr, nullptr,
                         ACE_Message_Block::DONT_DELETE, nullptr};
    ACE_OutputCDR out{&block, 1, nullptr, 256, 1, 2};
};

void RawWrite(const WorkedBody& body, ACE_OutputCDR& out)
{
    out.write_ulong(2);
    out.write_octet(body.small);
    out.write_ulong(body.number);
    out.write_ulong(ACE_CDR::ULong(body.text.size()));
    out.write_octet_array(reinterpret_cast<const ACE_CDR::Octet*>(body.text.data()), ACE_CDR::ULong(body.text.size()));
    out.write_ushort(body.shortNumber);
    out.write_boolean(body.flag);
    out.write_ulonglong(body.wide);
    out.write_ulong(ACE_CDR::ULong(body.numbers.size()));
    for (const std::uint32_t number : body.numbers)
        out.write_ulong(number);
    out.write_ulong(ACE_CDR::ULong(body.table.size()));
    for (const auto& entry : body.table) {
        out.write_long(entry.first);
        out.write_long(entry.second);
    }
}

// Reads in place from a block on the stack, as ours does (the plain
// (bytes, size) constructor would allocate a block every time).
bool RawRead(const char* bytes, std::size_t size, WorkedBody& body)
{
    ACE_Data_Block block(size, ACE_Message_Block::MB_DATA, bytes, nullptr, nullptr, ACE_Message_Block::DONT_DELETE,
                         nullptr);
    ACE_InputCDR in(&block, ACE_Message_Block::DONT_DELETE, 0, size, 1, 1, 2);
    ACE_CDR::ULong version, length, count;
    in.read_ulong(version);
    in.read_octet(body.small);
    in.read_ulong(body.number);
    in.read_ulong(length);
    if (length > in.length())
        return false;
    body.text.resize(length);
    in.read_octet_array(reinterpret_cast<ACE_CDR::Octet*>(&body.text[0]), length);
    in.read_ushort(body.shortNumber);
    ACE_CDR::Boolean flag;
    in.read_boolean(flag);
    body.flag = flag;
    ACE_CDR::ULongLong wide;
    in.read_ulonglong(wide);
    body.wide = wide;
    in.read_ulong(count);
    body.numbers.clear();
    for (ACE_CDR::ULong i = 0; i < count; ++i) {
        ACE_CDR::ULong number;
        in.read_ulong(number);
        body.numbers.push_back(number);
    }
    in.read_ulong(count);
    body.table.clear();
    for (ACE_CDR::ULong i = 0; i < count; ++i) {
        ACE_CDR::Long key, value;
        in.read_long(key);
        in.read_long(value);
        body.table.emplace(key, value);
    }
    return in.good_bit();
}

// --- one body ---

void OurEncode(const WorkedBody& body)
{
    NET::Data data;
    NET::Serializer::ToData(body, data);
    benchmark::DoNotOptimize(data.GetBytes());
}

// Written, then copied out into a body of its own, as ours hands one back.
void RawEncode(const WorkedBody& body)
{
    RawOutput raw;
    RawWrite(body, raw.out);
    NET::Data data = NET::Data::Allocate(static_cast<unsigned int>(raw.out.total_length()));
    char* bytes = data.GetWritableBytes();
    for (const ACE_Message_Block* block = raw.out.begin(); block; block = block->cont()) {
        std::memcpy(bytes, block->rd_ptr(), block->length());
        bytes += block->length();
    }
    benchmark::DoNotOptimize(data.GetBytes());
}

void OurDecode(const NET::RefCountedMessage& message, WorkedBody& body)
{
    message.Read(body);
    benchmark::DoNotOptimize(body.number);
}

// --- a packet of 20 ---

void OurPacket(const WorkedBody& body, std::vector<char>& buffer, const NET::Protocol& protocol, WorkedBody& read)
{
    NET::Message message;
    message.GetSessionLayer().SetCorrelator(7);
    for (int i = 0; i < kMessagesPerPacket; ++i) {
        NET::Data data;
        NET::Serializer::ToData(body, data);
        // Handed over, as the raw side's bodies are: no count raised and dropped.
        message.GetApplicationLayer().AddMessage(0x41, std::move(data));
    }
    const unsigned int size = protocol.GetPacketSize(message);
    buffer.resize(size);
    protocol.WritePacket(message, buffer.data(), size);

    NET::Message received;
    protocol.ReadPacket(buffer.data(), size, received);
    for (int i = 0; i < kMessagesPerPacket; ++i)
        NET::RefCountedMessage(received, std::uint32_t(i)).Read(read);
    benchmark::DoNotOptimize(read.number);
}

// The same packet by hand, with the work ours has: each message written into
// a body of its own (a message exists before the packet that carries it),
// the packet then framed from the bodies, its header fields written and read
// in place, each body copied out of the packet into an aligned buffer before
// it is read.
void RawPacket(const WorkedBody& body, std::vector<char>& buffer, std::vector<char>& scratch, WorkedBody& read,
               bool zeroed = false)
{
    NET::Data bodies[kMessagesPerPacket];
    for (NET::Data& data : bodies) {
        RawOutput raw(zeroed);
        RawWrite(body, raw.out);
        data = NET::Data::Allocate(static_cast<unsigned int>(raw.out.total_length()));
        char* bytes = data.GetWritableBytes();
        for (const ACE_Message_Block* block = raw.out.begin(); block; block = block->cont()) {
            std::memcpy(bytes, block->rd_ptr(), block->length());
            bytes += block->length();
        }
    }
    buffer.resize(14 + kMessagesPerPacket * (3 + 56));
    char* out = buffer.data() + 14;
    for (const NET::Data& data : bodies) {
        const std::uint16_t length = std::uint16_t(data.GetSize());
        std::memcpy(out, &length, 2);
        out[2] = 0x41;
        std::memcpy(out + 3, data.GetBytes(), data.GetSize());
        out += 3 + data.GetSize();
    }
    const std::uint16_t magic = 0xB7C2, flags = 0x40, sequence = 0;
    const std::uint16_t total = std::uint16_t(out - buffer.data() - 4);
    const std::uint32_t correlator = 7;
    char* header = buffer.data();
    std::memcpy(header, &magic, 2);
    std::memcpy(header + 2, &total, 2);
    header[4] = 0;
    std::memcpy(header + 5, &flags, 2);
    std::memcpy(header + 7, &sequence, 2);
    std::memcpy(header + 9, &correlator, 4);
    header[13] = char(kMessagesPerPacket);

    const char* in = buffer.data();
    std::uint16_t readMagic, readTotal, readFlags, readSequence;
    std::uint32_t readCorrelator;
    std::memcpy(&readMagic, in, 2);
    std::memcpy(&readTotal, in + 2, 2);
    std::memcpy(&readFlags, in + 5, 2);
    std::memcpy(&readSequence, in + 7, 2);
    std::memcpy(&readCorrelator, in + 9, 4);
    benchmark::DoNotOptimize(readMagic + readTotal + readFlags + readSequence + readCorrelator);
    const int count = static_cast<unsigned char>(in[13]);
    in += 14;
    for (int i = 0; i < count; ++i) {
        std::uint16_t length;
        std::memcpy(&length, in, 2);
        in += 3;
        std::memcpy(scratch.data(), in, length);
        in += length;
        RawRead(scratch.data(), length, read);
    }
    benchmark::DoNotOptimize(read.number);
}

// Best of several samples of each (one figure a repetition), taken in turn, so that a busy moment of
// the machine does not favour either side.
using TST::Comparison;

double TimeOf(const std::function<void()>& work, int rounds = kRoundsPerSample)
{
    return TST::TimePerCall(work, rounds);
}

void Report(benchmark::State& state, const Comparison& c, double bytes, const char* what)
{
    state.SetLabel("raw ACE CDR");
    state.counters["min_ratio"] = 0.9;
    state.counters["ours_MBps"] = bytes / c.ours / 1e6;
    state.counters["raw_MBps"] = bytes / c.raw / 1e6;
    state.counters["ratio"] = c.raw / c.ours;
    std::printf("%s: ours %.0f ns, raw %.0f ns, ratio %.2f (needs 0.90)\n", what, c.ours * 1e9, c.raw * 1e9,
                c.raw / c.ours);
}

void EncodeVersusRawCdr(benchmark::State& state)
{
    const WorkedBody body;
    Comparison c;
    for (auto _ : state) {
        c.ours = std::min(c.ours, TimeOf([&] { OurEncode(body); }));
        c.raw = std::min(c.raw, TimeOf([&] { RawEncode(body); }));
    }
    Report(state, c, 56, "Encoding the 56-byte body");
}
BENCHMARK(EncodeVersusRawCdr)->Unit(benchmark::kMillisecond)->Iterations(60);

void DecodeVersusRawCdr(benchmark::State& state)
{
    NET::Data data;
    NET::Serializer::ToData(WorkedBody(), data);
    NET::Message message;
    message.GetApplicationLayer().AddMessage(0x41, data);
    const NET::RefCountedMessage handle(message, 0);
    WorkedBody ours, raw;
    Comparison c;
    for (auto _ : state) {
        c.ours = std::min(c.ours, TimeOf([&] { OurDecode(handle, ours); }));
        c.raw = std::min(c.raw, TimeOf([&] { RawRead(data.GetBytes(), data.GetSize(), raw); }));
    }
    if (!(ours == WorkedBody()) || !(raw == WorkedBody()))
        state.SkipWithError("decoded bodies differ");
    Report(state, c, 56, "Decoding the 56-byte body");
}
BENCHMARK(DecodeVersusRawCdr)->Unit(benchmark::kMillisecond)->Iterations(60);

void PacketVersusRawCdr(benchmark::State& state)
{
    const WorkedBody body;
    const std::unique_ptr<NET::Protocol> protocol = NET::Protocol::CreateDefault();
    std::vector<char> ourBuffer, rawBuffer, scratch(64);
    WorkedBody ours, raw;
    Comparison c;
    for (auto _ : state) {
        c.ours = std::min(c.ours, TimeOf([&] { OurPacket(body, ourBuffer, *protocol, ours); }) );
        c.raw = std::min(c.raw, TimeOf([&] { RawPacket(body, rawBuffer, scratch, raw); }));
    }
    // Ours against the same packet with its padding zeroed, as ours has it.
    std::vector<char> expected;
    RawPacket(body, expected, scratch, raw, true);
    if (ourBuffer != expected || !(ours == WorkedBody()) || !(raw == WorkedBody()))
        state.SkipWithError("packets differ");
    Report(state, c, double(ourBuffer.size()), "A packet of 20 bodies framed and parsed");
}
BENCHMARK(PacketVersusRawCdr)->Unit(benchmark::kMillisecond)->Iterations(60);

} // namespace

BENCHMARK_MAIN();
