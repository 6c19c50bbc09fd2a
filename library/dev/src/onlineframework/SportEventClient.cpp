/*
 * Fetches sport event information for one activity or for all of them and gives it to scripts as
 * Lua tables. The client's LUA methods send a request and return its correlator. When the answer
 * comes, the handler looks up the global-side "SportEvent" table, checks that the receiving
 * function exists, converts the data and calls it. Both kinds of answer use the same field-filling
 * helper, so an event looks the same to a script in either case.
 */
#include "library/dev/src/onlineframework/SportEventClient.h"

#include <lua.hpp>

#include "library/dev/src/onlineframework/LuaArguments.h"
#include "library/dev/src/onlineframework/OFWLog.h"

namespace OnlineFramework {

namespace {

// Writes exactly eleven fields: three for closeSport and four each for xpBonus and
// officialMatchPrice. The callers reserve room for eleven, so a new field here should raise that
// number in both places.
void FillSportEventInfo(LuaPlus::LuaObject& table, const JavaNET::SportEventService::SportEventInfo& info)
{
    table.SetBoolean("closeSportOngoing", info.closeSportOngoing);
    // The length is passed along with the text, as for the other messages.
    table.SetString("closeSportMessage", info.closeSportMessage.c_str(),
                    static_cast<int>(info.closeSportMessage.size()));
    // The dates go through ToLuaNumber, while the bonus and price values are set directly.
    table.SetNumber("closeSportEndDate", LuaPlus::ToLuaNumber(info.closeSportEndDate));
    table.SetBoolean("xpBonusOngoing", info.xpBonusOngoing);
    table.SetString("xpBonusMessage", info.xpBonusMessage.c_str(), static_cast<int>(info.xpBonusMessage.size()));
    table.SetNumber("xpBonusEndDate", LuaPlus::ToLuaNumber(info.xpBonusEndDate));
    table.SetNumber("xpBonusValue", info.xpBonusValue);
    table.SetBoolean("officialMatchPriceOngoing", info.officialMatchPriceOngoing);
    table.SetString("officialMatchPriceMessage", info.officialMatchPriceMessage.c_str(),
                    static_cast<int>(info.officialMatchPriceMessage.size()));
    table.SetNumber("officialMatchPriceEndDate", LuaPlus::ToLuaNumber(info.officialMatchPriceEndDate));
    table.SetNumber("officialMatchPriceValue", info.officialMatchPriceValue);
}

} // namespace

void SportEventRequestHandler::GetSportEventInfoForAllActivitiesDefaultTimeZone(
    unsigned int correlator, const std::map<std::int32_t, JavaNET::SportEventService::SportEventInfo>& result)
{
    // Looked up anew for each answer, so a table that scripts have replaced since the request is
    // found as it is now.
    const LuaPlus::LuaObject scripts = FindLuaTable(GetCallbackTable().GetState(), {"SportEvent"});
    // Checked before any conversion, so no tables are built when no script function is there to
    // take them. It also means the table exists, and its state can be used below.
    if (!GetLuaField(scripts, "InfoForAllActivitiesReceived").IsFunction())
        return;
    LuaPlus::LuaObject activities;
    // The sizes are no array slots and one hash slot per activity; they only save regrowth and do
    // not limit the table.
    activities.AssignNewTable(scripts.GetState(), 0, static_cast<int>(result.size()));
    for (const auto& [activity, info] : result) {
        // The entry is created inside the outer table under the activity's number, then filled
        // through this handle. A result for activities 3 and 7 gives keys 3 and 7, each with its
        // own eleven fields. With an empty result the loop does nothing and the script receives an
        // empty table.
        LuaPlus::LuaObject entry = activities.CreateTable(activity, 0, 11);
        FillSportEventInfo(entry, info);
    }
    CallLuaField(scripts, OFW_LUA_SITE("SportEvent", "InfoForAllActivitiesReceived", nullptr), correlator, activities);
}

void SportEventRequestHandler::GetSportEventInfoByActivityDefaultTimeZone(
    unsigned int correlator, const JavaNET::SportEventService::SportEventInfo& result)
{
    const LuaPlus::LuaObject scripts = FindLuaTable(GetCallbackTable().GetState(), {"SportEvent"});
    if (!GetLuaField(scripts, "InfoByActivityReceived").IsFunction())
        return;
    LuaPlus::LuaObject info;
    // Here the fields sit directly in the table passed to the script, without an activity key
    // around them.
    info.AssignNewTable(scripts.GetState(), 0, 11);
    FillSportEventInfo(info, result);
    CallLuaField(scripts, OFW_LUA_SITE("SportEvent", "InfoByActivityReceived", nullptr), correlator, info);
}

// The error type is left unnamed and goes neither to the log nor to the script, which gets the
// code and the details.
void SportEventRequestHandler::HandleError(unsigned int correlator, int, int errorCode, const std::string& details)
{
    SYS_LOG_ERROR(GetLogger(), "SportEventRequestHandler", "SportEvent - Error : %d (%s)", errorCode, details.c_str());
    // Requests for all activities report their failures through this function too; the correlator
    // tells the two apart.
    CallLuaPath(GetCallbackTable().GetState(), {"SportEvent"}, OFW_LUA_SITE("SportEvent", "InfoByActivityError", nullptr),
                correlator, errorCode, details);
}

void SportEventRequestHandler::HandleTimeout(unsigned int correlator)
{
    SYS_LOG_ERROR(GetLogger(), "SportEventRequestHandler", "SportEvent - Timeout");
    // The log line carries no correlator, so only the script learns which request timed out.
    CallLuaPath(GetCallbackTable().GetState(), {"SportEvent"},
                OFW_LUA_SITE("SportEvent", "InfoByActivityTimeout", nullptr), correlator);
}

void SportEventClient::RegisterLua(LuaPlus::LuaObject& parent)
{
    LuaPlus::LuaObject table = RegisterClientTable(parent, GetTableName(), this);
    table.RegisterObjectFunctor("GetSportEventInfoByActivity", &SportEventClient::GetSportEventInfoByActivityLUA);
    table.RegisterObjectFunctor("GetSportEventInfoForAllActivities",
                                &SportEventClient::GetSportEventInfoForAllActivitiesLUA);
    AdoptTable(table);
}

int SportEventClient::GetSportEventInfoByActivityLUA(lua_State* L)
{
    const std::int32_t activity = CheckSigned(L, 2);
    const std::string text = LuaPlus::CheckString(L, 3);
    PushCorrelator(L, GetSportEventInfoByActivityDefaultTimeZone(activity, text));
    return 1;
}

int SportEventClient::GetSportEventInfoForAllActivitiesLUA(lua_State* L)
{
    // The text is the first argument here, at index 2, as there is no activity before it.
    const std::string text = LuaPlus::CheckString(L, 2);
    PushCorrelator(L, GetSportEventInfoForAllActivitiesDefaultTimeZone(text));
    return 1;
}

} // namespace OnlineFramework
