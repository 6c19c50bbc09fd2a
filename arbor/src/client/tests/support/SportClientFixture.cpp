/*
 * Connects a sport client to a recording interface and to a Lua state, so that tests can run
 * scripts against its network table and read what they append to `heard`.
 */
#include "arbor/src/client/tests/support/SportClientFixture.h"

#include <lua.hpp>

#include "arbor/src/client/ActionHandler.h"

namespace ArborTest {

SportClientFixture::SportClientFixture()
    : hub(OnlineFramework::OnlineClient::GetInstance())
    , session(Arbor::Client::SessionInfo::GetInstance())
    , state(LuaPlus::LuaState::Create(true))
{
    session->SetLoginPartition(17);
    client = std::make_unique<RecordingSportClient>();
    // The table has to exist before the methods can be registered in it.
    client->CreateLuaNetworkTable(state);
    LuaPlus::LuaObject network = client->GetLuaNetworkTable();
    client->RegisterLuaMethods(network);
    client->InitializeConnection();
    client->SetActionHandler(new Arbor::Client::ActionHandler(client.get()));
    Run("heard = ''");
}

SportClientFixture::~SportClientFixture()
{
    // The client goes first, while the Lua state with its table and the two singletons it was
    // built beside still exist.
    client.reset();
    LuaPlus::LuaState::Destroy(state);
    Arbor::Client::SessionInfo::ReleaseInstance();
    OnlineFramework::OnlineClient::ReleaseInstance();
}

void SportClientFixture::Run(const std::string& code)
{
    lua_State* const L = state->GetCState();
    const int failed = luaL_dostring(L, code.c_str());
    EXPECT_EQ(failed, 0) << (failed ? lua_tostring(L, -1) : "");
    // A failed chunk leaves its message on the stack, which is removed once reported.
    if (failed)
        lua_pop(L, 1);
}

std::string SportClientFixture::Heard()
{
    lua_State* const L = state->GetCState();
    lua_getglobal(L, "heard");
    const std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    Run("heard = ''");
    return text;
}

} // namespace ArborTest
