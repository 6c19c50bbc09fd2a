// One request with a 32-byte body through the whole direct transport (queue,
// new stream, HTTP POST to the fake back end, reply handler, listener) beside
// a bare ACE socket sending the same HTTP bytes to the same server and
// reading its whole answer; one connection per request in both. Prints both
// times and the ratio ours over bare (aim: 1.5 or less).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <ace/INET_Addr.h>
#include <ace/Reactor.h>
#include <ace/SOCK_Connector.h>
#include <ace/SOCK_Stream.h>
#include <ace/Select_Reactor.h>
#include <benchmark/benchmark.h>
#include <log4cxx/logger.h>

#include "javanet/TestService.h"
#include "library/dev/src/javanet/testing/FakeBackEnd.h"
#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/Network.h"

namespace {

double TimeOf(const std::function<bool()>& work, int rounds, bool& failed)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        if (!work())
            failed = true;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

class CountingListener : public JavaNET::TestService::TestServiceResponseHandler
{
public:
    void HandleError(unsigned int, int, int, const std::string&) override { ++errors; }
    void HandleTimeout(unsigned int) override { ++errors; }
    void Ping(unsigned int) override { ++replies; }
    int replies = 0;
    int errors = 0;
};

// The request as the server read it, written out again.
std::string HttpBytes(const JavaNET::Testing::BackEndRequest& request)
{
    std::string bytes = request.requestLine + "\r\n";
    for (const auto& header : request.headers)
        bytes += header.first + ": " + header.second + "\r\n";
    return bytes + "\r\n" + request.content;
}

// A new connection, the request, the whole answer (headers and Content-Length bytes), closed.
bool BareRoundTrip(const ACE_INET_Addr& server, const std::string& request)
{
    ACE_SOCK_Stream stream;
    if (ACE_SOCK_Connector().connect(stream, server) != 0)
        return false;
    bool done = false;
    if (stream.send_n(request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
        std::string answer;
        char buffer[4096];
        std::size_t end = std::string::npos;
        while (end == std::string::npos) {
            const ssize_t got = stream.recv(buffer, sizeof buffer);
            if (got <= 0)
                break;
            answer.append(buffer, static_cast<std::size_t>(got));
            end = answer.find("\r\n\r\n");
        }
        const std::size_t length = answer.find("Content-Length: ");
        if (end != std::string::npos && length != std::string::npos) {
            const std::size_t want = end + 4 + std::strtoul(answer.c_str() + length + 16, nullptr, 10);
            while (answer.size() < want) {
                const ssize_t got = stream.recv(buffer, sizeof buffer);
                if (got <= 0)
                    break;
                answer.append(buffer, static_cast<std::size_t>(got));
            }
            done = answer.size() >= want;
        }
    }
    stream.close();
    return done;
}

void DirectTransportVersusBareSocket(benchmark::State& state)
{
    NET::Initialize();
    // What is measured is the transport, not the console.
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getWarn());
    JavaNET::Testing::FakeBackEnd backEnd;
    ACE_Select_Reactor implementation;
    ACE_Reactor reactor(&implementation);
    CountingListener listener;
    JavaNET::TestService::TestService tst(listener, &reactor);
    tst.SetJavaConnectionParameters("127.0.0.1", backEnd.GetPort(), "/net/perform", 3, false, ACE_INET_Addr(),
                                    false);
    const NET::Data body(32, std::string(32, 'x').data());
    const auto call = [&] {
        const int before = listener.replies;
        tst.QueueMessage(1, body);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (listener.replies == before && listener.errors == 0 && std::chrono::steady_clock::now() < end)
            tst.HandleEvents(ACE_Time_Value::zero);
        return listener.replies != before;
    };
    bool failed = !call();
    if (failed || backEnd.CountRequests() == 0) {
        state.SkipWithError("the first call failed");
        return;
    }
    const std::string request = HttpBytes(backEnd.GetRequests().front());
    const ACE_INET_Addr server(backEnd.GetPort(), "127.0.0.1");
    double ours = 1e30;
    double bare = 1e30;
    const int rounds = 200;
    for (auto _ : state) {
        ours = std::min(ours, TimeOf(call, rounds, failed));
        bare = std::min(bare, TimeOf([&] { return BareRoundTrip(server, request); }, rounds, failed));
    }
    if (failed || listener.errors)
        state.SkipWithError("a round trip failed");
    state.counters["ratio"] = ours / bare;
    std::printf("Direct transport call (%zu HTTP bytes out): ours %.1f us, bare socket %.1f us, ratio %.2f "
                "(aim 1.5 or less)\n",
                request.size(), ours * 1e6, bare * 1e6, ours / bare);
}
BENCHMARK(DirectTransportVersusBareSocket)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
