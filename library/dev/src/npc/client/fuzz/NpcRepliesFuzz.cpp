// The NPC service's answers come from the server: any body, under any of the
// ten answer types, with or without a correlator in the session header,
// through the main connection's receive path to the handlers and on to a
// request handler that only counts.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <log4cxx/logger.h>

#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/npc/client/NPCClient.h"

namespace {

class CountingHandler : public npc::client::RequestHandler
{
public:
    void RequestError(unsigned int, unsigned int) override { ++calls; }
    void RequestTimeout(unsigned int) override { ++calls; }
    void HandleReply(unsigned int, unsigned int) override { ++calls; }
    void HandleMissionStates(unsigned int, npc::common::MissionStatesData states) override
    {
        calls += states.missions.size();
    }
    void HandleNPCStates(unsigned int, const npc::common::NPCStates& states) override { calls += states.states.size(); }
    void HandleComboQuests(unsigned int, const npc::common::ComboQuestStates& states) override
    {
        calls += states.size();
    }
    unsigned long calls = 0;
};

struct Road
{
    struct Started
    {
        Started()
        {
            log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
            NET::Initialize();
        }
    } started;
    NETTEST::RecordingClientInterface main;
    CountingHandler handler;
    npc::client::NPCClient client{&handler};
    Road() { client.Initialize(&main, 1); }
};

Road& SetupRoad()
{
    static Road* const road = new Road;
    return *road;
}

const std::uint8_t kTypes[] = {91, 92, 201, 46, 57, 18, 20, 19, 170, 27, 35};

} // namespace

// Byte 0: the answer type (one of the ten, or the error message 35); byte 1,
// bit 0: a correlator in the session header, bit 1: a peer's stream; bytes
// 2-5: that correlator; the rest is the body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 6 || size > 1 << 16)
        return 0;
    Road& road = SetupRoad();
    NET::Message packet;
    std::uint32_t correlator = 0;
    std::memcpy(&correlator, data + 2, 4);
    if (data[1] & 1)
        packet.GetSessionLayer().SetCorrelator(correlator);
    packet.GetApplicationLayer().AddMessage(kTypes[data[0] % sizeof kTypes],
                                            NET::Data(static_cast<unsigned int>(size - 6),
                                                      reinterpret_cast<const char*>(data + 6)));
    const std::uint32_t streamId = (data[1] & 2) ? 2 : 1;
    road.main.Inject(streamId, NETTEST::LoopbackAddress(static_cast<std::uint16_t>(2000 + streamId)), packet);
    road.main.HandleQueuedMessages();
    return 0;
}
