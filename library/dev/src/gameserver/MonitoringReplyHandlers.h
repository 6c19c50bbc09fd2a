/*
 * Declares the handler classes for monitoring replies, which differ just in their description text
 * and in the Decode body that each has in the source file. A macro writes out the classes on top
 * of MonitoringReplyFrame, which holds the listener that Decode reports to. To add a reply, add a
 * macro line here and define the matching Decode.
 */
#pragma once

#include <cstdint>
#include <string>

#include "library/dev/src/gameserver/LobbyReplyHandlers.h"
#include "library/dev/src/gameserver/MonitoringClient.h"

namespace GameServer {

// A reply whose listener is the monitoring client.
class MonitoringReplyFrame : public ReplyFrame
{
public:
    // The handler classes inherit this constructor through their using declaration, so a change of
    // its parameters reaches them all. The client must stay alive for as long as replies can be
    // decoded.
    MonitoringReplyFrame(NET::NetworkInterface* owner, std::uint8_t code, std::uint8_t queueFlag,
                         MonitoringClient* client);

protected:
    // The pointer is fixed at construction, so a handler reports to one listener for its whole
    // life. It is protected because the Decode overrides use it directly.
    MonitoringClient* const client;
};

// Description is a string literal or nullptr. Storing it in a const char* lets one expression
// serve both: GamesNumberHandler passes nullptr and gets the base class's description, while
// MonitoringReplyHandler returns "[GS] Monitoring Reply". The macro is undefined after its last
// use, so the name does not leak into files that include this header.
#define GAMESERVER_MONITORING_HANDLER(Name, Description)                                            \
    class Name : public MonitoringReplyFrame                                                        \
    {                                                                                               \
    public:                                                                                         \
        using MonitoringReplyFrame::MonitoringReplyFrame;                                           \
        std::string GetDescription() const override                                                 \
        {                                                                                           \
            const char* const text = Description;                                                   \
            return text ? text : MonitoringReplyFrame::GetDescription();                            \
        }                                                                                           \
                                                                                                    \
    protected:                                                                                      \
        void Decode(std::uint32_t correlator, NET::Serializer::IArchive& ar) override;              \
    };

// 73, 169, 95, 120: the subscribed list of games.
GAMESERVER_MONITORING_HANDLER(GamesNumberHandler, nullptr)
GAMESERVER_MONITORING_HANDLER(GameAddedOrRemovedHandler, nullptr)
GAMESERVER_MONITORING_HANDLER(GamesMainInformationReceivedHandler, nullptr)
GAMESERVER_MONITORING_HANDLER(GameMainInformationUpdatedHandler, nullptr)
// 115, 175, 119: one game's details and its match status.
GAMESERVER_MONITORING_HANDLER(GameAdvancedInformationReceivedHandler, nullptr)
GAMESERVER_MONITORING_HANDLER(GameAdvancedInformationUpdatedHandler, nullptr)
GAMESERVER_MONITORING_HANDLER(GameMonitoringInformationReceivedHandler, nullptr)
// 41, 42, 39, 48, 49, 51: the game watch. The last two texts end in a blank.
GAMESERVER_MONITORING_HANDLER(MonitoringReplyHandler, "[GS] Monitoring Reply")
GAMESERVER_MONITORING_HANDLER(GameWatchConfigurationHandler, "[GS] Game Watch Configuration")
GAMESERVER_MONITORING_HANDLER(GameWatchEventPlayerJoinHandler, "[GS] Game Watch Event Player Join")
GAMESERVER_MONITORING_HANDLER(GameWatchEventPlayerLeaveHandler, "[GS] Game Watch Event Player Leave")
GAMESERVER_MONITORING_HANDLER(GameWatchEventGameOpenHandler, "[GS] Game Watch Event Game Open ")
GAMESERVER_MONITORING_HANDLER(GameWatchEventGameCloseHandler, "[GS] Game Watch Event Game Close ")

#undef GAMESERVER_MONITORING_HANDLER

} // namespace GameServer
