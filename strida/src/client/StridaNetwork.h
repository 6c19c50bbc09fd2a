#pragma once

#include <cstdint>
#include <functional>
#include <set>

#include "arbor/src/client/SportClient.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/nfw/GameStatisticsConverter.h"
#include "library/dev/src/sys/Singleton.h"

namespace OnlineFramework {
class OnlineClient;
}

namespace GAF {
class GameInitializer;
}

namespace Strida {

// Athletics keeps no statistics of its own.
class StatisticsConverter : public NFW::Common::GameStatisticsConverter
{
public:
    ~StatisticsConverter() override;

protected:
    void RegisterStatistics() override {}
};

// The race's match client: sends the local runner's inputs, endurance
// changes, moves and result, and hands the other runners' to the scripts
// of GameEngine.Network.
// The hub reference Connect takes is the first base: given back only after
// the match client has left the hub's connection.
class Network : private SYS::SingletonReference<OnlineFramework::OnlineClient>, public Arbor::Client::SportClient
{
public:
    static constexpr std::int32_t kActivity = 11;
    // The engine's game time, for the moves.
    using GameTimeSource = std::function<std::uint64_t()>;

    Network();
    ~Network() override;

    // What Connect needs of the engine: its initializer (options, window
    // title) and clock synchroniser.
    void SetOwner(GAF::GameInitializer* initializer, NET::Synchronizer* synchronizer);
    void SetGameTimeSource(GameTimeSource source) { gameTime = std::move(source); }

    // Once: the hub (offline when it cannot connect), then the match client
    // over its connection with a new action handler.
    void Connect();
    void OnConnectionCompleted() override;
    // The title says offline; no script is told.
    void OnConnectionFailed() override;

    void SendInputAction(const LuaPlus::LuaObject& table);
    void SendEnduranceAction(const LuaPlus::LuaObject& table);
    void SendMoveAction(const LuaPlus::LuaObject& table);
    void SendFinalResult(double result);

    const std::set<std::uint32_t>& GetFinishedAvatars() const { return finishedAvatars; }
    void AddFinishedAvatar(std::uint32_t id) { finishedAvatars.insert(id); }
    void ClearFinishedAvatars() { finishedAvatars.clear(); }

    // GameEngine.Network.<name>(Network, args...) when it is a function; a
    // script error is reported and goes no further.
    template <class... Args>
    void CallScript(const char* name, const Args&... args);

    using SportClient::RegisterLuaMethods;

protected:
    // After the sport client's: "Connect" and the four senders.
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;

private:
    int SendInputActionLua(lua_State* L);
    int SendEnduranceActionLua(lua_State* L);
    int SendMoveActionLua(lua_State* L);
    template <class Action>
    void Send(std::uint8_t type, const Action& action);

    GAF::GameInitializer* initializer = nullptr;
    NET::Synchronizer* clockSynchronizer = nullptr;
    GameTimeSource gameTime;
    std::set<std::uint32_t> finishedAvatars;
};

template <class... Args>
void Network::CallScript(const char* name, const Args&... args)
{
    const LuaPlus::LuaObject table = GetLuaNetworkTable();
    if (!table.IsTable())
        return;
    const LuaPlus::LuaObject function = table.GetByName(name);
    if (!function.IsFunction())
        return;
    try {
        const LuaPlus::LuaFunction<void> call(function);
        call(table, args...);
    } catch (const LuaPlus::LuaException& exception) {
        LUA::ReportException(exception);
    }
}

} // namespace Strida
