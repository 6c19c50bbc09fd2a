// Replies of every service may arrive from any peer on the main interface:
// arbitrary bodies go as the inventory client's reply types through the
// receive path of a recording interface to a bound client.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <log4cxx/logger.h>

#include "library/dev/src/msg/inventory/InventoryClient.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/testing/FuzzPacket.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"

namespace {

const std::uint8_t kReplyTypes[] = {63, 71, 75, 6, 118, 77, 74};

class CountingListener : public Inventory::Client::RequestHandler
{
public:
    void RequestError(unsigned int, unsigned int) override { ++calls; }
    void RequestTimeout(unsigned int) override { ++calls; }
    void ReplyGetEquippedItemsByAvatar(unsigned int, unsigned int, MESSAGE::InventoryService::EquippedItems&) override
    {
        ++calls;
    }
    void ReplyGetEquippedItemsByEquipmentId(unsigned int, unsigned int,
                                            MESSAGE::InventoryService::EquippedItems&) override
    {
        ++calls;
    }
    void ReplyGetVehicles(unsigned int, const std::vector<Inventory::Vehicle>&) override { ++calls; }
    void ReplyCreateVehicle(unsigned int, const Inventory::Vehicle&) override { ++calls; }
    unsigned long calls = 0;
};

struct Bound
{
    Bound()
    {
        log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
        client.Initialize(&owner, 1);
    }
    NETTEST::RecordingClientInterface owner;
    CountingListener listener;
    Inventory::Client::InventoryClient client{&listener};
};

Bound& Setup()
{
    static Bound* const bound = new Bound;
    return *bound;
}

} // namespace

// Byte 0: the reply type; byte 1: the stream (1 is the service's) and
// whether a session correlator follows in bytes 2 to 5; the rest is the body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2 || size > 1 << 16)
        return 0;
    Bound& bound = Setup();
    NET::Message packet = NETTEST::FuzzPacket(data, size, kReplyTypes, sizeof kReplyTypes);
    const std::uint32_t streamId = 1 + (data[1] & 0x03);
    bound.owner.Inject(streamId, NETTEST::LoopbackAddress(static_cast<std::uint16_t>(2000 + streamId)), packet);
    bound.owner.HandleQueuedMessages();
    // Keep the request timers from growing without end.
    bound.client.RemoveAllRequestTimers();
    return 0;
}
