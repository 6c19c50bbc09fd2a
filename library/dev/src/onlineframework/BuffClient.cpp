/*
 * Offers the buff service to scripts as asynchronous requests. Each Lua entry point draws a
 * request id, starts the service call with success, error and time-out functions that carry this
 * id, and returns the id at once. The On... methods run when an answer arrives and call the script
 * function for it, with the same id first, so a script can match answers to requests. RegisterLua
 * has to run before answers can reach the registered table.
 */
#include "library/dev/src/onlineframework/BuffClient.h"

#include <lua.hpp>

#include "library/dev/src/onlineframework/LuaArguments.h"

namespace OnlineFramework {

// Two kinds of binding are used. A functor method gets the raw lua_State, reads its own arguments
// and pushes its result; a direct method has typed parameters and a typed return value, which the
// binding converts. Changing a method's signature therefore means changing its registration too.
void BuffClient::RegisterLua(LuaPlus::LuaObject& parent)
{
    LuaPlus::LuaObject table = RegisterClientTable(parent, GetTableName(), this);
    table.RegisterObjectFunctor("GetAllAvatarBuffs", &BuffClient::GetAllAvatarBuffsLUA);
    table.RegisterObjectFunctor("GetMaxPercentageGains", &BuffClient::GetMaxPercentageGainsLUA);
    table.RegisterObjectDirect("UseBoostItem", this, &BuffClient::UseBoostItemLUA);
    table.RegisterObjectDirect("UseBuffItem", this, &BuffClient::UseBuffItemLUA);
    table.RegisterObjectDirect("GetPercentageGainForActivity", this, &BuffClient::GetPercentageGainForActivityLUA);
    table.RegisterObjectDirect("GetNonExpiredBuffsOverriddenByBoostItem", this,
                               &BuffClient::GetNonExpiredBuffsOverriddenByBoostItemLUA);
    table.RegisterObjectDirect("GetNonExpiredBuffsOverriddenByBuffItem", this,
                               &BuffClient::GetNonExpiredBuffsOverriddenByBuffItemLUA);
    // CallBack and the state checks below work on the table kept here; until then GetLuaTable() is
    // an empty object.
    AdoptTable(table);
}

int BuffClient::GetAllAvatarBuffsLUA(lua_State* L)
{
    const std::int32_t avatarId = CheckSigned(L, 2);
    // Drawn before the call because the three functions capture it. The counter is incremented
    // first, so the first id is 1.
    const std::uint32_t requestId = NextRequestId();
    // The functions hold a bare this, so they must not run once the client is gone.
    GetAllAvatarBuffs(
        avatarId,
        [this, requestId](const std::vector<JavaNET::BuffService::Buff>& buffs) { OnAllAvatarBuffs(requestId, buffs); },
        ErrorFor(requestId), TimeoutFor(requestId));
    lua_pushnumber(L, requestId);
    return 1;
}

// Arguments are ignored: the request has an empty body.
int BuffClient::GetMaxPercentageGainsLUA(lua_State* L)
{
    const std::uint32_t requestId = NextRequestId();
    GetMaxPercentageGains(
        [this, requestId](const std::vector<std::int32_t>& gains) { OnMaxPercentageGains(requestId, gains); },
        ErrorFor(requestId), TimeoutFor(requestId));
    lua_pushnumber(L, requestId);
    return 1;
}

// Takes the item id as 64 bits, unlike the two queries for overridden buffs below, which take 32.
std::uint32_t BuffClient::UseBoostItemLUA(std::int32_t avatarId, std::int64_t itemId)
{
    const std::uint32_t requestId = NextRequestId();
    UseBoostItem(
        avatarId, itemId, [this, requestId] { OnUseBoostItem(requestId); }, ErrorFor(requestId),
        TimeoutFor(requestId));
    return requestId;
}

// Success brings no data, so the script has to remember which item belongs to the returned id.
std::uint32_t BuffClient::UseBuffItemLUA(std::int32_t avatarId, std::int64_t itemId)
{
    const std::uint32_t requestId = NextRequestId();
    UseBuffItem(
        avatarId, itemId, [this, requestId] { OnUseBuffItem(requestId); }, ErrorFor(requestId), TimeoutFor(requestId));
    return requestId;
}

std::uint32_t BuffClient::GetPercentageGainForActivityLUA(std::int32_t first, std::int32_t second)
{
    const std::uint32_t requestId = NextRequestId();
    GetAvatarCharacsPercentageGainForActivity(
        first, second, [this, requestId](const std::int32_t& gain) { OnPercentageGainForActivity(requestId, gain); },
        ErrorFor(requestId), TimeoutFor(requestId));
    return requestId;
}

// The item id is taken as 32 bits and sent sign-extended.
std::uint32_t BuffClient::GetNonExpiredBuffsOverriddenByBoostItemLUA(std::int32_t avatarId, std::int32_t itemId)
{
    const std::uint32_t requestId = NextRequestId();
    // The service's method is spelled Overrided and the script names Overridden, so a search for
    // one spelling finds only half of the path.
    GetNonExpiredBuffsOverridedByBoostItem(
        avatarId, static_cast<std::int64_t>(itemId),
        [this, requestId](const std::vector<JavaNET::BuffService::Buff>& buffs) {
            OnGetNonExpiredBuffsOverriddenByBoostItem(requestId, buffs);
        },
        ErrorFor(requestId), TimeoutFor(requestId));
    return requestId;
}

std::uint32_t BuffClient::GetNonExpiredBuffsOverriddenByBuffItemLUA(std::int32_t avatarId, std::int32_t itemId)
{
    const std::uint32_t requestId = NextRequestId();
    // The widening keeps the sign: an item id of -2 goes out as the 64-bit -2, not as 4294967294.
    GetNonExpiredBuffsOverridedByBuffItem(
        avatarId, static_cast<std::int64_t>(itemId),
        [this, requestId](const std::vector<JavaNET::BuffService::Buff>& buffs) {
            OnGetNonExpiredBuffsOverriddenByBuffItem(requestId, buffs);
        },
        ErrorFor(requestId), TimeoutFor(requestId));
    return requestId;
}

// Returns a table even for an empty list, so scripts can walk it without a nil check.
LuaPlus::LuaObject BuffClient::BuffList(LuaPlus::LuaState* state, const std::vector<JavaNET::BuffService::Buff>& buffs)
{
    LuaPlus::LuaObject list;
    list.AssignNewTable(state, static_cast<int>(buffs.size()));
    int index = 1;
    for (const JavaNET::BuffService::Buff& buff : buffs) {
        // Creates the entry directly inside the list at 1, 2, 3 and so on. The 13 is a size hint
        // for the named fields below; adjust it when a field is added.
        LuaPlus::LuaObject entry = list.CreateTable(index++, 0, 13);
        entry.SetNumber("Id", static_cast<double>(buff.Id));
        entry.SetNumber("TypeId", static_cast<double>(buff.TypeId));
        // The length is passed along, so a zero byte inside the code would not cut it short.
        entry.SetString("TypeCode", buff.TypeCode.c_str(), static_cast<int>(buff.TypeCode.size()));
        entry.SetNumber("AvatarId", buff.AvatarId);
        // Scripts see the origin as its plain enumerator number, so renumbering the enumeration
        // changes what they receive.
        entry.SetNumber("BuffOrigin", static_cast<double>(static_cast<std::int32_t>(buff.BuffOrigin)));
        entry.SetString("GoodTypeCode", buff.GoodTypeCode.c_str(), static_cast<int>(buff.GoodTypeCode.size()));
        entry.SetNumber("XpBuffActivityId", buff.XpBuffActivityId);
        entry.SetNumber("XpPercentageGain", buff.XpPercentageGain);
        entry.SetNumber("GoldBuffActivityId", buff.GoldBuffActivityId);
        entry.SetNumber("GoldPercentageGain", buff.GoldPercentageGain);
        entry.SetNumber("CharacsBuffActivityId", buff.CharacsBuffActivityId);
        entry.SetNumber("CharacsPercentageGain", buff.CharacsPercentageGain);
        entry.SetNumber("DurationLeft", buff.DurationLeft);
    }
    return list;
}

// Does not use CallBack, which would look in the table kept at registration. The lookup through
// the global "Client" means that a table put there later by a script gets the answer.
void BuffClient::OnAllAvatarBuffs(std::uint32_t requestId, const std::vector<JavaNET::BuffService::Buff>& buffs)
{
    const LuaPlus::LuaObject scripts = FindLuaTable(GetLuaTable().GetState(), {"Client", GetTableName()});
    // Tested first so that no list is built when nobody listens; the answer is then dropped
    // silently.
    if (!GetLuaField(scripts, "OnAllAvatarBuffs").IsFunction())
        return;
    // The place is written out here because CallLuaField is called directly; only CallBack fills
    // it in from the table name.
    CallLuaField(scripts, OFW_LUA_SITE("Client.Buff", "OnAllAvatarBuffs", "OnAllAvatarBuffs:"), requestId,
                 BuffList(scripts.GetState(), buffs));
}

void BuffClient::OnMaxPercentageGains(std::uint32_t requestId, const std::vector<std::int32_t>& gains)
{
    LuaPlus::LuaState* const state = GetLuaTable().GetState();
    // The state is missing before RegisterLua and after ResetScriptReferences; an answer arriving
    // then is dropped.
    if (!state || !GetLuaField(GetLuaTable(), "OnMaxPercentageGains").IsFunction())
        return;
    LuaPlus::LuaObject list;
    list.AssignNewTable(state, static_cast<int>(gains.size()));
    // Gains keep the order of the answer and carry no key of their own: 5 and 10 become list[1] =
    // 5 and list[2] = 10, so a script can tell them apart only by position.
    int index = 1;
    for (const std::int32_t gain : gains)
        list.SetNumber(index++, gain);
    CallBack(OFW_LUA_SITE("", "OnMaxPercentageGains", "OnMaxPercentageGains:"), requestId, list);
}

void BuffClient::OnUseBoostItem(std::uint32_t requestId)
{
    // The empty place in the site is replaced in CallBack by "Client." and the table name.
    CallBack(OFW_LUA_SITE("", "UseBoostItemCallback", "UseBoostItemCallback:"), requestId);
}

void BuffClient::OnUseBuffItem(std::uint32_t requestId)
{
    CallBack(OFW_LUA_SITE("", "UseBuffItemCallback", "UseBuffItemCallback:"), requestId);
}

void BuffClient::OnPercentageGainForActivity(std::uint32_t requestId, std::int32_t gain)
{
    CallBack(OFW_LUA_SITE("", "GetPercentageGainForActivityCallback", "GetPercentageGainForActivityCallback:"),
             requestId, gain);
}

// Checks state and function before converting, since BuffList needs the state and would be wasted
// work without a listener.
void BuffClient::OnGetNonExpiredBuffsOverriddenByBoostItem(std::uint32_t requestId,
                                                           const std::vector<JavaNET::BuffService::Buff>& buffs)
{
    LuaPlus::LuaState* const state = GetLuaTable().GetState();
    if (!state || !GetLuaField(GetLuaTable(), "GetNonExpiredBuffsOverriddenByBoostItemCallback").IsFunction())
        return;
    CallBack(OFW_LUA_SITE("", "GetNonExpiredBuffsOverriddenByBoostItemCallback",
                          "GetNonExpiredBuffsOverriddenByBoostItemCallback:"),
             requestId, BuffList(state, buffs));
}

// Has a script function of its own, apart from the boost variant's, so a script must define both
// to hear both answers.
void BuffClient::OnGetNonExpiredBuffsOverriddenByBuffItem(std::uint32_t requestId,
                                                          const std::vector<JavaNET::BuffService::Buff>& buffs)
{
    LuaPlus::LuaState* const state = GetLuaTable().GetState();
    if (!state || !GetLuaField(GetLuaTable(), "GetNonExpiredBuffsOverriddenByBuffItemCallback").IsFunction())
        return;
    CallBack(OFW_LUA_SITE("", "GetNonExpiredBuffsOverriddenByBuffItemCallback",
                          "GetNonExpiredBuffsOverriddenByBuffItemCallback:"),
             requestId, BuffList(state, buffs));
}

} // namespace OnlineFramework
