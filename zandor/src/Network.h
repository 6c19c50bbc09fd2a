#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/SportClient.h"

namespace GameTools { class EventMessageInitializer; }
namespace HSM {
class Dispatcher;
class EventDefManager;
}

namespace Zandor {

class StartLoadGameHandler;

// The match network client of a ball sport: carries state-machine events
// between the clients of a match and hands the host's messages to the
// scripts through "GameEngine.Network".
class Network : public Arbor::Client::SportClient
{
public:
    enum ActionType : std::uint8_t
    {
        kRefereeEvent = 8,
        kAvatarEvent = 9,
    };

    explicit Network(const std::string& sportName);
    ~Network() override;

    void SetEventDefinitions(HSM::EventDefManager* definitions);
    HSM::EventDefManager* GetEventDefinitions() const { return eventDefinitions; }
    // Null until the event definitions are given.
    const GameTools::EventMessageInitializer* GetEventMessageInitializer() const { return eventMessages.get(); }

    void SetActivityId(std::int32_t id) { activityId = id; }
    std::int32_t GetActivityId() const { return activityId; }
    // Takes ownership; the previous handler goes.
    void SetStartLoadGameHandler(StartLoadGameHandler* handler);
    StartLoadGameHandler* GetStartLoadGameHandler() const { return startLoadHandler.get(); }

    // The engine's dispatcher, where the action handler looks for the referee.
    void SetDispatcher(HSM::Dispatcher* value) { dispatcher = value; }
    HSM::Dispatcher* GetDispatcher() const { return dispatcher; }

    std::uint32_t GetEventsSent() const { return eventsSent; }
    bool IsLoggingEventsSentByFrame() const { return logEventsSentByFrame; }

private:
    HSM::EventDefManager* eventDefinitions = nullptr;
    HSM::Dispatcher* dispatcher = nullptr;
    std::unique_ptr<GameTools::EventMessageInitializer> eventMessages;
    std::int32_t activityId = 0;
    std::unique_ptr<StartLoadGameHandler> startLoadHandler;
    std::uint32_t eventsSent = 0;
    bool logEventsSentByFrame = false;
};

} // namespace Zandor
