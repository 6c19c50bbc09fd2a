#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/StreamCopier.h>

#include "server/HttpListener.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using Clock = std::chrono::steady_clock;

// Answers 200 with the body it read.
class Echo : public Poco::Net::HTTPRequestHandler
{
public:
    void handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) override
    {
        std::string body;
        Poco::StreamCopier::copyToString(request.stream(), body);
        BriskServer::HttpListener::RequestReceived();
        response.setContentLength(static_cast<std::streamsize>(body.size()));
        response.send() << body;
    }
};

class EchoFactory : public Poco::Net::HTTPRequestHandlerFactory
{
public:
    Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override
    {
        return new Echo;
    }
};

class Peer
{
public:
    explicit Peer(std::uint16_t port)
    {
        descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~Peer() { ::close(descriptor); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool Send(const std::string& bytes) const
    {
        return connected
               && ::send(descriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Reads until `text` has come (true), the peer closes or `milliseconds` pass.
    bool ReadUntil(const std::string& text, int milliseconds)
    {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
        char buffer[4096];
        while (received.find(text) == std::string::npos && Clock::now() < end) {
            pollfd wanted{descriptor, POLLIN, 0};
            if (::poll(&wanted, 1, 50) <= 0)
                continue;
            const ssize_t got = ::recv(descriptor, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            received.append(buffer, static_cast<std::size_t>(got));
        }
        return received.find(text) != std::string::npos;
    }
    // Whether the peer closed within `milliseconds`, with what came before.
    bool ReadUntilClosed(int milliseconds)
    {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
        char buffer[4096];
        while (Clock::now() < end) {
            pollfd wanted{descriptor, POLLIN, 0};
            if (::poll(&wanted, 1, 50) <= 0)
                continue;
            const ssize_t got = ::recv(descriptor, buffer, sizeof buffer, 0);
            if (got <= 0)
                return true;
            received.append(buffer, static_cast<std::size_t>(got));
        }
        return false;
    }

    std::string received;

private:
    int descriptor = -1;
    bool connected = false;
};

class HttpListenerTest : public ::testing::Test
{
protected:
    void Start(const BriskServer::HttpListener::Limits& limits)
    {
        listener = std::make_unique<BriskServer::HttpListener>(new EchoFactory, limits);
        std::string reason;
        ASSERT_TRUE(listener->Listen(0, reason)) << reason;
    }

    TST::LogCapture log;
    std::unique_ptr<BriskServer::HttpListener> listener;
};

// The ways a request's end is told: no body, a length, chunks (with a
// trailer), a client waiting for "100 Continue" before its body. Each is
// answered once it is whole, and not before; sent in pieces, each piece
// after the answer would have come.
TEST_F(HttpListenerTest, ARequestIsServedOnceItHasComeWhole)
{
    BriskServer::HttpListener::Limits limits;
    limits.threads = 1;
    Start(limits);
    const struct
    {
        const char* name;
        std::vector<std::string> pieces;
        const char* body;
        // What comes before the request is whole.
        const char* interim;
    } rows[] = {
        {"no body", {"GET /a HTTP/1.1\r\nHost: x\r\n", "\r\n"}, "", ""},
        {"length", {"POST /a HTTP/1.1\r\nContent-Length: 5\r\n\r\nhel", "lo"}, "hello", ""},
        {"bare line ends", {"POST /a HTTP/1.1\nContent-length: 2\n\n", "ok"}, "ok", ""},
        {"chunks", {"POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n", "2\r\nde\r\n0\r\n",
                    "X-Trailer: 1\r\n\r\n"},
         "abcde", ""},
        {"continue", {"POST /a HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 4\r\n\r\n", "body"}, "body",
         "HTTP/1.1 100 Continue\r\n\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Peer peer(listener->GetPort());
        for (std::size_t i = 0; i < row.pieces.size(); ++i) {
            ASSERT_TRUE(peer.Send(row.pieces[i]));
            if (i + 1 < row.pieces.size()) {
                EXPECT_FALSE(peer.ReadUntil("HTTP/1.1 200", 300)) << "answered before it was whole";
                EXPECT_EQ(peer.received, row.interim);
            }
        }
        ASSERT_TRUE(peer.ReadUntil("HTTP/1.1 200", 10000)) << peer.received;
        ASSERT_TRUE(peer.ReadUntil(std::string("\r\n\r\n") + row.body, 10000)) << peer.received;
    }
}

// At the connection limit the connection waiting longest for its request
// is closed for a newcomer, with one line; the other half requests are
// closed, unanswered, at the time limit of their accepts.
TEST_F(HttpListenerTest, TheConnectionLimitClosesTheLongestWaitingFirst)
{
    BriskServer::HttpListener::Limits limits;
    limits.threads = 1;
    limits.connections = 3;
    limits.requestTime = std::chrono::milliseconds(3000);
    Start(limits);
    std::vector<std::unique_ptr<Peer>> half;
    for (int i = 0; i < 3; ++i) {
        half.push_back(std::make_unique<Peer>(listener->GetPort()));
        ASSERT_TRUE(half.back()->Send("GET /half HTTP/1.1\r\n"));
        // The accepts come in this order.
        ASSERT_FALSE(half.back()->ReadUntilClosed(100));
    }
    const Clock::time_point start = Clock::now();
    Peer whole(listener->GetPort());
    ASSERT_TRUE(whole.Send("GET /whole HTTP/1.1\r\nConnection: close\r\n\r\n"));
    EXPECT_TRUE(whole.ReadUntil("HTTP/1.1 200", 10000));
    EXPECT_TRUE(half[0]->ReadUntilClosed(1000)) << "the oldest gave its place";
    EXPECT_FALSE(half[1]->ReadUntilClosed(100));
    EXPECT_TRUE(log.Contains("http connection limit reached (3): the connection waiting longest for its request closed",
                             "WARN"))
        << log.Dump();
    for (std::size_t i = 1; i < half.size(); ++i) {
        EXPECT_TRUE(half[i]->ReadUntilClosed(10000));
        EXPECT_EQ(half[i]->received, "");
    }
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(2500)) << "closed before its time";
}

} // namespace
