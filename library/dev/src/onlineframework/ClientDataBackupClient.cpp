/*
 * Keeps string values per avatar and for the account in local maps that scripts read and write at
 * once, and sends the differences to the server when a script saves. A request is stored under the
 * correlator its service call returned; the reply, error or timeout takes it out again and updates
 * the maps. A save writes its values into the server copy ahead of the reply and keeps a snapshot,
 * so that a failure can undo them. Further saves of that kind wait in a queue, and the end of the
 * one in flight starts the next.
 */
#include "library/dev/src/onlineframework/ClientDataBackupClient.h"

#include <lua.hpp>

#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/onlineframework/LuaArguments.h"
#include "library/dev/src/onlineframework/OFWLog.h"

namespace OnlineFramework {

namespace {

const char* const kDataBackupPlace = "Client.DataBackup";

// Only the keys of the local map are looked at, so a key that exists on the server alone is no
// change, and removing one takes a delete request. With local {a=1, b=2, c=3} and server {a=1,
// b=5, d=4} the result is {b=2, c=3}. A null server makes the whole local map a change.
BackupValues BackupChangesOf(const BackupValues& local, const BackupValues* server)
{
    if (!server)
        return local;
    BackupValues changes;
    for (const auto& [key, value] : local) {
        const auto found = server->find(key);
        if (found == server->end() || found->second != value)
            changes.emplace(key, value);
    }
    return changes;
}

// Merges: a key in both maps takes the new value, and keys missing from values stay in target.
// Nothing that is written through here can remove a key.
void WriteBackupValues(BackupValues& target, const BackupValues& values)
{
    for (const auto& [key, value] : values)
        target[key] = value;
}

LuaPlus::LuaObject BackupValuesTable(LuaPlus::LuaState* state, const BackupValues& values)
{
    LuaPlus::LuaObject table;
    table.AssignNewTable(state);
    // The length is passed along so that a value with zero bytes inside arrives whole.
    for (const auto& [key, value] : values)
        table.SetString(key.c_str(), value.c_str(), static_cast<int>(value.size()));
    return table;
}

// Must run before the two readers below, because lua_next needs a real table at its index. The
// exception leaves the calling method before it has changed or sent anything.
void CheckBackupTable(lua_State* L, int arg)
{
    if (!lua_istable(L, arg))
        throw LuaPlus::LuaArgumentError(arg, std::string("table expected, got ") + luaL_typename(L, arg));
}

// The string values of a list, in iteration order; others are ignored.
std::vector<std::string> BackupKeyList(lua_State* L, int arg)
{
    std::vector<std::string> keys;
    lua_pushnil(L);
    // lua_next swaps the key on top for the next key and its value, and pops the key at the end.
    // arg must be a positive index, since the pushed entries would shift what a negative one
    // points to.
    while (lua_next(L, arg) != 0) {
        if (lua_type(L, -1) == LUA_TSTRING) {
            std::size_t length = 0;
            const char* const text = lua_tolstring(L, -1, &length);
            keys.emplace_back(text, length);
        }
        // Drops the value but keeps the key, which lua_next needs to find the following pair.
        lua_pop(L, 1);
    }
    return keys;
}

// The pairs whose key and value are both strings.
BackupValues BackupValueTable(lua_State* L, int arg)
{
    BackupValues values;
    lua_pushnil(L);
    while (lua_next(L, arg) != 0) {
        // The type test has to come before lua_tolstring, which turns a number into a string in
        // place; done to a key, that would confuse lua_next. So {a="1", b=2, "x"} gives only a: b
        // has a number as its value, and x sits under the number key 1.
        if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TSTRING) {
            std::size_t keyLength = 0;
            std::size_t valueLength = 0;
            const char* const key = lua_tolstring(L, -2, &keyLength);
            const char* const value = lua_tolstring(L, -1, &valueLength);
            values[std::string(key, keyLength)] = std::string(value, valueLength);
        }
        lua_pop(L, 1);
    }
    return values;
}

// Wraps the stack slot in an object that can be stored with a request, since the slot itself is
// gone once the Lua call returns.
LuaPlus::LuaObject BackupArgument(lua_State* L, int arg)
{
    return LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), arg);
}

void PushBackupValues(lua_State* L, const BackupValues& values)
{
    BackupValuesTable(LuaPlus::LuaState::CastState(L), values).Push(L);
}

} // namespace

