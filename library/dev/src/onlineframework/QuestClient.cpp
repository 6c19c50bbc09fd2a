/*
 * Offers three quest calls to scripts and reports each outcome under a request id. A LUA method
 * draws an id, starts the service call with closures that hold this id, and returns it to the
 * script; the matching On method later passes the same id to a script callback.
 */
#include "library/dev/src/onlineframework/QuestClient.h"

namespace OnlineFramework {

void QuestClient::RegisterLua(LuaPlus::LuaObject& parent)
{
    LuaPlus::LuaObject table = RegisterClientTable(parent, GetTableName(), this);
    table.RegisterObjectDirect("MarkAsActive", this, &QuestClient::MarkAsActiveLUA);
    table.RegisterObjectDirect("UnmarkActive", this, &QuestClient::UnmarkActiveLUA);
    table.RegisterObjectDirect("GetQuestIdFromQuestPoolId", this, &QuestClient::GetQuestIdFromQuestPoolIdLUA);
    // Adopted last, once the functions are registered on it.
    AdoptTable(table);
}

std::uint32_t QuestClient::MarkAsActiveLUA(std::int32_t first, std::int32_t second)
{
    // Drawn before the call, because the success, error and time-out closures all need it.
    const std::uint32_t requestId = NextRequestId();
    // The closure holds a bare this, so it must not run after the client is gone.
    MarkAsActive(
        first, second, [this, requestId] { OnMarkAsActive(requestId); }, ErrorFor(requestId), TimeoutFor(requestId));
    return requestId;
}

std::uint32_t QuestClient::UnmarkActiveLUA(std::int32_t first, std::int32_t second)
{
    const std::uint32_t requestId = NextRequestId();
    UnmarkActive(
        first, second, [this, requestId] { OnUnmarkActive(requestId); }, ErrorFor(requestId), TimeoutFor(requestId));
    return requestId;
}

std::uint32_t QuestClient::GetQuestIdFromQuestPoolIdLUA(std::int32_t first, std::int32_t second)
{
    const std::uint32_t requestId = NextRequestId();
    GetQuestIdFromQuestPoolId(
        first, second,
        [this, requestId](const std::int32_t& questId) { OnGetQuestIdFromQuestPoolId(requestId, questId); },
        ErrorFor(requestId), TimeoutFor(requestId));
    return requestId;
}

void QuestClient::OnMarkAsActive(std::uint32_t requestId)
{
    CallBack(OFW_LUA_SITE("", "MarkAsActiveCallback", "MarkAsActiveCallback:"), requestId);
}

void QuestClient::OnUnmarkActive(std::uint32_t requestId)
{
    CallBack(OFW_LUA_SITE("", "UnmarkActiveCallback", "UnmarkActiveCallback:"), requestId);
}

void QuestClient::OnGetQuestIdFromQuestPoolId(std::uint32_t requestId, std::int32_t questId)
{
    // The request id goes first, as in the other callbacks, and the quest found follows it.
    CallBack(OFW_LUA_SITE("", "GetQuestIdFromQuestPoolIdCallback", "GetQuestIdFromQuestPoolIdCallback:"), requestId,
             questId);
}

} // namespace OnlineFramework
