/*
 * Turns the avatar service's replies into cache updates and script calls. A request is recorded
 * under its correlator when it is sent; the reply, error or time-out takes the record out again
 * and uses it to choose the script function and its arguments. RequestError is also the way in
 * which change requests succeed, with code 0. Replies with avatar data update the AvatarClient
 * before their script function runs, so that the script can read the new values. Fill requests
 * with a nil callback belong to the login flow, and their failures are reported to the LoginClient
 * as well.
 */
#include "library/dev/src/onlineframework/AvatarRequestHandler.h"

#include "library/dev/src/avatar/AvatarMessages.h"
#include "library/dev/src/msg/AvatarCharacteristicsMessage.h"
#include "library/dev/src/onlineframework/AvatarClient.h"
#include "library/dev/src/onlineframework/LoginClient.h"
#include "library/dev/src/onlineframework/OFWLog.h"

namespace OnlineFramework {

namespace {

// The service's own time-out code.
constexpr unsigned int kAvatarTimeoutCode = 13;

} // namespace

AvatarRequestHandler::AvatarRequestHandler(LoginClient& loginClient_, AvatarClient& avatarClient_)
    : avatarClient(avatarClient_)
    , loginClient(loginClient_)
{
}

AvatarRequestHandler::~AvatarRequestHandler() = default;

// The state is kept beside the table because the "Meridel" functions are looked up from the state,
// not from "Avatar".
void AvatarRequestHandler::SetLuaTable(const LuaPlus::LuaObject& table)
{
    luaTable = table;
    scriptState = table.GetState();
}

// Clears the four maps whose records can hold a script callback, so that no reference into the old
// state is left here. Change requests and friend correlators hold plain ids and text, and stay.
void AvatarRequestHandler::ResetLuaCallbacks()
{
    luaTable.Reset();
    scriptState = nullptr;
    getNameCallbacks.clear();
    refreshSportDataCallbacks.clear();
    resetTalentsTreeCallbacks.clear();
    fillAvatarCallbacks.clear();
}

// The callback stays nil, which marks the record as the login's. The avatar id must not be 0, or
// IsPresent would treat the record as missing.
void AvatarRequestHandler::RegisterFillAvatar(unsigned int correlator, std::uint32_t avatarId)
{
    CallBackGetInfo info;
    info.avatarId = avatarId;
    AddFillAvatar(correlator, info);
}

// The create and delete correlators are single values outside the maps and are not counted.
std::size_t AvatarRequestHandler::CountPendingRecords() const
{
    return addFriendCorrelators.size() + changeHairRequests.size() + changeHeadRequests.size()
           + changeNationalityRequests.size() + getNameCallbacks.size() + refreshSportDataCallbacks.size()
           + resetTalentsTreeCallbacks.size() + fillAvatarCallbacks.size();
}

// Taking a record also ends it: a second answer with the same correlator gets an empty record with
// avatar id 0, for which IsPresent is false.
AvatarRequestHandler::CallBackGetInfo AvatarRequestHandler::Take(CallBackMap& map, unsigned int correlator)
{
    const auto found = map.find(correlator);
    if (found == map.end())
        return CallBackGetInfo();
    CallBackGetInfo info = found->second;
    map.erase(found);
    return info;
}

// For name requests: the callback gets avatar id, name and code, where code 0 means success.
void AvatarRequestHandler::UseCallBackGetInfo(const CallBackGetInfo& info, const std::string& name, unsigned int code)
{
    CallLuaFunction(info.callback, OFW_LUA_SITE("request", "GetName", "UseCallBackGetName:"), info.avatarId, name,
                    code);
}

// For requests without a name: the callback gets avatar id, activity and code. The activity stays
// 0 where the request set none.
void AvatarRequestHandler::UseCallBackGetInfo(const CallBackGetInfo& info, unsigned int code)
{
    if (info.callback.IsNil()) {
        SYS_LOG_ERROR(GetLogger(), "AvatarRequestHandler", "UseCallbackGetInfo has a nil callback, aborting");
        return;
    }
    CallLuaFunction(info.callback, OFW_LUA_SITE("request", "GetInfo", "UseCallBackGetInfo:"), info.avatarId,
                    info.activity, code);
}

// Finds the request behind a correlator by trying one kind after another. The create, delete,
// change and friend requests end the search when they match; the callback maps after them are all
// tried.
void AvatarRequestHandler::RequestError(unsigned int c, unsigned int e)
{
    // Correlator 0 names no request: only stored non-zero ones match.
    if (c != 0 && c == createAvatarCorrelator) {
        CallVoidLuaFunc("ReplyCreateAvatarError", c, e);
        createAvatarCorrelator = 0;
        return;
    }
    if (c != 0 && c == deleteAvatarCorrelator) {
        // Deletion has one script function for every outcome, and the script reads the result from
        // the code.
        CallVoidLuaFunc("ReplyDeleteAvatar", c, e);
        deleteAvatarCorrelator = 0;
        return;
    }
    // The calls stop at the first map that knows the correlator. Code 0 is a success here: it
    // updates the cache and calls the normal reply function.
    if (ProcessChangeHair(c, e) || ProcessChangeHead(c, e) || ProcessChangeNationality(c, e))
        return;
    // erase returns the number of removed entries, so one call both tests for the request and ends
    // it.
    if (addFriendCorrelators.erase(c) != 0) {
        CallVoidLuaFunc("ReplyAddFriend", c, e);
        return;
    }
    const CallBackGetInfo reset = Take(resetTalentsTreeCallbacks, c);
    if (reset.IsPresent())
        UseCallBackGetInfo(reset, e);
    const CallBackGetInfo name = Take(getNameCallbacks, c);
    // The callback still gets a text in place of the name, and the non-zero code tells it that the
    // look-up failed.
    if (name.IsPresent())
        UseCallBackGetInfo(name, "Unknown Avatar", e);
    const CallBackGetInfo fill = Take(fillAvatarCallbacks, c);
    if (fill.IsPresent()) {
        CallLuaField(luaTable, OFW_LUA_SITE("Client.Avatar", "FillAvatarError", "FillAvatarError"), c, fill.avatarId,
                     e);
        // The login's retry hears the login service's correlators only: a
        // failed characteristics request of the login would wait for ever.
        if (fill.callback.IsNil())
            loginClient.AvatarCharacteristicsFailed(c, e);
    }
    const CallBackGetInfo sport = Take(refreshSportDataCallbacks, c);
    if (sport.IsPresent())
        UseCallBackGetInfo(sport, e);
}

// Only fill requests have a time-out function of their own. For other requests a time-out becomes
// an error with code 13, so their scripts need no second path.
void AvatarRequestHandler::RequestTimeout(unsigned int c)
{
    const auto found = fillAvatarCallbacks.find(c);
    if (found == fillAvatarCallbacks.end() || !found->second.IsPresent()) {
        RequestError(c, kAvatarTimeoutCode);
        return;
    }
    // Copied before the erase, which destroys the stored record, and used for both calls below.
    const CallBackGetInfo fill = found->second;
    fillAvatarCallbacks.erase(found);
    CallLuaField(luaTable, OFW_LUA_SITE("Client.Avatar", "FillAvatarTimeout", "FillAvatarTimeout"), c, fill.avatarId);
    if (fill.callback.IsNil())
        loginClient.AvatarCharacteristicsFailed(c, kAvatarTimeoutCode);
}

// Shared path of hair and head changes: the kind supplies the script function names and the cache
// update. Returns false when the correlator is not in this map, so that RequestError goes on
// searching, and true once the request is dealt with, whether it succeeded or failed.
bool AvatarRequestHandler::ProcessChange(std::map<unsigned int, ChangeRequest>& requests, const ChangeKind& kind,
                                         unsigned int c, unsigned int e)
{
    const auto found = requests.find(c);
    if (found == requests.end())
        return false;
    // The copy outlives the erase, and with the record gone before the script runs, the correlator
    // is already free.
    const ChangeRequest request = found->second;
    requests.erase(found);
    SYS_LOG_DEBUG(GetLogger(), "AvatarRequestHandler", "Process change %s reply (correlator[%u], avatarId[%u], %s[%s], reply[%u])",
                  kind.what, c, request.avatarId, kind.what, request.text.c_str(), e);
    // On failure the cache keeps the old value, and the script gets the code instead of the avatar
    // id and text.
    if (e != 0) {
        CallVoidLuaFunc(kind.errorFunction, c, e);
        return true;
    }
    (avatarClient.*kind.update)(request.avatarId, request.text);
    CallVoidLuaFunc(kind.replyFunction, c, request.avatarId, request.text);
    return true;
}

bool AvatarRequestHandler::ProcessChangeHair(unsigned int c, unsigned int e)
{
    static const ChangeKind hair{"hair", "ReplyChangeHairError", "ReplyChangeHair", &AvatarClient::UpdateHairInCache};
    return ProcessChange(changeHairRequests, hair, c, e);
}

bool AvatarRequestHandler::ProcessChangeHead(unsigned int c, unsigned int e)
{
    static const ChangeKind head{"head", "ReplyChangeHeadError", "ReplyChangeHead", &AvatarClient::UpdateHeadInCache};
    return ProcessChange(changeHeadRequests, head, c, e);
}

// Same steps as ProcessChange, but written out because the visibility flag fits neither
// ChangeRequest nor the update signature in ChangeKind.
bool AvatarRequestHandler::ProcessChangeNationality(unsigned int c, unsigned int e)
{
    const auto found = changeNationalityRequests.find(c);
    if (found == changeNationalityRequests.end())
        return false;
    const NationalityRequest request = found->second;
    changeNationalityRequests.erase(found);
    SYS_LOG_DEBUG(GetLogger(), "AvatarRequestHandler",
                  "Process change nationality reply (correlator[%u], avatarId[%u], nationality[%s], "
                  "nationalityVisible[%d], reply[%u])",
                  c, request.avatarId, request.nationality.c_str(), request.visible ? 1 : 0, e);
    if (e != 0) {
        CallVoidLuaFunc("ReplyChangeNationalityError", c, e);
        return true;
    }
    avatarClient.UpdateNationalityInCache(request.avatarId, request.nationality, request.visible);
    CallVoidLuaFunc("ReplyChangeNationality", c, request.avatarId, request.nationality, request.visible);
    return true;
}

void AvatarRequestHandler::ReplyActivity(unsigned int c, unsigned int avatarId, int activity)
{
    CallVoidLuaFunc("ReplyActivity", c, avatarId, activity);
}

// One message can answer a name request and a fill request. The cache is filled in any case, even
// when no record waits for the correlator.
void AvatarRequestHandler::ReplyCharacteristics(const MESSAGE::AvatarCharacteristicsMessage& m)
{
    const unsigned int c = m.correlator;
    avatarClient.FillCache(m.avatarId, m);
    const CallBackGetInfo name = Take(getNameCallbacks, c);
    if (name.IsPresent())
        UseCallBackGetInfo(name, m.name, 0);
    const CallBackGetInfo fill = Take(fillAvatarCallbacks, c);
    if (!fill.IsPresent())
        return;
    // Uses the avatar id from the recorded request, not the one in the message.
    avatarClient.ApplyCharacteristics(fill.avatarId, m);
    // A nil callback is the login's record: the applied characteristics are its result and no
    // script is called.
    if (!fill.callback.IsNil())
        UseCallBackGetInfo(fill, m.name, 0);
}

// The record is needed to store the reply, since avatar id and activity are taken from it. Without
// one the statistics are logged as an error and dropped.
void AvatarRequestHandler::ReplyActivityStatistics(const MESSAGE::ActivityStatisticsMessage& s)
{
    const unsigned int c = s.correlator;
    const CallBackGetInfo record = Take(refreshSportDataCallbacks, c);
    if (!record.IsPresent()) {
        SYS_LOG_ERROR(GetLogger(), "AvatarRequestHandler", "ReplyActivityStatistics no callback found for correlator[%u]",
                      c);
        return;
    }
    SYS_LOG_INFO(GetLogger(), "AvatarRequestHandler", "ReplyActivityStatistics [Correlator %u][ActivityId %d]", c,
                 record.activity);
    // An uncached avatar gets an entry whose characteristics are empty.
    avatarClient.EntryFor(record.avatarId).activityStatistics[record.activity] = s;
    UseCallBackGetInfo(record, 0);
}

// Needs no record, as the message names its avatar. Activities in the message replace their cached
// statistics; cached activities that it does not mention stay as they were.
void AvatarRequestHandler::ReplyActivitiesStatistics(unsigned int c, const MESSAGE::ActivitiesStatisticsMessage& record)
{
    AvatarClient::CacheEntry& entry = avatarClient.EntryFor(record.avatarId);
    for (const auto& [activity, statistics] : record.activities)
        entry.activityStatistics[static_cast<std::int32_t>(activity)] = statistics;
    CallVoidLuaFunc("ReplyActivitiesStatistics", c, 0);
}

void AvatarRequestHandler::ReplyCreateAvatar(unsigned int c, unsigned int avatarId, unsigned int inventoryId)
{
    CallVoidLuaFunc("ReplyCreateAvatar", c, avatarId, inventoryId);
}

// Builds a set in which key and value are both the id, so a script can test membership by index:
// ids 5 and 9 give t[5] = 5 and t[9] = 9, and duplicates fall together. Without a script state the
// result is an unassigned object.
LuaPlus::LuaObject AvatarRequestHandler::IdTable(const std::vector<unsigned int>& ids) const
{
    LuaPlus::LuaObject table;
    if (!scriptState)
        return table;
    table.AssignNewTable(scriptState);
    // Keys above 2^31 do not fit an int key: set them as numbers.
    for (const unsigned int id : ids) {
        LuaPlus::LuaObject key;
        key.AssignNumber(scriptState, id);
        LuaPlus::LuaObject value;
        value.AssignNumber(scriptState, id);
        table.SetObject(key, value);
    }
    return table;
}

// The message carries the whole list, which goes to the client first and then to the script as an
// id set.
void AvatarRequestHandler::ReplyBlocked(unsigned int c, const std::vector<unsigned int>& avatarIds)
{
    avatarClient.SetBlockedList(avatarIds);
    CallLuaPath(scriptState, {"Meridel", "BlockedAvatar"}, OFW_LUA_SITE("Meridel.BlockedAvatar", "ReplyBlockedList", "ReplyBlocked:"), c,
                IdTable(avatarIds));
}

// Unlike the blocked list, friends are passed to the script without being stored in the client.
void AvatarRequestHandler::ReplyFriend(unsigned int c, const std::vector<unsigned int>& avatarIds)
{
    CallLuaPath(scriptState, {"Meridel", "FriendList"}, OFW_LUA_SITE("Meridel.FriendList", "ReplyFriendList", "ReplyFriend:"), c,
                IdTable(avatarIds));
}

// Changes a single entry, where ReplyBlocked hands over a complete list.
void AvatarRequestHandler::BlockReply(unsigned int c, const MESSAGE::BlockReply& reply)
{
    avatarClient.BlockAvatar(reply.avatarId);
    CallLuaPath(scriptState, {"Meridel", "BlockedAvatar"}, OFW_LUA_SITE("Meridel.BlockedAvatar", "BlockReply", "BlockReply:"), c,
                reply.avatarId);
}

void AvatarRequestHandler::UnblockReply(unsigned int c, const MESSAGE::UnblockReply& reply)
{
    avatarClient.UnblockAvatar(reply.avatarId);
    CallLuaPath(scriptState, {"Meridel", "BlockedAvatar"}, OFW_LUA_SITE("Meridel.BlockedAvatar", "UnblockReply", "UnblockReply:"), c,
                reply.avatarId);
}

// Not tied to a request: no record is looked up, and the script gets the avatar id without a
// correlator.
void AvatarRequestHandler::ReplyAvatarUpdated(const MESSAGE::AvatarCharacteristicsMessage& m)
{
    avatarClient.FillCache(m.avatarId, m);
    SYS_LOG_DEBUG(GetLogger(), "AvatarRequestHandler", "EventAvatarUpdated[%u]", m.avatarId);
    CallVoidLuaFunc("EventAvatarUpdated", m.avatarId);
}

} // namespace OnlineFramework
