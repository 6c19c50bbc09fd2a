#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/ghostandreplay/GhostAndReplayManager.h"
#include "arbor/src/replay/ReplayableArborClient.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/testing/ManualClockSource.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/nfw/ActionHandler.h"
#include "library/dev/src/nfw/testing/BoundClient.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace GHOSTCLIENTTEST {

// A replayable sport client ("Ski") bound to a recording interface on
// stream 1.
class ReplayClient : public NFWTEST::RecordingConnection, public GhostAndReplay::Client::ReplayableArborClient
{
public:
    ReplayClient() : ReplayableArborClient("Ski") {}
    void InitializeConnection() override;
    // A packet of one entry from the server on stream 1, handled.
    void Receive(std::uint8_t code, const NET::Data& body);

    using ReplayableArborClient::RegisterLuaMethods;
};

// One call the action handler got: what, when (the client's time), from
// which stream.
struct Heard
{
    std::string what;
    std::uint64_t time = 0;
    std::uint32_t streamId = 0;
    std::uint8_t code = 0;
    std::string body;

    bool operator==(const Heard& other) const
    {
        return what == other.what && time == other.time && streamId == other.streamId && code == other.code
               && body == other.body;
    }
};

// Writes down starts, actions (type byte and payload as the Action body),
// exits and start-load data.
class ListeningHandler : public NFW::Client::ActionHandler
{
public:
    explicit ListeningHandler(NFW::Client::Client* client) : client(client) {}
    void HandleGameStart(std::uint32_t avatarId, std::uint64_t dateToStart) override;
    void HandlePlayerExit(std::uint32_t& avatarId, std::int32_t exitReason, bool mustReinitGame,
                          std::uint32_t streamId) override;
    void HandlePlayerAction(NFW::Common::ActionBase::Type type, const NET::Data& body, std::uint32_t streamId) override;
    void HandleStartLoadGame(const NET::Data& body) override;

    std::vector<Heard> heard;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> starts;

protected:
    NFW::Client::Client* client;
};

// A temporary documents folder, a manual network clock at 1000000, the
// manager (held by the fixture too) and a connected client with a listening
// handler and GameEngine.Network in a Lua state.
class ReplayFixture : public testing::Test
{
protected:
    ReplayFixture();
    ~ReplayFixture() override;

    void Run(const std::string& code);
    std::string LuaText(const char* global);
    // A new client in place of the old one, handler and Lua table included.
    void MakeClient();
    // The bytes of a body.
    static std::string Bytes(const NET::Data& data);
    static NET::Data Start(std::uint32_t avatarId, std::uint64_t date);
    static NET::Data Action(std::uint8_t type, const std::string& payload);

    const TST::TempDir home;
    const TST::ScopedEnv homeEnv;
    const TST::ScopedEnv dataEnv;
    const TST::ScopedEnv configEnv;
    NETTEST::ManualClockSource clock;
    GhostAndReplay::GhostAndReplayManager* manager;
    LuaPlus::LuaState* state;
    std::unique_ptr<ReplayClient> client;
    ListeningHandler* handler = nullptr;
};

} // namespace GHOSTCLIENTTEST
