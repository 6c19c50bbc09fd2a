#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "arbor/src/client/SportClient.h"
#include "library/dev/src/hsm/Event.h"
#include "library/dev/src/sys/Singleton.h"

struct lua_State;
class SYS_Option;
namespace GameTools { class EventMessage; class EventMessageInitializer; }
namespace HSM {
class Dispatcher;
class EventDefManager;
}
namespace NET { class Data; class Synchronizer; }
namespace NFW::Common { class AbstractIngameStatus; }
namespace OnlineFramework { class OnlineClient; }

namespace Zandor {

class ActionHandler;

class GameEngine;
class StartLoadGameHandler;

// The match network client of a ball sport: carries state-machine events
// between the clients of a match and hands the host's messages to the
// scripts through "GameEngine.Network". The hub reference Connect takes is
// the first base: given back only after the match client has left the hub's
// connection.
class Network : private SYS::SingletonReference<OnlineFramework::OnlineClient>, public Arbor::Client::SportClient
{
public:
    enum ActionType : std::uint8_t
    {
        kServerEventAction = 8,
        kAvatarEventAction = 9,
    };

    explicit Network(const std::string& sportName);
    ~Network() override;

    // A new ball-game action handler for this network, installed as the
    // handler of match messages and of lag events; the client owns it.
    virtual Zandor::ActionHandler* CreateActionHandler();

    void SetEventDefinitions(HSM::EventDefManager* definitions);
    HSM::EventDefManager* GetEventDefinitions() const { return eventDefinitions; }
    // Null until the event definitions are given.
    const GameTools::EventMessageInitializer* GetEventMessageInitializer() const { return eventMessages.get(); }

    void SetActivityId(std::int32_t id) { activityId = id; }
    std::int32_t GetActivityId() const { return activityId; }
    // Takes ownership; the previous handler goes.
    void SetStartLoadGameHandler(StartLoadGameHandler* handler);
    StartLoadGameHandler* GetStartLoadGameHandler() const { return startLoadHandler.get(); }
    // The engine: its dispatcher holds the referee, its StartMatchOnline
    // answers the game start; the synchroniser and options serve Connect.
    void SetEngine(GameEngine* value, HSM::Dispatcher* engineDispatcher, NET::Synchronizer* synchronizer,
                   SYS_Option* options);
    GameEngine* GetEngine() const { return engine; }
    HSM::Dispatcher* GetDispatcher() const { return dispatcher; }

    // Hub first, then the match client; nothing when already bound.
    void Connect();
    // False, nothing sent or counted, when the event cannot travel.
    bool SendEventMessage(const HSM::EventPtr& event, ActionType type);
    void HandleRefereeEvent(GameTools::EventMessage& message);
    void HandleAvatarEvent(GameTools::EventMessage& message);
    void OnHSMMessage(const HSM::EventPtr& event, const char* callback);
    void OnMatchEnd();
    // The match host's copy of a result: logged with its winner and handed
    // to the scripts' "OnMatchResult".
    void OnMatchResult(const NET::Data& body);
    // The match's own end as the primary client's master decides it: every
    // ball sport sends the layout the match host reads for all sports.
    void SendMatchResult(std::int32_t endReason, std::uint32_t winningTeamId);

    void ActivateLogEventsSentByFrame() { logEventsSentByFrame = true; }
    // Logs and resets the counter, only once activated.
    void LogEventSentThisFrame();
    std::uint32_t GetEventsSent() const { return eventsSent; }
    bool IsLoggingEventsSentByFrame() const { return logEventsSentByFrame; }

protected:
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
    // The record's table, new in the client's Lua state, handed to the
    // scripts' "OnIngameStatus" (nothing without one; a Lua error is
    // reported and swallowed); the Lua stack is left as it was.
    void ExportIngameStatus(const NFW::Common::AbstractIngameStatus& status);

private:
    void HandleEvent(GameTools::EventMessage& message, const char* callback);
    int SendEventLua(lua_State* L, ActionType type);
    int SendMatchResultLua(lua_State* L);

    std::int32_t activityId = 0;
    std::unique_ptr<StartLoadGameHandler> startLoadHandler;
    HSM::EventDefManager* eventDefinitions = nullptr;
    std::unique_ptr<GameTools::EventMessageInitializer> eventMessages;
    std::uint32_t eventsSent = 0;
    bool logEventsSentByFrame = false;
    GameEngine* engine = nullptr;
    HSM::Dispatcher* dispatcher = nullptr;
    NET::Synchronizer* synchronizer = nullptr;
    SYS_Option* options = nullptr;
};

} // namespace Zandor
