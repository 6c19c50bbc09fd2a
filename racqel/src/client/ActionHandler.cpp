#include "client/ActionHandler.h"

#include <exception>

#include "client/Network.h"
#include "common/IngameStatus.h"
#include "common/MatchResult.h"
#include "common/RacqelLog.h"
#include "common/StartLoading.h"
#include "hsm/Dictionary.h"
#include "net/Serializer.h"

namespace Racqel {

namespace {

void LogException(const std::exception& exception)
{
    SYS_LOG_ERROR(GetLogger(), "ActionHandler", "Exception [%s]", exception.what());
}

} // namespace

ActionHandler::ActionHandler(Network& network_)
    : network(network_)
{
}

ActionHandler::~ActionHandler() = default;

void ActionHandler::HandlePlayerEntry(std::uint32_t avatarId)
{
    SYS_LOG_INFO(GetLogger(), "ActionHandler", "[Network] Entry from avatar: %u", avatarId);
    network.OnPlayerEntry(avatarId);
}

void ActionHandler::HandleGameResult(const NET::Data& body, std::uint32_t avatarId)
{
    MatchResult result(avatarId);
    try {
        NET::Serializer::FromData(body, result);
    } catch (const std::exception& exception) {
        LogException(exception);
        return;
    }
    SYS_LOG_INFO(GetLogger(), "ActionHandler", "[Network] Match results");
    network.OnMatchResult(result);
}

void ActionHandler::HandleStartLoadGame(const NET::Data& body)
{
    NFW::Client::ActionHandler::HandleStartLoadGame(body);
    StartLoading startLoading;
    try {
        NET::Serializer::FromData(body, startLoading);
    } catch (const std::exception& exception) {
        LogException(exception);
        return;
    }
    if (startLoading.GetDictionaryVersion() != HSM::Dictionary::GetInstance()->GetVersion()) {
        SYS_LOG_ERROR(GetLogger(), "ActionHandler", "Event dictionary mismatch: server version is %u",
                      startLoading.GetDictionaryVersion());
        return;
    }
    network.OnStartLoading(startLoading);
}

void ActionHandler::HandleIngameStatus(const NET::Data& body)
{
    IngameStatus status;
    try {
        NET::Serializer::FromData(body, status);
    } catch (const std::exception& exception) {
        LogException(exception);
        return;
    }
    network.OnIngameStatus(status);
}

void ActionHandler::HandlePlayerAction(NFW::Common::ActionBase::Type type, const NET::Data& body,
                                       std::uint32_t avatarId)
{
    const char* function = nullptr;
    if (type == Network::kServerEvent)
        function = "HandleRefereeEvent";
    else if (type == Network::kAvatarEvent)
        function = "HandleAvatarEvent";
    else {
        SYS_LOG_INFO(GetLogger(), "ActionHandler", "[Network] Unknown action type %u from avatar %u",
                     static_cast<unsigned>(type), avatarId);
        return;
    }
    LuaPlus::LuaObject eventTable;
    HSM::EventPtr event;
    try {
        GameTools::EventMessage message;
        NET::Serializer::FromData(body, message);
        event = network.GetEventMessageInitializer().CreateEventFromMessage(message, network.GetLuaState(),
                                                                            &eventTable);
    } catch (const std::exception& exception) {
        LogException(exception);
        return;
    }
    if (eventTable.IsTable())
        network.CallLuaCallback(function, eventTable);
}

} // namespace Racqel
