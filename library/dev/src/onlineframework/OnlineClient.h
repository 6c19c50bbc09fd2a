#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <ace/INET_Addr.h>
#include <lua.hpp>

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/msg/achievement/AchievementClient.h"
#include "library/dev/src/msg/chat/Client.h"
#include "library/dev/src/msg/friend/FriendClient.h"
#include "library/dev/src/msg/inventory/InventoryMessages.h"
#include "library/dev/src/msg/location/LocationClient.h"
#include "library/dev/src/msg/notify/client/Client.h"
#include "library/dev/src/net/ClientServerNetworkInterface.h"
#include "library/dev/src/onlineframework/AchievementHandler.h"
#include "library/dev/src/onlineframework/AvatarClient.h"
#include "library/dev/src/onlineframework/BackEndClients.h"
#include "library/dev/src/onlineframework/ChatClient.h"
#include "library/dev/src/onlineframework/ChatHandler.h"
#include "library/dev/src/onlineframework/ConnectionHandler.h"
#include "library/dev/src/onlineframework/ExchangeClient.h"
#include "library/dev/src/onlineframework/FriendRequestHandler.h"
#include "library/dev/src/onlineframework/GameServerClient.h"
#include "library/dev/src/onlineframework/GroupClient.h"
#include "library/dev/src/onlineframework/InventoryClient.h"
#include "library/dev/src/onlineframework/LocationClientHandler.h"
#include "library/dev/src/onlineframework/LoginClient.h"
#include "library/dev/src/onlineframework/LoginStandAlone.h"
#include "library/dev/src/onlineframework/NotificationHandler.h"
#include "library/dev/src/onlineframework/ModuleBehavior.h"
#include "library/dev/src/sys/Singleton.h"
#include "library/dev/src/sys/Thread.h"
#include "library/dev/src/zonemanagement/Client.h"
#include "library/dev/src/zonemanagement/InstanceSelection.h"
#include "library/dev/src/zonemanagement/StringData.h"

class SYS_Option;

namespace GAF {
class GameInitializer;
}

namespace JavaNET {
class ClientInterface;
namespace QuestService {
struct UnifiedReward;
}
} // namespace JavaNET

namespace MESSAGE {
class AvatarCharacteristicsMessage;
}

namespace LuaPlus {
class LuaState;
}

namespace npc {
namespace client {
class MeridelRequestHandler;
class NPCClient;
} // namespace client
} // namespace npc

namespace OnlineFramework {

class NetworkEventHandler;
class ZMAgentManager;

// The one object through which the client is online: the main connection
// to the real-time servers, every message-layer client bound to it, every
// back-end client, their configuration and the per-frame pump. It lives from
// the first start of the online framework on, across module switches.
class OnlineClient : public SYS::Singleton<OnlineClient>, public virtual LuaPlus::Bound
{
public:
    // Every IPv4 address of a host, each with the port.
    using Resolver = std::function<std::vector<ACE_INET_Addr>(const std::string& host, unsigned short port)>;

    static constexpr std::uint64_t kConnectTimeout = 5000;
    static constexpr std::int32_t kDefaultLagInterval = 30000;
    static constexpr std::uint32_t kRandomAvatarIdBase = 0xFFF00000;
    static constexpr std::uint32_t kRandomAvatarIdRange = 0xFFFF0;
    static constexpr unsigned int kConnectionsPerClient = 3;

    void Initialize();
    bool Connect();
    void InitializeServiceClients();
    void ConnectToJavaServices();
    bool InitJavaNETConf();
    bool ConnectJavaNetClient(JavaNET::ClientInterface& client, const bool enableAutoRetry);
    void Update();
    unsigned int SetAvatarId(std::uint32_t id);
    void OnAvatarSelected();
    void ReleaseScriptReferences();
    void EstimateLagIfDue();
    void ReadNetworkBandwidthOptions();
    // The table "Client" with its methods, "Notification" and "Plane", the
    // members' sub-tables, "GameEngine"."Network", then the behaviour's part.
    // Tables already in the state are reused.
    void RegisterLuaObjects(LuaPlus::LuaState* state);
    // The state of the last RegisterLuaObjects; null after the release.
    LuaPlus::LuaState* GetScriptState() const { return scriptState; }

