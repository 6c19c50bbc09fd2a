/*
 * Exposes the avatar client to Lua scripts as the "Avatar" table inside the client table.
 * RegisterLuaMethods binds the object and its functions; each binding reads its arguments from the
 * stack, calls the client, and pushes what the script gets back. Requests whose answer comes later
 * are recorded in requestHandler under the correlator the send returned, together with the
 * script's callback or the requested values. Other bindings work directly on avatarCache. Creating
 * an avatar takes two stages: the message is parked in the pendingCreate fields while an inventory
 * request is under way.
 */
#include "library/dev/src/onlineframework/AvatarClient.h"

#include <string>

#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/onlineframework/LuaArguments.h"
#include "library/dev/src/onlineframework/OFWLog.h"
#include "library/dev/src/onlineframework/OnlineClient.h"

namespace OnlineFramework {

namespace {

// The back-end inventory request whose reply completes a creation.
constexpr char kGetCreatedFlaggedItems = 10;

std::string AvatarArgText(lua_State* L, int arg)
{
    return CheckText(L, arg);
}

// Nil (or nothing) counts as the empty text.
std::string AvatarArgTextOrNil(lua_State* L, int arg)
{
    return lua_isnoneornil(L, arg) ? std::string() : AvatarArgText(L, arg);
}

bool AvatarArgBoolean(lua_State* L, int arg)
{
    return CheckBoolean(L, arg);
}

// Throws a C++ exception when the argument is not a table, so the caller's locals are destroyed on
// the way out. A missing argument reads "table expected, got no value".
LuaPlus::LuaObject AvatarArgTable(lua_State* L, int arg)
{
    if (lua_type(L, arg) != LUA_TTABLE)
        throw LuaPlus::LuaArgumentError(arg, std::string("table expected, got ") + luaL_typename(L, arg));
    LuaPlus::LuaObject table;
    table.AssignFromStack(LuaPlus::LuaState::CastState(L), arg);
    return table;
}

// Takes a value of whatever type, nil included, so callers that need a function have to test for
// it or let the later call fail.
LuaPlus::LuaObject AvatarArgObject(lua_State* L, int arg)
{
    LuaPlus::LuaObject object;
    object.AssignFromStack(LuaPlus::LuaState::CastState(L), arg);
    return object;
}

void PushAvatarText(lua_State* L, const std::string& text)
{
    lua_pushlstring(L, text.data(), text.size());
}

// A key that is not a string becomes the empty text, which matches none of the names
// CreateAvatarLUA looks for, so such entries are passed over.
std::string AvatarKey(const LuaPlus::LuaObject& key)
{
    return key.IsString() ? std::string(key.GetString(), key.StrLen()) : std::string();
}

// The table of an avatar the cache does not hold, and its name.
int PushUnknownAvatar(lua_State* L, std::uint32_t avatarId)
{
    // The attribute subtables are created though they stay empty, so a script can index them
    // without first testing whether the avatar was known.
    LuaPlus::LuaObject table;
    table.AssignNewTable(LuaPlus::LuaState::CastState(L));
    table.CreateTable("realAttributes");
    table.CreateTable("stringAttributes");
    table.CreateTable("activities").CreateTable("Identity");
    table.SetNumber("currentPlayerId", avatarId);
    table.SetNumber("currentInventoryId", 0);
    table.SetString("titleCode", "");
    table.SetString("nationality", "");
    table.SetBoolean("nationalityVisible", false);
    table.Push(L);
    lua_pushstring(L, "Unknown Avatar");
    return 2;
}

} // namespace

void AvatarClient::RegisterLuaMethods(LuaPlus::LuaObject& clientTable)
{
    // A field that is not a table cannot hold "__object".
    if (!clientTable.GetByName("Avatar").IsTable())
        clientTable.CreateTable("Avatar");
    ClientAvatarService::RegisterLuaMethods(clientTable);
    // The field is looked up after the base class has registered its methods, so the bindings
    // below go into the table it holds by then.
    LuaPlus::LuaObject table = clientTable.GetByName("Avatar");
    // The object is bound to the table itself, which a script passes as the first argument by
    // calling with a colon. That is why the member bindings read their own arguments from index 2.
    LuaPlus::BindObject(table, this);
    table.RegisterObjectFunctor("GetFriendList", &AvatarClient::GetFriendListLUA);
    table.RegisterObjectFunctor("GetBlockedList", &AvatarClient::GetBlockedListLUA);
    table.RegisterObjectFunctor("Block", &AvatarClient::BlockLUA);
    table.RegisterObjectFunctor("Unblock", &AvatarClient::UnblockLUA);
    table.RegisterObjectFunctor("AddFriend", &AvatarClient::AddFriendLUA);
    table.RegisterObjectFunctor("RefreshSportData", &AvatarClient::RefreshSportDataLUA);
    table.RegisterObjectFunctor("GetActivitiesStatistics", &AvatarClient::GetActivitiesStatisticsLUA);
    table.RegisterObjectFunctor("UpdateTalentsTree", &AvatarClient::UpdateTalentsTreeLUA);
    table.RegisterObjectFunctor("ResetTalentsTree", &AvatarClient::ResetTalentsTreeLUA);
    table.RegisterObjectFunctor("UpdateAttributeInCache", &AvatarClient::UpdateAttributeInCacheLUA);
    table.RegisterObjectFunctor("UpdateStringAttributeInCache", &AvatarClient::UpdateStringAttributeInCacheLUA);
    table.RegisterObjectFunctor("SetActivity", &AvatarClient::SetActivityLUA);
    table.RegisterObjectFunctor("SetOffline", &AvatarClient::SetOfflineLUA);
    table.RegisterObjectFunctor("GetActivity", &AvatarClient::GetActivityLUA);
    table.RegisterObjectFunctor("SubscribeActivity", &AvatarClient::SubscribeActivityLUA);
    table.RegisterObjectFunctor("UnsubscribeActivity", &AvatarClient::UnsubscribeActivityLUA);
    table.RegisterObjectFunctor("Enable", &AvatarClient::EnableLUA);
    table.RegisterObjectFunctor("Disable", &AvatarClient::DisableLUA);
    table.RegisterObjectFunctor("GetAvatarInfos", &AvatarClient::GetAvatarInfosLUA);
    table.RegisterObjectFunctor("CreateAvatar", &AvatarClient::CreateAvatarLUA);
    table.RegisterObjectFunctor("ChangeLook", &AvatarClient::ChangeLookLUA);
    table.RegisterObjectFunctor("ChangeHair", &AvatarClient::ChangeHairLUA);
    table.RegisterObjectFunctor("ChangeHead", &AvatarClient::ChangeHeadLUA);
    table.RegisterObjectFunctor("ChangeNationality", &AvatarClient::ChangeNationalityLUA);
    table.RegisterObjectFunctor("GetAvatarNameById", &AvatarClient::GetAvatarNameByIdLUA);
    table.RegisterObjectFunctor("GetAvatarName", &AvatarClient::GetAvatarNameLUA);
    table.RegisterObjectFunctor("FillAvatar", &AvatarClient::FillAvatarLUA);
    table.RegisterObjectFunctor("IsCached", &AvatarClient::IsCachedLUA);
    table.RegisterObjectFunctor("Uncache", &AvatarClient::UncacheLUA);
    table.RegisterObjectFunctor("SetJailDuration", &AvatarClient::SetJailDurationLUA);
    table.RegisterObjectFunctor("DeleteAvatar", &AvatarClient::DeleteAvatarLUA);
    // These two conversions need no client object: they are registered as plain functions and read
    // their arguments from index 1, so a script calls them with a dot.
    table.Register("StringAttributeToNumber", &LuaPlus::Guarded<&AvatarClient::StringAttributeToNumberLUA>);
    table.Register("NumberToStringAttribute", &LuaPlus::Guarded<&AvatarClient::NumberToStringAttributeLUA>);
    table.RegisterObjectFunctor("SetTitle", &AvatarClient::SetTitleLUA);
    table.RegisterObjectFunctor("SetNationality", &AvatarClient::SetNationalityLUA);
    table.RegisterObjectFunctor("SetNationalityVisibility", &AvatarClient::SetNationalityVisibilityLUA);
    table.RegisterObjectFunctor("IsAvatarBlocked", &AvatarClient::IsAvatarBlockedLUA);
    // The request handler gets the same table that the functions were just registered in.
    requestHandler.SetLuaTable(table);
}

int AvatarClient::GetFriendListLUA(lua_State* L)
{
    lua_pushnumber(L, GetFriendList(CheckUnsigned(L, 2)));
    return 1;
}

int AvatarClient::GetBlockedListLUA(lua_State* L)
{
    lua_pushnumber(L, GetBlockedList(CheckUnsigned(L, 2)));
    return 1;
}

int AvatarClient::BlockLUA(lua_State* L)
{
    lua_pushnumber(L, Block(AvatarArgText(L, 2)));
    return 1;
}

int AvatarClient::UnblockLUA(lua_State* L)
{
    lua_pushnumber(L, Unblock(AvatarArgText(L, 2)));
    return 1;
}

// The correlator is recorded with the handler before the script receives it, which marks the later
// reply as belonging to an added friend.
int AvatarClient::AddFriendLUA(lua_State* L)
{
    const unsigned int correlator = AddFriend(AvatarArgText(L, 2));
    requestHandler.AddAddFriend(correlator);
    lua_pushnumber(L, correlator);
    return 1;
}

int AvatarClient::RefreshSportDataLUA(lua_State* L)
{
    AvatarRequestHandler::CallBackGetInfo info;
    info.avatarId = CheckUnsigned(L, 2);
    info.activity = LuaPlus::CheckInt(L, 3);
    info.callback = AvatarArgObject(L, 4);
    // The arguments are read before this test, so a wrong one raises its error even while
    // disconnected. Without a connection the script gets no value and its callback is not
    // recorded.
    if (!IsServiceConnected())
        return 0;
    // A nil callback is only logged; the request is still sent and recorded.
    if (info.callback.IsNil())
        SYS_LOG_ERROR(GetLogger(), "AvatarClient", "RefreshSportDataLUA invoked with nil callback !!");
    requestHandler.AddRefreshSportData(GetActivityStatistics(info.avatarId, info.activity), info);
    return 0;
}

int AvatarClient::GetActivitiesStatisticsLUA(lua_State* L)
{
    // Without a connection nothing is requested and the script gets 0.
    lua_pushnumber(L, IsServiceConnected() ? GetActivitiesStatistics() : 0);
    return 1;
}

// All four arguments are read into locals before anything is sent, so a bad last argument cannot
// leave a half-done update. The tree comes in as text and is packed before the call.
int AvatarClient::UpdateTalentsTreeLUA(lua_State* L)
{
    const std::uint32_t avatarId = CheckUnsigned(L, 2);
    const int activity = LuaPlus::CheckInt(L, 3);
    const std::string tree = AvatarArgText(L, 4);
    const std::uint32_t value = CheckUnsigned(L, 5);
    UpdateTalentsTree(avatarId, activity, MESSAGE::PackTreeState(tree), value);
    return 0;
}

int AvatarClient::ResetTalentsTreeLUA(lua_State* L)
{
    AvatarRequestHandler::CallBackGetInfo info;
    info.avatarId = CheckUnsigned(L, 2);
    info.activity = LuaPlus::CheckInt(L, 3);
    info.text = AvatarArgText(L, 4);
    info.callback = AvatarArgObject(L, 5);
    // The flag is optional and lenient: a missing value, nil or a number such as 1 counts as false
    // instead of raising an error.
    const bool flag = lua_type(L, 6) == LUA_TBOOLEAN && lua_toboolean(L, 6) != 0;
    if (!IsServiceConnected())
        return 0;
    if (info.callback.IsNil())
        SYS_LOG_ERROR(GetLogger(), "AvatarClient", "ResetTalentsTreeLUA invoked with nil callback !!");
    requestHandler.AddResetTalentsTree(ResetTalentsTree(info.avatarId, info.activity, flag), info);
    return 0;
}

int AvatarClient::UpdateAttributeInCacheLUA(lua_State* L)
{
    const std::uint32_t avatarId = CheckUnsigned(L, 2);
    const std::string name = AvatarArgText(L, 3);
    // Lua's double is narrowed to float, so the cache may hold a slightly different number: 0.1
    // becomes about 0.100000001.
    const float value = static_cast<float>(LuaPlus::CheckNumber(L, 4));
    lua_pushboolean(L, UpdateAttributeInCache(avatarId, name, value));
    return 1;
}

int AvatarClient::UpdateStringAttributeInCacheLUA(lua_State* L)
{
    const std::uint32_t avatarId = CheckUnsigned(L, 2);
    const std::string name = AvatarArgText(L, 3);
    const std::string text = AvatarArgText(L, 4);
    lua_pushboolean(L, UpdateStringAttributeInCache(avatarId, name, text));
    return 1;
}

int AvatarClient::SetActivityLUA(lua_State* L)
{
    // The second argument must be a number but its value is dropped. The activity to send is the
    // third.
    LuaPlus::CheckNumber(L, 2);
    SendActivity(CheckSigned(L, 3));
    return 0;
}

int AvatarClient::SetOfflineLUA(lua_State*)
{
    return 0;
}

int AvatarClient::GetActivityLUA(lua_State* L)
{
    lua_pushnumber(L, GetActivity(CheckUnsigned(L, 2)));
    return 1;
}

int AvatarClient::SubscribeActivityLUA(lua_State* L)
{
    SubscribeActivity(CheckUnsigned(L, 2));
    return 0;
}

int AvatarClient::UnsubscribeActivityLUA(lua_State* L)
{
    UnsubscribeActivity(CheckUnsigned(L, 2));
    return 0;
}

int AvatarClient::EnableLUA(lua_State*)
{
    RegisterHandlers();
    return 0;
}

int AvatarClient::DisableLUA(lua_State*)
{
    UnregisterHandlers();
    return 0;
}

// Answers from the cache alone and sends no request. Both paths leave a table and a name on the
// stack, so the script receives two values whether or not the avatar is known.
int AvatarClient::GetAvatarInfosLUA(lua_State* L)
{
    const std::uint32_t avatarId = CheckUnsigned(L, 2);
    const CacheEntry* const entry = FindEntry(avatarId);
    if (!entry) {
        SYS_LOG_DEBUG(GetLogger(), "AvatarClient", "Avatar[%u] not in cache", avatarId);
        return PushUnknownAvatar(L, avatarId);
    }
    FillAvatarCharacteristics(*entry, LuaPlus::LuaState::CastState(L));
    return 2;
}

// Starts a creation but does not send the creation message itself. It fills the message from the
// arguments, parks it with the chosen items and vehicle, and queues an inventory request whose
// correlator is kept and returned to the script. The arguments are read and converted before the
// pending fields change, so an error in one of them leaves an earlier creation as it was.
int AvatarClient::CreateAvatarLUA(lua_State* L)
{
    MESSAGE::AvatarCreateMessage message;
    message.name = AvatarArgText(L, 2);
    const std::string typeName = AvatarArgText(L, 3);
    const LuaPlus::LuaObject numbers = AvatarArgTable(L, 4);
    const LuaPlus::LuaObject texts = AvatarArgTable(L, 5);
    message.text = AvatarArgText(L, 6);
    message.flag = AvatarArgBoolean(L, 7);
    message.owner = avatarCategory;
    message.SetKindName(typeName);

    std::vector<std::int32_t> items;
    std::int64_t vehicleId = 0;
    // Unknown keys and values that are not numbers are skipped without an error, leaving the
    // message's own defaults in place. The four clothing keys share one list that does not record
    // which key an item came from, and its order follows the Lua traversal, which is unspecified.
    for (LuaPlus::LuaTableIterator it(numbers); it; it.Next()) {
        const std::string key = AvatarKey(it.GetKey());
        if (!it.GetValue().IsNumber())
            continue;
        // Numbers arrive as doubles, so a vehicle id is exact only up to 2 to the power of 53.
        const double value = it.GetValue().GetNumber();
        if (key == "Torso" || key == "Legs" || key == "Feet" || key == "BobSki")
            items.push_back(LuaPlus::NumberTo<std::int32_t>(value));
        else if (key == "Vehicle")
            vehicleId = LuaPlus::NumberTo<std::int64_t>(value);
        else if (key == "Height")
            message.height = LuaPlus::NumberTo<std::int32_t>(value);
        else if (key == "Weight")
            message.weight = LuaPlus::NumberTo<std::int32_t>(value);
        else if (key == "Build")
            message.build = static_cast<float>(value);
    }
    // The same leniency applies here: an entry that is not a string, or whose key is not one of
    // the three, has no effect.
    for (LuaPlus::LuaTableIterator it(texts); it; it.Next()) {
        const std::string key = AvatarKey(it.GetKey());
        if (!it.GetValue().IsString())
            continue;
        const std::string value(it.GetValue().GetString(), it.GetValue().StrLen());
        if (key == "DefaultArea")
            message.defaultArea = value;
        else if (key == "Head")
            message.head = value;
        else if (key == "Hair")
            message.hair = value;
    }

    // A creation still in progress is forgotten.
    pendingCreateItems = items;
    // The 64-bit id is kept as two 32-bit halves: 4294967298 gives low 2 and high 1. Converting to
    // unsigned first makes the shift fill with zeros, so a negative id splits predictably as well.
    pendingCreateVehicleIdLow = static_cast<std::uint32_t>(static_cast<std::uint64_t>(vehicleId));
    pendingCreateVehicleIdHigh = static_cast<std::uint32_t>(static_cast<std::uint64_t>(vehicleId) >> 32);
    pendingCreateMessage = message;
    // Without an OnlineClient instance nothing is queued and the correlator is 0, although the
    // other pending fields are already set.
    OnlineClient* const hub = OnlineClient::PeekInstance();
    pendingCreateCorrelator = hub ? hub->GetInventoryClientV2().QueueEmptyMessage(kGetCreatedFlaggedItems) : 0;
    lua_pushnumber(L, pendingCreateCorrelator);
    return 1;
}

// Sends the change and updates the cached entry at once, without waiting for a reply.
// ChangePartLUA differs: it records the request and leaves the cache alone.
int AvatarClient::ChangeLookLUA(lua_State* L)
{
    const std::uint32_t avatarId = CheckUnsigned(L, 2);
    const std::string hair = AvatarArgTextOrNil(L, 3);
    const std::string head = AvatarArgTextOrNil(L, 4);
    ChangeLook(avatarId, hair, head);
    const auto found = avatarCache.find(avatarId);
    if (found == avatarCache.end())
        return 0;
    // An empty text, which is also what nil turns into, leaves the cached part unchanged. Passing
    // nil for the hair and "x" for the head changes only the head.
    if (!hair.empty())
        found->second.hair = hair;
    if (!head.empty())
        found->second.head = head;
    return 0;
}

// Shared body of the hair and head bindings. The part holds two member pointers, one that sends
// the text and one that records the request under the returned correlator. They must belong to the
// same part, or a reply would be matched to the wrong kind of change.
int AvatarClient::ChangePartLUA(lua_State* L, const ChangePart& part)
{
    AvatarRequestHandler::ChangeRequest request;
    request.avatarId = CheckUnsigned(L, 2);
    request.text = AvatarArgTextOrNil(L, 3);
    // The avatar id is not sent: the change is the connection's avatar's.
    const unsigned int correlator = (this->*part.send)(request.text);
    (requestHandler.*part.record)(correlator, request);
    lua_pushnumber(L, correlator);
    return 1;
}

int AvatarClient::ChangeHairLUA(lua_State* L)
{
    return ChangePartLUA(L, {&ClientAvatarService::ChangeHair, &AvatarRequestHandler::AddChangeHair});
}

int AvatarClient::ChangeHeadLUA(lua_State* L)
{
    return ChangePartLUA(L, {&ClientAvatarService::ChangeHead, &AvatarRequestHandler::AddChangeHead});
}

int AvatarClient::ChangeNationalityLUA(lua_State* L)
{
    AvatarRequestHandler::NationalityRequest request;
    request.avatarId = CheckUnsigned(L, 2);
    request.nationality = AvatarArgTextOrNil(L, 3);
    // Visibility defaults to true when the argument is missing or nil, so a call with only an
    // avatar id asks for an empty nationality that is visible.
    request.visible = lua_isnoneornil(L, 4) ? true : AvatarArgBoolean(L, 4);
    const unsigned int correlator = ChangeNationality(request.nationality, request.visible);
    requestHandler.AddChangeNationality(correlator, request);
    lua_pushnumber(L, correlator);
    return 1;
}

// The script always gets a text: for an avatar that is not cached it is the id in decimal, so 42
// yields "42". No request is sent to find the real name.
int AvatarClient::GetAvatarNameByIdLUA(lua_State* L)
{
    const std::uint32_t avatarId = CheckUnsigned(L, 2);
    const CacheEntry* const entry = FindEntry(avatarId);
    PushAvatarText(L, entry ? entry->name : std::to_string(avatarId));
    return 1;
}

// A cached name is returned at once and the callback is not used. Otherwise the characteristics
// are requested, the callback is recorded under the request's correlator, and the script gets a
// placeholder text that it must not take for a name.
int AvatarClient::GetAvatarNameLUA(lua_State* L)
{
    AvatarRequestHandler::CallBackGetInfo info;
    info.avatarId = CheckUnsigned(L, 2);
    info.callback = AvatarArgObject(L, 3);
    if (const CacheEntry* const entry = FindEntry(info.avatarId)) {
        PushAvatarText(L, entry->name);
        return 1;
    }
    // Naming the base class picks its version of the call, whatever AvatarClient declares under
    // the same name.
    requestHandler.AddGetName(ClientAvatarService::RequestCharacteristics(info.avatarId, std::string()), info);
    lua_pushstring(L, "Wait...");
    return 1;
}

// Makes sure an avatar is in the cache, then notifies the script. The result is 0 when no request
// was made, either because the id is 0, where the callback does not run, or because the entry is
// already cached, where it runs before this function returns. Otherwise the result is the
// request's correlator and the callback is recorded with it.
int AvatarClient::FillAvatarLUA(lua_State* L)
{
    AvatarRequestHandler::CallBackGetInfo info;
    info.avatarId = CheckUnsigned(L, 2);
    info.callback = AvatarArgObject(L, 3);
    if (info.avatarId == 0) {
        SYS_LOG_ERROR(GetLogger(), "AvatarClient", "asked avatarId 0, do not sent FillAvatar");
        lua_pushnumber(L, 0);
        return 1;
    }
    // Forcing a new request takes exactly four stack values: the table, the id, the callback and
    // true. With an extra fifth argument the flag is ignored.
    const bool force = lua_gettop(L) == 4 && lua_type(L, 4) == LUA_TBOOLEAN && lua_toboolean(L, 4) != 0;
    if (!force && IsCached(info.avatarId)) {
        // A callback that is not a function raises the script error here.
        const LuaPlus::LuaFunction<void> callback(info.callback);
        callback(info.avatarId);
        lua_pushnumber(L, 0);
        return 1;
    }
    const unsigned int correlator = ClientAvatarService::RequestCharacteristics(info.avatarId, avatarCategory);
    requestHandler.AddFillAvatar(correlator, info);
    lua_pushnumber(L, correlator);
    return 1;
}

int AvatarClient::IsCachedLUA(lua_State* L)
{
    lua_pushboolean(L, IsCached(CheckUnsigned(L, 2)));
    return 1;
}

int AvatarClient::UncacheLUA(lua_State* L)
{
    Uncache(CheckUnsigned(L, 2));
    return 0;
}

int AvatarClient::SetJailDurationLUA(lua_State* L)
{
    const std::uint32_t avatarId = CheckUnsigned(L, 2);
    SetJailDuration(avatarId, CheckUnsigned(L, 3));
    return 0;
}

// Without a connection no deletion is sent, and the correlator 0 is still handed to the handler
// and to the script.
int AvatarClient::DeleteAvatarLUA(lua_State* L)
{
    const std::uint32_t avatarId = CheckUnsigned(L, 2);
    const unsigned int correlator = IsServiceConnected() ? DeleteAvatar(avatarId) : 0;
    requestHandler.SetDeleteAvatarCorrelator(correlator);
    lua_pushnumber(L, correlator);
    return 1;
}

// Nil tells the script that the text has no number for this key, which keeps a failed conversion
// apart from a real 0.
int AvatarClient::StringAttributeToNumberLUA(lua_State* L)
{
    const std::string key = AvatarArgText(L, 1);
    const std::string text = AvatarArgText(L, 2);
    float number = 0;
    if (MESSAGE::StringAttributeToReal(text, key, number))
        lua_pushnumber(L, number);
    else
        lua_pushnil(L);
    return 1;
}

int AvatarClient::NumberToStringAttributeLUA(lua_State* L)
{
    const std::string key = AvatarArgText(L, 1);
    const float number = static_cast<float>(LuaPlus::CheckNumber(L, 2));
    std::string text;
    if (MESSAGE::RealToStringAttribute(key, number, text))
        PushAvatarText(L, text);
    else
        lua_pushnil(L);
    return 1;
}

// Runs the edit on the cached entry itself, then refreshes the zone. The order matters because the
// refresh is given the entry and has to see the new value. An avatar that is not cached makes it
// return false, with neither step done.
template <class Edit>
bool AvatarClient::EditForZone(std::uint32_t avatarId, const Edit& edit)
{
    const auto found = avatarCache.find(avatarId);
    if (found == avatarCache.end())
        return false;
    edit(found->second);
    RefreshZoneIfSelected(avatarId, found->second);
    return true;
}

int AvatarClient::SetTitleLUA(lua_State* L)
{
    const std::uint32_t avatarId = CheckUnsigned(L, 2);
    const std::string title = AvatarArgText(L, 3);
    // The lambda borrows the local title by reference, which is fine because EditForZone calls it
    // before returning.
    if (!EditForZone(avatarId, [&title](CacheEntry& entry) { entry.titleCode = title; }))
        SYS_LOG_WARN(GetLogger(), "AvatarClient", "Avatar::SetTitle Id[%u] Title[%s] evatar not in cache", avatarId,
                     title.c_str());
    return 0;
}

int AvatarClient::SetNationalityLUA(lua_State* L)
{
    const std::uint32_t avatarId = CheckUnsigned(L, 2);
    const std::string nationality = AvatarArgText(L, 3);
    if (!EditForZone(avatarId, [&nationality](CacheEntry& entry) { entry.nationality = nationality; }))
        SYS_LOG_WARN(GetLogger(), "AvatarClient", "Avatar::SetNationality Id[%u] Nationality[%s] avatar not in cache",
                     avatarId, nationality.c_str());
    // The script gets 0 whether or not the avatar was cached; only the log shows that a change was
    // dropped.
    lua_pushnumber(L, 0);
    return 1;
}

int AvatarClient::SetNationalityVisibilityLUA(lua_State* L)
{
    const std::uint32_t avatarId = CheckUnsigned(L, 2);
    const bool visible = AvatarArgBoolean(L, 3);
    if (!EditForZone(avatarId, [visible](CacheEntry& entry) { entry.nationalityVisible = visible; }))
        SYS_LOG_WARN(GetLogger(), "AvatarClient", "Avatar::SetNationalityVisibility Id[%u] avatar not in cache",
                     avatarId);
    lua_pushnumber(L, 0);
    return 1;
}

int AvatarClient::IsAvatarBlockedLUA(lua_State* L)
{
    lua_pushboolean(L, IsAvatarBlocked(CheckUnsigned(L, 2)));
    return 1;
}

} // namespace OnlineFramework
