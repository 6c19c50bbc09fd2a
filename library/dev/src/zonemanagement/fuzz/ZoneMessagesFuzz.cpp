// Zone messages arrive from the zone server and from every player of the
// instance: arbitrary types, session headers and bodies go through the
// receive path of a recording main connection into the 16 zone handlers,
// with the local avatar spawned.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <log4cxx/logger.h>

#include "library/dev/src/net/testing/FuzzPacket.h"
#include "library/dev/src/zonemanagement/tests/support/ZoneFixtures.h"

namespace {

const std::uint8_t kTypes[] = {236, 237, 238, 251, 221, 222, 28, 29, 250, 248, 249, 88, 225, 232, 172, 209};

// Kept for the process: its handlers stay registered on the interface.
ZONETEST::ZoneWorld* world = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    world = new ZONETEST::ZoneWorld;
    world->SpawnAndAcknowledge();
    return 0;
}

// Byte 0: the type (one of the 16); byte 1: bit 0 a peer stream, bit 7 a
// session correlator in bytes 2 to 5; the rest is the body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static unsigned long runs = 0;
    if (size < 2 || size > 1 << 16)
        return 0;
    // Every acknowledgement may name a new broadcast server: start afresh now and then.
    if (++runs % 256 == 0) {
        world->client.CreateP2pClient();
        world->client.ClearAvatarPositions();
        world->client.ClearSequenceNumbers();
    }
    NET::Message packet = NETTEST::FuzzPacket(data, size, kTypes, sizeof kTypes);
    const bool fromPeer = (data[1] & 0x01) != 0;
    const std::string codeBefore = world->client.GetServiceCode();
    world->Receive(fromPeer ? ZONETEST::ZoneWorld::kPeer : ZONETEST::ZoneWorld::kMain, packet);
    world->net.ClearSent();
    world->listener.calls.clear();
    // No peer may move the local avatar to another instance.
    if (fromPeer && world->client.GetServiceCode() != codeBefore)
        std::abort();
    if (!world->avatar.HasSpawned())
        world->avatar.ConfirmSpawn();
    return 0;
}
