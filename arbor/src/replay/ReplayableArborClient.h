#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "arbor/src/client/SportClient.h"
#include "platform/luaplus/LuaKind.h"

namespace NET {
class ClientNetworkInterface;
}

namespace GhostAndReplay {
namespace Client {

// The interface of a match played without a server. A base ahead of the
// sport client, so that it outlives the client's own teardown, which
// removes its handlers from it.
struct OfflineInterfaceHolder
{
    OfflineInterfaceHolder();
    ~OfflineInterfaceHolder();
    std::unique_ptr<NET::ClientNetworkInterface> offlineInterface;
};

// The sport network client of a sport whose matches are recorded and
// replayed: towards the server it is the plain client; while the ghost and
// replay manager records, what it sends and the match messages it receives
// go into the ghost; while it replays, the ghost's messages are fed to its
// own handlers at their shifted times with stream id 0.
class ReplayableArborClient : private OfflineInterfaceHolder,
                              public Arbor::Client::SportClient,
                              public virtual LuaPlus::Bound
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

    // A match without a server (a race alone, a time trial against a
    // ghost): unless already connected, the client plays as `avatarId` on a
    // local interface that has its handlers and no stream, so what it sends
    // is recorded and dropped and a ghost's messages reach its handlers.
    // False when it is connected for real.
    bool PlayOffline(std::uint32_t avatarId);
    bool IsOffline() const { return offlineInterface != nullptr; }
    // Offline, the Start a server would send: dated `delayMs` ahead, into
    // the Start handler, which keeps it as the recording's start date or
    // lines a replayed ghost up with it. Nothing when connected for real.
    void StartOfflineMatch(std::uint64_t delayMs);

    // Ahead of now by this much, the fake Start of a replay without a server.
    static const std::uint64_t kReplayStartDelay = 10000;
    // The offline interface's stream: no real stream, and never 0, which
    // marks injected messages.
    static const std::uint32_t kOfflineStreamId = 0xFFFFFFFFu;

protected:
    // Adds GameEngine.Network.GhostAndReplayManager after the inherited methods.
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
};

} // namespace Client
} // namespace GhostAndReplay
