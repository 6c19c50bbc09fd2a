/*
 * Checks what becomes of a packet once it reaches the request dispatcher, with no socket or thread
 * involved. The fixture holds session 1, not logged in, and session 2, logged in, beside two echo
 * services of which one also serves before the login. A test builds a packet, dispatches it under
 * a stream id, and then reads the answers from the recording sender and the refusals from the
 * captured log. The session's state is looked at before the service code, so the same code can be
 * refused in one state and reported as unserved in another.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/Serializer.h"
#include "server/RequestRouter.h"
#include "server/Session.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

class EchoService : public BriskServer::Service
{
public:
    EchoService(std::string code, bool beforeLogin) : code(std::move(code)), beforeLogin(beforeLogin) {}
    std::string GetCode() const override { return code; }
    bool ServesBeforeLogin() const override { return beforeLogin; }
    BriskServer::Replies Handle(BriskServer::Session&, const BriskServer::Request& request) override
    {
        // Type 99 plays the body that can't be decoded: the serializer's failure leaves Handle
        // before a reply is built.
        if (request.type == 99)
            NET::Serializer::Fail("Read Failed: U32");
        BriskServer::Reply reply;
        // The answer's type is the request's plus one, so request 10 shows up as 11 in the
        // sender's lines.
        reply.type = static_cast<std::uint8_t>(request.type + 1);
        reply.body = request.body;
        return {reply};
    }

private:
    std::string code;
    bool beforeLogin;
};

class RecordingSender : public BriskServer::ReplySender
{
public:
    void Send(std::uint32_t streamId, const BriskServer::Request& request, const BriskServer::Replies& replies) override
    {
        // One line per reply, such as "1 11 correlator 42": stream, reply type, and the request's
        // correlator or "none".
        for (const auto& reply : replies)
            sent.push_back(std::to_string(streamId) + " " + std::to_string(reply.type) + " correlator "
                           + (request.hasCorrelator ? std::to_string(request.correlator) : "none"));
    }
    std::vector<std::string> sent;
};

// Builds a packet with a single message. A null code leaves the service code out of the session
// layer, and a correlator of 0 leaves out the correlator.
NET::Message Packet(std::uint8_t type, const char* code, std::uint32_t correlator = 0)
{
    NET::Message message;
    message.GetApplicationLayer().AddMessage(type, NET::Data(3, "abc"));
    if (code)
        message.GetSessionLayer().SetServiceCode(code);
    if (correlator)
        message.GetSessionLayer().SetCorrelator(correlator);
    return message;
}

class RequestRouterTest : public ::testing::Test
{
protected:
    RequestRouterTest()
    {
        router.AddService(std::make_unique<EchoService>("LIS", true));
        router.AddService(std::make_unique<EchoService>("AVA", false));
        sessions.Open(1);
        // Open hands back the session in the table, so its state can be set directly without going
        // through a login.
        sessions.Open(2).state = BriskServer::SessionState::LoggedIn;
    }

    TST::LogCapture log;
    BriskServer::SessionTable sessions;
    BriskServer::RequestRouter router;
    RecordingSender sender;
    // Declared last, since it is built from the table, the router and the sender above it.
    BriskServer::RequestDispatcher dispatcher{sessions, router, sender};
};

TEST_F(RequestRouterTest, BeforeTheLoginOnlyTheLoginsServiceIsServed)
{
    dispatcher.Dispatch(1, Packet(10, "AVA"), 0);
    dispatcher.Dispatch(1, Packet(10, "MEW"), 0);
    // MEW has no service here, yet it counts as a second "not logged in" refusal: before the login
    // a client does not learn which codes are served.
    EXPECT_EQ(log.Count("refused from stream 1: not logged in", "WARN", "Quarrow.Server"), 2);
    dispatcher.Dispatch(1, Packet(10, "LIS", 42), 0);
    EXPECT_EQ(sender.sent, std::vector<std::string>{"1 11 correlator 42"});
}

TEST_F(RequestRouterTest, ALoggedInSessionReachesItsServicesAndUnservedCodesAreNamed)
{
    dispatcher.Dispatch(2, Packet(10, "AVA"), 0);
    EXPECT_EQ(sender.sent, std::vector<std::string>{"2 11 correlator none"});
    dispatcher.Dispatch(2, Packet(5, "MEW"), 0);
    EXPECT_TRUE(log.Contains("refused from stream 2: no avatar selected", "WARN", "Quarrow.Server"))
        << "chat needs a selected avatar";
    // The dispatcher works on the same table, so the new state holds for the next packet.
    sessions.Find(2)->state = BriskServer::SessionState::AvatarSelected;
    dispatcher.Dispatch(2, Packet(5, "MEW"), 0);
    dispatcher.Dispatch(2, Packet(5, "\x01\x02Z"), 0);
    dispatcher.Dispatch(2, Packet(5, nullptr), 0);
    EXPECT_TRUE(log.Contains("not served: MEW command 5", "INFO", "Quarrow.Server"));
    EXPECT_TRUE(log.Contains("not served: " + BriskServer::DescribeCode("\x01\x02Z") + " command 5"));
    // The log carries the described form of a code with control characters, which differs from its
    // raw bytes.
    EXPECT_NE(BriskServer::DescribeCode("\x01\x02Z"), "\x01\x02Z");
    EXPECT_TRUE(log.Contains("not served: (none) command 5"));
    // The one entry is the AVA answer from the start; refused and unserved requests add nothing.
    EXPECT_EQ(sender.sent.size(), 1u);
}

TEST_F(RequestRouterTest, ABodyThatDoesNotDecodeIsDroppedWithItsCodeAndCommand)
{
    dispatcher.Dispatch(2, Packet(99, "AVA"), 0);
    EXPECT_TRUE(log.Contains("bad request to AVA command 99: Read Failed: U32", "WARN", "Quarrow.Server"));
    EXPECT_TRUE(sender.sent.empty());
}

TEST_F(RequestRouterTest, AStreamWithoutSessionOrAMissingMessageIsDropped)
{
    dispatcher.Dispatch(7, Packet(10, "LIS"), 0);
    EXPECT_TRUE(log.Contains("dropped from stream 7: no session", "WARN"));
    // The packet holds one message, at index 0, so index 3 finds none and nothing is sent,
    // although LIS would be served.
    dispatcher.Dispatch(1, Packet(10, "LIS"), 3);
    EXPECT_TRUE(sender.sent.empty());
}

} // namespace