// An avatar without local values gives an empty map, and one the server copy does not know gives
// all its local values. find is used because operator[] would add an empty entry, which a const
// method cannot do.
BackupValues ClientDataBackupResponseHandler::GetAvatarChanges(std::uint32_t avatarId) const
{
    const auto local = avatarValues.find(avatarId);
    if (local == avatarValues.end())
        return BackupValues();
    const auto server = serverAvatarValues.find(avatarId);
    return BackupChangesOf(local->second, server == serverAvatarValues.end() ? nullptr : &server->second);
}

BackupValues ClientDataBackupResponseHandler::GetAccountChanges() const
{
    return BackupChangesOf(accountValues, &serverAccountValues);
}

// Each key gives either its own entry or the hits of a search. With {color=red, colorMode="",
// size=9}, the key color gives only color, col gives color and colorMode, and colorMode, having an
// empty value, is searched for as text and finds itself. The match may lie anywhere in a name. No
// keys or an unknown avatar give an empty map.
BackupValues ClientDataBackupResponseHandler::LookUpAvatarValues(std::uint32_t avatarId,
                                                                const std::vector<std::string>& keys) const
{
    BackupValues result;
    const auto found = avatarValues.find(avatarId);
    if (found == avatarValues.end())
        return result;
    const BackupValues& values = found->second;
    for (const std::string& key : keys) {
        const auto value = values.find(key);
        if (value != values.end() && !value->second.empty()) {
            result[key] = value->second;
            continue;
        }
        // A key without a value is a pattern: "" gives every entry.
        for (const auto& entry : values)
            if (entry.first.find(key) != std::string::npos)
                result[entry.first] = entry.second;
    }
    return result;
}

// Exact keys only: unlike the avatar lookup there is no search, so a key that is missing or has an
// empty value is left out of the result.
BackupValues ClientDataBackupResponseHandler::LookUpAccountValues(const std::vector<std::string>& keys) const
{
    BackupValues result;
    for (const std::string& key : keys) {
        const auto value = accountValues.find(key);
        if (value != accountValues.end() && !value->second.empty())
            result[key] = value->second;
    }
    return result;
}

// Local values not saved yet are dropped here, and nothing is sent. Pending requests, queued saves
// and the in-flight flags stay, so a reply still on its way finds its request.
void ClientDataBackupResponseHandler::ClearAllCaches()
{
    avatarValues.clear();
    serverAvatarValues.clear();
    avatarSnapshot.clear();
    accountValues.clear();
    serverAccountValues.clear();
    accountSnapshot.clear();
}

// The entries themselves stay, because their replies still have to update the maps and end a save
// in flight; only the script functions are let go.
void ClientDataBackupResponseHandler::ReleaseRequestFunctions()
{
    for (auto& entry : pendingRequests) {
        entry.second.callback.Reset();
        entry.second.errorCallback.Reset();
    }
}

// The entry is gone before the caller runs any script, so a callback may add new requests to the
// map, and a second reply with the same correlator gets false. On false, request is left as it
// was.
bool ClientDataBackupResponseHandler::TakeRequest(unsigned int correlator, RequestInfos& request)
{
    const auto found = pendingRequests.find(correlator);
    if (found == pendingRequests.end())
        return false;
    request = std::move(found->second);
    pendingRequests.erase(found);
    return true;
}

void ClientDataBackupResponseHandler::CallSuccess(const RequestInfos& request, unsigned int correlator)
{
    CallLuaFunction(request.callback, OFW_LUA_SITE(kDataBackupPlace, "callback", nullptr), correlator);
}

// The table has to be made in the Lua state the callback belongs to. A callback without a state
// means no table and no call.
void ClientDataBackupResponseHandler::CallSuccess(const RequestInfos& request, unsigned int correlator,
                                                  const BackupValues& values)
{
    if (LuaPlus::LuaState* const state = request.callback.GetState())
        CallLuaFunction(request.callback, OFW_LUA_SITE(kDataBackupPlace, "callback", nullptr), correlator,
                        BackupValuesTable(state, values));
}

// client is null until RegisterLua has set it; before that, the end of a save starts no other one.
void ClientDataBackupResponseHandler::SendNextSave(bool account)
{
    if (!client)
        return;
    if (account)
        client->SendNextAccountSave();
    else
        client->SendNextAvatarSave();
}

