#include "library/dev/src/net/HttpTransportProtocol.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/Protocol.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

std::string RequestLine(const NET::Http_TransportProtocol& transport)
{
    const std::string& header = transport.GetHeaderTemplate();
    return header.substr(0, header.find("\r\n"));
}

std::string Response(const std::string& body, const std::string& lengthLine = "")
{
    const std::string length = lengthLine.empty() ? "Content-Length: " + std::to_string(body.size()) : lengthLine;
    return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n" + length + "\r\n\r\n" + body;
}

unsigned int PacketSize(const NET::Http_TransportProtocol& transport, const std::string& bytes)
{
    return transport.GetPacketSize(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

TEST(HttpTransportProtocolTest, RequestLinesAndHostHeader)
{
    struct Row
    {
        std::uint16_t port;
        bool proxyForm;
        std::string path;
        std::string requestLine;
    };
    const std::vector<Row> rows = {
        {8080, true, "p", "POST http://h:8080/p HTTP/1.1"},
        {8080, true, "/p", "POST http://h:8080/p HTTP/1.1"},
        {80, true, "/p", "POST http://h/p HTTP/1.1"},
        {80, false, "p", "POST /p HTTP/1.1"},
        {8080, false, "/p/net/perform", "POST /p/net/perform HTTP/1.1"},
        {80, false, "", "POST / HTTP/1.1"},
        {8080, true, "", "POST http://h:8080/ HTTP/1.1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.requestLine);
        const NET::Http_TransportProtocol transport("h", row.port, row.proxyForm, row.path);
        EXPECT_EQ(RequestLine(transport), row.requestLine);
        EXPECT_EQ(transport.GetHeaderTemplate().substr(row.requestLine.size()),
                  "\r\nContent-Type: application/octet-stream\r\nConnection: Keep-Alive, Persist\r\n"
                  "Keep-Alive: 300\r\nHost: h:"
                      + std::to_string(row.port) + "\r\nContent-Length: ");
    }
}

TEST(HttpTransportProtocolTest, GeneratedHeaderCarriesLengthAndOptionsAndMatchesItsSize)
{
    const NET::Http_TransportProtocol transport("h", 80, false, "p");
    NET::TransportLayer layer;
    layer.GetOptions()["2"] = "X-Second: b";
    layer.GetOptions()["1"] = "X-First: a";
    const unsigned int size = transport.GetHeaderSize(layer, 1234);
    std::vector<char> out(size);
    ASSERT_EQ(transport.GeneratePacketInBuffer(layer, 1234, out.data(), size), int(size));
    const std::string header(out.data(), size);
    EXPECT_EQ(header, transport.GetHeaderTemplate() + "1234\r\nX-First: a\r\nX-Second: b\r\n\r\n");
    EXPECT_EQ(transport.GeneratePacketInBuffer(layer, 1234, out.data(), size - 1), -1);
    EXPECT_EQ(transport.GetCountedHeaderSize(layer), 0u);
}

TEST(HttpTransportProtocolTest, ValidityOfTheBufferStart)
{
    const NET::Http_TransportProtocol transport("h", 80, false, "p");
    struct Row
    {
        std::string bytes;
        bool valid;
    };
    const std::vector<Row> rows = {
        {"HTTP/1.1 404", true},  // 12 bytes: wait for more
        {"garbage here", true},
        {"HTTP/1.1 404 ", false},
        {"HTTP/1.1 404 Not Found\r\n", false},
        {"HTTP/1.1 200 OK\r\n", true},
        {"HTTP/1.0 200 OK\r\n", true},
        {"POST /p HTTP/1.1\r\n", true},
        {"GET /p HTTP/1.1\r\n", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bytes);
        EXPECT_EQ(transport.BufferContainsValidData(row.bytes.data(), unsigned(row.bytes.size())), row.valid);
    }
}

TEST(HttpTransportProtocolTest, BadResponseLinesShowAtMost256Bytes)
{
    const NET::Http_TransportProtocol transport("h", 80, false, "p");
    TST::LogCapture capture;
    const std::string bad = "HTTP/1.1 500 Error\r\n" + std::string(5000, 'x');
    EXPECT_FALSE(transport.IsValid(bad.data(), unsigned(bad.size())));
    const std::string junk = std::string(5000, 'y');
    EXPECT_FALSE(transport.IsValid(junk.data(), unsigned(junk.size())));
    const std::vector<TST::LogEntry> entries = capture.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].level, "WARN");
    EXPECT_EQ(entries[0].message.rfind("Bad HTTP response [HTTP/1.1 500 Error..", 0), 0u);
    EXPECT_EQ(entries[0].message.back(), ']');
    EXPECT_NE(entries[1].message.find("] discarding "), std::string::npos);
    for (const TST::LogEntry& entry : entries)
        EXPECT_LT(entry.message.size(), 1000u);
}

TEST(HttpTransportProtocolTest, PacketSizeWaitsForTheWholeBodyAndLeavesTheNextBytes)
{
    const NET::Http_TransportProtocol transport("h", 80, false, "p");
    const std::string whole = Response("0123456789");
    EXPECT_EQ(PacketSize(transport, whole), whole.size());
    EXPECT_EQ(PacketSize(transport, whole.substr(0, whole.size() - 1)), 0u);
    EXPECT_EQ(PacketSize(transport, whole.substr(0, 20)), 0u);
    EXPECT_EQ(PacketSize(transport, whole + "H"), whole.size());

    unsigned int headerLength = 0, bodyLength = 0;
    EXPECT_EQ(NET::HttpParser::ParseBuffer(whole.data(), unsigned(whole.size()), headerLength, bodyLength),
              int(whole.size()));
    EXPECT_EQ(bodyLength, 10u);
    EXPECT_EQ(headerLength, whole.size() - 10);
}

TEST(HttpTransportProtocolTest, UnusableLengthsAreRefused)
{
    const NET::Http_TransportProtocol transport("h", 80, false, "p", 0x20000);
    struct Row
    {
        std::string lengthLine;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"Content-Length: 0", "Missing Content-Length header, buffer discarded"},
        {"content-length: 10", "Missing Content-Length header, buffer discarded"},
        {"Content-Length: ten", "Missing Content-Length header, buffer discarded"},
        {"Content-Length: -5", "Missing Content-Length header, buffer discarded"},
        {"Content-Length: 999999999999999999999999",
         "Content-Length 18446744073709551615 too large, buffer discarded"},
        {"Content-Length: 200000", "HTTP message of 200083 bytes above the maximum input size 131072, buffer "
                                   "discarded"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.lengthLine);
        TST::LogCapture capture;
        const std::string bytes = Response("0123456789", row.lengthLine);
        EXPECT_EQ(PacketSize(transport, bytes), NET::TransportProtocol::kUnusableLength);
        EXPECT_TRUE(capture.Contains(row.expected, "WARN")) << capture.Dump();
        NET::Message message;
        EXPECT_EQ(NET::Protocol(std::make_unique<NET::Http_TransportProtocol>("h", 80, false, "p"),
                                std::make_unique<NET::Brisk_SessionProtocol>(),
                                std::make_unique<NET::Brisk_ApplicationProtocolT<unsigned int>>())
                      .ReadPacket(bytes.data(), unsigned(bytes.size()), message),
                  -1);
    }
    // Without a length, a second empty line ends the body.
    const std::string closed = Response("body\r\n\r\n", "X-None: 1");
    EXPECT_EQ(PacketSize(transport, closed), closed.size() - 4);

    TST::LogCapture capture;
    std::unique_ptr<NET::TransportLayer> layer;
    EXPECT_EQ(transport.Read("HTTP/1.1 200 OK\r\n", 17, layer), -1);
    EXPECT_TRUE(capture.Contains("No header found, buffer discarded", "WARN"));
}

