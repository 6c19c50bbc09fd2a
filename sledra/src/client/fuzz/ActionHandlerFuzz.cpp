// Match events come from the server or a ghost file: the first byte picks the
// handler entry, the second the sender (0: replayed), the rest is the record.
// A record that reads is applied to a sled on a three-locator track (hostile
// locator indices and NaN vectors included); none may crash.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

#include "sledra/src/client/LocatorsManager.h"
#include "sledra/src/client/LuaInterface.h"
#include "sledra/src/client/SledPhysics.h"
#include "sledra/src/client/SledraActionHandler.h"
#include "sledra/src/client/SledraNetwork.h"
#include "sledra/src/common/Actions.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/Serializer.h"

namespace {

struct Race
{
    Race() : lua(LuaPlus::LuaState::Create(true, false))
    {
        lua->DoString("function RetrieveTrackInfo() return { locators = { { pos = { 0, 0, 0 } },"
                      " { pos = { 0, 0, 1000 } }, { pos = { 500, 0, 2000 } } } } end\n"
                      "GameDesigners = setmetatable({ Gravity = 9.81 }, { __index = function() return 5 end })\n"
                      "GetSledFromId = function() return nil end");
        Sledra::LuaInterface::GetInstance()->LoadFromLua(nullptr, lua);
        Sledra::LocatorsManager::GetInstance()->RetrieveTrackInfo(lua, "Track");
        network = std::make_unique<Sledra::Network>();
        handler = std::make_unique<Sledra::ActionHandler>(*network);
        sled = std::make_unique<Sledra::SledPhysics>(LuaPlus::LuaObject(), false, nullptr, false);
    }

    LuaPlus::LuaState* lua;
    std::unique_ptr<Sledra::Network> network;
    std::unique_ptr<Sledra::ActionHandler> handler;
    std::unique_ptr<Sledra::SledPhysics> sled;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Race race;
    if (size < 2)
        return 0;
    const std::uint32_t sender = data[1] % 2;
    const NET::Data body(static_cast<unsigned>(size - 2), reinterpret_cast<const char*>(data + 2));
    try {
        switch (data[0] % 6) {
        case 0:
            race.handler->HandlePlayerAction(data[1] % 6, body, sender);
            break;
        case 1:
            race.handler->HandleGameResult(body, sender);
            break;
        case 2:
            race.handler->HandleStartLoadGame(body);
            break;
        case 3:
            race.handler->HandleIngameStatus(body);
            break;
        default: {
            // The sled's own path: the handler has no engine to find it.
            Sledra::Common::MoveAction move;
            NET::Serializer::FromData(body, move);
            race.sled->SetInterpolationEnabled(data[0] % 6 == 4);
            race.sled->OnMoveReceivedFromNetwork(move, static_cast<std::int8_t>(data[1]));
            race.sled->Step();
            race.sled->Interpolate(0.01f);
            const std::int32_t prev = race.sled->GetPrevLocatorIndex();
            if (prev < 0 || prev > 1)
                __builtin_trap();
            break;
        }
        }
    } catch (const NET::Serializer::Exception&) {
        // A record that does not read goes back to the match client.
    }
    return 0;
}
