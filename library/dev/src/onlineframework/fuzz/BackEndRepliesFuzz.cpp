// The back end's replies reach the script through the clients: any command id
// and body, to each client with every callback defined, calls at most one Lua
// function and never crashes. Input: the client, the command, flags (bit 0: the
// callback raises, bit 1: the request is unknown), the correlator (4 bytes),
// then the body.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <log4cxx/logger.h>

#include "library/dev/src/javanet/testing/TestNetwork.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/onlineframework/ClubsClient.h"
#include "library/dev/src/onlineframework/ExperienceClient.h"
#include "library/dev/src/onlineframework/GoodPackClient.h"
#include "library/dev/src/onlineframework/MoneyClient.h"
#include "library/dev/src/onlineframework/RankingClient.h"
#include "library/dev/src/onlineframework/ResourceClient.h"
#include "library/dev/src/sys/SystemInit.h"

namespace {

struct Clients
{
    OnlineFramework::MoneyClient money;
    OnlineFramework::Money2Client money2;
    OnlineFramework::ResourceClient resource;
    OnlineFramework::RankingClient ranking;
    OnlineFramework::ClubsClient clubs;
    OnlineFramework::ExperienceClient experience;
    OnlineFramework::GoodPackClient goodPack;

    JavaNET::Client* ByIndex(unsigned index)
    {
        JavaNET::Client* const all[] = {&money, &money2, &resource, &ranking, &clubs, &experience, &goodPack};
        return all[index % (sizeof all / sizeof all[0])];
    }
};

LuaPlus::LuaState* state = nullptr;
Clients* clients = nullptr;

// Every field the clients look up, in their tables and in the globals, is a
// function counting its calls.
const char* const kEveryCallbackDefined =
    "calls = 0 raise = false "
    "local function callback() calls = calls + 1 if raise then error('raised') end end "
    "local everything = {__index = function() return callback end} "
    "for _, t in pairs(Client) do setmetatable(t, everything) end "
    "setmetatable(_G, everything)";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SYS::Initialize();
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    JAVANETTEST::StartNetwork();
    state = LuaPlus::LuaState::Create(true);
    clients = new Clients;
    LuaPlus::LuaObject client = state->GetGlobals().CreateTable("Client");
    clients->money.RegisterLua(client);
    clients->money2.RegisterLua(client);
    clients->resource.RegisterLua(client);
    clients->ranking.RegisterLua(client);
    clients->clubs.RegisterLua(client);
    clients->experience.RegisterLua(client);
    clients->goodPack.RegisterLua(client);
    if (state->DoString(kEveryCallbackDefined) != 0)
        __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 7)
        return 0;
    JavaNET::Client& client = *clients->ByIndex(data[0]);
    const std::uint8_t command = data[1];
    const bool raise = (data[2] & 1) != 0;
    const bool unknown = (data[2] & 2) != 0;
    std::uint32_t correlator = 0;
    std::memcpy(&correlator, data + 3, 4);
    state->GetGlobals().SetNumber("calls", 0);
    state->GetGlobals().SetBoolean("raise", raise);

    if (!unknown)
        JAVANETTEST::RecordAsSent(client, correlator);
    JAVANETTEST::QueueReply(client, command, correlator,
                            NET::Data(static_cast<unsigned int>(size - 7), reinterpret_cast<const char*>(data + 7)));
    client.Update();
    client.RemoveRequestByCorrelator(correlator);
    if (state->GetGlobal("calls").GetNumber() > 1)
        __builtin_trap();
    return 0;
}