// The reply does not name its avatar, so without the pending request there is no map to write to
// and the result is dropped. The callback runs before the maps are written: a script that reads
// the local values inside it still sees the old ones, while the new ones are in the table it is
// given.
void ClientDataBackupResponseHandler::GetAvatarValues(unsigned int correlator, const BackupValues& result)
{
    RequestInfos request;
    if (!TakeRequest(correlator, request))
        return;
    CallSuccess(request, correlator, result);
    WriteBackupValues(serverAvatarValues[request.avatarId], result);
    WriteBackupValues(avatarValues[request.avatarId], result);
}

void ClientDataBackupResponseHandler::DeleteAvatarValue(unsigned int correlator)
{
    RequestInfos request;
    if (!TakeRequest(correlator, request))
        return;
    CallSuccess(request, correlator);
    // values holds the deleted key, which must go from both copies. If the local one kept it, the
    // next save would find it missing on the server and send it again.
    for (const auto& entry : request.values) {
        serverAvatarValues[request.avatarId].erase(entry.first);
        avatarValues[request.avatarId].erase(entry.first);
    }
}

void ClientDataBackupResponseHandler::DeleteAllAvatarValues(unsigned int correlator)
{
    RequestInfos request;
    if (!TakeRequest(correlator, request))
        return;
    CallSuccess(request, correlator);
    // With the avatar gone from both maps there is no difference left, so a later save sends
    // nothing until values are set again.
    serverAvatarValues.erase(request.avatarId);
    avatarValues.erase(request.avatarId);
}

// The server copy gets what this save carried, not what was set since: a
// value set while it flew is then still a change for the next save.
void ClientDataBackupResponseHandler::SetAvatarValues(unsigned int correlator)
{
    RequestInfos request;
    if (!TakeRequest(correlator, request))
        return;
    // Cleared before the callback, so that a save called from within it can send at once. If one
    // did go out, the flag is set again and SendNextSave below does nothing.
    if (request.save && !request.account)
        avatarSaveInFlight = false;
    CallSuccess(request, correlator);
    WriteBackupValues(serverAvatarValues[request.avatarId], request.values);
    SendNextSave(false);
}

// There is a single account map, so the result can be stored even when no request is pending under
// the correlator; only the callback is skipped then.
void ClientDataBackupResponseHandler::GetAccountValues(unsigned int correlator, const BackupValues& result)
{
    RequestInfos request;
    if (TakeRequest(correlator, request))
        CallSuccess(request, correlator, result);
    WriteBackupValues(serverAccountValues, result);
    WriteBackupValues(accountValues, result);
}

void ClientDataBackupResponseHandler::DeleteAccountValue(unsigned int correlator)
{
    RequestInfos request;
    if (!TakeRequest(correlator, request))
        return;
    CallSuccess(request, correlator);
    for (const auto& entry : request.values) {
        serverAccountValues.erase(entry.first);
        accountValues.erase(entry.first);
    }
}

void ClientDataBackupResponseHandler::DeleteAllAccountValues(unsigned int correlator)
{
    RequestInfos request;
    if (TakeRequest(correlator, request))
        CallSuccess(request, correlator);
    // Runs for an unknown correlator too, since no id is needed to know what to clear.
    serverAccountValues.clear();
    accountValues.clear();
}

// Keeps the order of SetAvatarValues: flag first, then the callback, the server copy and the next
// save.
void ClientDataBackupResponseHandler::SetAccountValues(unsigned int correlator)
{
    RequestInfos request;
    if (!TakeRequest(correlator, request))
        return;
    if (request.save && request.account)
        accountSaveInFlight = false;
    CallSuccess(request, correlator);
    WriteBackupValues(serverAccountValues, request.values);
    SendNextSave(true);
}

// The keys the save carried take their snapshot values again (or go), so
// the next save finds the same changes; what other replies wrote stays.
void ClientDataBackupResponseHandler::RollBackSave(const RequestInfos& request)
{
    BackupValues& server = request.account ? serverAccountValues : serverAvatarValues[request.avatarId];
    const BackupValues& snapshot = request.account ? accountSnapshot : avatarSnapshot[request.avatarId];
    // Example: the server copy held {a=1} and the save carried {a=2, b=3}. The snapshot has a, so
    // a becomes 1 again; it has no b, so b is erased. Local values are not touched, so both keys
    // differ again.
    for (const auto& entry : request.values) {
        const auto kept = snapshot.find(entry.first);
        if (kept == snapshot.end())
            server.erase(entry.first);
        else
            server[entry.first] = kept->second;
    }
    (request.account ? accountSaveInFlight : avatarSaveInFlight) = false;
}

