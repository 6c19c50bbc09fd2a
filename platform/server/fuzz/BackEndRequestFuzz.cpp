// Back-end request bodies arrive from any local process: the bytes go
// through the layer decoder, the dispatcher (canned data, rows, refusal) and
// the reply encoder, whose output must decode again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <log4cxx/logger.h>

#include "server/BackEnd.h"
#include "server/CannedData.h"
#include "server/ServerLog.h"

namespace {

// One stand serves the whole run: the canned data is read and the rows are parsed once, so that
// each input costs only its own decoding and answer. The dispatcher is built after the load, since
// it is given the data.
struct Stand
{
    Stand()
    {
        BriskServer::GetLogger()->setLevel(log4cxx::Level::getOff());
        std::string file, reason;
        BriskServer::LoadCannedData(BRISK_SERVER_DATA_DIR, data, file, reason);
        dispatcher = new BriskServer::BackEndDispatcher(data);
        std::string error;
        // These rows reach the fixed-reply paths beside the canned ones: typed fields, a delay
        // with raw bytes, an error and a silent row.
        dispatcher->GetReplies().Read("MNY 20 reply i32:100 i32:7\n"
                                      "MNY 21* delay:5 raw hex:00ff\n"
                                      "QLB 16 error 0 12 \"x\"\n"
                                      "XYZ 2 silent\n",
                                      "fuzz", error);
    }
    BriskServer::CannedData data;
    BriskServer::BackEndDispatcher* dispatcher = nullptr;
};

Stand& GetStand()
{
    // Built on the first input and never deleted, so no destructor runs at exit.
    static Stand* const stand = new Stand();
    return *stand;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Stand& stand = GetStand();
    BriskServer::BackEndCall call;
    std::string reason;
    // Bytes that are no call are an ordinary outcome; only a crash or the abort below counts as a
    // finding.
    if (!BriskServer::DecodeBackEndCall(reinterpret_cast<const char*>(data), size, call, reason))
        return 0;
    const JavaNET::Testing::BackEndAnswer answer = stand.dispatcher->Answer(call);
    const std::string reply = BriskServer::EncodeBackEndReply(call, call.command, answer.body);
    BriskServer::BackEndCall back;
    // A reply has to decode and still carry the call's correlator and service code.
    if (!BriskServer::DecodeBackEndCall(reply.data(), reply.size(), back, reason) || back.correlator != call.correlator
        || back.serviceCode != call.serviceCode)
        std::abort();
    return 0;
}
