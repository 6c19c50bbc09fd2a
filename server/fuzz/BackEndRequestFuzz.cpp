// Back-end requests arrive from any local process (HTTP bodies) and from
// any logged-in session (type 80 bodies). Byte 0 picks the road: 0 an HTTP
// body with no avatar online, 1 the same with 1001 selected on a session,
// 2 a type 80 body of that session through the proxy service. The answers
// must decode again with the request's correlator.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include <log4cxx/logger.h>

#include "library/dev/src/javanet/ProxyMessages.h"
#include "library/dev/src/net/Serializer.h"
#include "server/BackEnd.h"
#include "server/CannedData.h"
#include "server/ProxyService.h"
#include "server/ServerLog.h"
#include "server/Session.h"

namespace {

// Holds what one fuzz process needs for all its inputs. GetStand builds it once, so the data
// folder is read a single time, and ThroughHttp and ThroughProxy both work on the same dispatcher.
// Taken quests and open sessions outlive an input and are cleared by the entry point.
struct Stand
{
    Stand()
    {
        BriskServer::GetLogger()->setLevel(log4cxx::Level::getOff());
        std::string file, reason;
        BriskServer::LoadCannedData(BRISK_SERVER_DATA_DIR, data, file, reason);
        // The dispatcher is handed the address of sessions, so this object must stay where it was
        // built. GetStand keeps it on the heap and never deletes it.
        dispatcher = new BriskServer::BackEndDispatcher(data, &sessions);
        proxy = new BriskServer::ProxyService(*dispatcher);
        std::string error;
        dispatcher->GetReplies().Read("MNY 20 reply i32:100 i32:7\n"
                                      "MNY 21* delay:5 raw hex:00ff\n"
                                      "QLB 16 error 0 12 \"x\"\n"
                                      "XYZ 2 silent\n",
                                      "fuzz", error);
    }
    BriskServer::CannedData data;
    BriskServer::SessionTable sessions;
    BriskServer::BackEndDispatcher* dispatcher = nullptr;
    BriskServer::ProxyService* proxy = nullptr;
};

Stand& GetStand()
{
    // Built on the first call only. Through the pointer no destructor runs at exit.
    static Stand* const stand = new Stand();
    return *stand;
}

const std::uint32_t kStream = 1;

// Unlike assert, this also stops the run in a build with NDEBUG, and the fuzzer then keeps the
// input as a crash.
void Check(bool holds)
{
    if (!holds)
        std::abort();
}

void ThroughHttp(Stand& stand, const char* bytes, std::size_t size)
{
    BriskServer::BackEndCall call;
    std::string reason;
    // Bytes that are no call at all are an accepted outcome; the round trip below is owed only to
    // calls that decode.
    if (!BriskServer::DecodeBackEndCall(bytes, size, call, reason))
        return;
    const JavaNET::Testing::BackEndAnswer answer = stand.dispatcher->Answer(call);
    const std::string reply = BriskServer::EncodeBackEndReply(call, call.command, answer.body);
    BriskServer::BackEndCall back;
    // The decode stands first, so the fields of back are compared only once they have been filled.
    Check(BriskServer::DecodeBackEndCall(reply.data(), reply.size(), back, reason) && back.correlator == call.correlator
          && back.serviceCode == call.serviceCode);
}

// Every reply of the proxy is a 96 or a 141 that reads back.
void CheckProxyReply(const BriskServer::Reply& reply)
{
    if (reply.type == BriskServer::ProxyService::kFromProxyType) {
        MESSAGE::JavaNET::FromProxyMessage message;
        NET::Serializer::FromData(reply.body, message);
        return;
    }
    // A third type aborts here, before its body is read as a refusal.
    Check(reply.type == BriskServer::ProxyService::kRefusalType);
    MESSAGE::JavaNET::FromProxyErrorMessage refusal;
    NET::Serializer::FromData(reply.body, refusal);
}

void ThroughProxy(Stand& stand, BriskServer::Session& session, const char* bytes, std::size_t size)
{
    BriskServer::Request request;
    request.type = BriskServer::ProxyService::kToProxyType;
    request.serviceCode = "JPX";
    request.body = NET::Data(static_cast<unsigned int>(size), bytes);
    try {
        for (const BriskServer::Reply& reply : stand.proxy->Handle(session, request))
            CheckProxyReply(reply);
    } catch (const NET::Serializer::Exception&) {
        // The router logs an envelope that does not decode.
    }
    // The largest possible time makes a delayed reply due at once, so it is checked without
    // waiting.
    for (const BriskServer::ProxyService::Due& due : stand.proxy->TakeDue(std::numeric_limits<std::uint64_t>::max()))
        CheckProxyReply(due.reply);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    Stand& stand = GetStand();
    // Without this reset a result could depend on earlier inputs, and a saved crash might not
    // repeat from its own bytes.
    stand.dispatcher->ClearTakenQuests();
    stand.sessions.CloseAll();
    // For example, byte 0 of 7 gives road 1, 5 gives road 2 and 3 gives road 0.
    const std::uint8_t road = data[0] % 3;
    // With a single byte of input this points just past the end, which holds because the length
    // passed on is then 0.
    const char* const bytes = reinterpret_cast<const char*>(data + 1);
    if (road == 0) {
        ThroughHttp(stand, bytes, size - 1);
        return 0;
    }
    // Road 0 has returned by now, so its call met an empty session table. The login is skipped by
    // setting state and avatar directly.
    BriskServer::Session& session = stand.sessions.Open(kStream);
    session.state = BriskServer::SessionState::AvatarSelected;
    session.avatar = 1001;
    if (road == 1)
        ThroughHttp(stand, bytes, size - 1);
    else
        ThroughProxy(stand, session, bytes, size - 1);
    return 0;
}