// Only a save's own failure ends the save in flight; a failed get or delete
// ends its own request, or two saves of a kind could fly.
void ClientDataBackupResponseHandler::HandleError(unsigned int correlator, int errorType, int errorCode,
                                                  const std::string& details)
{
    RequestInfos request;
    if (!TakeRequest(correlator, request))
        return;
    // The rollback must come first: starting the next save can replace the snapshot with the
    // current server copy, and the values to go back to would be lost. The error function runs
    // last, so a save called from it finds the next queued one already in flight.
    if (request.save) {
        RollBackSave(request);
        SendNextSave(request.account);
    }
    CallLuaFunction(request.errorCallback, OFW_LUA_SITE(kDataBackupPlace, "errorCallback", "DataBackupError:"),
                    correlator, errorType, errorCode, details);
}

// Ends the request as HandleError does, but the script function gets only the correlator, as a
// timeout brings no type, code or text.
void ClientDataBackupResponseHandler::HandleTimeout(unsigned int correlator)
{
    RequestInfos request;
    if (!TakeRequest(correlator, request))
        return;
    if (request.save) {
        RollBackSave(request);
        SendNextSave(request.account);
    }
    CallLuaFunction(request.errorCallback, OFW_LUA_SITE(kDataBackupPlace, "errorCallback", "DataBackupTimeout:"),
                    correlator);
}

// Saves still waiting are dropped without being sent.
ClientDataBackupClient::~ClientDataBackupClient()
{
    avatarSaveQueue.clear();
    accountSaveQueue.clear();
}

// The outgoing module's state closes: no function of it may stay.
void ClientDataBackupClient::ResetScriptReferences()
{
    // Script functions are held in three places: by the base class, in the pending requests and in
    // the two save queues.
    BackEndClient::ResetScriptReferences();
    GetHandler().ReleaseRequestFunctions();
    // Queued saves keep their place and their values and can still be sent later; only their
    // functions go.
    for (std::list<RequestInfos>* queue : {&avatarSaveQueue, &accountSaveQueue})
        for (RequestInfos& request : *queue) {
            request.callback.Reset();
            request.errorCallback.Reset();
        }
}

// Sends a save and prepares for both of its outcomes. The in-flight flag is one for all avatars,
// so a save for avatar 7 also holds back one for avatar 8. The correlator is known only once the
// service call returns, so the request is recorded after it.
unsigned int ClientDataBackupClient::DoSave(bool account, std::uint32_t id, const RequestInfos& request)
{
    ClientDataBackupResponseHandler& handler = GetHandler();
    (account ? handler.accountSaveInFlight : handler.avatarSaveInFlight) = true;
    const std::int32_t wireId = static_cast<std::int32_t>(id);
    const unsigned int correlator =
        account ? SetAccountValues(wireId, request.values) : SetAvatarValues(wireId, request.values);
    if (account)
        SYS_LOG_DEBUG(GetLogger(), "ClientDataBackupClient", "Save account values, reqId : %d", correlator);
    else
        SYS_LOG_DEBUG(GetLogger(), "ClientDataBackupClient", "DoSaveAvatarValues, reqId : %d", correlator);
    handler.AddPendingRequest(correlator, request);
    // The snapshot has to be copied before the values are written; the other way round, a rollback
    // would restore the very values that failed.
    BackupValues& server = account ? handler.serverAccountValues : handler.serverAvatarValues[id];
    (account ? handler.accountSnapshot : handler.avatarSnapshot[id]) = server;
    // As if it succeeded: a second save meanwhile finds no change.
    WriteBackupValues(server, request.values);
    return correlator;
}

// Looks at neither the flag nor the queue. Call it only when no avatar save is in flight, or the
// snapshot is taken from a server copy that already holds unconfirmed values.
unsigned int ClientDataBackupClient::DoSaveAvatarValues(std::uint32_t avatarId, const RequestInfos& request)
{
    return DoSave(false, avatarId, request);
}

