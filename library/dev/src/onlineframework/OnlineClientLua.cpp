/*
 * Exposes the client to Lua and implements the handlers that scripts call. RegisterLuaObjects is
 * the entry point: it fills the global Client table, lets the member clients add their own
 * methods, and then sets up GameEngine.Network and the Notification and Plane subtables. Most
 * handlers read their arguments from the Lua stack, pass them to a member client and push back its
 * result. Registration has a fixed order, because later steps use the state and the tables stored
 * by earlier ones.
 */
#include <cstdint>
#include <string>

#include "library/dev/src/gaf/GameInitializer.h"
#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/AddressUtils.h"
#include "library/dev/src/net/EventHandler.h"
#include "library/dev/src/npc/client/NPCClient.h"
#include "library/dev/src/onlineframework/BackEndClient.h"
#include "library/dev/src/onlineframework/LuaArguments.h"
#include "library/dev/src/onlineframework/OFWLog.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/sys/Option.h"
#include "library/dev/src/zonemanagement/Avatar.h"

namespace OnlineFramework {
namespace {

constexpr std::size_t kMaxServerText = 2048;

// The field of `parent` made a table when it is none.
LuaPlus::LuaObject TableField(LuaPlus::LuaObject& parent, const char* name)
{
    // A table that is already there is reused, so whatever it holds survives the registration.
    LuaPlus::LuaObject table = parent.GetByName(name);
    if (!table.IsTable())
        table = parent.CreateTable(name);
    return table;
}

} // namespace

// Yields an empty string when the configuration, its Server section or the key is absent, so
// callers need to test for emptiness only. Longer text is cut to the first 2048 bytes.
std::string OnlineClient::ReadServerText(const char* key) const
{
    GAF::GameInitializer* const initializer = GetConfiguration();
    if (!initializer)
        return std::string();
    SYS_Option& options = initializer->GetOptions();
    if (!options.SetSection("Server"))
        return std::string();
    std::string text = options.GetString(key, std::string());
    if (text.size() > kMaxServerText)
        text.resize(kMaxServerText);
    return text;
}

void OnlineClient::RegisterLuaObjects(LuaPlus::LuaState* state)
{
    if (!state)
        return;
    // Must be set before the Notification and Plane steps, which create their tables in this
    // state.
    scriptState = state;
    chatClient.SetGameServerName(ReadServerText("GameServer"));

    LuaPlus::LuaObject globals = state->GetGlobals();
    luaObject = globals.GetByName("Client");
    if (!luaObject.IsTable())
        luaObject = globals.CreateTable("Client");
    // The functor registrations pass no object of their own, so the table has to carry this one.
    LuaPlus::BindObject(luaObject, this);
    RegisterClientMethods();
    // This step empties memberTables, so it has to run before the chat table is added further
    // down; the other way round, that table would be dropped from the list.
    RegisterMemberTables(state);

    LuaPlus::LuaObject gameEngine = TableField(globals, "GameEngine");
    networkTable = TableField(gameEngine, "Network");
    gameServerClient.RegisterLuaMethods(networkTable);
    memberTables.push_back(chatClient.RegisterLua(networkTable));
    tournamentClient.RegisterLua(networkTable);

    RegisterNotificationTable();
    RegisterPlaneTable();
    // The specific behaviour is optional and comes last, when the Client table has already been
    // filled by the steps above.
    if (specificBehavior)
        specificBehavior->RegisterLua(luaObject);
}

// Two kinds of registration are mixed here. RegisterObjectDirect takes methods with ordinary C++
// parameters and results, together with the object; RegisterObjectFunctor takes handlers that get
// the lua_State and work on its stack themselves. In those handlers index 1 is the table the
// method is called on, which is why script arguments start at index 2. The quoted names are what
// scripts call, so changing one, even its spelling, breaks the scripts that use it.
void OnlineClient::RegisterClientMethods()
{
    LuaPlus::LuaObject& t = luaObject;
    t.RegisterObjectDirect("GetFriendList", this, &OnlineClient::RequestFriendList);
    t.RegisterObjectDirect("CancelTeleportation", this, &OnlineClient::CancelTeleportation);
    t.RegisterObjectFunctor("GetFriendListFromCache", &OnlineClient::LuaGetFriendListFromCache);
    t.RegisterObjectFunctor("RegisterTimeoutCallBack", &OnlineClient::LuaAcceptAndIgnore);
    t.RegisterObjectFunctor("RegisterEndConnectionCallback", &OnlineClient::LuaAcceptAndIgnore);
    t.RegisterObjectDirect("SetIntervalBetweenEstimateLag", this, &OnlineClient::SetLagInterval);
    t.RegisterObjectDirect("RestoreDefaultIntervalBetweenEstimateLag", this, &OnlineClient::RestoreDefaultLagInterval);
    t.RegisterObjectDirect("GetLag", this, &OnlineClient::GetLag);
    t.RegisterObjectDirect("GetLowLagRange", this, &OnlineClient::GetLowLagLimit);
    t.RegisterObjectDirect("GetHighLagRange", this, &OnlineClient::GetHighLagLimit);
    t.RegisterObjectDirect("GetDisplayTooMuchLagIndicator", this, &OnlineClient::GetDisplayTooMuchLagIndicator);
    t.RegisterObjectDirect("DisableNotificationService", this, &OnlineClient::DisableNotificationService);
    t.RegisterObjectDirect("EnableNotificationService", this, &OnlineClient::EnableNotificationService);
    t.RegisterObjectFunctor("GetClubsOfAvatar", &OnlineClient::LuaGetClubsOfAvatar);
    t.RegisterObjectFunctor("AddClub", &OnlineClient::LuaAddClub);
    t.RegisterObjectFunctor("RemoveClub", &OnlineClient::LuaRemoveClub);
    t.RegisterObjectFunctor("GetZoneIdFromZoneName", &OnlineClient::LuaGetZoneIdFromZoneName);
    t.RegisterObjectFunctor("SelectAvatar", &OnlineClient::LuaSelectAvatar);
    t.RegisterObjectFunctor("AddFriendInDB", &OnlineClient::LuaAddFriendInDB);
    t.RegisterObjectFunctor("AddAvatarIdToFriendList", &OnlineClient::LuaAddAvatarIdToFriendList);
    t.RegisterObjectFunctor("DeleteAvatarIdFromFriendList", &OnlineClient::LuaDeleteAvatarIdFromFriendList);
    t.RegisterObjectFunctor("ResetFriendList", &OnlineClient::LuaResetFriendList);
    t.RegisterObjectFunctor("AddAvatarIdToBlockedList", &OnlineClient::LuaAddAvatarIdToBlockedList);
    t.RegisterObjectFunctor("DeleteAvatarIdFromBlockedList", &OnlineClient::LuaDeleteAvatarIdFromBlockedList);
    t.RegisterObjectFunctor("ResetBlockedList", &OnlineClient::LuaResetBlockedList);
    t.RegisterObjectFunctor("AddAvatarIdToGroupList", &OnlineClient::LuaAddAvatarIdToGroupList);
    t.RegisterObjectFunctor("DeleteAvatarIdFromGroupList", &OnlineClient::LuaDeleteAvatarIdFromGroupList);
    t.RegisterObjectFunctor("ResetGroupPopulationSet", &OnlineClient::LuaResetGroupPopulationSet);
    t.RegisterObjectFunctor("GetInventory", &OnlineClient::LuaGetInventory);
    t.RegisterObjectDirect("GetInventoryId", this, &OnlineClient::GetInventoryId);
    t.RegisterObjectFunctor("GetAvatarId", &OnlineClient::LuaGetAvatarId);
    t.RegisterObjectFunctor("GetServerAddress", &OnlineClient::LuaGetServerAddress);
    t.RegisterObjectFunctor("GetQuestRewardsForAvatar", &OnlineClient::LuaGetQuestRewardsForAvatar);
    t.RegisterObjectFunctor("ValidateQuest", &OnlineClient::LuaValidateQuest);
    t.RegisterObjectFunctor("GetPlateformInMaintenance", &OnlineClient::LuaGetPlateformInMaintenance);
    t.RegisterObjectFunctor("SimulateConnectionDrop", &OnlineClient::LuaSimulateConnectionDrop);
}

void OnlineClient::RegisterMemberTables(LuaPlus::LuaState* state)
{
    // Starting from an empty list keeps a repeated registration from piling up tables of an
    // earlier one.
    memberTables.clear();
    loginClient.RegisterLua(luaObject);
    avatarClient.RegisterLuaMethods(luaObject);
    avatarJavaNetClient.RegisterLua(luaObject);
    experienceClient.RegisterLua(luaObject);
    inventoryClient.RegisterLua(luaObject);
    inventoryClientV2.RegisterLua(luaObject);
    groupClient.RegisterLua(luaObject);
    exchangeClient.RegisterLua(luaObject);
    buffClient.RegisterLua(luaObject);
    questClient.RegisterLua(luaObject);
    postalClient.RegisterLua(luaObject);
    rankingClient.RegisterLua(luaObject);
    resourceClient.RegisterLua(luaObject);
    moneyClient.RegisterLua(luaObject);
    money2Client.RegisterLua(luaObject);
    achievementServiceClient.RegisterLua(luaObject);
    accountClient.RegisterLua(luaObject);
    billingClient.RegisterLua(luaObject);
    clubsClient.RegisterLua(luaObject);
    clubTreeClient.RegisterLua(luaObject);
    shopClient.RegisterLua(luaObject);
    highscoreClient.RegisterLua(luaObject);
    tricksClient.RegisterLua(luaObject);
    npcClient.RegisterLua(luaObject);
    sportEventClient.RegisterLua(luaObject);
    achievementNotification.RegisterLua(luaObject);
    clientDataBackupClient.RegisterLua(luaObject);
    trainingClient.RegisterLua(luaObject);
    avatarHealthClient.RegisterLua(luaObject);
    goodPackClient.RegisterLua(luaObject);
    lotteryClient.RegisterLua(luaObject);
    tokenClient.RegisterLua(luaObject);
    // Unlike the clients above, this one is reached through a pointer, which must be set by now,
    // and it receives the whole state instead of the Client table.
    missionClient->RegisterLuaFunctions(state);
}

void OnlineClient::RegisterNotificationTable()
{
    notificationTable = luaObject.GetByName("Notification");
    if (!notificationTable.IsTable())
        notificationTable.AssignNewTable(scriptState);
    LuaPlus::BindObject(notificationTable, this);
    notificationTable.RegisterObjectFunctor("GetBannerList", &OnlineClient::LuaGetBannerList);
    notificationTable.RegisterObjectFunctor("Notify", &OnlineClient::LuaNotify);
    notificationTable.RegisterObjectFunctor("Ask", &OnlineClient::LuaAsk);
    notificationTable.RegisterObjectFunctor("Answer", &OnlineClient::LuaAnswer);
    notificationTable.RegisterObjectFunctor("AskList", &OnlineClient::LuaAskList);
    notificationTable.RegisterObjectFunctor("AckNotificationList", &OnlineClient::LuaAckNotificationList);
    LuaPlus::LuaObject texts = notificationTable.CreateTable("ErrorCodeToText");
    // The keys are the codes themselves and start at 0, so a script has to index this table by
    // code: ipairs starts at 1 and would pass over the first text.
    texts.SetString(0, "Succeeded");
    texts.SetString(1, "You are not connected");
    texts.SetString(2, "Service Java send error");
    texts.SetString(3, "Recipient id was not found");
    texts.SetString(4, "Message has been queued");
    luaObject.SetObject("Notification", notificationTable);
}

void OnlineClient::RegisterPlaneTable()
{
    planeTable = luaObject.GetByName("Plane");
    if (!planeTable.IsTable())
        planeTable.AssignNewTable(scriptState);
    // As with the Client table, a new table stays detached until SetObject stores it below.
    LuaPlus::BindObject(planeTable, this);
    planeTable.RegisterObjectDirect("Eat", this, &OnlineClient::EatInPlane);
    planeTable.RegisterObjectDirect("Relax", this, &OnlineClient::RelaxInPlane);
    luaObject.SetObject("Plane", planeTable);
}

unsigned int OnlineClient::RequestFriendList()
{
    return friendClient.RequestFriendList();
}

// Needs locationHandler to be set, as it is used without a test.
void OnlineClient::CancelTeleportation()
{
    locationHandler->CancelTeleportation();
}

bool OnlineClient::IsPlatformInMaintenance()
{
    // Despite its key, the setting is used as the DNS name whose TXT record is looked up. Without
    // it no lookup takes place and the platform counts as running.
    const std::string name = ReadServerText("MaintenanceURL");
    if (name.empty())
        return false;
    // Only the prefix counts: the text is neither logged nor followed.
    const std::string text = txtLookup ? txtLookup(name) : NET::GetTXTRecordFromDNS(name);
    return text.compare(0, 7, "http://") == 0;
}

bool OnlineClient::SimulateConnectionDrop()
{
    // An id of 0 means there is no connection to drop. The result tells whether a handler was
    // found and closed.
    if (connectionId == 0)
        return false;
    // Not under the interface lock: the close takes the reactor's token, which
    // the network thread holds while it waits for that lock.
    NET::EventHandler* const handler = mainConnection.GetHandlerOfStream(connectionId);
    if (!handler)
        return false;
    // Calls the handler's close hook directly, the one ACE itself calls when it removes a handler,
    // so the client goes through its own close path without any network failure.
    handler->handle_close(ACE_INVALID_HANDLE, 0);
    return true;
}

// Returns 0 without an avatar. Since the method is registered directly, its return value is what
// the script receives.
std::uint32_t OnlineClient::EatInPlane()
{
    ZoneManagement::Avatar* const avatar = zoneClient.GetAvatar();
    return avatar ? avatar->EatInPlane() : 0;
}

std::uint32_t OnlineClient::RelaxInPlane()
{
    ZoneManagement::Avatar* const avatar = zoneClient.GetAvatar();
    return avatar ? avatar->RelaxInPlane() : 0;
}

int OnlineClient::LuaGetFriendListFromCache(lua_State* L)
{
    lua_createtable(L, 0, 0);
    // Each id serves as both key and value: friend 42 is stored as 42 under key 42. A script can
    // thus test membership by indexing and need not search.
    for (const std::uint32_t id : friendClient.GetFriends()) {
        lua_pushnumber(L, id);
        lua_pushnumber(L, id);
        lua_rawset(L, -3);
    }
    return 1;
}

// Serves two script names, RegisterTimeoutCallBack and RegisterEndConnectionCallback. The callback
// passed in is neither read nor kept, so scripts may go on calling both without effect.
int OnlineClient::LuaAcceptAndIgnore(lua_State*)
{
    return 0;
}

int OnlineClient::LuaGetZoneIdFromZoneName(lua_State* L)
{
    const std::uint32_t id = GetZoneId(LuaPlus::CheckString(L, 2));
    // The number 0 counts as true in Lua, so an unknown zone is reported as nil to let a plain if
    // in the script detect it.
    if (id == 0)
        lua_pushnil(L);
    else
        lua_pushnumber(L, id);
    return 1;
}

int OnlineClient::LuaSelectAvatar(lua_State* L)
{
    lua_pushnumber(L, SetAvatarId(CheckUnsigned(L, 2)));
    return 1;
}

// Goes through friendClient alone and hands its number to the script; the population set used by
// instance selection is not changed here.
int OnlineClient::LuaAddFriendInDB(lua_State* L)
{
    lua_pushnumber(L, friendClient.AddFriendInDB(CheckUnsigned(L, 2)));
    return 1;
}

// Friends are held in two places, the population set of instance selection and the cache of
// friendClient. Both are updated together here and in the matching delete, so that the two agree
// on a given id.
int OnlineClient::LuaAddAvatarIdToFriendList(lua_State* L)
{
    const std::uint32_t id = CheckUnsigned(L, 2);
    instanceSelection.AddInFriendsPopulationSet(id);
    friendClient.AddFriendInCache(id);
    return 0;
}

int OnlineClient::LuaDeleteAvatarIdFromFriendList(lua_State* L)
{
    const std::uint32_t id = CheckUnsigned(L, 2);
    instanceSelection.DeleteFromFriendsPopulationSet(id);
    friendClient.RemoveFriend(id);
    return 0;
}

// Clears the population set only. There is no call to friendClient, whose list is what
// GetFriendListFromCache reads.
int OnlineClient::LuaResetFriendList(lua_State*)
{
    instanceSelection.ClearFriendsPopulationSet();
    return 0;
}

// Blocking follows the same pattern as friends: the population set and avatarClient each get the
// id, and the delete handler undoes both.
int OnlineClient::LuaAddAvatarIdToBlockedList(lua_State* L)
{
    const std::uint32_t id = CheckUnsigned(L, 2);
    instanceSelection.AddInBlockedPopulationSet(id);
    avatarClient.BlockAvatar(id);
    return 0;
}

int OnlineClient::LuaDeleteAvatarIdFromBlockedList(lua_State* L)
{
    const std::uint32_t id = CheckUnsigned(L, 2);
    instanceSelection.DeleteFromBlockedPopulationSet(id);
    avatarClient.UnblockAvatar(id);
    return 0;
}

// Empties the population set without unblocking anyone in avatarClient.
int OnlineClient::LuaResetBlockedList(lua_State*)
{
    instanceSelection.ClearBlockedPopulationSet();
    return 0;
}

// Group members are passed to instance selection alone, so there is no second store to keep in
// step, unlike with friends and blocked avatars.
int OnlineClient::LuaAddAvatarIdToGroupList(lua_State* L)
{
    instanceSelection.AddInGroupPopulationSet(CheckUnsigned(L, 2));
    return 0;
}

int OnlineClient::LuaDeleteAvatarIdFromGroupList(lua_State* L)
{
    instanceSelection.DeleteFromGroupPopulationSet(CheckUnsigned(L, 2));
    return 0;
}

int OnlineClient::LuaResetGroupPopulationSet(lua_State*)
{
    instanceSelection.ClearGroupPopulationSet();
    return 0;
}

// Looks up the id for the name given by the script; it does not report the avatar selected in this
// client.
int OnlineClient::LuaGetAvatarId(lua_State* L)
{
    const std::string name = LuaPlus::CheckString(L, 2);
    lua_pushnumber(L, notificationClient.GetAvatarId(name));
    return 1;
}

// "host:port" of the configured server, for the login screen's messages.
int OnlineClient::LuaGetServerAddress(lua_State* L)
{
    const std::string address = serverHost + ":" + std::to_string(serverPort);
    lua_pushlstring(L, address.data(), address.size());
    return 1;
}

int OnlineClient::LuaGetPlateformInMaintenance(lua_State* L)
{
    lua_pushboolean(L, IsPlatformInMaintenance());
    return 1;
}

// Drops the boolean result, so a script cannot tell whether there was a connection to close.
int OnlineClient::LuaSimulateConnectionDrop(lua_State*)
{
    SimulateConnectionDrop();
    return 0;
}

// Starts the request but returns nothing to the script, unlike AskList and AckNotificationList,
// which push a number.
int OnlineClient::LuaGetBannerList(lua_State*)
{
    notificationClient.GetBannerList();
    return 0;
}

int OnlineClient::LuaNotify(lua_State* L)
{
    // Reading into locals fixes the order in which the arguments are checked; C++ leaves the
    // evaluation order of function arguments open. The third argument is a number used as a flag:
    // 0 is false, and 1 or 2 is true.
    const std::uint32_t first = CheckUnsigned(L, 2);
    const std::uint32_t second = CheckUnsigned(L, 3);
    const bool flag = LuaPlus::CheckNumber(L, 4) != 0;
    lua_pushnumber(L, notificationClient.Notify(first, second, flag));
    return 1;
}

int OnlineClient::LuaAsk(lua_State* L)
{
    const std::uint32_t first = CheckUnsigned(L, 2);
    const std::uint32_t second = CheckUnsigned(L, 3);
    // The delay is 64 bits wide, so it is converted with NumberTo, while CheckUnsigned serves the
    // 32-bit values.
    const std::uint64_t delay = LuaPlus::NumberTo<std::uint64_t>(LuaPlus::CheckNumber(L, 4));
    lua_pushnumber(L, notificationClient.Ask(first, second, delay));
    return 1;
}

// Scripts pass the answer first and the question second, and that order is kept in the call.
int OnlineClient::LuaAnswer(lua_State* L)
{
    const std::uint32_t answer = CheckUnsigned(L, 2);
    const std::uint32_t question = CheckUnsigned(L, 3);
    const std::uint32_t argument = CheckUnsigned(L, 4);
    lua_pushnumber(L, notificationClient.Answer(answer, question, argument));
    return 1;
}

int OnlineClient::LuaAskList(lua_State* L)
{
    lua_pushnumber(L, notificationClient.AskList());
    return 1;
}

int OnlineClient::LuaAckNotificationList(lua_State* L)
{
    lua_pushnumber(L, notificationClient.AckNotificationList());
    return 1;
}

// The quest handlers read signed numbers, in contrast to the avatar handlers, which use
// CheckUnsigned.
int OnlineClient::LuaGetQuestRewardsForAvatar(lua_State* L)
{
    const std::int32_t first = CheckSigned(L, 2);
    const std::int32_t second = CheckSigned(L, 3);
    lua_pushnumber(L, GetQuestRewardsForAvatar(first, second));
    return 1;
}

int OnlineClient::LuaValidateQuest(lua_State* L)
{
    ValidateQuest(CheckSigned(L, 2));
    return 0;
}

} // namespace OnlineFramework
