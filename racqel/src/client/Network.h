#pragma once

#include <cstdint>
#include <functional>

#include "client/SportClient.h"
#include "gametools/EventMessage.h"

namespace HSM {
class EventDefManager;
}

namespace Racqel {

class IngameStatus;
class Match;
class MatchResult;
class StartLoading;

// The tennis match's network object: hands the match server's messages to
// the scripts' functions of GameEngine.Network and reports the mission end.
class Network : public Arbor::Client::SportClient
{
public:
    enum ActionType : std::uint8_t
    {
        kServerEvent = 6,
        kAvatarEvent = 7,
    };
    // The match of the running engine's in-game state; null while there is none.
    using MatchSource = std::function<Match*()>;

    explicit Network(HSM::EventDefManager* eventDefinitions);
    ~Network() override;

    void SetMatchSource(MatchSource source) { matchSource = std::move(source); }
    const GameTools::EventMessageInitializer& GetEventMessageInitializer() const { return eventMessages; }

    void OnPlayerEntry(std::uint32_t avatarId);
    void OnMatchResult(const MatchResult& result);
    // Gives the match its rules first, whether or not the scripts listen.
    void OnStartLoading(const StartLoading& startLoading);
    void OnIngameStatus(const IngameStatus& status);
    void SendMissionEnd();
    void SendResult(const MatchResult& result);

protected:
    // After the base's: "SendServerEvent", "SendAvatarEvent", "SendMissionEnd".
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;

private:
    // Calls the function with a new table the record fills, and answers the
    // table; the Lua stack keeps its height whatever happens.
    template <class Record>
    LuaPlus::LuaObject CallWithNewTable(const char* name, const Record& record);

    int SendServerEventLua(lua_State* L);
    int SendAvatarEventLua(lua_State* L);
    int SendMissionEndLua(lua_State* L);

    GameTools::EventMessageInitializer eventMessages;
    MatchSource matchSource;
};

} // namespace Racqel
