// A generated call's body (S32, S64, string, sequence of 16 S32) written by
// the generated writer, side by side with raw ACE CDR writes of the same
// fields (ratio raw time over ours: must stay at 0.9 or more); and one call
// down the whole proxy road over loopback (stub, main connection, fake proxy
// service, back to the handler) beside a bare ACE socket round trip of the
// same byte counts (the ratio is stated).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <ace/CDR_Stream.h>
#include <ace/INET_Addr.h>
#include <ace/SOCK_Acceptor.h>
#include <ace/SOCK_Connector.h>
#include <ace/SOCK_Stream.h>
#include <benchmark/benchmark.h>
#include <log4cxx/logger.h>

#include "javanet/TestService.h"
#include "library/dev/src/javanet/testing/FakeProxyService.h"
#include "library/dev/src/javanet/testing/ProxyRoad.h"
#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/testsupport/BenchComparison.h"

namespace {

using JavaNET::TestService::EchoRequest;

const int kRoundsPerSample = 1000;

using TST::Comparison;

double TimeOf(const std::function<void()>& work, int rounds = kRoundsPerSample)
{
    return TST::TimePerCall(work, rounds);
}

EchoRequest MakeRequest()
{
    EchoRequest request;
    request.avatarId = 4242;
    request.amount = -123456789012345LL;
    request.name = "Somebody_Long_Name";
    for (int i = 0; i < 16; ++i)
        request.values.push_back(i * 7);
    return request;
}

void RawWrite(const EchoRequest& r, ACE_OutputCDR& out)
{
    out.write_ulong(0);
    out.write_long(r.avatarId);
    out.write_longlong(r.amount);
    out.write_ulong(ACE_CDR::ULong(r.name.size()));
    out.write_char_array(r.name.data(), ACE_CDR::ULong(r.name.size()));
    out.write_ulong(ACE_CDR::ULong(r.values.size()));
    for (const std::int32_t value : r.values)
        out.write_long(value);
}

void GeneratedBodyVersusRawCdr(benchmark::State& state)
{
    const EchoRequest request = MakeRequest();
    Comparison c;
    std::string ours, raw;
    for (auto _ : state) {
        c.ours = std::min(c.ours, TimeOf([&] {
            NET::Data body;
            JavaNET::TestService::WriteEchoRequest(request, body);
            benchmark::DoNotOptimize(body.GetBytes());
        }));
        c.raw = std::min(c.raw, TimeOf([&] {
            // The same first block on the stack as ours, and one copy out.
            alignas(16) char block[ACE_CDR::DEFAULT_BUFSIZE];
            ACE_OutputCDR out(block, sizeof block, 1, nullptr, nullptr, nullptr, 256, 1, 2);
            RawWrite(request, out);
            NET::Data body = NET::Data::Allocate(static_cast<unsigned int>(out.total_length()));
            char* bytes = body.GetWritableBytes();
            for (const ACE_Message_Block* b = out.begin(); b; b = b->cont()) {
                std::memcpy(bytes, b->rd_ptr(), b->length());
                bytes += b->length();
            }
            benchmark::DoNotOptimize(body.GetBytes());
        }));
    }
    {
        NET::Data body;
        JavaNET::TestService::WriteEchoRequest(request, body);
        ours.assign(body.GetBytes(), body.GetSize());
        alignas(16) char block[ACE_CDR::DEFAULT_BUFSIZE];
        ACE_OutputCDR out(block, sizeof block, 1, nullptr, nullptr, nullptr, 256, 1, 2);
        RawWrite(request, out);
        raw.assign(out.begin()->rd_ptr(), out.begin()->length());
    }
    if (ours != raw)
        state.SkipWithError("the bodies differ");
    state.counters["ratio"] = c.raw / c.ours;
    std::printf("Generated call body: ours %.0f ns, raw %.0f ns, ratio %.2f (needs 0.90)\n", c.ours * 1e9,
                c.raw * 1e9, c.raw / c.ours);
}
BENCHMARK(GeneratedBodyVersusRawCdr)->Unit(benchmark::kMillisecond)->Iterations(40);

class CountingListener : public JavaNET::TestService::TestServiceResponseHandler
{
public:
    void HandleError(unsigned int, int, int, const std::string&) override { ++errors; }
    void HandleTimeout(unsigned int) override { ++errors; }
    void Echo(unsigned int, const std::int32_t&) override { ++replies; }
    int replies = 0;
    int errors = 0;
};

// One thread, blocking sockets: the request goes out, the server reads it
// whole and answers, the client reads the answer whole.
bool BareRoundTrip(ACE_SOCK_Stream& client, ACE_SOCK_Stream& server, std::vector<char>& request,
                   std::vector<char>& reply)
{
    return client.send_n(request.data(), request.size()) == ssize_t(request.size())
           && server.recv_n(request.data(), request.size()) == ssize_t(request.size())
           && server.send_n(reply.data(), reply.size()) == ssize_t(reply.size())
           && client.recv_n(reply.data(), reply.size()) == ssize_t(reply.size());
}

void ProxyRoadVersusBareSocket(benchmark::State& state)
{
    NET::Initialize();
    // The network layer writes a line a message at INFO: what is measured is the road, not the console.
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getWarn());
    JAVANETTEST::ProxyRoad road;
    NET::Data result;
    NET::Serializer::ToData(std::int32_t(42), result);
    road.GetService().SetDefaultAnswer(JAVANETTEST::FakeProxyService::Reply(result));
    CountingListener listener;
    JavaNET::TestService::TestService tst(listener, &road.GetReactor());
    if (!road.Open()) {
        state.SkipWithError("no connection");
        return;
    }
    road.Attach(tst);
    NET::ClientNetworkInterface& connection = road.GetConnection();
    const auto pumpUntil = [&](const std::function<bool()>& done) { return road.PumpUntil(done, 10000, 0); };
    const EchoRequest r = MakeRequest();
    const auto call = [&] {
        const int before = listener.replies;
        tst.Echo(r.avatarId, r.amount, r.name, r.values);
        pumpUntil([&] { return listener.replies != before; });
    };
    // The byte counts of one call on the wire, each way.
    const std::uint64_t sentBefore = connection.GetBytesSent();
    const std::uint64_t receivedBefore = connection.GetBytesReceived();
    call();
    const std::size_t requestBytes = connection.GetBytesSent() - sentBefore;
    const std::size_t replyBytes = connection.GetBytesReceived() - receivedBefore;

