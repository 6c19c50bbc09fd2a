// The lobby's replies come from the game server: any body under any code a
// handler is registered for on the interface (read from its table, so that
// later handlers join), with or without a correlator, through the main
// connection's receive path into a bound lobby whose listener records.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <log4cxx/logger.h>

#include "library/dev/src/gameserver/testing/RecordingLobby.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/net/Network.h"

namespace {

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
    GSTEST::BoundLobby lobby{false};
    std::vector<std::uint8_t> codes;
    // The codes whose handler changed when the lobby was bound.
    Road()
    {
        NET::NetworkInterface& owner = lobby.recording;
        std::vector<NET::MessageHandler*> before(256);
        for (int code = 0; code < 256; ++code)
            before[code] = owner.GetMessageHandler(static_cast<std::uint8_t>(code));
        lobby.Bind();
        for (int code = 0; code < 256; ++code) {
            NET::MessageHandler* const handler = owner.GetMessageHandler(static_cast<std::uint8_t>(code));
            if (handler && handler != before[code])
                codes.push_back(static_cast<std::uint8_t>(code));
        }
    }
};

Road& SetupRoad()
{
    static Road* const road = new Road;
    return *road;
}

} // namespace

// Byte 0: the code (an index into the registered ones); byte 1, bit 0: a
// correlator in the session header, bit 1: the lobby thinks it is in game 5,
// bit 2: connected; bytes 2-5: the correlator; the rest is the body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 6 || size > 1 << 16)
        return 0;
    Road& road = SetupRoad();
    GSTEST::BoundLobby& lobby = road.lobby;
    std::uint32_t correlator = 0;
    std::memcpy(&correlator, data + 2, 4);
    lobby.SetCurrentGameId((data[1] & 2) ? 5 : 0);
    lobby.SetConnected((data[1] & 4) != 0);
    NET::Message packet;
    if (data[1] & 1)
        packet.GetSessionLayer().SetCorrelator(correlator);
    packet.GetApplicationLayer().AddMessage(road.codes[data[0] % road.codes.size()],
                                            NET::Data(static_cast<unsigned int>(size - 6),
                                                      reinterpret_cast<const char*>(data + 6)));
    lobby.recording.Inject(GSTEST::BoundLobby::kStream, NETTEST::LoopbackAddress(9), packet);
    lobby.recording.HandleQueuedMessages();
    lobby.calls.clear();
    lobby.recording.ClearSent();
    return 0;
}
