#pragma once

#include <cstdint>
#include <functional>

#include "arbor/src/client/SportClient.h"
#include "library/dev/src/gametools/EventMessage.h"
#include "library/dev/src/nfw/GameStatisticsConverter.h"

class SYS_Option;

namespace HSM {
class EventDefManager;
}
namespace NET {
class Synchronizer;
}

namespace Racqel {

class IngameStatus;
class Match;
class MatchResult;
class StartLoading;

// The 48 tennis statistics, in the match server's order.
class StatisticsConverter : public NFW::Common::GameStatisticsConverter
{
public:
    static const char* const kNames[48];

protected:
    void RegisterStatistics() override;
};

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
    // Reported to the avatar service on entry.
    static constexpr std::int32_t kTennisActivity = 6;
    // The match of the running engine's in-game state; null while there is none.
    using MatchSource = std::function<Match*()>;

    explicit Network(HSM::EventDefManager* eventDefinitions);
    ~Network() override;

    void SetMatchSource(MatchSource source) { matchSource = std::move(source); }
    Match* GetMatch() const { return matchSource ? matchSource() : nullptr; }
    // What "Connect" starts the match client with: the engine's clock
    // synchroniser and options.
    void SetConnectionSettings(NET::Synchronizer* synchronizer, SYS_Option* options);
    // Once connected nothing; else the hub's connection, then the match
    // client on it with the tennis action handler. False when no server
    // answered.
    bool Connect();
    const GameTools::EventMessageInitializer& GetEventMessageInitializer() const { return eventMessages; }

    void OnPlayerEntry(std::uint32_t avatarId);
    void OnMatchResult(const MatchResult& result);
    void OnStartLoading(const StartLoading& startLoading);
    // The message as an event of the engine's definitions, handed to
    // "HandleRefereeEvent" / "HandleAvatarEvent" with its table; throws
    // HSM::EventCreationException for a message no definition takes.
    void HandleRefereeEvent(GameTools::EventMessage& message);
    void HandleAvatarEvent(GameTools::EventMessage& message);
    void OnIngameStatus(const IngameStatus& status);
    void SendMissionEnd();
    void SendResult(const MatchResult& result);

protected:
    // After the base's: "Connect", "SendServerEvent", "SendAvatarEvent",
    // "SendMissionEnd".
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;

private:
    // Calls the function with a new table the record fills, and answers the
    // table; the Lua stack keeps its height whatever happens.
    template <class Record>
    LuaPlus::LuaObject CallWithNewTable(const char* name, const Record& record);

    void HandleEvent(const char* function, GameTools::EventMessage& message);
    int ConnectLua(lua_State* L);
    int SendServerEventLua(lua_State* L);
    int SendAvatarEventLua(lua_State* L);
    int SendMissionEndLua(lua_State* L);

    GameTools::EventMessageInitializer eventMessages;
    MatchSource matchSource;
    NET::Synchronizer* synchronizer = nullptr;
    SYS_Option* options = nullptr;
    bool holdsHub = false;
};

} // namespace Racqel
