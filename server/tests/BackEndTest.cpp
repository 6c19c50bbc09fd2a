/*
 * Posts hand-built byte strings to a server running on a thread of this process and takes the
 * replies apart by fixed offsets. The bytes are written and read without the server's own codec,
 * so a mistake shared by its encoder and decoder would still show. The fixture keeps one HTTP
 * connection for a whole test, which also proves that a refused request leaves it usable. Two
 * codec tests at the end need no server: they check the encoder against the decoder, and the rules
 * for the base path.
 */
#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/NetException.h>
#include <Poco/StreamCopier.h>
#include <Poco/Timespan.h>

#include "server/BackEnd.h"
#include "server/CannedData.h"
#include "server/testing/ServerThread.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

const char* const kPerformPath = "/services/net/perform";

// Writes the lowest byte first, whatever the machine's own order: 1500 is 0x5DC and becomes DC 05
// 00 00. The caller names T, since its size decides how many bytes go out.
template <class T>
void Put(std::string& out, T value)
{
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out += static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xff);
}

// The reverse of Put. at() throws when the content is too short, so a cut reply fails the test
// instead of reading past the end.
template <class T>
T Get(const std::string& bytes, std::size_t at)
{
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value = static_cast<T>(value | static_cast<T>(static_cast<unsigned char>(bytes.at(at + i))) << (8 * i));
    return value;
}

// A request body as the direct transport writes it: session header with
// code and correlator, one message with a 4-byte length.
std::string RequestBody(const std::string& code, std::uint8_t command, std::uint32_t correlator, const std::string& body)
{
    std::string out;
    // With a three-letter code the offsets are: these flags 0, code 2, two zero bytes 5,
    // correlator 7, message count 11, length 12, command 16, body 17. DecodeReply and the tests
    // that patch single bytes rely on them.
    Put<std::uint16_t>(out, 0x10 | 0x40);
    out += code;
    Put<std::uint16_t>(out, 0);
    Put<std::uint32_t>(out, correlator);
    out += '\x01';
    // Counts the body alone; the command byte that follows is not included.
    Put<std::uint32_t>(out, static_cast<std::uint32_t>(body.size()));
    out += static_cast<char>(command);
    out += body;
    return out;
}

// The owner comes after four zero bytes, 8 bytes in all.
std::string OwnerBody(std::uint32_t owner)
{
    std::string body;
    Put<std::uint32_t>(body, 0);
    Put<std::uint32_t>(body, owner);
    return body;
}

struct Decoded
{
    std::string code;
    std::uint32_t correlator = 0;
    std::uint8_t command = 0;
    std::string body;
};

// Replies use the layout of RequestBody, so the same offsets apply, and 0x50 is the same pair of
// flags. A wrong length is only recorded, and the reply is returned for the checks that follow.
Decoded DecodeReply(const std::string& content)
{
    Decoded reply;
    EXPECT_EQ(Get<std::uint16_t>(content, 0), 0x50);
    reply.code = content.substr(2, 3);
    reply.correlator = Get<std::uint32_t>(content, 7);
    EXPECT_EQ(content.at(11), '\x01');
    const std::uint32_t length = Get<std::uint32_t>(content, 12);
    reply.command = static_cast<std::uint8_t>(content.at(16));
    reply.body = content.substr(17);
    EXPECT_EQ(reply.body.size(), length);
    return reply;
}

struct HttpResult
{
    int status = 0;
    std::string content;
};

class BackEndTest : public ::testing::Test
{
protected:
    void Start(const std::string& rows = std::string())
    {
        // Rows go in before the server starts, because from then on its thread uses the same
        // table.
        if (!rows.empty()) {
            std::string error;
            ASSERT_TRUE(server.GetServer().GetBackEnd().GetReplies().Read(rows, "test.replies", error)) << error;
        }
        std::string reason;
        ASSERT_TRUE(server.Start(reason)) << reason;
        // The port can be asked for only now, after Start has opened it. Post and Receive need
        // this session, so each test calls Start first.
        session = std::make_unique<Poco::Net::HTTPClientSession>("127.0.0.1", server.GetServer().GetHttpPort());
        session->setKeepAlive(true);
        session->setTimeout(Poco::Timespan(3, 0));
    }

    HttpResult Post(const std::string& content, const std::string& path = kPerformPath)
    {
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_POST, path, Poco::Net::HTTPMessage::HTTP_1_1);
        request.setContentLength(static_cast<std::streamsize>(content.size()));
        session->sendRequest(request) << content;
        return Receive();
    }

    HttpResult Receive()
    {
        Poco::Net::HTTPResponse response;
        std::istream& in = session->receiveResponse(response);
        HttpResult result;
        result.status = response.getStatus();
        // Reads the body to its end; bytes left over would stand in the way of the next reply on
        // the kept connection.
        Poco::StreamCopier::copyToString(in, result.content);
        return result;
    }

    // The order of these members matters: the log is there before the server and outlives it, and
    // the client's connection is closed before the server stops.
    TST::LogCapture log;
    BriskServer::ServerThread server;
    std::unique_ptr<Poco::Net::HTTPClientSession> session;
};

