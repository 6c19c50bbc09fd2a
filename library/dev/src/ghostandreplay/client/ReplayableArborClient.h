#pragma once

#include <cstdint>
#include <string>

#include "client/SportClient.h"

namespace GhostAndReplay {
namespace Client {

// The sport network client of a sport whose matches are recorded and
// replayed: towards the server it is the plain client; while the ghost and
// replay manager records, what it sends and the match messages it receives
// go into the ghost; while it replays, the ghost's messages are fed to its
// own handlers at their shifted times with stream id 0.
class ReplayableArborClient : public Arbor::Client::SportClient
{
public:
    // Holds a reference to the manager while it lives and names the game
    // after the sport.
    explicit ReplayableArborClient(const std::string& sportName);
    ~ReplayableArborClient() override;

    void RegisterStartHandler(NET::NetworkInterface& networkInterface) override;
    void RegisterAbortHandler(NET::NetworkInterface& networkInterface) override;
    void RegisterActionHandler(NET::NetworkInterface& networkInterface) override;
    void RegisterResultHandler(NET::NetworkInterface& networkInterface) override;
    void RegisterGameFinishedHandler(NET::NetworkInterface& networkInterface) override;
    void RegisterGameOptionsHandler(NET::NetworkInterface& networkInterface) override;
    void RegisterTrickHandler(NET::NetworkInterface& networkInterface) override;
    // Recorded first when the manager records.
    void SendMessage(const std::uint8_t& code, const NET::Data& body) override;

    // The replay pump, once a frame.
    void ReplayMessages();
    // One entry as a received message, straight to the handler of its code
    // with stream id 0; false without an interface or a handler.
    bool InjectMessage(std::uint8_t code, const NET::Data& body);
    // The ghost's start-load data into the GameOptions handler.
    void ReplayStartLoadMessage();
    // A Start dated ten seconds ahead into the Start handler.
    void SendANewStartDate();

    // Ahead of now by this much, the fake Start of a replay without a server.
    static const std::uint64_t kReplayStartDelay = 10000;

protected:
    // Adds GameEngine.Network.GhostAndReplayManager after the inherited methods.
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
};

} // namespace Client
} // namespace GhostAndReplay