TEST(HttpTransportProtocolTest, A70000ByteBodyTravelsWhole)
{
    const NET::Protocol protocol(std::make_unique<NET::Http_TransportProtocol>("h", 8080, true, "/p"),
                                 std::make_unique<NET::Brisk_SessionProtocol>(),
                                 std::make_unique<NET::Brisk_ApplicationProtocolT<unsigned int>>());
    std::string body(70000, '\0');
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 7);
    NET::Message out;
    out.GetSessionLayer().SetCorrelator(12);
    out.GetApplicationLayer().AddMessage(0x41, NET::Data(unsigned(body.size()), body.data()));
    const unsigned int size = protocol.GetPacketSize(out);
    std::vector<char> bytes(size);
    ASSERT_TRUE(protocol.WritePacket(out, bytes.data(), size));
    const std::string text(bytes.data(), size);
    EXPECT_EQ(text.rfind("POST http://h:8080/p HTTP/1.1\r\n", 0), 0u);

    // The same bytes as the server's answer.
    const std::string answer = "HTTP/1.1 200 OK\r\n" + text.substr(text.find("\r\n") + 2);
    NET::Message in;
    ASSERT_EQ(protocol.ReadPacket(answer.data(), unsigned(answer.size()), in), int(answer.size()));
    EXPECT_GT(in.GetTransportLayer().GetLength(), 70000u);
    ASSERT_EQ(in.GetApplicationLayer().GetMessageCount(), 1u);
    const NET::Data& received = in.GetApplicationLayer().GetMessages()[0].second;
    EXPECT_EQ(std::string(received.GetBytes(), received.GetSize()), body);
    EXPECT_EQ(in.GetSessionLayer().GetCorrelator(), 12u);
}

} // namespace