TEST_F(BackEndTest, CannedMoneyAndTheRefusalOfEverythingElse)
{
    Start();
    Decoded money = DecodeReply(Post(RequestBody("MNY", 1, 7, OwnerBody(1001))).content);
    EXPECT_EQ(money.code, "MNY");
    EXPECT_EQ(money.correlator, 7u);
    EXPECT_EQ(money.command, 1);
    // Four bytes, then gold at 4 and credit at 8, make 12.
    ASSERT_EQ(money.body.size(), 12u);
    EXPECT_EQ(Get<std::int32_t>(money.body, 4), 1500);
    EXPECT_EQ(Get<std::int32_t>(money.body, 8), 0);

    const Decoded unknown = DecodeReply(Post(RequestBody("MNY", 1, 8, OwnerBody(9999))).content);
    EXPECT_EQ(unknown.command, 255);
    EXPECT_NE(unknown.body.find("unknown avatar"), std::string::npos);

    // A call that would credit money is never served without a row.
    for (const auto& [code, command] : {std::pair<std::string, int>{"XYZ", 1}, {"MNY", 2}, {"MNY", 3}, {"INV", 29}}) {
        SCOPED_TRACE(code + " " + std::to_string(command));
        const HttpResult result = Post(RequestBody(code, static_cast<std::uint8_t>(command), 9, OwnerBody(1001)));
        // A refusal is a normal HTTP answer: the status stays 200, and command 255 in the body
        // marks the error.
        EXPECT_EQ(result.status, 200);
        const Decoded refusal = DecodeReply(result.content);
        EXPECT_EQ(refusal.code, code);
        EXPECT_EQ(refusal.correlator, 9u);
        EXPECT_EQ(refusal.command, 255);
        // Category is at 4, code at 8 and the text starts at 16. The size is asserted first
        // because substr would throw on a shorter body.
        ASSERT_GE(refusal.body.size(), 16u);
        EXPECT_EQ(Get<std::int32_t>(refusal.body, 4), 1);
        EXPECT_EQ(Get<std::int32_t>(refusal.body, 8), 1);
        EXPECT_EQ(refusal.body.substr(16), "not served by the offline server");
        EXPECT_TRUE(log.Contains("not served: " + code + " command " + std::to_string(command), "INFO"));
    }
    // No money value reaches a line.
    for (const auto& entry : log.Entries())
        EXPECT_EQ(entry.message.find("1500"), std::string::npos) << entry.message;
}

TEST_F(BackEndTest, BadRequestsGetTheirStatusAndTheConnectionStaysUsable)
{
    Start();
    const std::string valid = RequestBody("XYZ", 1, 1, OwnerBody(1));
    std::string cut = RequestBody("XYZ", 1, 1, OwnerBody(1));
    // The length field still says 8 while only 5 body bytes are left.
    cut.resize(cut.size() - 3);
    std::string twoMessages = valid;
    // Byte 11 is the message count; the content still holds one message.
    twoMessages[11] = '\x02';
    struct Case
    {
        const char* name;
        std::string content;
        int status;
    } cases[] = {
        {"cut inside the application layer", cut, 400},
        {"bytes after the message", valid + "x", 400},
        {"two messages counted", twoMessages, 400},
        {"empty", std::string(), 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Post(c.content).status, c.status);
        // The same connection answers the next request.
        EXPECT_EQ(Post(valid).status, 200);
    }
    // One warning for each of the four cases above.
    EXPECT_GE(log.Count("http 400 /services/net/perform", "WARN"), 4);

    {
        Poco::Net::HTTPRequest get(Poco::Net::HTTPRequest::HTTP_GET, kPerformPath, Poco::Net::HTTPMessage::HTTP_1_1);
        session->sendRequest(get);
        EXPECT_EQ(Receive().status, 405);
        EXPECT_TRUE(log.Contains("http 405 /services/net/perform", "WARN"));
        EXPECT_EQ(Post(valid).status, 200);
    }
    EXPECT_EQ(Post(valid, "/elsewhere?secret=1").status, 404);
    EXPECT_TRUE(log.Contains("http 404 /elsewhere", "INFO"));
    {
        Poco::Net::HTTPRequest big(Poco::Net::HTTPRequest::HTTP_POST, kPerformPath, Poco::Net::HTTPMessage::HTTP_1_1);
        // Only the headers are sent. The answer has to come from the declared length, without
        // waiting for 2000000 bytes.
        big.setContentLength(2000000);
        session->sendRequest(big);
        EXPECT_EQ(Receive().status, 413);
        EXPECT_TRUE(log.Contains("http 413 /services/net/perform", "WARN"));
        // The announced body was never sent, so this connection cannot carry another request; the
        // next one opens a new connection.
        session->reset();
    }
    {
        Poco::Net::HTTPRequest chunked(Poco::Net::HTTPRequest::HTTP_POST, kPerformPath, Poco::Net::HTTPMessage::HTTP_1_1);
        chunked.setChunkedTransferEncoding(true);
        session->sendRequest(chunked) << valid;
        // A chunked request has no declared length, so it is refused even though its content is
        // valid.
        EXPECT_EQ(Receive().status, 411);
        EXPECT_TRUE(log.Contains("http 411 /services/net/perform", "WARN"));
        session->reset();
    }
    EXPECT_EQ(Post(valid).status, 200);
}

