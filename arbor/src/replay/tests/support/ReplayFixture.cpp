/*
 * Sets up a client that tests feed with server messages and then question. The constructor
 * redirects the home folders, sets the clock and calls MakeClient, which ties a ReplayClient to
 * its recording interface and to the Lua state. A test builds a body with Start or Action and
 * hands it to Receive, and ListeningHandler notes the calls that reach it. Scripts go in through
 * Run, and their globals come back through LuaText.
 */
#include "arbor/src/replay/tests/support/ReplayFixture.h"

#include <lua.hpp>

#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/nfw/MatchMessages.h"

namespace GHOSTCLIENTTEST {

void ReplayClient::InitializeConnection()
{
    SetConnection(&recording, 1);
    recording.AddStream(1, NETTEST::LoopbackAddress(9));
}

void ReplayClient::Receive(std::uint8_t code, const NET::Data& body)
{
    const std::string bytes(body.GetBytes(), body.GetSize());
    ASSERT_TRUE(recording.Inject(1, NETTEST::LoopbackAddress(9), code, bytes));
    // ASSERT_TRUE returns from this function when the packet is not accepted, so this runs only
    // after a successful Inject; the calling test itself goes on.
    ProcessNetwork();
}

void ListeningHandler::HandleGameStart(std::uint32_t avatarId, std::uint64_t dateToStart)
{
    starts.emplace_back(avatarId, dateToStart);
}

void ListeningHandler::HandlePlayerExit(std::uint32_t& avatarId, std::int32_t, bool, std::uint32_t streamId)
{
    heard.push_back({"exit " + std::to_string(avatarId), client->GetTime(), streamId, 219, ""});
}

void ListeningHandler::HandlePlayerAction(NFW::Common::ActionBase::Type type, const NET::Data& body,
                                          std::uint32_t streamId)
{
    std::string bytes(1, static_cast<char>(type));
    // The explicit size keeps zero bytes: type 4 with payload "ab" is noted as the three bytes 04
    // 61 62.
    bytes.append(body.GetBytes(), body.GetSize());
    heard.push_back({"action", client->GetTime(), streamId, 65, bytes});
}

void ListeningHandler::HandleStartLoadGame(const NET::Data& body)
{
    heard.push_back({"startload", client->GetTime(), 0, 230, std::string(body.GetBytes(), body.GetSize())});
}

ReplayFixture::ReplayFixture()
    : homeEnv("HOME", home.Path().c_str())
    , dataEnv("XDG_DATA_HOME", home.Join("data").c_str())
    , configEnv("XDG_CONFIG_HOME", home.Join("config").c_str())
    , manager(GhostAndReplay::GhostAndReplayManager::GetInstance())
    , state(LuaPlus::LuaState::Create(true))
{
    // Installing the clock carries on from the previous one's time.
    clock.Set(1000000);
    MakeClient();
}

ReplayFixture::~ReplayFixture()
{
    // The client was given the Lua state, so it goes while that state still exists.
    client.reset();
    LuaPlus::LuaState::Destroy(state);
    GhostAndReplay::GhostAndReplayManager::ReleaseInstance();
}

void ReplayFixture::MakeClient()
{
    client.reset();
    // Drops the table the former client was bound to, so the new one starts without leftovers from
    // earlier scripts.
    state->GetGlobals().SetNil("GameEngine");
    client = std::make_unique<ReplayClient>();
    client->CreateLuaNetworkTable(state);
    client->InitializeConnection();
    client->RegisterMessageHandlers();
    client->SetAvatarId(77);
    handler = new ListeningHandler(client.get());
    client->SetActionHandler(handler);
}

void ReplayFixture::Run(const std::string& code)
{
    lua_State* const L = state->GetCState();
    const int failed = luaL_dostring(L, code.c_str());
    EXPECT_EQ(failed, 0) << (failed ? lua_tostring(L, -1) : "");
    // Popped only after the check above has printed it, since the text belongs to the value on the
    // stack.
    if (failed)
        lua_pop(L, 1);
}

std::string ReplayFixture::LuaText(const char* global)
{
    lua_State* const L = state->GetCState();
    lua_getglobal(L, global);
    // Numbers convert, so 3 reads as "3"; nil, booleans and tables give a null pointer and read as
    // "".
    const std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return text;
}

std::string ReplayFixture::Bytes(const NET::Data& data)
{
    return std::string(data.GetBytes(), data.GetSize());
}

NET::Data ReplayFixture::Start(std::uint32_t avatarId, std::uint64_t date)
{
    NET::Serializer::OArchive ar;
    NET::Serializer::WriteVersion(0, ar);
    NET::Serializer::WriteU32(avatarId, ar);
    NET::Serializer::WriteU64(date, ar);
    return NET::Serializer::GetData(ar);
}

NET::Data ReplayFixture::Action(std::uint8_t type, const std::string& payload)
{
    return NFW::Common::WriteAction(type, payload.data(), static_cast<std::uint32_t>(payload.size()));
}

} // namespace GHOSTCLIENTTEST
