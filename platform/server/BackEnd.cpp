/*
 * Turns the bytes of a back-end request into one call, finds its answer and packs a reply into
 * bytes again. DecodeBackEndCall fills a BackEndCall, BackEndDispatcher::Answer chooses the
 * answer, and EncodeBackEndReply takes the same call so that the reply carries its code and
 * correlator. Decoding and encoding share two constant codecs, built on first use.
 */
#include "server/BackEnd.h"

#include <memory>
#include <vector>

#include "net/Message.h"
#include "net/Protocol.h"
#include "net/Serializer.h"
#include "server/ServerLog.h"
#include "server/Service.h"

namespace BriskServer {

namespace {

using JavaNET::Testing::BackEndAnswer;

const std::uint8_t kErrorCommand = 255;
const std::int32_t kRefusalCategory = 1;

const NET::Brisk_SessionProtocol& GetSessionCodec()
{
    static const NET::Brisk_SessionProtocol codec;
    return codec;
}

const NET::Brisk_ApplicationProtocolT<unsigned int>& GetApplicationCodec()
{
    static const NET::Brisk_ApplicationProtocolT<unsigned int> codec;
    return codec;
}

// Lowest byte first: 300 as a 32-bit value goes out as 2C 01 00 00. A negative value is
// sign-extended to 64 bits, but only sizeof(T) bytes are written, so -2 gives FE FF FF FF.
template <class T>
void PutLittle(std::string& out, T value)
{
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out += static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xff);
}

// The version word, then the owner's id.
bool ReadOwner(const BackEndCall& call, std::uint32_t& owner)
{
    if (call.body.GetSize() < 8)
        return false;
    // Unsigned, so a byte of 0x80 or more is not sign-extended into the higher bits; 39 30 00 00
    // at offset 4 reads as 12345.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(call.body.GetBytes());
    owner = static_cast<std::uint32_t>(bytes[4]) | static_cast<std::uint32_t>(bytes[5]) << 8
            | static_cast<std::uint32_t>(bytes[6]) << 16 | static_cast<std::uint32_t>(bytes[7]) << 24;
    return true;
}

} // namespace

bool DecodeBackEndCall(const char* bytes, std::size_t size, BackEndCall& out, std::string& reason)
{
    // The codecs count in unsigned int; without this test a size of 2^32 + 5 would be cast to 5.
    if (size > 0xFFFFFFFFu) {
        reason = "too long";
        return false;
    }
    const unsigned int total = static_cast<unsigned int>(size);
    std::unique_ptr<NET::SessionLayer> session;
    const int sessionSize = GetSessionCodec().Parse(bytes, total, session);
    if (sessionSize < 0 || !session) {
        reason = "bad session layer";
        return false;
    }
    std::unique_ptr<NET::ApplicationLayer> application;
    const int applicationSize = GetApplicationCodec().Parse(bytes + sessionSize, total - static_cast<unsigned int>(sessionSize), application);
    if (applicationSize < 0 || !application) {
        reason = "bad application layer";
        return false;
    }
    if (static_cast<unsigned int>(sessionSize + applicationSize) != total) {
        reason = "bytes after the application layer";
        return false;
    }
    // Both the stated count and the parsed list must be one, so index 0 below exists.
    if (application->GetMessageCount() != 1 || application->GetMessages().size() != 1) {
        reason = "not one application message";
        return false;
    }
    BackEndCall call;
    if (session->HasFlag(NET::SessionLayer::kServiceCodeFlag))
        call.serviceCode.assign(session->GetServiceCode(), 3);
    call.correlator = session->HasFlag(NET::SessionLayer::kCorrelatorFlag) ? session->GetCorrelator() : 0;
    call.command = application->GetMessages()[0].first;
    call.body = application->GetMessages()[0].second;
    // Assigned last, so a refused request leaves out as it was.
    out = call;
    return true;
}

std::string EncodeBackEndReply(const BackEndCall& call, std::uint8_t command, const std::string& body)
{
    NET::SessionLayer session;
    session.SetServiceCode(call.serviceCode.c_str());
    session.SetFlag(NET::SessionLayer::kServiceCodeFlag, true);
    session.SetCorrelator(call.correlator);
    // Both flags are set whatever the call carried: one that came without a correlator is answered
    // with 0.
    session.SetFlag(NET::SessionLayer::kCorrelatorFlag, true);
    NET::ApplicationLayer application;
    application.AddMessage(command, NET::Data(static_cast<unsigned int>(body.size()), body.data()));
    const unsigned int sessionSize = GetSessionCodec().GetSize(session);
    const unsigned int applicationSize = GetApplicationCodec().GetSize(application);
    std::string out(sessionSize + applicationSize, '\0');
    const int written = GetSessionCodec().Write(session, out.data(), sessionSize);
    const int more = GetApplicationCodec().Write(application, out.data() + sessionSize, applicationSize);
    if (written < 0 || more < 0)
        return std::string();
    out.resize(static_cast<std::size_t>(written + more));
    return out;
}

// Keeps a reference, so the canned data must outlive the dispatcher.
BackEndDispatcher::BackEndDispatcher(const CannedData& data_)
    : data(data_)
{
}

bool BackEndDispatcher::LoadReplies(const std::string& path, std::string& error)
{
    return replies.Load(path, error);
}

// True means answered, even by a refusal: for this command an unknown avatar or a body under 8
// bytes ends here and does not reach the scripted rows.
bool BackEndDispatcher::AnswerFromCannedData(const BackEndCall& call, BackEndAnswer& out) const
{
    if (call.serviceCode == "MNY" && call.command == 1) {
        std::uint32_t owner = 0;
        const CannedAvatar* avatar = ReadOwner(call, owner) ? data.FindAvatar(owner) : nullptr;
        if (!avatar) {
            out = BackEndAnswer::Error(kRefusalCategory, 2, "unknown avatar");
            return true;
        }
        std::string body;
        // Twelve bytes in all: a zero word, gold, credit. With 500 and 20 the last eight are F4 01
        // 00 00 14 00 00 00.
        PutLittle<std::uint32_t>(body, 0);
        PutLittle<std::int32_t>(body, avatar->gold);
        PutLittle<std::int32_t>(body, avatar->credit);
        out = BackEndAnswer::Reply(body);
        return true;
    }
    return false;
}

// Compares code and command, not the body. Answer asks this first so that a call without a row
// gets the logged refusal and not the table's own answer.
bool BackEndDispatcher::HasRow(const BackEndCall& call) const
{
    for (const auto& row : replies.GetRows())
        if (row.serviceCode == call.serviceCode && row.command == call.command)
            return true;
    return false;
}

BackEndAnswer BackEndDispatcher::Answer(const BackEndCall& call)
{
    BackEndAnswer answer;
    if (AnswerFromCannedData(call, answer))
        return answer;
    if (HasRow(call)) {
        JavaNET::Testing::BackEndRequest request;
        request.decoded = true;
        request.serviceCode = call.serviceCode;
        request.command = call.command;
        request.correlator = call.correlator;
        // string::assign must not be given a null pointer, so a null body pointer is replaced by
        // an empty literal.
        request.body.assign(call.body.GetBytes() ? call.body.GetBytes() : "", call.body.GetSize());
        return replies.Answer(request);
    }
    SYS_LOG_INFO(GetLogger(), "BackEnd", "not served: %s command %u", DescribeCode(call.serviceCode).c_str(),
                 static_cast<unsigned int>(call.command));
    return BackEndAnswer::Error(kRefusalCategory, 1, "not served by the offline server");
}

} // namespace BriskServer
