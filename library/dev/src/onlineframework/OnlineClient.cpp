/*
 * Brings the client online and keeps it running. Initialize reads host, lag settings and avatar id
 * from the configuration; Connect opens the main connection and, on first success, binds the
 * message clients to its connection id and then sets up the back-end clients, either through the
 * proxy on that connection or directly over the base URL. Update then pumps clients and connection
 * once per frame without waiting. SetAvatarId changes the avatar the clients act for, and
 * ReleaseScriptReferences cuts the ties to a Lua state before the next module brings its own.
 */
#include "library/dev/src/onlineframework/OnlineClient.h"

#include <algorithm>
#include <ctime>
#include <stdexcept>
#include <type_traits>

#include <ace/Time_Value.h>

#include "library/dev/src/avatar/ClientAvatarService.h"
#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/gaf/ServerConfigComponent.h"
#include "library/dev/src/gaf/Starter.h"
#include "library/dev/src/javanet/ClientToProxy.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/AddressUtils.h"
#include "library/dev/src/net/NetworkInterfaceManager.h"
#include "library/dev/src/net/PacketQueue.h"
#include "library/dev/src/net/ProtocolRepository.h"
#include "library/dev/src/npc/client/MeridelRequestHandler.h"
#include "library/dev/src/npc/client/NPCClient.h"
#include "library/dev/src/onlineframework/BaseUrl.h"
#include "library/dev/src/onlineframework/NetworkEventHandler.h"
#include "library/dev/src/onlineframework/OFWLog.h"
#include "library/dev/src/onlineframework/ZMAgentManager.h"
#include "library/dev/src/sys/Option.h"
#include "library/dev/src/sys/OptionValues.h"
#include "library/dev/src/sys/Random.h"

