/*
 * Turns the bodies of monitoring replies into calls on a MonitoringClient. Each Decode declares
 * local values, reads them from the archive in the order they have on the wire, then hands them to
 * the listener. The correlator reaches the listener just from the two handlers that pass it on,
 * the watch reply and the watch configuration; the others leave that parameter unnamed. The
 * handlers keep no state between replies beyond the client pointer they share through
 * MonitoringReplyFrame.
 */
#include "library/dev/src/gameserver/MonitoringReplyHandlers.h"

#include <vector>

#include "library/dev/src/gameserver/GameServerRecords.h"

namespace GameServer {

namespace GSS = MESSAGE::GameServerService;

// The base class gets the code and queue flag, and this class adds just the listener pointer,
// which the Decode methods call straight through.
MonitoringReplyFrame::MonitoringReplyFrame(NET::NetworkInterface* owner_, std::uint8_t code, std::uint8_t queueFlag_,
                                           MonitoringClient* client)
    : ReplyFrame(owner_, code, queueFlag_)
    , client(client)
{
}

void GamesNumberHandler::Decode(std::uint32_t, NET::Serializer::IArchive& ar)
{
    std::uint32_t count = 0;
    ar & count;
    client->OnGamesCounted(count);
}

void GameAddedOrRemovedHandler::Decode(std::uint32_t, NET::Serializer::IArchive& ar)
{
    std::uint32_t number = 0;
    bool flag = false;
    // The operand order is the wire order: the number, then the flag. Swapping them would still
    // compile but read the wrong bytes into each.
    ar & number & flag;
    client->OnGameAddedOrRemoved(number, flag);
}

void GamesMainInformationReceivedHandler::Decode(std::uint32_t, NET::Serializer::IArchive& ar)
{
    std::vector<GSS::GameListedMainInformation> games;
    // The list lives just for this call, so a listener that needs it later has to copy it.
    ar & games;
    client->OnGamesMainInformationReceived(games);
}

void GameMainInformationUpdatedHandler::Decode(std::uint32_t, NET::Serializer::IArchive& ar)
{
    std::uint32_t gameId = 0;
    GSS::GameListedMainDynamicInformation information;
    ar & gameId & information;
    client->OnGameMainInformationUpdated(gameId, information);
}

void GameAdvancedInformationReceivedHandler::Decode(std::uint32_t, NET::Serializer::IArchive& ar)
{
    std::uint32_t gameId = 0;
    GSS::GameListedAdvancedInformation information;
    // The status that follows is the current one, not the one inside.
    GSS::MatchStatus status;
    // The three values are read before either listener call, so an exception thrown while reading
    // leaves the listener untouched.
    ar & gameId & information & status;
    client->OnGameAdvancedInformationReceived(gameId, information);
    // The status goes through the same listener method that
    // GameMonitoringInformationReceivedHandler uses, so one reply makes two calls, the details
    // first.
    client->OnGameMonitoringInformationReceived(gameId, status);
}

void GameAdvancedInformationUpdatedHandler::Decode(std::uint32_t, NET::Serializer::IArchive& ar)
{
    std::uint32_t gameId = 0;
    GSS::GameListedAdvancedDynamicInformation information;
    ar & gameId & information;
    client->OnGameAdvancedInformationUpdated(gameId, information);
}

void GameMonitoringInformationReceivedHandler::Decode(std::uint32_t, NET::Serializer::IArchive& ar)
{
    std::uint32_t gameId = 0;
    GSS::MatchStatus status;
    ar & gameId & status;
    client->OnGameMonitoringInformationReceived(gameId, status);
}

void MonitoringReplyHandler::Decode(std::uint32_t correlator, NET::Serializer::IArchive& ar)
{
    std::uint32_t value = 0;
    ar & value;
    // The correlator goes along with the value so that the listener can match the answer to its
    // request.
    client->OnGameWatchReply(correlator, value);
}

void GameWatchConfigurationHandler::Decode(std::uint32_t correlator, NET::Serializer::IArchive& ar)
{
    GSS::GameWatchConfiguration configuration;
    ar & configuration;
    client->OnGameWatchConfiguration(correlator, configuration);
}

void GameWatchEventPlayerJoinHandler::Decode(std::uint32_t, NET::Serializer::IArchive& ar)
{
    GSS::GameWatchEventPlayerJoin event;
    ar & event;
    client->OnGameWatchEventPlayerJoin(event);
}

void GameWatchEventPlayerLeaveHandler::Decode(std::uint32_t, NET::Serializer::IArchive& ar)
{
    GSS::GameWatchEventPlayerLeave event;
    ar & event;
    client->OnGameWatchEventPlayerLeave(event);
}

void GameWatchEventGameOpenHandler::Decode(std::uint32_t, NET::Serializer::IArchive& ar)
{
    GSS::GameWatchEventGameOpen event;
    ar & event;
    client->OnGameWatchEventGameOpen(event);
}

void GameWatchEventGameCloseHandler::Decode(std::uint32_t, NET::Serializer::IArchive& ar)
{
    GSS::GameWatchEventGameClose event;
    ar & event;
    client->OnGameWatchEventGameClose(event);
}

} // namespace GameServer
