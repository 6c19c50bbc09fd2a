/*
 * Sends two kinds of club tree request for scripts and hands the outcome back to them. A script
 * call sends the request and stores its three functions under the correlator the service returned.
 * A reply, an error or a timeout then takes out the one function that fits and drops the other
 * two, so a request ends with at most one of them.
 */
#include "library/dev/src/onlineframework/ClubTreeClient.h"

namespace OnlineFramework {

// emplace keeps an entry that is already there, so a repeated correlator does not replace the
// functions of the first request.
void ClubTreeClientHandler::AddPending(unsigned int correlator, const PendingRequest& request)
{
    pending.emplace(correlator, request);
}

// The member pointer picks which of the stored functions is wanted. It is copied out before the
// erase, which destroys the entry. An unknown correlator gives an empty object.
LuaPlus::LuaObject ClubTreeClientHandler::TakeFunction(unsigned int correlator,
                                                       LuaPlus::LuaObject PendingRequest::*function)
{
    const auto found = pending.find(correlator);
    if (found == pending.end())
        return LuaPlus::LuaObject();
    LuaPlus::LuaObject taken = found->second.*function;
    pending.erase(found);
    return taken;
}

void ClubTreeClientHandler::ResetServiceTree(unsigned int correlator)
{
    CallLuaFunction(TakeFunction(correlator, &PendingRequest::onReply),
                    OFW_LUA_SITE("Client.ClubTree", "onReply", "ResetServiceTree:"));
}

// The script gets the two amounts as separate arguments, gold before credit, not as a table.
void ClubTreeClientHandler::GetTreeResetCost(unsigned int correlator, const JavaNET::ClubTreeService::Amount& result)
{
    CallLuaFunction(TakeFunction(correlator, &PendingRequest::onReply),
                    OFW_LUA_SITE("Client.ClubTree", "onReply", "GetTreeResetCost:"), result.gold, result.credit);
}

void ClubTreeClientHandler::HandleError(unsigned int correlator, int errorType, int errorCode,
                                        const std::string& details)
{
    CallLuaFunction(TakeFunction(correlator, &PendingRequest::onError),
                    OFW_LUA_SITE("Client.ClubTree", "onError", "ClubTreeError:"), errorType, errorCode, details);
}

void ClubTreeClientHandler::HandleTimeout(unsigned int correlator)
{
    CallLuaFunction(TakeFunction(correlator, &PendingRequest::onTimeout),
                    OFW_LUA_SITE("Client.ClubTree", "onTimeout", "ClubTreeTimeout:"));
}

ClubTreeClient::ClubTreeClient(const char* tableName) : BackEndClient(tableName)
{
    GetHandler().SetClient(this);
}

void ClubTreeClient::RegisterLua(LuaPlus::LuaObject& parent)
{
    LuaPlus::LuaObject table = RegisterClientTable(parent, GetTableName(), this);
    table.RegisterObjectDirect("ResetServiceTree", this, &ClubTreeClient::ResetServiceTreeLUA);
    table.RegisterObjectDirect("GetTreeResetCost", this, &ClubTreeClient::GetTreeResetCostLUA);
    AdoptTable(table);
}

void ClubTreeClient::ResetScriptReferences()
{
    GetHandler().ReleasePending();
    BackEndClient::ResetScriptReferences();
}

void ClubTreeClient::ResetServiceTreeLUA(std::int32_t first, std::int32_t second, LuaPlus::LuaObject onReply,
                                         LuaPlus::LuaObject onTimeout, LuaPlus::LuaObject onError)
{
    // The inner call does the sending, and its result is the key of the entry. The functions in
    // the braces follow the field order of PendingRequest, so the two must be changed together.
    GetHandler().AddPending(ResetServiceTree(first, second), {onReply, onTimeout, onError});
}

void ClubTreeClient::GetTreeResetCostLUA(LuaPlus::LuaObject onReply, LuaPlus::LuaObject onTimeout,
                                         LuaPlus::LuaObject onError)
{
    GetHandler().AddPending(GetTreeResetCost(), {onReply, onTimeout, onError});
}

} // namespace OnlineFramework
