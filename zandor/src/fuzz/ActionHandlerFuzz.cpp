// Action payloads come from the other clients of a match through the host:
// the first byte picks the action type, the rest is the payload; whatever
// does not decode is refused and never crashes.
#include <cstddef>
#include <cstdint>
#include <exception>

#include <log4cxx/logger.h>

#include "library/dev/src/hsm/Dictionary.h"
#include "library/dev/src/hsm/EventDefManager.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Data.h"
#include "zandor/src/ActionHandler.h"
#include "zandor/src/Network.h"

namespace {

struct Fixture
{
    Fixture()
    {
        log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
        HSM::Dictionary::GetInstance()->Clear();
        // One definition of every parameter type, named in the dictionary.
        manager.RegisterEventDef("Number", {{"n", HSM::kNumberType, {}}}, 0, false, false);
        manager.RegisterEventDef("Boolean", {{"b", HSM::kBooleanType, {}}}, 0, false, false);
        manager.RegisterEventDef("Vector", {{"v", HSM::kVectorType, {}}}, 0, false, false);
        manager.RegisterEventDef("Map", {{"m", HSM::kNumberMapType, {"a", "b"}}}, 0, false, false);
        manager.RegisterEventDef("Avatar", {{"id", HSM::kAvatarIdType, {}}}, 0, false, false);
        manager.RegisterEventDef("Text", {{"s", HSM::kStringType, {}}}, 0, false, false);
        manager.RegisterEventDef("Date", {{"d", HSM::kDateType, {}}}, 0, false, false);
        manager.RegisterEventDef("All",
                                 {{"b", HSM::kBooleanType, {}}, {"d", HSM::kDateType, {}},
                                  {"id", HSM::kAvatarIdType, {}}, {"m", HSM::kNumberMapType, {"a", "b"}},
                                  {"n", HSM::kNumberType, {}}, {"s", HSM::kStringType, {}},
                                  {"v", HSM::kVectorType, {}}},
                                 0, false, false);
        manager.RegisterLua(lua);
        network.SetEventDefinitions(&manager);
        network.CreateLuaNetworkTable(lua);
        lua->DoString("local n = GameEngine.Network\n"
                      "function n:HandleRefereeEvent(e) local _ = e:GetName() end\n"
                      "function n:HandleAvatarEvent(e) error('scripts may fail') end");
    }

    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
    HSM::EventDefManager manager{nullptr};
    Zandor::Network network{"Soccer"};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Fixture* const fixture = new Fixture;
    if (size == 0)
        return 0;
    auto& handler = static_cast<Zandor::ActionHandler&>(*fixture->network.GetActionHandler());
    const NET::Data payload(static_cast<unsigned int>(size - 1), reinterpret_cast<const char*>(data + 1));
    try {
        handler.HandlePlayerAction(data[0], payload, 1);
    } catch (const std::exception&) {
        // The match client's handler logs and drops it.
    }
    fixture->lua->CollectGarbage(LUA_GCCOLLECT);
    return 0;
}
