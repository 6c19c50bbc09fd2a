// A back end that answers with bytes that are no reply, or without end:
// the stream closes at once and its request fails, with a bounded log.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <ace/INET_Addr.h>
#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>
#include <gtest/gtest.h>

#include "library/dev/src/javanet/ClientNewImpl.h"
#include "javanet/TestService.h"
#include "library/dev/src/javanet/testing/TestNetwork.h"
#include "library/dev/src/javanet/tests/support/RecordingListener.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Accepts streams on 127.0.0.1 and answers each one's first bytes with what
// it is given, then, when told, with the same again until the client goes.
class RawBackEnd
{
public:
    // Port 0 is left in the address, so the system picks a free one and getsockname reads it back.
    // The thread starts last, when the socket is listening and the port is known; a client may
    // connect as soon as the constructor returns.
    RawBackEnd(std::string answer_, bool endless_)
        : answer(std::move(answer_))
        , endless(endless_)
    {
        listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listening, 8);
        socklen_t length = sizeof address;
        ::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        server = std::thread([this] { Serve(); });
    }
    // The order matters: the flag ends an endless answer, the shutdown wakes a thread waiting in
    // accept4, and the descriptor is closed after the join so that the thread cannot use a number
    // the system has already given out again.
    ~RawBackEnd()
    {
        stopping = true;
        ::shutdown(listening, SHUT_RDWR);
        server.join();
        ::close(listening);
    }

    unsigned short port = 0;
    std::atomic<long long> sent{0};

private:
    // Handles one stream at a time on the server thread. The request is not parsed: whatever the
    // first recv delivers sets off the answer.
    void Serve()
    {
        for (;;) {
            const int stream = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
            // This is the way out when the destructor shuts down the listening socket during the
            // wait.
            if (stream < 0)
                return;
            char request[4096];
            if (::recv(stream, request, sizeof request, 0) > 0) {
                do {
                    // MSG_NOSIGNAL turns writing to a closed stream into an error return. Without
                    // it the signal would end the test process, and here the client closing first
                    // is the expected course.
                    const ssize_t written = ::send(stream, answer.data(), answer.size(), MSG_NOSIGNAL);
                    if (written <= 0)
                        break;
                    sent += written;
                } while (endless && !stopping);
            }
            ::close(stream);
            if (stopping)
                return;
        }
    }

    int listening = -1;
    std::string answer;
    bool endless;
    // Atomic because the destructor sets it on the test's thread while the server thread reads it.
    std::atomic<bool> stopping{false};
    std::thread server;
};

// Each comparison adds 0 or 1, so entries of other levels do not count.
int CountWarnings(const TST::LogCapture& capture)
{
    int count = 0;
    for (const TST::LogEntry& entry : capture.Entries())
        count += entry.level == "WARN" || entry.level == "ERROR";
    return count;
}

struct Case
{
    const char* name;
    std::string answer;
    bool endless;
};

// Googletest finds this by argument type and uses it to show the parameter; otherwise it would
// print the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class HostileBackEndTest : private JAVANETTEST::NetworkStarted, public ::testing::TestWithParam<Case>
{
};

// The expected outcome is the same for the five answers: one HandleError for the request with code
// 255. It does not depend on whether the server goes on sending or closes after one answer.
TEST_P(HostileBackEndTest, TheStreamClosesAtOnceAndItsRequestFails)
{
    const Case& c = GetParam();
    // Declared first and so destroyed last: the client and its reactor are gone before the
    // destructor joins the server thread.
    RawBackEnd backEnd(c.answer, c.endless);
    ACE_Select_Reactor implementation;
    ACE_Reactor reactor{&implementation};
    TST::LogCapture capture;
    JAVANETTEST::RecordingListener listener;
    JavaNET::TestService::TestService tst{listener, &reactor};
    // A time-out far beyond the wait: only the close can end the request.
    tst.SetRequestTimeout(600000);
    tst.SetJavaConnectionParameters("127.0.0.1", backEnd.port, "/net/perform", 3, false, ACE_INET_Addr(), false);
    const unsigned int correlator = tst.Ping();
    ASSERT_TRUE(JAVANETTEST::PumpUntil(tst, [&] { return !listener.calls.empty(); }, 30000)) << c.name;
    // Comparing the whole vector also rules out a second report for the same request.
    EXPECT_EQ(listener.calls,
              std::vector<std::string>{"HandleError " + std::to_string(correlator) + " 255 1 Connection closed by peer"});
    // A few lines for the stream, not one for every buffer's worth.
    EXPECT_LE(CountWarnings(capture), 4);
}

// Large enough that one answer spans many reads, which is what the limit on log lines is measured
// against.
const std::string kGarbage(65536, '\x5a');

// Tests are named by index because the case names contain spaces and commas, which googletest does
// not accept in a test name; the readable name appears through PrintTo and the failure message.
INSTANTIATE_TEST_SUITE_P(
    Answers, HostileBackEndTest,
    ::testing::Values(Case{"bytes that are no HTTP reply, without end", kGarbage, true},
                      Case{"an HTTP error status", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 2\r\n\r\nno", false},
                      Case{"a reply longer than any stream buffer",
                           "HTTP/1.1 200 OK\r\nContent-Length: 999999999\r\n\r\n" + kGarbage, true},
                      Case{"a header without end", "HTTP/1.1 200 OK\r\nX: " + kGarbage, true},
                      Case{"a reply whose body is no packet",
                           "HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\n\xff\xff\xff\xff\xff\xff\xff\xff", false}),
    [](const ::testing::TestParamInfo<Case>& info) { return "Case" + std::to_string(info.index); });

} // namespace