unsigned int ClientDataBackupClient::DoSaveAccountValues(std::uint32_t accountId, const RequestInfos& request)
{
    return DoSave(true, accountId, request);
}

// Starts at most one save, because DoSave sets the flag again; the one after it has to wait for
// that save to end.
void ClientDataBackupClient::SendNextAvatarSave()
{
    if (avatarSaveQueue.empty() || GetHandler().avatarSaveInFlight)
        return;
    // A copy, not a reference, because pop_front destroys the element.
    const RequestInfos next = avatarSaveQueue.front();
    avatarSaveQueue.pop_front();
    DoSaveAvatarValues(next.avatarId, next);
}

void ClientDataBackupClient::SendNextAccountSave()
{
    if (accountSaveQueue.empty() || GetHandler().accountSaveInFlight)
        return;
    const RequestInfos next = accountSaveQueue.front();
    accountSaveQueue.pop_front();
    DoSaveAccountValues(next.accountId, next);
}

// Chooses between sending nothing, sending now and queueing. The values are fixed at the time of
// the call, so a queued save carries what had changed then, not what is set while it waits. The
// result is a long long so that -1 cannot be mistaken for an unsigned correlator.
long long ClientDataBackupClient::Save(bool account, std::uint32_t id, RequestInfos request, unsigned int& second)
{
    second = 0;
    ClientDataBackupResponseHandler& handler = GetHandler();
    request.values = account ? handler.GetAccountChanges() : handler.GetAvatarChanges(id);
    // Nothing to carry, nothing sent: the callback hears 0 at once.
    if (request.values.empty()) {
        CallLuaFunction(request.callback, OFW_LUA_SITE(kDataBackupPlace, "callback", nullptr), 0);
        return 0;
    }
    request.account = account;
    request.save = true;
    (account ? request.accountId : request.avatarId) = id;
    std::list<RequestInfos>& queue = account ? accountSaveQueue : avatarSaveQueue;
    if (account ? handler.accountSaveInFlight : handler.avatarSaveInFlight) {
        queue.push_back(std::move(request));
        return -1;
    }
    // Nothing in flight but saves waiting: this happens when a success callback saves, as the flag
    // is already cleared and the next save not yet started. The new request goes to the back to
    // keep the order. With A waiting and B new, A is sent, second gets A's correlator, and B stays
    // queued with the result -1.
    if (!queue.empty()) {
        queue.push_back(std::move(request));
        const RequestInfos oldest = queue.front();
        queue.pop_front();
        // The oldest save may belong to another avatar, so its own id is sent, not the id of this
        // call.
        second = DoSave(account, account ? oldest.accountId : oldest.avatarId, oldest);
        return -1;
    }
    return DoSave(account, id, request);
}

long long ClientDataBackupClient::SaveAvatar(std::uint32_t avatarId, const RequestInfos& request, unsigned int& second)
{
    return Save(false, avatarId, request, second);
}

long long ClientDataBackupClient::SaveAccount(std::uint32_t accountId, const RequestInfos& request,
                                              unsigned int& second)
{
    return Save(true, accountId, request, second);
}

// The avatar id is recorded because the reply brings only the correlator and the values.
unsigned int ClientDataBackupClient::SendGetAllAvatarValues(std::uint32_t avatarId, RequestInfos request)
{
    request.avatarId = avatarId;
    const unsigned int correlator = GetAvatarValues(static_cast<std::int32_t>(avatarId), {});
    GetHandler().AddPendingRequest(correlator, request);
    return correlator;
}

unsigned int ClientDataBackupClient::SendDeleteAvatarValue(std::uint32_t avatarId, const std::string& key,
                                                           RequestInfos request)
{
    request.avatarId = avatarId;
    // The empty string is only filler: the reply handler reads the key alone. save stays false, so
    // an error on the delete causes no rollback.
    request.values[key] = std::string();
    const unsigned int correlator = DeleteAvatarValue(static_cast<std::int32_t>(avatarId), key);
    GetHandler().AddPendingRequest(correlator, request);
    return correlator;
}

unsigned int ClientDataBackupClient::SendDeleteAllAvatarValues(std::uint32_t avatarId, RequestInfos request)
{
    request.avatarId = avatarId;
    const unsigned int correlator = DeleteAllAvatarValues(static_cast<std::int32_t>(avatarId));
    GetHandler().AddPendingRequest(correlator, request);
    return correlator;
}