    ACE_SOCK_Acceptor acceptor;
    ACE_INET_Addr any(static_cast<u_short>(0), "127.0.0.1");
    ACE_INET_Addr bound;
    ACE_SOCK_Stream bareClient, bareServer;
    if (acceptor.open(any, 1) != 0 || acceptor.get_local_addr(bound) != 0
        || ACE_SOCK_Connector().connect(bareClient, bound) != 0 || acceptor.accept(bareServer) != 0) {
        state.SkipWithError("no bare socket");
        return;
    }
    std::vector<char> request(std::max<std::size_t>(requestBytes, 1)), reply(std::max<std::size_t>(replyBytes, 1));
    Comparison c;
    const int rounds = 200;
    for (auto _ : state) {
        c.ours = std::min(c.ours, TimeOf(call, rounds));
        c.raw = std::min(c.raw, TimeOf([&] { BareRoundTrip(bareClient, bareServer, request, reply); }, rounds));
    }
    if (listener.errors)
        state.SkipWithError("a call failed");
    state.counters["ratio"] = c.raw / c.ours;
    std::printf("Proxy road call (%zu bytes out, %zu back): ours %.1f us, bare socket %.1f us, ratio %.2f\n",
                requestBytes, replyBytes, c.ours * 1e6, c.raw * 1e6, c.raw / c.ours);
    bareClient.close();
    bareServer.close();
    acceptor.close();
}
BENCHMARK(ProxyRoadVersusBareSocket)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
