// Whatever the avatar service or a peer sends: a type byte picks one of the
// sixteen reply types, a flag byte the stream and whether the session header
// carries the correlator that follows, and the rest is the body. Each input
// meets a bound client with eleven requests pending (correlators 1 to
// 11), a bimap and a Lua learn callback, so that matched answers and learn
// results go all the way to the listener and to Lua.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <log4cxx/logger.h>

#include "library/dev/src/avatar/AvatarMessages.h"
#include "library/dev/src/avatar/ClientAvatarService.h"
#include "library/dev/src/avatar/RequestHandler.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/msg/AvatarCharacteristicsMessage.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"

namespace {

constexpr std::size_t kPendingRequests = 11;
const std::uint8_t kReplyTypes[] = {70, 79, 107, 121, 254, 67, 233, 235, 80, 144, 22, 23, 129, 31, 40, 231};

class CountingRequestHandler : public Avatar::RequestHandler
{
public:
    void RequestError(unsigned int, unsigned int) override { ++calls; }
    void RequestTimeout(unsigned int) override { ++calls; }
    void ReplyCharacteristics(const MESSAGE::AvatarCharacteristicsMessage&) override { ++calls; }
    void ReplyActivityStatistics(const MESSAGE::ActivityStatisticsMessage&) override { ++calls; }
    unsigned long calls = 0;
};

struct BoundService
{
    BoundService()
    {
        log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
        MESSAGE::AvatarCharacteristicsMessage::SetBimap(
            std::make_unique<MESSAGE::AvatarBiMap>(MESSAGE::AvatarBiMap::NameToId{{"Male", 1}},
                                                   MESSAGE::AvatarBiMap::NameToId{{"Tennis", 3}},
                                                   MESSAGE::AvatarBiMap::NameToId{{"Speed", 7}}));
        LuaPlus::LuaObject globals = state->GetGlobals();
        client.RegisterLuaMethods(globals);
        // Unbound: only the callback is kept.
        state->DoString("Avatar:Learn(1, 'x', {}, {}, function(r) last = r.id end)");
    }

    // A new binding: the old requests end, the correlators restart at 1.
    void Rebind()
    {
        client.SetConnection(&spare, 1, {});
        client.SetConnection(&owner, 1, {});
        client.ChangeHair("H");
        client.GetBlockedList(2);
        client.GetFriendList(2);
        client.GetActivityStatistics(2, 3);
        client.GetActivitiesStatistics();
        client.ChangeLook(2, "H", "F");
        client.SetCharacteristicValues(2, {{7, 1.0f}});
        client.Block("B");
        client.Unblock("B");
        client.GetActivity(2);
        client.AddFriend("F");
        owner.ClearSent();
        spare.ClearSent();
    }

    LuaPlus::LuaState* state = LuaPlus::LuaState::Create(true);
    NETTEST::RecordingClientInterface owner;
    NETTEST::RecordingClientInterface spare;
    CountingRequestHandler listener;
    Avatar::ClientAvatarService client{&listener};
};

BoundService& Setup()
{
    static BoundService* const bound = new BoundService;
    return *bound;
}

} // namespace

// Byte 0: the reply type; byte 1: bit 0 a session correlator in bytes 2 to
// 5, bit 1 a peer's stream; the rest is the body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2 || size > 1 << 16)
        return 0;
    BoundService& bound = Setup();
    // Only when an input ended one of them: a binding costs two timer handlers.
    if (bound.client.CountPendingRequests() != kPendingRequests)
        bound.Rebind();
    std::size_t at = 2;
    NET::Message packet;
    if ((data[1] & 0x01) && size >= 6) {
        std::uint32_t correlator;
        std::memcpy(&correlator, data + 2, 4);
        packet.GetSessionLayer().SetCorrelator(correlator);
        at = 6;
    }
    const std::uint8_t type = kReplyTypes[data[0] % sizeof kReplyTypes];
    packet.GetApplicationLayer().AddMessage(
        type, NET::Data(static_cast<unsigned int>(size - at), reinterpret_cast<const char*>(data + at)));
    const std::uint32_t streamId = (data[1] & 0x02) ? 2 : 1;
    bound.owner.Inject(streamId, NETTEST::LoopbackAddress(static_cast<std::uint16_t>(3000 + streamId)), packet);
    bound.owner.HandleQueuedMessages();
    // The result tables handed to Lua go now: a run that leaves memory
    // behind makes the fuzzer search the heap for leaks.
    bound.state->CollectGarbage();
    return 0;
}