// The account id goes to the service but not into the request, since the reply handler writes to
// the single account map and needs no id.
unsigned int ClientDataBackupClient::SendGetAllAccountValues(std::uint32_t accountId, RequestInfos request)
{
    request.account = true;
    const unsigned int correlator = GetAccountValues(static_cast<std::int32_t>(accountId), {});
    GetHandler().AddPendingRequest(correlator, request);
    return correlator;
}

unsigned int ClientDataBackupClient::SendDeleteAccountValue(std::uint32_t accountId, const std::string& key,
                                                            RequestInfos request)
{
    request.account = true;
    request.values[key] = std::string();
    const unsigned int correlator = DeleteAccountValue(static_cast<std::int32_t>(accountId), key);
    GetHandler().AddPendingRequest(correlator, request);
    return correlator;
}

unsigned int ClientDataBackupClient::SendDeleteAllAccountValues(std::uint32_t accountId, RequestInfos request)
{
    request.account = true;
    request.accountId = accountId;
    const unsigned int correlator = DeleteAllAccountValues(static_cast<std::int32_t>(accountId));
    GetHandler().AddPendingRequest(correlator, request);
    return correlator;
}

namespace {

// An errorCallback of 0 means the method takes no such function. Lua stack positions start at 1,
// so 0 cannot be a real one.
RequestInfos BackupFunctions(lua_State* L, int callback, int errorCallback)
{
    RequestInfos request;
    request.callback = BackupArgument(L, callback);
    if (errorCallback != 0)
        request.errorCallback = BackupArgument(L, errorCallback);
    return request;
}

// Returns the number of Lua results. A save sent under correlator 12 gives 12 alone; a save queued
// while an older one went out under 12 gives -1 and 12.
int PushBackupSaveResult(lua_State* L, long long result, unsigned int second)
{
    lua_pushnumber(L, static_cast<lua_Number>(result));
    if (second == 0)
        return 1;
    lua_pushnumber(L, second);
    return 2;
}

} // namespace

// Script arguments start at 2, since slot 1 holds the table the method is called on. The number
// returned is the correlator that the callback later gets as well.
int ClientDataBackupClient::GetAllAvatarValuesFromServerLUA(lua_State* L)
{
    const std::uint32_t avatarId = CheckUnsigned(L, 2);
    lua_pushnumber(L, SendGetAllAvatarValues(avatarId, BackupFunctions(L, 3, 4)));
    return 1;
}

// Answered from the local map at once; what only the server has is missing until a get has brought
// it in.
int ClientDataBackupClient::GetAvatarValuesLUA(lua_State* L)
{
    const std::uint32_t avatarId = CheckUnsigned(L, 2);
    CheckBackupTable(L, 3);
    PushBackupValues(L, GetHandler().LookUpAvatarValues(avatarId, BackupKeyList(L, 3)));
    return 1;
}

// Changes the local map alone and sends nothing. The next save finds the new values by comparing
// with the server copy.
int ClientDataBackupClient::SetAvatarValuesLUA(lua_State* L)
{
    const std::uint32_t avatarId = CheckUnsigned(L, 2);
    CheckBackupTable(L, 3);
    WriteBackupValues(GetHandler().avatarValues[avatarId], BackupValueTable(L, 3));
    return 0;
}

// The local value stays until the server confirms, so a failed delete leaves both copies as they
// were.
int ClientDataBackupClient::DeleteAvatarValueLUA(lua_State* L)
{
    const std::uint32_t avatarId = CheckUnsigned(L, 2);
    const std::string key = LuaPlus::CheckString(L, 3);
    lua_pushnumber(L, SendDeleteAvatarValue(avatarId, key, BackupFunctions(L, 4, 0)));
    return 1;
}

int ClientDataBackupClient::DeleteAllAvatarValuesLUA(lua_State* L)
{
    const std::uint32_t avatarId = CheckUnsigned(L, 2);
    lua_pushnumber(L, SendDeleteAllAvatarValues(avatarId, BackupFunctions(L, 3, 0)));
    return 1;
}

int ClientDataBackupClient::SaveAvatarValuesLUA(lua_State* L)
{
    const std::uint32_t avatarId = CheckUnsigned(L, 2);
    unsigned int second = 0;
    // Kept as a statement of its own: second must be filled before PushBackupSaveResult reads it,
    // and the order in which arguments are evaluated is not fixed.
    const long long result = SaveAvatar(avatarId, BackupFunctions(L, 3, 4), second);
    return PushBackupSaveResult(L, result, second);
}