    // Script-facing operations of "Client".
    unsigned int RequestFriendList();
    void CancelTeleportation();
    void DisableNotificationService() { notificationClient.Disable(); }
    void EnableNotificationService() { notificationClient.Enable(); }
    // [Server] MaintenanceURL's TXT record begins with "http://".
    bool IsPlatformInMaintenance();
    // The DNS TXT look-up of the maintenance check; null: the network layer's.
    using TxtLookup = std::function<std::string(const std::string& name)>;
    void SetTxtLookup(TxtLookup lookup) { txtLookup = std::move(lookup); }
    // The main stream's socket handler closes as if dropped; false when the
    // stream has none.
    bool SimulateConnectionDrop();
    // "Plane": the request number, 0 without a local zone avatar.
    std::uint32_t EatInPlane();
    std::uint32_t RelaxInPlane();

    // Club cache, by avatar id.
    const ZoneManagement::StringData* FindClub(std::uint32_t avatarId) const;
    void SetLocalAvatarClub(const ZoneManagement::StringData& club);
    void ClearLocalAvatarClub();
    void RemoveClubOfAvatar(std::uint32_t avatarId);
    // Equipment cache, by inventory id.
    void SetEquipment(std::uint32_t inventoryId, const MESSAGE::InventoryService::EquippedItems& items);
    void RemoveEquipmentFromAvatar(std::uint32_t avatarId);
    MESSAGE::InventoryService::EquippedItems GetEquipment(std::uint32_t inventoryId) const;
    void SetEquippedItem(std::uint32_t slot, std::uint32_t value, bool empty);
    void RefreshLocalAvatar(const MESSAGE::AvatarCharacteristicsMessage& record);
    // The local avatar's current inventory id; 0 when unknown.
    std::uint32_t GetInventoryId() const;

    // Quest reward queries: the request number of the last one.
    std::uint32_t GetQuestRequestCounter() const { return questRequestCounter; }
    unsigned int GetQuestRewardsForAvatar(std::int32_t first, std::int32_t second);
    void ValidateQuest(std::int32_t questId);

    // "CityZone.cfg".
    void ReadCityZoneConfig();
    void ReadCityZone(const std::string& key, SYS_Option& options);
    std::uint32_t GetZoneId(const std::string& name) const;
    std::string GetZoneName(std::uint32_t id) const;
    const std::map<std::string, std::uint32_t>& GetZoneNames() const { return zoneNames; }

    // The configuration read: the running game initializer's (its options and
    // its [Server] component), or the one set here, not owned; null: back to
    // the running one.
    GAF::GameInitializer* GetConfiguration() const;
    void SetConfiguration(GAF::GameInitializer* initializer) { configuration = initializer; }
    // Null: the network layer's look-up again.
    void SetResolver(Resolver resolver);

    // Owned; the previous one is deleted.
    void SetSpecificBehavior(SpecificBehavior* behavior);
    SpecificBehavior* GetSpecificBehavior() const { return specificBehavior.get(); }

    NET::MtClientServerNetworkInterface& GetMainConnection() { return mainConnection; }
    std::uint32_t GetConnectionId() const { return connectionId; }
    bool IsConnected() const { return connected; }
    bool IsLoggedIn() const { return loggedIn; }
    void SetLoggedIn(bool value) { loggedIn = value; }
    bool IsConnectionUp() const { return connectionUp; }
    void SetConnectionUp(bool value) { connectionUp = value; }
    // From the authentication reply until the login ends or is given up.
    bool IsLoginInProgress() const { return loginInProgress; }
    void SetLoginInProgress(bool value) { loginInProgress = value; }
    ConnectionHandler& GetConnectionHandler() { return connectionHandler; }
    NetworkEventHandler* GetNetworkEventHandler() const { return networkEventHandler.get(); }
    ZMAgentManager* GetAgentManager() const { return agentManager.get(); }
    bool IsConnectedMode() const { return connectedMode; }
    const std::string& GetServerHost() const { return serverHost; }
    std::uint32_t GetServerPort() const { return serverPort; }
    std::uint32_t GetAvatarId() const { return avatarId; }
    std::uint32_t GetPartition() const { return loginClient.GetPartition(); }
    const ACE_INET_Addr& GetChosenServerAddress() const { return chosenServerAddress; }

