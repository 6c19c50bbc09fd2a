#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "javanet/testing/FakeBackEnd.h"
#include "net/Data.h"
#include "onlineframework/testing/ReplyTable.h"
#include "server/CannedData.h"

namespace BriskServer {

// One back-end call: the session header's code and correlator and the one
// application message of the request.
struct BackEndCall
{
    std::string serviceCode = std::string(3, '\0');
    std::uint8_t command = 0;
    std::uint32_t correlator = 0;
    NET::Data body;
};

// The session and application layers of a request body (4-byte message
// lengths); false with the reason when they do not end exactly at its end
// or hold other than one message.
bool DecodeBackEndCall(const char* bytes, std::size_t size, BackEndCall& out, std::string& reason);
// The reply body: the call's code and correlator, one message of `command`.
std::string EncodeBackEndReply(const BackEndCall& call, std::uint8_t command, const std::string& body);

// Answers the back-end calls on the server's loop thread: canned data
// first, then the scripted rows, else the refusal. Takes no lock.
class BackEndDispatcher
{
public:
    explicit BackEndDispatcher(const CannedData& data);

    // The rows of a replies file; false with "<file>:<line>: <reason>".
    bool LoadReplies(const std::string& path, std::string& error);
    OnlineFramework::Testing::ReplyTable& GetReplies() { return replies; }

    JavaNET::Testing::BackEndAnswer Answer(const BackEndCall& call);

private:
    bool AnswerFromCannedData(const BackEndCall& call, JavaNET::Testing::BackEndAnswer& out) const;
    bool HasRow(const BackEndCall& call) const;

    const CannedData& data;
    OnlineFramework::Testing::ReplyTable replies;
};

} // namespace BriskServer