int ClientDataBackupClient::GetAllAccountValuesFromServerLUA(lua_State* L)
{
    const std::uint32_t accountId = CheckUnsigned(L, 2);
    lua_pushnumber(L, SendGetAllAccountValues(accountId, BackupFunctions(L, 3, 4)));
    return 1;
}

// Takes no id, so the key list is argument 2 here and not 3 as for avatars.
int ClientDataBackupClient::GetAccountValuesLUA(lua_State* L)
{
    CheckBackupTable(L, 2);
    PushBackupValues(L, GetHandler().LookUpAccountValues(BackupKeyList(L, 2)));
    return 1;
}

int ClientDataBackupClient::SetAccountValuesLUA(lua_State* L)
{
    CheckBackupTable(L, 2);
    WriteBackupValues(GetHandler().accountValues, BackupValueTable(L, 2));
    return 0;
}

int ClientDataBackupClient::DeleteAccountValueLUA(lua_State* L)
{
    const std::uint32_t accountId = CheckUnsigned(L, 2);
    const std::string key = LuaPlus::CheckString(L, 3);
    lua_pushnumber(L, SendDeleteAccountValue(accountId, key, BackupFunctions(L, 4, 0)));
    return 1;
}

int ClientDataBackupClient::DeleteAllAccountValuesLUA(lua_State* L)
{
    const std::uint32_t accountId = CheckUnsigned(L, 2);
    lua_pushnumber(L, SendDeleteAllAccountValues(accountId, BackupFunctions(L, 3, 0)));
    return 1;
}

int ClientDataBackupClient::SaveAccountValuesLUA(lua_State* L)
{
    const std::uint32_t accountId = CheckUnsigned(L, 2);
    unsigned int second = 0;
    const long long result = SaveAccount(accountId, BackupFunctions(L, 3, 4), second);
    return PushBackupSaveResult(L, result, second);
}

int ClientDataBackupClient::ClearAllCachesLUA(lua_State*)
{
    GetHandler().ClearAllCaches();
    return 0;
}

void ClientDataBackupClient::RegisterLua(LuaPlus::LuaObject& parent)
{
    LuaPlus::LuaObject table = RegisterClientTable(parent, GetTableName(), this);
    table.RegisterObjectFunctor("GetAllAvatarValuesFromServer", &ClientDataBackupClient::GetAllAvatarValuesFromServerLUA);
    table.RegisterObjectFunctor("GetAvatarValues", &ClientDataBackupClient::GetAvatarValuesLUA);
    table.RegisterObjectFunctor("SetAvatarValues", &ClientDataBackupClient::SetAvatarValuesLUA);
    table.RegisterObjectFunctor("DeleteAvatarValue", &ClientDataBackupClient::DeleteAvatarValueLUA);
    table.RegisterObjectFunctor("DeleteAllAvatarValues", &ClientDataBackupClient::DeleteAllAvatarValuesLUA);
    table.RegisterObjectFunctor("SaveAvatarValues", &ClientDataBackupClient::SaveAvatarValuesLUA);
    table.RegisterObjectFunctor("GetAllAccountValuesFromServer",
                                &ClientDataBackupClient::GetAllAccountValuesFromServerLUA);
    table.RegisterObjectFunctor("GetAccountValues", &ClientDataBackupClient::GetAccountValuesLUA);
    table.RegisterObjectFunctor("SetAccountValues", &ClientDataBackupClient::SetAccountValuesLUA);
    table.RegisterObjectFunctor("DeleteAccountValue", &ClientDataBackupClient::DeleteAccountValueLUA);
    table.RegisterObjectFunctor("DeleteAllAccountValues", &ClientDataBackupClient::DeleteAllAccountValuesLUA);
    table.RegisterObjectFunctor("SaveAccountValues", &ClientDataBackupClient::SaveAccountValuesLUA);
    table.RegisterObjectFunctor("ClearAllCaches", &ClientDataBackupClient::ClearAllCachesLUA);
    AdoptTable(table);
    // From here on the end of a save can start a queued one. The handler keeps a plain pointer to
    // this client.
    GetHandler().SetClient(this);
}

} // namespace OnlineFramework