    const std::string& GetJavaHost() const { return javaHost; }
    std::uint16_t GetJavaPort() const { return javaPort; }
    const std::string& GetJavaPath() const { return javaPath; }
    const std::string& GetBaseUrl() const { return baseUrl; }
    const std::string& GetJavaAddress() const { return javaAddress; }

    // Lag: the estimate of the main stream (-1 while none), the limits.
    double GetLag() const;
    std::int64_t GetLowLagLimit() const { return lowLagLimit; }
    std::int64_t GetHighLagLimit() const { return highLagLimit; }
    bool GetDisplayTooMuchLagIndicator() const { return displayTooMuchLagIndicator; }
    std::int32_t GetConfiguredLagInterval() const { return configuredLagInterval; }
    std::int32_t GetLagInterval() const { return currentLagInterval; }
    void SetLagInterval(std::int32_t milliseconds) { currentLagInterval = milliseconds; }
    void RestoreDefaultLagInterval() { currentLagInterval = configuredLagInterval; }
    // Forgets the last probe time: the next EstimateLagIfDue is a first call.
    static void ResetLagClock();

    // A login asked before the main connection was up: the connection
    // handler runs it once the connection completes, or fails it.
    struct DeferredLogin
    {
        std::string login;
        std::string password;
        std::string extra;
        bool waiting = false;
    };
    void DeferLogin(const std::string& login, const std::string& password, const std::string& extra);
    bool HasDeferredLogin() const { return deferredLogin.waiting; }
    const DeferredLogin& GetDeferredLogin() const { return deferredLogin; }
    // Forgets it, the password overwritten first.
    void DropDeferredLogin();

    ZoneManagement::Client& GetZoneClient() { return zoneClient; }
    ZoneManagement::InstanceSelection& GetInstanceSelection() { return instanceSelection; }
    Notify::Client::Client& GetNotificationClient() { return notificationClient; }
    NotificationHandler& GetNotificationHandler() { return notificationHandler; }
    ChatClient& GetChatClient() { return chatClient; }
    ChatHandler& GetChatHandler() { return chatHandler; }
    LoginClient& GetLoginClient() { return loginClient; }
    LoginStandAlone& GetLoginStandAlone() { return loginStandAlone; }
    AvatarClient& GetAvatarClient() { return avatarClient; }
    InventoryClient& GetInventoryClient() { return inventoryClient; }
    InventoryClientV2& GetInventoryClientV2() { return inventoryClientV2; }
    GroupClient& GetGroupClient() { return groupClient; }
    GameServerClient& GetGameServerClient() { return gameServerClient; }
    LocationService::EndClient::Client& GetLocationClient() { return locationClient; }
    LocationClientHandler& GetLocationHandler() { return *locationHandler; }
    // Null when there is none.
    LocationClientHandler* FindLocationHandler() const { return locationHandler.get(); }
    // Replaces the one made with the hub (null: none); before the service
    // clients are bound, which hand it to the location client.
    void SetLocationHandler(std::unique_ptr<LocationClientHandler> handler) { locationHandler = std::move(handler); }
    Friend::Client& GetFriendClient() { return friendClient; }
    ExchangeClient& GetExchangeClient() { return exchangeClient; }
    Achievement::Client& GetAchievementClient() { return achievementClient; }
    AchievementHandler& GetAchievementHandler() { return *achievementHandler; }
    npc::client::MeridelRequestHandler& GetMissionRequestHandler() { return *missionRequestHandler; }
    npc::client::NPCClient& GetMissionClient() { return *missionClient; }
    QuestClient& GetQuestClient() { return questClient; }
    AvatarJavaNetClient& GetAvatarJavaNetClient() { return avatarJavaNetClient; }
    TricksServiceClient& GetTricksClient() { return tricksClient; }
    std::map<std::uint32_t, ZoneManagement::StringData>& GetClubCache() { return clubCache; }
    std::map<std::uint32_t, MESSAGE::InventoryService::EquippedItems>& GetEquipmentCache() { return equipmentCache; }
    const LuaPlus::LuaObject& GetLuaObject() const { return luaObject; }

