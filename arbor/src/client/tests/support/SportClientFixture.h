#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "arbor/src/client/SessionInfo.h"
#include "arbor/src/client/SportClient.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/nfw/testing/BoundClient.h"
#include "library/dev/src/onlineframework/OnlineClient.h"

namespace ArborTest {

// A sport client bound to a recording interface on stream 1.
class RecordingSportClient : public NFWTEST::RecordingConnection, public Arbor::Client::SportClient
{
public:
    RecordingSportClient() : SportClient("Test") {}
    void InitializeConnection() override
    {
        SetConnection(&recording, 1);
        recording.AddStream(1, NETTEST::LoopbackAddress(9));
    }
    using SportClient::RegisterLuaMethods;
};

// The hub, the session (login partition 17), a Lua state with
// GameEngine.Network of a connected recording sport client, and the global
// text `heard` the scripts append to.
class SportClientFixture : public testing::Test
{
protected:
    SportClientFixture();
    ~SportClientFixture() override;

    void Run(const std::string& code);
    // `heard`, emptied.
    std::string Heard();

    OnlineFramework::OnlineClient* hub;
    Arbor::Client::SessionInfo* session;
    LuaPlus::LuaState* state;
    std::unique_ptr<RecordingSportClient> client;
    // The city's connection: outlives the hub, which unbinds from it.
    NETTEST::RecordingClientInterface city;
};

} // namespace ArborTest
