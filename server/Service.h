#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/dev/src/msg/RequestMessage.h"
#include "library/dev/src/net/Data.h"

namespace NET {
class Message;
}

namespace BriskServer {

struct Session;

// One request as the router sees it: the message at its index in a packet.
struct Request
{
    std::uint8_t type = 0;
    std::uint16_t flags = 0;
    // Three bytes; zero bytes when the packet names no service.
    std::string serviceCode = std::string(3, '\0');
    bool hasCorrelator = false;
    std::uint32_t correlator = 0;
    NET::Data body;

    // The message at `index`; false when the packet has none there.
    static bool FromPacket(const NET::Message& packet, std::uint32_t index, Request& out);
};

// One message back on the request's stream, or an event to another one.
struct Reply
{
    std::uint8_t type = 0;
    // Three bytes; empty: the request's code.
    std::string serviceCode;
    NET::Data body;
    // 0: the request's stream, answered under its correlator; another
    // stream gets the message without one.
    std::uint32_t streamId = 0;
    // The stream is closed once the message is out.
    bool closeStream = false;
    // Sent without the request's correlator even on its stream (an event,
    // not an answer).
    bool uncorrelated = false;
    // Not 0: sent under this correlator (a request numbered in its body
    // only, answered under the number in the header).
    std::uint32_t correlator = 0;
};

using Replies = std::vector<Reply>;

// A reply of a type with a record written at a version.
template <class T>
Reply MakeReply(std::uint8_t type, const T& record, unsigned int version = 0)
{
    Reply reply;
    reply.type = type;
    reply.body = MESSAGE::ToDataAtVersion(record, version);
    return reply;
}

// A service of the stand-in, addressed by its three-byte code. Handle
// returns the replies, so that a service is tested without sockets. Readers
// stop at the body's end; a body that does not decode raises
// NET::Serializer::Exception, which the router logs.
class Service
{
public:
    virtual ~Service() = default;
    virtual std::string GetCode() const = 0;
    // Served before the login (the login's own service).
    virtual bool ServesBeforeLogin() const { return false; }
    // Served once an avatar is selected only (zones, chat, lobbies, matches).
    virtual bool NeedsSelectedAvatar() const { return false; }
    // Codes the service takes besides its own (instance and zone codes),
    // asked only when no service has the code as its own.
    virtual bool ServesCode(const std::string&) const { return false; }
    virtual Replies Handle(Session& session, const Request& request) = 0;
};

// Zone, chat, lobby and match codes, which need a selected avatar whether
// served or not.
bool NeedsSelectedAvatar(const std::string& code);

// The code as it is logged: its three characters when printable, else as
// the network layer describes codes (zone codes carry raw bytes).
std::string DescribeCode(const std::string& code);

} // namespace BriskServer
