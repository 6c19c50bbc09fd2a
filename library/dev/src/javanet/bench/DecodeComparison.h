#pragma once
// What the reply benchmarks share: a reply through the proxy's handler of its
// command (settling, decoding, the listener) beside a raw decoder of the same
// body, the best sample of each, the ratio raw time over ours as a counter.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>

#include <benchmark/benchmark.h>

#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/NetLog.h"
#include "library/dev/src/testsupport/BenchComparison.h"

namespace JAVANETBENCH {

const int kDecodesPerSample = 200;

inline double TimeDecodes(const std::function<void()>& work)
{
    return TST::TimePerCall(work, kDecodesPerSample);
}

// The listener counts its errors and the records of the last result.
template <class Listener, class Proxy>
void CompareDecodes(benchmark::State& state, const char* what, Listener& listener, Proxy& proxy, std::uint8_t command,
                    const NET::Data& reply, std::size_t expected,
                    const std::function<bool(const NET::Data&)>& rawDecode)
{
    NET::MessageHandler* const handler = proxy.GetNetworkInterface().GetMessageHandler(command);
    NET::Message packet;
    packet.Create();
    packet.GetApplicationLayer().AddMessage(command, reply);
    packet.GetSessionLayer().SetCorrelator(7);
    const NET::RefCountedMessage message(packet, 0);
    const NET::Data& body = packet.GetApplicationLayer().GetMessages()[0].second;
    // The request is settled on a stream the benchmark never opened: the
    // network interface's line about closing it would be written per reply.
    NET::GetLogger()->setLevel(log4cxx::Level::getOff());

    double ours = 1e30;
    double raw = 1e30;
    bool rawFailed = false;
    for (auto _ : state) {
        ours = std::min(ours, TimeDecodes([&] {
            proxy.GetRequestManager().RegisterRequest(7, 1, 0);
            handler->HandleMessage(1, message);
            benchmark::DoNotOptimize(listener.count);
        }));
        raw = std::min(raw, TimeDecodes([&] { rawFailed |= !rawDecode(body); }));
    }
    if (listener.errors || listener.count != expected || rawFailed)
        state.SkipWithError("a decode failed");
    state.counters["ratio"] = raw / ours;
    std::printf("%s: ours %.1f us, raw %.1f us, ratio %.2f (needs 0.90)\n", what, ours * 1e6, raw * 1e6, raw / ours);
}

} // namespace JAVANETBENCH
