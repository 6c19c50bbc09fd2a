/*
 * Turns network and match events into calls of named Lua callbacks on the client. Handlers with
 * data get a table from NewTable, fill it and pass it to Callback; the others send just the name.
 * Without a client no script is called.
 */
#include "arbor/src/client/ActionHandler.h"

#include "library/dev/src/ipt/DeviceManager.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Synchronizer.h"
#include "library/dev/src/nfw/AfterMatchRecords.h"
#include "library/dev/src/nfw/Client.h"
#include "library/dev/src/nfw/MatchMessages.h"

namespace Arbor {
namespace Client {

ActionHandler::ActionHandler(NFW::Client::Client* client) : client(client)
{
}

// The client is only borrowed: the pointer is cleared and nothing is deleted.
ActionHandler::~ActionHandler()
{
    client = nullptr;
}

void ActionHandler::Callback(const char* name)
{
    if (client)
        client->CallLuaCallback(name);
}

void ActionHandler::Callback(const char* name, const LuaPlus::LuaObject& table)
{
    if (client)
        client->CallLuaCallback(name, table);
}

// Stays nil when there is no client or no Lua state. A table that is not nil therefore proves the
// client exists, and the handlers use it after that one test.
LuaPlus::LuaObject ActionHandler::NewTable() const
{
    LuaPlus::LuaObject table;
    if (client && client->GetLuaState())
        table.AssignNewTable(client->GetLuaState());
    return table;
}

// The figures of the lag, desync and time-out events are dropped; scripts learn only that one
// occurred.
void ActionHandler::OnMaxLagThresholdReached(double)
{
    Callback("OnMaxLagThresholdReached");
}

void ActionHandler::OnLowLagThresholdReached(double)
{
    Callback("OnLowLagThresholdReached");
}

void ActionHandler::OnTooMuchLag(unsigned int, unsigned short, double)
{
    Callback("OnTooMuchLag");
}

void ActionHandler::OnTooMuchDesync(unsigned int, unsigned short, double)
{
    Callback("OnTooMuchDesync");
}

void ActionHandler::OnKeepAliveTimeOut(unsigned int)
{
    Callback("OnKeepAliveTimeOut");
}

std::uint32_t ActionHandler::GetIdleTime()
{
    IPT::DeviceManager* const devices = IPT::DeviceManager::PeekInstance();
    // Without a device manager the idle time is 0, as if input had just arrived.
    return devices ? devices->GetIdleTime() : 0;
}

void ActionHandler::HandleStartLoadGame(const NET::Data&)
{
    // Synchronization starts before the scripts are told. A missing synchronizer does not hold
    // back the callback.
    if (client && client->GetSynchronizer())
        client->GetSynchronizer()->StartSynchronization();
    Callback("OnStartLoadGameReceived");
}

void ActionHandler::HandleAfterMatchStats(const NFW::Common::AfterMatchGameStatistics& statistics)
{
    LuaPlus::LuaObject table = NewTable();
    if (table.IsNil())
        return;
    statistics.ToLua(table, client->GetGameStatisticsConverter());
    Callback("OnAfterMatchStatsReceived", table);
}

void ActionHandler::HandleTrick(const NFW::Common::Trick& trick, std::uint32_t)
{
    LuaPlus::LuaObject table = NewTable();
    if (table.IsNil())
        return;
    table.SetNumber("avatarId", trick.avatarId);
    table.SetNumber("trickId", trick.trickId);
    Callback("OnTrickReceived", table);
}

void ActionHandler::HandleRankingAndAttribute(const NFW::Common::RankingAndAttributeMessage& ranking)
{
    LuaPlus::LuaObject table = NewTable();
    if (table.IsNil())
        return;
    ranking.ToLua(table);
    Callback("OnRankAndLearnUpdated", table);
}

void ActionHandler::HandleTournamentResult()
{
    Callback("OnTournamentResultReceived");
}

void ActionHandler::HandleHighScoreInserted(const JavaNET::HighScoreService::ScoreInfo& score)
{
    LuaPlus::LuaObject table = NewTable();
    if (table.IsNil())
        return;
    table.SetNumber("oldScore", score.oldScore);
    table.SetNumber("newScore", score.newScore);
    table.SetNumber("worldRank", score.worldRank);
    table.SetBoolean("alreadyHasPersonalHighScore", score.alreadyHasPersonalHighScore);
    table.SetBoolean("hasImprovedPersonalHighScore", score.hasImprovedPersonalHighScore);
    // Derived here from two fields: a hall-of-fame place counts only with a score above zero, so a
    // new score of 0 gives false.
    table.SetBoolean("hasImprovedWorldRank", score.isInHallOfFame && score.newScore > 0);
    table.SetString("scoreType", score.scoreType.c_str());
    Callback("OnHighScoreInserted", table);
}

} // namespace Client
} // namespace Arbor
