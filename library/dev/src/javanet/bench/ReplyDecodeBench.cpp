// A reply of 1000 records (long, longlong, 16-byte string, boolean) through
// the reply-handler frame of the test service (settling, decoding, listener)
// beside raw ACE_InputCDR reads of the same fields into the same vector
// (ratio raw time over ours: must stay at 0.9 or more).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <ace/CDR_Stream.h>
#include <benchmark/benchmark.h>
#include <log4cxx/logger.h>

#include "javanet/TestService.h"
#include "net/Message.h"
#include "net/Network.h"
#include "net/Serializer.h"

namespace {

using JavaNET::TestService::Entry;

const int kDecodesPerSample = 200;

double TimeDecodes(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kDecodesPerSample; ++i)
        work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kDecodesPerSample;
}

class EntriesListener : public JavaNET::TestService::TestServiceResponseHandler
{
public:
    void HandleError(unsigned int, int, int, const std::string&) override { ++errors; }
    void HandleTimeout(unsigned int) override { ++errors; }
    void Entries(unsigned int, const std::vector<Entry>& result) override
    {
        count = result.size();
        last = result.empty() ? 0 : result.back().amount;
    }
    std::size_t count = 0;
    std::int64_t last = 0;
    int errors = 0;
};

NET::Data MakeReply()
{
    std::vector<Entry> entries(1000);
    for (int i = 0; i < 1000; ++i) {
        entries[i].id = i;
        entries[i].amount = 1000000007LL * i;
        entries[i].name = "entry-name-" + std::to_string(10000 + i);
        entries[i].name.resize(16, '.');
        entries[i].flag = i % 3 == 0;
    }
    NET::Data body;
    NET::Serializer::ToData(entries, body);
    return body;
}

// The same fields by ACE's own readers: no version check, the string
// bounded as ours.
bool RawDecode(const NET::Data& body, std::vector<Entry>& out)
{
    ACE_InputCDR in(body.GetBytes(), body.GetSize(), ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN, 1, 2);
    ACE_CDR::ULong version = 0;
    ACE_CDR::ULong count = 0;
    if (!in.read_ulong(version) || !in.read_ulong(count))
        return false;
    for (ACE_CDR::ULong i = 0; i < count; ++i) {
        Entry entry;
        ACE_CDR::Long id = 0;
        ACE_CDR::LongLong amount = 0;
        ACE_CDR::ULong length = 0;
        ACE_CDR::Boolean flag = false;
        if (!in.read_long(id) || !in.read_longlong(amount) || !in.read_ulong(length) || length > in.length())
            return false;
        entry.name.resize(length);
        if ((length && !in.read_char_array(&entry.name[0], length)) || !in.read_boolean(flag))
            return false;
        entry.id = id;
        entry.amount = amount;
        entry.flag = flag;
        out.push_back(std::move(entry));
    }
    return true;
}

void FrameDecodeVersusRawCdr(benchmark::State& state)
{
    NET::Initialize();
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getWarn());
    EntriesListener listener;
    JavaNET::TestService::TestService tst(listener);
    NET::MessageHandler* const handler = tst.GetNetworkInterface().GetMessageHandler(13);
    NET::Message packet;
    packet.Create();
    packet.GetApplicationLayer().AddMessage(13, MakeReply());
    packet.GetSessionLayer().SetCorrelator(7);
    const NET::RefCountedMessage reply(packet, 0);
    const NET::Data& body = packet.GetApplicationLayer().GetMessages()[0].second;

    double ours = 1e30;
    double raw = 1e30;
    bool rawFailed = false;
    for (auto _ : state) {
        ours = std::min(ours, TimeDecodes([&] {
            tst.GetRequestManager().RegisterRequest(7, 1, 0);
            handler->HandleMessage(1, reply);
            benchmark::DoNotOptimize(listener.last);
        }));
        raw = std::min(raw, TimeDecodes([&] {
            std::vector<Entry> entries;
            rawFailed |= !RawDecode(body, entries);
            benchmark::DoNotOptimize(entries.data());
        }));
    }
    if (listener.errors || listener.count != 1000 || rawFailed)
        state.SkipWithError("a decode failed");
    state.counters["ratio"] = raw / ours;
    std::printf("Reply of 1000 records: ours %.1f us, raw %.1f us, ratio %.2f (needs 0.90)\n", ours * 1e6,
                raw * 1e6, raw / ours);
}
BENCHMARK(FrameDecodeVersusRawCdr)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

BENCHMARK_MAIN();