namespace OnlineFramework {

// Members are built in the header's declaration order, not in the order written here. So
// notificationClient gets the address of a notificationHandler that is not built yet, while
// missionRequestHandler has to stay declared before missionClient and achievementHandler before
// achievementNotification, because their pointers are read here.
OnlineClient::OnlineClient()
    : notificationClient(&notificationHandler)
    , missionRequestHandler(std::make_unique<npc::client::MeridelRequestHandler>())
    , missionClient(std::make_unique<npc::client::NPCClient>(missionRequestHandler.get()))
    , chatClient(&zoneClient, &chatHandler, this)
    , loginClient(*this)
    , avatarClient(loginClient)
    , avatarJavaNetClient("AvatarJavaNet")
    , experienceClient("Experience")
    , groupClient(*this)
    , postalClient("Postal")
    , rankingClient("Ranking")
    , resourceClient("Resource")
    , moneyClient("Money")
    , money2Client("Money2")
    , achievementServiceClient("Achievement")
    , accountClient("Account")
    , billingClient("Billing")
    , tournamentClient("Tournament")
    , clubsClient("Clubs")
    , clubTreeClient("ClubTree")
    , gameServerClient(0)
    , shopClient("ShopService")
    , highscoreClient("HighscoreService")
    , lotteryClient(lotteryRequestHandler)
    , tricksClient("TricksService")
    , npcClient(npcRequestHandler)
    , tokenClient(tokenRequestHandler)
    , sportEventClient(sportEventRequestHandler)
    , trainingClient("TrainingService")
    , clientDataBackupClient("DataBackup")
    , avatarHealthClient("Health")
    , goodPackClient("GoodPack")
    , buffClient("Buff")
    , questClient("Quest")
    , connectionHandler(*this, loginClient)
    , loginStandAlone([this](std::uint32_t id) { SetAvatarId(id); })
    , achievementHandler(std::make_unique<AchievementHandler>())
    , achievementNotification(*achievementHandler)
{
    gameServerClient.SetChatClient(&chatClient);
    inventoryClient.GetRequestHandler().SetEquipmentSink(
        [this](std::uint32_t id, const MESSAGE::InventoryService::EquippedItems& items) { SetEquipment(id, items); });
    avatarJavaNetClient.SetZoneLookUps([this](const std::string& name) { return GetZoneId(name); },
                                       [this](std::uint32_t id) { return GetZoneName(id); });
    locationHandler = std::make_unique<LocationClientHandler>(locationClient);
    friendHandler = std::make_unique<FriendRequestHandler>(this);
    mainConnection.SetPacketQueue(new NET::QuickSortedPacketQueue);
    exitStop = std::make_unique<SYS::ThreadOwnerRegistration>(SYS::ThreadOwnerRank::kOnlineClient,
                                                              [this] { mainConnection.Stop(); });
}

OnlineClient::~OnlineClient()
{
    // Its callback stops mainConnection through this hub, so it goes before anything else is taken
    // apart.
    exitStop.reset();
    avatarClient.Unbind();
    // The client was given the handler's bare pointer, so it goes first.
    missionClient.reset();
    missionRequestHandler.reset();
    specificBehavior.reset();
    locationHandler.reset();
    // The shared proxy transport keeps its handlers on this connection.
    if (connectedMode)
        JavaNET::ClientToProxy::ReleaseInstance();
}

GAF::GameInitializer* OnlineClient::GetConfiguration() const
{
    if (configuration)
        return configuration;
    GAF::Starter* const starter = GAF::Starter::PeekInstance();
    // May still be null: Initialize then picks a random avatar id, and InitJavaNETConf works with
    // an empty base URL.
    return starter ? starter->GetCurrentInitializer() : nullptr;
}

void OnlineClient::SetResolver(Resolver value)
{
    resolver = std::move(value);
}

std::vector<ACE_INET_Addr> OnlineClient::Resolve(const std::string& host, unsigned short port) const
{
    return resolver ? resolver(host, port) : NET::ResolveHostAddresses(host, port);
}

void OnlineClient::SetSpecificBehavior(SpecificBehavior* behavior)
{
    // Setting the current behaviour again must do nothing: reset with its own pointer would delete
    // the object and keep a dangling pointer.
    if (behavior != specificBehavior.get())
        specificBehavior.reset(behavior);
}

void OnlineClient::Initialize()
{
    // Once connected, the settings stay as they are, so a repeated call cannot swap the avatar id
    // under a live connection.
    if (connected)
        return;
    ReadCityZoneConfig();
    ReadNetworkBandwidthOptions();
    if (GAF::GameInitializer* const initializer = GetConfiguration()) {
        ReadServerOptions(*initializer);
    } else {
        avatarId = kRandomAvatarIdBase + SYS::GetRndGenerator().Rand(kRandomAvatarIdRange);
    }
}

// The caller must already have selected the section; the parameter only names it in the log. With
// a fallback of 30000, a value of -5 gives 30000 and an error, 0 is accepted as 0, and a missing
// key gives 30000 silently.
std::int32_t OnlineClient::ReadNonNegative(SYS_Option& options, const char* section, const char* key,
                                           std::int32_t fallback)
{
    if (!options.HasKey(key))
        return fallback;
    const std::int32_t value = options.Get(key, fallback);
    if (value >= 0)
        return value;
    // A negative interval or time-out would be taken as a huge one, or as none.
    SYS_LOG_ERROR(GetLogger(), "OnlineClient", "[%s] %s = %d is negative: refused, %d kept", section, key, value,
                  fallback);
    return fallback;
}

// Every key is read from its own section: AvatarId from [Server] even beside
// a [LagManager], the lag keys only from [LagManager].
void OnlineClient::ReadServerOptions(GAF::GameInitializer& initializer)
{
    SYS_Option& options = initializer.GetOptions();
    const GAF::ServerConfigComponent& server = initializer.GetServerConfig();
    serverHost = server.GetServerName();
    serverPort = server.GetPort();

    std::uint32_t configuredAvatarId = 0;
    if (options.SetSection("Server")) {
        if (options.HasKey("Timeout")) {
            const std::int32_t timeout = ReadNonNegative(options, "Server", "Timeout", 0);
            if (timeout != 0)
                mainConnection.SetInactivityTimeout(static_cast<std::uint32_t>(timeout));
        }
        avatarClient.SetAvatarCategory(options.GetString("AvatarCategory", std::string()));
        const std::string bimap = options.GetString("BimapFilename", std::string());
        if (!bimap.empty()) {
            Avatar::ClientAvatarService::InitializeBimap(bimap);
            inventoryClientV2.ReadBagTypes(bimap);
        }
        configuredLagInterval = ReadNonNegative(options, "Server", "LagInterval", kDefaultLagInterval);
        // Both start equal; SetLagInterval later changes only the current one, which lets
        // RestoreDefaultLagInterval come back to the configured value.
        currentLagInterval = configuredLagInterval;
        configuredAvatarId = SYS::GetNonNegative(options, "AvatarId", 0);
    }
    if (options.SetSection("LagManager")) {
        displayTooMuchLagIndicator = options.GetBool("DisplayTooMuchLagIndicator", false);
        lowLagLimit = options.Get("LowLagLimitValue", std::int32_t(0));
        highLagLimit = options.Get("HighLagLimitValue", std::int32_t(0));
        // A missing key reads as 0, so 0 in either limit counts as not specified; this is only
        // logged, and only when the section exists.
        if (lowLagLimit == 0 || highLagLimit == 0)
            SYS_LOG_ERROR(GetLogger(), "OnlineClient", "Lag options not specified");
    }
    // Zero stands for no configured id, also when [Server] is absent. The random one lies between
    // 0xFFF00000 and 0xFFFFFFEF, since Rand(n) stays below n, as Connect relies on for its index;
    // it never wraps round to 0.
    avatarId = configuredAvatarId != 0 ? configuredAvatarId
                                       : kRandomAvatarIdBase + SYS::GetRndGenerator().Rand(kRandomAvatarIdRange);
}

bool OnlineClient::Connect()
{
    // When already connected, the whole set-up is skipped and only the behaviour's services are
    // connected again.
    if (!connected) {
        if (serverPort == 0 || serverHost.empty())
            return false;
        gameServerClient.SetAvatarId(avatarId);
        std::vector<ACE_INET_Addr> addresses = Resolve(serverHost, static_cast<unsigned short>(serverPort));
        if (addresses.empty()) {
            SYS_LOG_ERROR(GetLogger(), "OnlineClient", "DNS Error: No active ip found for hostname: \"%s\"",
                          serverHost.c_str());
            return false;
        }
        NET::Protocol* const protocol = NET::ProtocolRepository::GetInstance()->GetDefaultProtocol();
        std::uint32_t id = 0;
        // Tries the addresses in random order, each entry at most once, since a chosen one is
        // removed from the list. With three addresses there are at most three attempts; a 0 from
        // ConnectTCP means failure and moves on to the next.
        while (id == 0 && !addresses.empty()) {
            SYS::RndGenerator& random = SYS::GetRndGenerator();
            random.Seed(static_cast<std::uint32_t>(std::time(nullptr)));
            const std::uint32_t index = random.Rand(static_cast<std::uint32_t>(addresses.size()));
            chosenServerAddress = addresses[index];
            addresses.erase(addresses.begin() + index);
            id = mainConnection.ConnectTCP(chosenServerAddress, true, &connectionHandler, kConnectTimeout, protocol);
            connectionId = id;
            connectionHandler.SetConnectionId(id);
            mainConnection.RaiseReconnectionBaseDelay();
        }
        if (id == 0) {
            SYS_LOG_WARN(GetLogger(), "OnlineClient", "Connection failed to hostname: \"%s\"", serverHost.c_str());
            return false;
        }
        // Set only after a connection was opened and before the clients are bound; from then on
        // Connect will not bind them twice. connectionUp is the flag that others change through
        // SetConnectionUp.
        connected = true;
        connectionUp = true;
        InitializeServiceClients();
        ConnectToJavaServices();
    }
    if (specificBehavior)
        specificBehavior->ConnectEmbeddedServices();
    return connected;
}

void OnlineClient::InitializeServiceClients()
{
    NET::ClientNetworkInterface* const networkInterface = &mainConnection;
    avatarClient.SetConnection(networkInterface, connectionId, std::vector<std::string>{activityName});
    inventoryClient.Initialize(networkInterface, connectionId);
    chatClient.Initialize(networkInterface, connectionId);
    loginClient.Initialize(networkInterface, connectionId);
    missionClient->Initialize(networkInterface, connectionId);
    notificationClient.Initialize(networkInterface, connectionId);
    groupClient.GetGroupClient().Initialize(networkInterface, connectionId);
    exchangeClient.Initialize(networkInterface, connectionId);
    // Interface, stream and listener are set before RegisterHandlers, so no handler is registered
    // while one of them is missing; achievementClient follows the same order.
    friendClient.SetNetworkInterface(networkInterface);
    friendClient.SetStreamId(connectionId);
    friendClient.SetListener(friendHandler.get());
    friendClient.RegisterHandlers();
    // The agent manager and the event handler must exist before the zone client is initialised, as
    // it receives bare pointers to them; the hub keeps ownership.
    agentManager = std::make_unique<ZMAgentManager>(avatarClient);
    networkEventHandler = std::make_unique<NetworkEventHandler>(*this);
    zoneClient.Initialize(&mainConnection, connectionId, networkEventHandler.get(), agentManager.get());
    locationClient.Initialize(connectionId, networkInterface, locationHandler.get());
    achievementClient.SetNetworkInterface(networkInterface);
    achievementClient.SetStreamId(connectionId);
    achievementClient.SetListener(achievementHandler.get());
    achievementClient.RegisterHandlers();
    gameServerClient.Initialize(networkInterface, connectionId);
}

void OnlineClient::ConnectToJavaServices()
{
    // False is the answer for a missing script state, a missing global and a failing script alike,
    // so the client then talks to the back end directly.
    connectedMode = false;
    if (LuaPlus::LuaState* const state = LUA::GetGlobalState()) {
        const LuaPlus::LuaObject function = state->GetGlobal("IsConnectedMode");
        if (function.IsFunction()) {
            try {
                connectedMode = LuaPlus::LuaFunction<bool>(function)();
            } catch (const LuaPlus::LuaException& exception) {
                LUA::ReportException(exception);
                connectedMode = false;
            }
        }
    }
    if (!connectedMode)
        SYS_LOG_WARN(GetLogger(), "OnlineClient", "Standalone client,  using direct connection to JavaNET service.");
    // Fills the host, port and path that ConnectJavaNetClient reads, so it has to succeed before
    // the loop; on failure no back-end client is connected.
    if (!InitJavaNETConf())
        return;
    for (const auto& [client, autoRetry] : GetJavaNetClientsInConnectOrder())
        ConnectJavaNetClient(*client, autoRetry);
}

bool OnlineClient::InitJavaNETConf()
{
    if (connectedMode) {
        // The back-end clients share the main connection in this mode, so the base URL is neither
        // read nor parsed.
        JavaNET::ClientToProxy::Instance()->SetConnectionParameters(mainConnection, connectionId);
        return true;
    }
    GAF::GameInitializer* const initializer = GetConfiguration();
    baseUrl = initializer ? initializer->GetServerConfig().GetBaseUrl() : std::string();
    try {
        const BaseUrl parts = ParseBaseUrl(baseUrl);
        const std::vector<ACE_INET_Addr> addresses = Resolve(parts.host, parts.port);
        if (addresses.empty())
            throw std::runtime_error("Unable to resolve " + parts.host);
        // Written only after parsing and resolving both succeeded, so a failure leaves the earlier
        // values of these four whole.
        javaHost = parts.host;
        javaPort = parts.port;
        javaPath = parts.requestPath;
        javaAddress = addresses.front().get_host_addr();
    } catch (const std::runtime_error& error) {
        SYS_LOG_ERROR(GetLogger(), "OnlineClient", "Error while trying to connect JavaNet client : %s(%s)", error.what(),
                      baseUrl.c_str());
        return false;
    }
    return true;
}

// In proxy mode the client is connected at once and enableAutoRetry has no effect. In direct mode
// it is only given the parameters, the retry flag among them.
bool OnlineClient::ConnectJavaNetClient(JavaNET::ClientInterface& client, const bool enableAutoRetry)
{
    try {
        if (connectedMode) {
            client.SetImplementation(JavaNET::ClientToProxy::Instance());
            client.Connect();
        } else {
            client.SetJavaConnectionParameters(javaHost, javaPort, javaPath, kConnectionsPerClient, false,
                                               ACE_INET_Addr(), enableAutoRetry);
        }
    } catch (const std::runtime_error& error) {
        SYS_LOG_ERROR(GetLogger(), "OnlineClient", "Error while trying to connect JavaNet client : %s", error.what());
        return false;
    }
    return true;
}

std::vector<std::pair<JavaNET::ClientInterface*, bool>> OnlineClient::GetJavaNetClientsInConnectOrder()
{
    // The same 27 clients stand in ForEachJavaNetClientInUpdateOrder, in another order. A new
    // client belongs in both: left out here it is not connected, left out there it is neither
    // pumped nor freed of its script references. Only avatarJavaNetClient asks for automatic
    // retry.
    return {{&postalClient, false},       {&rankingClient, false},        {&moneyClient, false},
            {&money2Client, false},       {&achievementServiceClient, false}, {&trainingClient, false},
            {&accountClient, false},      {&billingClient, false},        {&tournamentClient, false},
            {&clubsClient, false},        {&clubTreeClient, false},       {&resourceClient, false},
            {&avatarJavaNetClient, true}, {&inventoryClientV2, false},    {&experienceClient, false},
            {&shopClient, false},         {&highscoreClient, false},      {&lotteryClient, false},
            {&tricksClient, false},       {&npcClient, false},            {&tokenClient, false},
            {&sportEventClient, false},   {&clientDataBackupClient, false}, {&avatarHealthClient, false},
            {&goodPackClient, false},     {&buffClient, false},           {&questClient, false}};
}

std::vector<JavaNET::ClientInterface*> OnlineClient::GetJavaNetClientsInUpdateOrder()
{
    std::vector<JavaNET::ClientInterface*> clients;
    ForEachJavaNetClientInUpdateOrder([&](auto& client) { clients.push_back(&client); });
    return clients;
}

std::vector<JavaNET::Client*> OnlineClient::GetJavaNetProxiesInUpdateOrder()
{
    std::vector<JavaNET::Client*> proxies;
    ForEachJavaNetClientInUpdateOrder([&](auto& client) {
        // Decided at compile time, since a client that is itself a JavaNET::Client need not have a
        // GetService. The decay strips the reference from auto&, without which the base test would
        // always fail.
        if constexpr (std::is_base_of_v<JavaNET::Client, std::decay_t<decltype(client)>>)
            proxies.push_back(&client);
        else
            proxies.push_back(client.GetService());
    });
    return proxies;
}

void OnlineClient::Update()
{
    ForEachJavaNetClientInUpdateOrder([](auto& client) { client.Update(); });
    if (specificBehavior)
        specificBehavior->Update(ACE_Time_Value::zero);
    // Zero time-outs make these polls, so a frame does not wait for network traffic.
    NET::NetworkInterfaceManager::GetInstance()->HandleEvents(ACE_Time_Value::zero);
    mainConnection.HandleEvents(ACE_Time_Value::zero);
    mainConnection.HandleQueuedMessages();
}

unsigned int OnlineClient::SetAvatarId(std::uint32_t id)
{
    gameServerClient.SetAvatarId(id);
    chatClient.SetAvatarId(id);
    instanceSelection.SetAvatarId(id);
    if (specificBehavior)
        specificBehavior->AdjustAvatarId(id);
    // The clients above hear the id even when it is unchanged; the rest is for a real change. With
    // avatar 1234 set, setting 1234 again returns 0 and makes no select request.
    if (id == avatarId)
        return 0;
    // Friends and clubs belong to the former avatar and are emptied before the new id is stored.
    friendClient.SetFriendList(0, std::vector<std::uint32_t>());
    const unsigned int request = loginClient.RequestSelectAvatar(id);
    clubCache.clear();
    avatarId = id;
    // The new avatar's clubs come back to the group client, which stores the first.
    if (id != 0)
        groupClient.RequestAvatarClubIds(id);
    return request;
}

void OnlineClient::OnAvatarSelected()
{
    groupClient.ClearMembers();
    if (specificBehavior)
        specificBehavior->OnAvatarSelected();
}

// The outgoing module's Lua state is closed at the switch: every reference
// into it goes, the lobby's, the exchange's and the hub's own included, or a
// late event would call into a closed state.
void OnlineClient::DeferLogin(const std::string& login, const std::string& password, const std::string& extra)
{
    // Only one login can wait: deferring a second one forgets the first.
    DropDeferredLogin();
    deferredLogin.login = login;
    deferredLogin.password = password;
    deferredLogin.extra = extra;
    // The flag, not the texts, tells that a login waits, so empty strings are deferred too.
    deferredLogin.waiting = true;
}

void OnlineClient::DropDeferredLogin()
{
    // The password is not left behind in freed memory.
    std::fill(deferredLogin.password.begin(), deferredLogin.password.end(), '\0');
    deferredLogin = DeferredLogin();
}

// Has to run while the outgoing state is still open, because the references dropped here belong to
// it.
void OnlineClient::ReleaseScriptReferences()
{
    missionRequestHandler->SetLuaState(nullptr);
    loginClient.ResetScriptReferences();
    groupClient.ResetScriptReferences();
    avatarClient.ResetLuaCallbacks();
    inventoryClient.ResetScriptReferences();
    ForEachJavaNetClientInUpdateOrder([](auto& client) { client.ResetScriptReferences(); });
    gameServerClient.ResetScriptReferences();
    exchangeClient.ResetScriptReferences();
    memberTables.clear();
    achievementNotification.GetTable().Reset();
    networkTable.Reset();
    notificationTable.Reset();
    planeTable.Reset();
    luaObject.Reset();
    // From here on NotificationHandler finds no state and calls no script until RegisterLuaObjects
    // sets one again.
    scriptState = nullptr;
}

} // namespace OnlineFramework