    // The back-end clients in the order ConnectToJavaServices connects them,
    // with whether each retries on its own.
    std::vector<std::pair<JavaNET::ClientInterface*, bool>> GetJavaNetClientsInConnectOrder();
    // In the order Update pumps them.
    std::vector<JavaNET::ClientInterface*> GetJavaNetClientsInUpdateOrder();
    // The service proxy of each, in the same order: a callback-style client's
    // is the one it owns (its requests are counted there).
    std::vector<JavaNET::Client*> GetJavaNetProxiesInUpdateOrder();

private:
    friend class SYS::Singleton<OnlineClient>;
    OnlineClient();
    ~OnlineClient() override;

    // The back-end clients in the order Update pumps them.
    template <class F>
    void ForEachJavaNetClientInUpdateOrder(F&& f)
    {
        f(postalClient);
        f(rankingClient);
        f(resourceClient);
        f(moneyClient);
        f(money2Client);
        f(achievementServiceClient);
        f(accountClient);
        f(billingClient);
        f(experienceClient);
        f(inventoryClientV2);
        f(tournamentClient);
        f(clubsClient);
        f(clubTreeClient);
        f(avatarJavaNetClient);
        f(shopClient);
        f(highscoreClient);
        f(lotteryClient);
        f(tricksClient);
        f(npcClient);
        f(tokenClient);
        f(sportEventClient);
        f(clientDataBackupClient);
        f(trainingClient);
        f(avatarHealthClient);
        f(goodPackClient);
        f(buffClient);
        f(questClient);
    }
    void ReadServerOptions(GAF::GameInitializer& initializer);
    // A [Server] text of at most 2048 bytes; empty without it.
    std::string ReadServerText(const char* key) const;
    void RegisterClientMethods();
    void RegisterMemberTables(LuaPlus::LuaState* state);
    void RegisterNotificationTable();
    void RegisterPlaneTable();

    // Raw methods of "Client" and "Notification".
    int LuaGetFriendListFromCache(lua_State* L);
    int LuaAcceptAndIgnore(lua_State* L);
    int LuaGetClubsOfAvatar(lua_State* L);
    int LuaAddClub(lua_State* L);
    int LuaRemoveClub(lua_State* L);
    int LuaGetZoneIdFromZoneName(lua_State* L);
    int LuaSelectAvatar(lua_State* L);
    int LuaAddFriendInDB(lua_State* L);
    int LuaAddAvatarIdToFriendList(lua_State* L);
    int LuaDeleteAvatarIdFromFriendList(lua_State* L);
    int LuaResetFriendList(lua_State* L);
    int LuaAddAvatarIdToBlockedList(lua_State* L);
    int LuaDeleteAvatarIdFromBlockedList(lua_State* L);
    int LuaResetBlockedList(lua_State* L);
    int LuaAddAvatarIdToGroupList(lua_State* L);
    int LuaDeleteAvatarIdFromGroupList(lua_State* L);
    int LuaResetGroupPopulationSet(lua_State* L);
    int LuaGetInventory(lua_State* L);
    int LuaGetAvatarId(lua_State* L);
    int LuaGetServerAddress(lua_State* L);
    int LuaGetQuestRewardsForAvatar(lua_State* L);
    int LuaValidateQuest(lua_State* L);
    int LuaGetPlateformInMaintenance(lua_State* L);
    int LuaSimulateConnectionDrop(lua_State* L);
    int LuaGetBannerList(lua_State* L);
    int LuaNotify(lua_State* L);
    int LuaAsk(lua_State* L);
    int LuaAnswer(lua_State* L);
    int LuaAskList(lua_State* L);
    int LuaAckNotificationList(lua_State* L);

    // The quest callbacks: the named global of the script state, with the key.
    void OnQuestRewards(const char* global, std::uint32_t key,
                        const std::vector<JavaNET::QuestService::UnifiedReward>& rewards, bool validated);
    void OnQuestError(const char* global, std::uint32_t key, int category, int code, const std::string& message);
    std::vector<ACE_INET_Addr> Resolve(const std::string& host, unsigned short port) const;

