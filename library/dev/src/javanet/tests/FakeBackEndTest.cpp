// The fake HTTP back end of the direct transport's tests: what it records of
// a request, and each scripted answer, seen from a bare socket.
#include <string>

#include <ace/INET_Addr.h>
#include <ace/SOCK_Connector.h>
#include <ace/SOCK_Stream.h>
#include <ace/Time_Value.h>
#include <gtest/gtest.h>

#include "library/dev/src/javanet/testing/FakeBackEnd.h"
#include "library/dev/src/javanet/tests/support/RecordingListener.h"
#include "library/dev/src/javanet/testing/TestNetwork.h"

namespace {

using JavaNET::Testing::BackEndAnswer;
using JavaNET::Testing::BackEndRequest;
using JavaNET::Testing::FakeBackEnd;

// Tests drive the fake back end over a real socket: they script an answer, send one hand-built
// HTTP request and compare both the raw response and what the back end recorded. Bytes and
// QuestPacket make the packet, HttpRequest wraps it, Exchange carries it over a new connection and
// ContentOf cuts the packet out of the response. An answer has to be set before the exchange that
// expects it, and a later SetAnswer for the same code and command replaces the earlier one. The
// last test leaves the socket out and calls the decoder directly.
std::string Bytes(const std::string& hex)
{
    const NET::Data body = JAVANETTEST::HexBody(hex);
    // The size is passed along because packets hold zero bytes, at which a plain C string would
    // end. The empty literal keeps a null pointer out of the string constructor.
    return std::string(body.GetBytes() ? body.GetBytes() : "", body.GetSize());
}

// The packet of code "QLB", command 1, correlator 1, body 00000000 07000000.
std::string QuestPacket()
{
    return Bytes("5000 514c42 0000 01000000 01 08000000 01 00000000 07000000");
}

// Content-Length is taken from the content itself, so a cut packet still travels in a well-formed
// HTTP request and it is the packet decoder that has to refuse it.
std::string HttpRequest(unsigned short port, const std::string& path, const std::string& content)
{
    return "POST " + path + " HTTP/1.1\r\nContent-Type: application/octet-stream\r\n"
           "Connection: Keep-Alive, Persist\r\nKeep-Alive: 300\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nContent-Length: " + std::to_string(content.size()) + "\r\n\r\n" + content;
}

// Sends the request, then reads one whole response (by its Content-Length),
// or what came before the peer closed or the time ran out.
std::string Exchange(unsigned short port, const std::string& request, unsigned int waitMs = 3000)
{
    ACE_SOCK_Stream stream;
    ACE_INET_Addr address(port, "127.0.0.1");
    // This text differs from the empty string that the closing and silent answers are expected to
    // give, so a failed connect cannot pass for either.
    if (ACE_SOCK_Connector().connect(stream, address) != 0)
        return "no connection";
    stream.send_n(request.data(), request.size());
    std::string received;
    char buffer[4096];
    for (;;) {
        const std::size_t end = received.find("\r\n\r\n");
        if (end != std::string::npos) {
            const std::size_t at = received.find("Content-Length: ");
            // The header name with its colon and space is 16 characters, and stoul stops at the
            // line end after the digits. With a Content-Length of 22 the loop ends once 26 bytes
            // follow the position of the blank line: 4 for the separator and 22 of content.
            if (at != std::string::npos && at < end &&
                received.size() >= end + 4 + std::stoul(received.substr(at + 16)))
                break;
        }
        // The wait is given in microseconds, 3000 ms becoming 3000000, and starts afresh for each
        // recv, so it limits the gap between pieces and not the whole exchange.
        ACE_Time_Value wait(0, waitMs * 1000);
        const ssize_t n = stream.recv(buffer, sizeof buffer, &wait);
        // Zero means the peer closed, a negative value a time-out or an error; in both cases what
        // has arrived so far is returned.
        if (n <= 0)
            break;
        received.append(buffer, static_cast<std::size_t>(n));
    }
    stream.close();
    return received;
}

// A response without a complete header gives an empty string, just as one with no content does.
std::string ContentOf(const std::string& response)
{
    const std::size_t end = response.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : response.substr(end + 4);
}

TEST(FakeBackEndTest, RecordsTheRequestAndAnswersWithItsCodeCorrelatorAndCommand)
{
    FakeBackEnd backEnd;
    backEnd.SetAnswer("QLB", 1, BackEndAnswer::Reply(Bytes("00000000 01")));
    const std::string response = Exchange(backEnd.GetPort(), HttpRequest(backEnd.GetPort(), "/net/perform",
                                                                          QuestPacket()));
    EXPECT_EQ(response.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << response;
    // The 22 bytes are 17 of packet framing and the 5 of the scripted body.
    EXPECT_NE(response.find("Content-Length: 22\r\n"), std::string::npos);
    EXPECT_EQ(ContentOf(response), FakeBackEnd::EncodeReply("QLB", 1, 1, Bytes("00000000 01")));
    // The literal bytes pin down the format independently of EncodeReply, which the line above
    // uses for its expected value.
    EXPECT_EQ(JAVANETTEST::Hex(ContentOf(response)), "50 00 51 4c 42 00 00 01 00 00 00 01 05 00 00 00 01 00 00 00 00 01");

    // An assertion, since the next line reads element 0.
    ASSERT_EQ(backEnd.CountRequests(), 1u);
    const BackEndRequest seen = backEnd.GetRequests()[0];
    EXPECT_EQ(seen.requestLine, "POST /net/perform HTTP/1.1");
    EXPECT_EQ(seen.Header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(seen.Header("Connection"), "Keep-Alive, Persist");
    EXPECT_EQ(seen.Header("Host"), "127.0.0.1:" + std::to_string(backEnd.GetPort()));
    EXPECT_TRUE(seen.decoded);
    EXPECT_EQ(seen.flags, 0x50);
    EXPECT_EQ(seen.serviceCode, "QLB");
    EXPECT_EQ(seen.correlator, 1u);
    EXPECT_EQ(seen.command, 1);
    EXPECT_EQ(seen.body, Bytes("00000000 07000000"));
    EXPECT_EQ(seen.content, QuestPacket());
}

TEST(FakeBackEndTest, ScriptedAnswers)
{
    FakeBackEnd backEnd("/base/net/perform");
    const unsigned short port = backEnd.GetPort();
    // The error travels as command 255 with the body spelled out below: four zero bytes, 7, 12
    // (0c), the text length 1 and the letter x (78).
    backEnd.SetAnswer("QLB", 1, BackEndAnswer::Error(7, 12, "x"));
    std::string response = Exchange(port, HttpRequest(port, "/base/net/perform", QuestPacket()));
    EXPECT_EQ(ContentOf(response),
              FakeBackEnd::EncodeReply("QLB", 1, 255, Bytes("00000000 07000000 0c000000 01000000 78")));

    backEnd.SetAnswer("QLB", 1, BackEndAnswer::Status(404));
    response = Exchange(port, HttpRequest(port, "/base/net/perform", QuestPacket()));
    EXPECT_EQ(response.rfind("HTTP/1.1 404", 0), 0u) << response;

    // Another path, or a packet that does not decode: not found.
    backEnd.SetDefaultAnswer(BackEndAnswer::Reply(""));
    // This packet stops before its eight body bytes and also goes to a path other than the one
    // given to the constructor.
    response = Exchange(port, HttpRequest(port, "/net/perform", Bytes("5000 514c42 0000 01000000 01 08000000 01")));
    EXPECT_EQ(response.rfind("HTTP/1.1 404", 0), 0u);
    response = Exchange(port, HttpRequest(port, "/base/net/perform", Bytes("50")));
    EXPECT_EQ(response.rfind("HTTP/1.1 404", 0), 0u);

    backEnd.SetAnswer("QLB", 1, BackEndAnswer::CloseWithoutReply());
    EXPECT_EQ(Exchange(port, HttpRequest(port, "/base/net/perform", QuestPacket())), "");

    BackEndAnswer closing = BackEndAnswer::Reply("");
    // The reply still arrives whole; what changes is that the header announces the close.
    closing.closeAfterReply = true;
    backEnd.SetAnswer("QLB", 1, closing);
    response = Exchange(port, HttpRequest(port, "/base/net/perform", QuestPacket()));
    EXPECT_EQ(ContentOf(response), FakeBackEnd::EncodeReply("QLB", 1, 1, ""));
    EXPECT_NE(response.find("Connection: Close"), std::string::npos) << response;

    backEnd.SetAnswer("QLB", 1, BackEndAnswer::Silence());
    // Silence uses up the whole wait, so it is cut to 200 ms here to keep the test short.
    EXPECT_EQ(Exchange(port, HttpRequest(port, "/base/net/perform", QuestPacket()), 200), "");
    // The seven exchanges above are all counted, including those refused with 404 and those left
    // without a reply. That is why the wait below may be zero.
    EXPECT_EQ(backEnd.CountRequests(), 7u);
    EXPECT_TRUE(backEnd.WaitForRequests(7, 0));
}

TEST(FakeBackEndTest, ItsDecoderRefusesCutPackets)
{
    const std::string whole = QuestPacket();
    // The packet has 25 bytes, so lengths 0 to 24 are tried. The whole packet is accepted at the
    // end, which shows that the refusals come from the cut.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        BackEndRequest seen;
        EXPECT_FALSE(FakeBackEnd::DecodeRequest(whole.substr(0, size), seen)) << size;
    }
    BackEndRequest seen;
    EXPECT_TRUE(FakeBackEnd::DecodeRequest(whole, seen));
}

} // namespace
