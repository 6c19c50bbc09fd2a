/*
 * Sends the monitoring service's requests and registers the handlers for its replies. Requests are
 * built as a body and go out through PushRequest; those that return a correlator pass through
 * PushMonitoringRequest, which numbers them. An interface must be set before
 * RegisterMonitoringHandlers is called, and the service code before the first request, because
 * both are read at the moment of the call.
 */
#include "library/dev/src/gameserver/MonitoringClient.h"

#include "library/dev/src/gameserver/GameServerLog.h"
#include "library/dev/src/gameserver/MonitoringReplyHandlers.h"
#include "library/dev/src/gameserver/RequestBody.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/NetworkInterface.h"

namespace GameServer {

// Only codes noted by RegisterMonitoringHandlers are removed; if it never ran, the list is empty
// and nothing happens.
MonitoringClient::~MonitoringClient()
{
    // The handlers point here; the interface outlives the client.
    if (networkInterface)
        for (const std::uint8_t code : monitoringCodes)
            networkInterface->RemoveMessageHandler(code);
}

void MonitoringClient::SetNetworkInterface(NET::NetworkInterface* networkInterface_, std::uint32_t streamId_)
{
    // Null is accepted and makes the client unbound again, so later requests are refused.
    networkInterface = networkInterface_;
    streamId = streamId_;
}

void MonitoringClient::SetServiceCode(const std::string& code)
{
    // "ABC" becomes "MSC". The length test also keeps substr(2) from throwing on a code shorter
    // than two characters.
    serviceCode = code.size() <= 2 ? std::string() : "MS" + code.substr(2);
}

void MonitoringClient::RegisterMonitoringHandlers()
{
    // A filled list means the handlers are already in place, so a second call adds nothing.
    if (!networkInterface || !monitoringCodes.empty())
        return;
    NET::NetworkInterface* const bound = networkInterface;
    auto add = [&](NET::MessageHandler* handler) {
        // Only the code is kept, not the pointer; the destructor needs no more to remove the
        // handler.
        monitoringCodes.push_back(handler->GetType());
        bound->AddMessageHandler(handler);
    };
    add(new GamesNumberHandler(bound, 73, 1, this));
    add(new GameAddedOrRemovedHandler(bound, 169, 1, this));
    add(new GamesMainInformationReceivedHandler(bound, 95, 0, this));
    add(new GameMainInformationUpdatedHandler(bound, 120, 1, this));
    add(new GameAdvancedInformationReceivedHandler(bound, 115, 1, this));
    add(new GameAdvancedInformationUpdatedHandler(bound, 175, 1, this));
    add(new GameMonitoringInformationReceivedHandler(bound, 119, 1, this));
    add(new MonitoringReplyHandler(bound, 41, 0, this));
    add(new GameWatchConfigurationHandler(bound, 42, 0, this));
    add(new GameWatchEventPlayerJoinHandler(bound, 39, 0, this));
    add(new GameWatchEventPlayerLeaveHandler(bound, 48, 0, this));
    add(new GameWatchEventGameOpenHandler(bound, 49, 0, this));
    add(new GameWatchEventGameCloseHandler(bound, 51, 0, this));
}

bool MonitoringClient::IsBound(const char* operation) const
{
    if (networkInterface)
        return true;
    SYS_LOG_ERROR(GetLogger(), "MonitoringClient", "%s: no connection bound", operation);
    return false;
}

bool MonitoringClient::PushRequest(const std::string& code, std::uint8_t type, const NET::Data& body,
                                   std::uint32_t correlator, bool reliable)
{
    // Tested again, without a log line, because derived classes can call this without going
    // through IsBound.
    if (!networkInterface)
        return false;
    NET::Message message;
    message.Create();
    // copy writes no terminator, so the zeros provide it and also pad a short code. "MSCD" goes
    // out as "MSC".
    char bytes[4] = {0, 0, 0, 0};
    code.copy(bytes, 3);
    NET::SessionLayer& session = message.GetSessionLayer();
    session.SetServiceCode(bytes);
    if (correlator)
        session.SetCorrelator(correlator);
    message.GetApplicationLayer().AddMessage(type, body);
    if (reliable)
        networkInterface->PushReliableMessage(message, streamId);
    else
        networkInterface->PushMessageToStream(streamId, message);
    // True means the message was handed to the interface, not that it arrived or was answered.
    return true;
}

std::uint32_t MonitoringClient::PushMonitoringRequest(const char* operation, std::uint8_t type, const NET::Data& body)
{
    // Checked before counting, so a refused request uses up no correlator.
    if (!IsBound(operation))
        return 0;
    // Incremented first: the initial request gets 1, which leaves 0 free to mean refused.
    const std::uint32_t correlator = ++correlatorCounter;
    PushRequest(serviceCode, type, body, correlator);
    return correlator;
}

bool MonitoringClient::SubscribeToGamesNumber(const std::string& matchTypeName, bool flag)
{
    if (!IsBound("SubscribeToGamesNumber"))
        return false;
    // The name is turned into its number here; the name itself is not sent.
    const std::int32_t matchType = MESSAGE::GameServerService::MatchTypeFromName(matchTypeName);
    return PushRequest(serviceCode, 73, RequestBody(0, matchType, flag), 0);
}

bool MonitoringClient::SubscribeToGamesMainInformation(std::uint32_t first, std::uint32_t second)
{
    if (!IsBound("SubscribeToGamesMainInformation"))
        return false;
    // The version has to lead the body, followed by the two numbers in parameter order.
    NET::Serializer::OArchive ar;
    NET::Serializer::WriteVersion(0, ar);
    WriteOrFallback(ar, first, 0u);
    WriteOrFallback(ar, second, 0u);
    return PushRequest(serviceCode, 95, NET::Serializer::GetData(ar), 0);
}

namespace {

// Shared by both advanced-information requests, so their bodies stay identical: version 0, then
// the game id.
NET::Data GameIdBody(std::uint32_t gameId)
{
    NET::Serializer::OArchive ar;
    NET::Serializer::WriteVersion(0, ar);
    WriteOrFallback(ar, gameId, 0u);
    return NET::Serializer::GetData(ar);
}

} // namespace

bool MonitoringClient::RetrieveGameAdvancedInformation(std::uint32_t gameId)
{
    // When unbound, && stops after IsBound has logged the error, and no body is built.
    return IsBound("RetrieveGameAdvancedInformation") && PushRequest(serviceCode, 115, GameIdBody(gameId), 0);
}

bool MonitoringClient::RetrieveGameAdvancedInformationWithDest(const std::string& code, std::uint32_t gameId)
{
    // The given code is used as it stands, without the "MS" rewriting of SetServiceCode, and the
    // stored service code does not change.
    return IsBound("RetrieveGameAdvancedInformationWithDest") && PushRequest(code, 115, GameIdBody(gameId), 0);
}

void MonitoringClient::CancelAnyGameSubscription()
{
    // With no return value, the logged error is the caller's only sign that nothing was sent.
    if (IsBound("CancelAnyGameSubscription"))
        PushRequest(serviceCode, 63, RequestBody(0), 0);
}

void MonitoringClient::DisconnectFromMonitoring()
{
    // Tests the pointer rather than calling IsBound, so disconnecting an unbound client logs no
    // error. The interface and the handlers stay in place afterwards.
    if (networkInterface)
        PushRequest(serviceCode, 136, RequestBody(0), 0);
}

std::uint32_t MonitoringClient::SubscribeTopPlayers(bool flag)
{
    // The result is the correlator sent in the session header, or 0 when nothing went out.
    return PushMonitoringRequest("SubscribeTopPlayers", 66, RequestBody(0, flag));
}

std::uint32_t MonitoringClient::SubscribeTopGames(bool flag)
{
    return PushMonitoringRequest("SubscribeTopGames", 65, RequestBody(0, flag));
}

std::uint32_t MonitoringClient::SubscribeMonitoredPlayers(bool flag)
{
    return PushMonitoringRequest("SubscribeMonitoredPlayers", 69, RequestBody(0, flag));
}

std::uint32_t MonitoringClient::SubscribePlayer(std::uint32_t avatarId, bool flag)
{
    // The avatar id precedes the flag in the body; swapping them would change the wire layout.
    return PushMonitoringRequest("SubscribePlayer", 67, RequestBody(0, avatarId, flag));
}

std::uint32_t MonitoringClient::GetConfiguration()
{
    // The body is empty, without even the version that GameIdBody writes.
    return PushMonitoringRequest("GetConfiguration", 68, NET::Data());
}

} // namespace GameServer