    NET::MtClientServerNetworkInterface mainConnection;
    std::uint32_t connectionId = 0;
    bool connected = false;
    bool loggedIn = false;
    std::string serverHost;
    std::uint32_t serverPort = 0;
    std::uint32_t avatarId = 0;
    DeferredLogin deferredLogin;
    Notify::Client::Client notificationClient;
    ZoneManagement::Client zoneClient;
    NotificationHandler notificationHandler;
    std::unique_ptr<npc::client::MeridelRequestHandler> missionRequestHandler;
    std::unique_ptr<npc::client::NPCClient> missionClient;
    ChatHandler chatHandler;
    ChatClient chatClient;
    LoginClient loginClient;
    AvatarClient avatarClient;
    AvatarJavaNetClient avatarJavaNetClient;
    ExperienceClient experienceClient;
    InventoryClient inventoryClient;
    InventoryClientV2 inventoryClientV2;
    GroupClient groupClient;
    PostalClient postalClient;
    RankingClient rankingClient;
    ResourceClient resourceClient;
    MoneyClient moneyClient;
    Money2Client money2Client;
    AchievementServiceClient achievementServiceClient;
    AccountClient accountClient;
    BillingClient billingClient;
    TournamentClient tournamentClient;
    ClubsClient clubsClient;
    ClubTreeClient clubTreeClient;
    GameServerClient gameServerClient;
    LocationService::EndClient::Client locationClient;
    std::unique_ptr<LocationClientHandler> locationHandler;
    ZoneManagement::InstanceSelection instanceSelection;
    ShopServiceClient shopClient;
    HighscoreServiceClient highscoreClient;
    // Each request handler before the client that holds its address.
    LotteryRequestHandler lotteryRequestHandler;
    LotteryClient lotteryClient;
    TricksServiceClient tricksClient;
    NPCRequestHandler npcRequestHandler;
    NPCClient npcClient;
    TokenRequestHandler tokenRequestHandler;
    TokenClient tokenClient;
    SportEventRequestHandler sportEventRequestHandler;
    SportEventClient sportEventClient;
    TrainingServiceClient trainingClient;
    Friend::Client friendClient;
    // Owned: without the collector, a handler left behind is a leak.
    std::unique_ptr<FriendRequestHandler> friendHandler;
    ClientDataBackupClient clientDataBackupClient;
    AvatarHealthClient avatarHealthClient;
    GoodPackClient goodPackClient;
    ExchangeClient exchangeClient;
    BuffClient buffClient;
    QuestClient questClient;
    ConnectionHandler connectionHandler;
    LoginStandAlone loginStandAlone;
    std::string activityName;
    std::unique_ptr<SpecificBehavior> specificBehavior;
    std::map<std::string, std::uint32_t> zoneNames;
    std::map<std::uint32_t, ZoneManagement::StringData> clubCache;
    std::map<std::uint32_t, MESSAGE::InventoryService::EquippedItems> equipmentCache;
    std::int64_t lowLagLimit = 0;
    std::int64_t highLagLimit = 0;
    bool displayTooMuchLagIndicator = false;
    // The key's value when it is not negative; else the fallback, with an ERROR naming the key.
    static std::int32_t ReadNonNegative(SYS_Option& options, const char* section, const char* key,
                                        std::int32_t fallback);

    std::int32_t configuredLagInterval = kDefaultLagInterval;
    std::int32_t currentLagInterval = kDefaultLagInterval;
    Achievement::Client achievementClient;
    std::unique_ptr<AchievementHandler> achievementHandler;
    AchievementNotification achievementNotification;
    LuaPlus::LuaObject luaObject;
    std::string javaHost;
    std::uint16_t javaPort = 80;
    std::string javaPath;
    std::string baseUrl;
    std::string javaAddress;
    ACE_INET_Addr chosenServerAddress;
    bool connectedMode = false;
    bool connectionUp = false;
    bool loginInProgress = false;

    GAF::GameInitializer* configuration = nullptr;
    Resolver resolver;
    TxtLookup txtLookup;
    LuaPlus::LuaState* scriptState = nullptr;
    // Sub-tables of members that keep no table of their own.
    std::vector<LuaPlus::LuaObject> memberTables;
    LuaPlus::LuaObject networkTable;
    LuaPlus::LuaObject notificationTable;
    LuaPlus::LuaObject planeTable;
    std::uint32_t questRequestCounter = 0;
    // The zone client keeps both; made at the binding of the clients.
    std::unique_ptr<ZMAgentManager> agentManager;
    std::unique_ptr<NetworkEventHandler> networkEventHandler;
    // Its connection's "Network" thread ends at exit, the hub kept or not.
    std::unique_ptr<SYS::ThreadOwnerRegistration> exitStop;
};

} // namespace OnlineFramework