TEST_F(BackEndTest, ScriptedRowsAnswerWhatTheCannedDataDoesNot)
{
    // The last row names a command that the canned data already answers: 1500 is expected for it
    // below, not the row's 1.
    Start("MNY 20 reply i32:100 i32:7\n"
          "MNY 21 delay:200 reply u32:5\n"
          "MNY 22 silent\n"
          "MNY 23 error 0 12 \"Not enough money\"\n"
          "MNY 1 reply i32:1 i32:1  # canned data comes first\n");
    const Decoded row = DecodeReply(Post(RequestBody("MNY", 20, 3, OwnerBody(1001))).content);
    EXPECT_EQ(row.command, 20);
    // The row's values follow each other from offset 4: 100 at 4 and 7 at 8.
    EXPECT_EQ(Get<std::int32_t>(row.body, 4), 100);
    EXPECT_EQ(Get<std::int32_t>(row.body, 8), 7);

    const auto before = std::chrono::steady_clock::now();
    const Decoded delayed = DecodeReply(Post(RequestBody("MNY", 21, 4, OwnerBody(1001))).content);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(200));
    EXPECT_EQ(delayed.command, 21);

    const Decoded error = DecodeReply(Post(RequestBody("MNY", 23, 5, OwnerBody(1001))).content);
    EXPECT_EQ(error.command, 255);
    // The row gives category 0 and code 12, and the code is at 8.
    EXPECT_EQ(Get<std::int32_t>(error.body, 8), 12);

    const Decoded canned = DecodeReply(Post(RequestBody("MNY", 1, 6, OwnerBody(1001))).content);
    EXPECT_EQ(Get<std::int32_t>(canned.body, 4), 1500);

    // 300 ms in place of 3 seconds keeps the wait for the silent row short. This call stands last,
    // as it leaves an unanswered request on the connection.
    session->setTimeout(Poco::Timespan(0, 300000));
    EXPECT_THROW(Post(RequestBody("MNY", 22, 7, OwnerBody(1001))), Poco::TimeoutException);
}

TEST(BackEndCodecTest, TheReplyIsWhatTheDecoderReads)
{
    BriskServer::BackEndCall call;
    call.serviceCode = "QLB";
    call.correlator = 0x80000001u;
    call.command = 16;
    // Service code and correlator are taken from the call, the command from the argument: 16 goes
    // in with the call and 255 comes out. The correlator has its top bit set, so treating it as
    // signed would show.
    const std::string reply = BriskServer::EncodeBackEndReply(call, 255, "abc");
    BriskServer::BackEndCall read;
    std::string reason;
    ASSERT_TRUE(BriskServer::DecodeBackEndCall(reply.data(), reply.size(), read, reason)) << reason;
    EXPECT_EQ(read.serviceCode, "QLB");
    EXPECT_EQ(read.correlator, 0x80000001u);
    EXPECT_EQ(read.command, 255);
    EXPECT_EQ(std::string(read.body.GetBytes(), read.body.GetSize()), "abc");
}

TEST(BackEndCodecTest, TheBasePathIsCheckedAndDefaults)
{
    // The settings that every case here shares, so that only basePath differs from one parse to
    // the next.
    const std::string versions = R"("partitionBase": 1, "connectionTicket": "t", "serverDate": 1, "serviceVersions": {})";
    BriskServer::ServerSettings settings;
    std::string reason;
    ASSERT_TRUE(BriskServer::ParseServerSettings("{" + versions + "}", settings, reason)) << reason;
    EXPECT_EQ(settings.basePath, "/services");
    ASSERT_TRUE(BriskServer::ParseServerSettings("{" + versions + R"(, "basePath": "/probe"})", settings, reason));
    EXPECT_EQ(settings.basePath, "/probe");
    // In turn: no leading slash, a trailing slash, a space and a question mark.
    for (const char* bad : {"probe", "/probe/", "/a b", "/a?b"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(BriskServer::ParseServerSettings(
            "{" + versions + R"(, "basePath": ")" + bad + "\"}", settings, reason));
    }
}

} // namespace
