// Group messages come from the server, and any peer on the main interface
// may send the same types: arbitrary types, session headers and bodies go
// through the receive path of a recording interface into the 28 group
// handlers, with requests pending.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <log4cxx/logger.h>

#include "library/dev/src/groupclient/tests/support/GroupFixtures.h"
#include "library/dev/src/net/testing/FuzzPacket.h"

namespace {

const std::uint8_t kTypes[] = {241, 242, 240, 243, 245, 244, 246, 247, 224, 226, 253, 84, 87, 86,
                               190, 43,  44,  45,  140, 89,  61,  218, 193, 138, 112, 131, 142, 143};

// Kept for the process: its handlers stay registered on the interface.
GROUPTEST::BoundGroup* group = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    group = new GROUPTEST::BoundGroup;
    return 0;
}

// Byte 0: the type (one of the 28); byte 1: bit 0 a peer stream, bit 7 a
// session correlator in bytes 2 to 5; the rest is the body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2 || size > 1 << 16)
        return 0;
    while (group->client.CountPending() < 4) {
        group->client.JoinClub(1);
        group->client.SendInvitation(2, "Bob", 60000);
    }
    const std::size_t pending = group->client.CountPending();
    NET::Message packet = NETTEST::FuzzPacket(data, size, kTypes, sizeof kTypes);
    const bool fromPeer = (data[1] & 0x01) != 0;
    const std::uint32_t streamId = fromPeer ? GROUPTEST::BoundGroup::kPeer : GROUPTEST::BoundGroup::kMain;
    group->net.Inject(streamId, NETTEST::LoopbackAddress(static_cast<std::uint16_t>(3000 + streamId)), packet);
    group->net.HandleQueuedMessages();
    group->net.ClearSent();
    // A peer reaches no listener and cancels nothing.
    if (fromPeer && (!group->listener.calls.empty() || group->client.CountPending() != pending))
        std::abort();
    group->listener.calls.clear();
    group->listener.clubs.clear();
    return 0;
}
