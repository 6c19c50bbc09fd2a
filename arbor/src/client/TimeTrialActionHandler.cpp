/*
 * Passes trial events to the client's Lua callbacks, a start as a table with two fields and an end
 * as a bare number; without a client the event is dropped.
 */
#include "arbor/src/client/TimeTrialActionHandler.h"

#include "arbor/src/client/SportClient.h"
#include "platform/luaplus/LuaObject.h"

namespace Arbor {
namespace Client {

TimeTrialActionHandler::TimeTrialActionHandler(SportClient* client) : client(client)
{
}

TimeTrialActionHandler::~TimeTrialActionHandler() = default;

void TimeTrialActionHandler::OnTrialStart(std::uint32_t avatarId, std::uint64_t startDateInMs, std::uint32_t)
{
    // The Lua state is needed to create the table, which OnTrialOver does without.
    if (!client || !client->GetLuaState())
        return;
    LuaPlus::LuaObject start;
    start.AssignNewTable(client->GetLuaState());
    start.SetNumber("avatarId", static_cast<double>(avatarId));
    start.SetNumber("startDateInMs", static_cast<double>(startDateInMs));
    client->CallLuaCallback("OnTrialStart", start);
}

void TimeTrialActionHandler::OnTrialOver(std::uint32_t avatarId, std::uint32_t)
{
    if (client)
        client->CallLuaCallback("OnTrialOver", static_cast<double>(avatarId));
}

} // namespace Client
} // namespace Arbor
