#pragma once

#include <map>
#include <string>

#include "javanet/AvatarHealthService.h"
#include "javanet/AvatarService.h"
#include "javanet/ClientDataBackupService.h"
#include "javanet/InventoryService.h"
#include "javanet/LotteryService.h"
#include "javanet/NPCService.h"
#include "javanet/SportEventService.h"
#include "javanet/TokenService.h"
#include "javanet/TournamentService.h"
#include "javanet/buffservice/BuffServiceClient.h"
#include "javanet/highscoreservice/HighScoreServiceClient.h"
#include "javanet/questservice/QuestServiceClient.h"
#include "javanet/trainingmachinesservice/TrainingMachinesServiceClient.h"
#include "onlineframework/AccountClient.h"
#include "onlineframework/AchievementServiceClient.h"
#include "onlineframework/BackEndClient.h"
#include "onlineframework/BillingClient.h"
#include "onlineframework/ClubTreeClient.h"
#include "onlineframework/ClubsClient.h"
#include "onlineframework/ExperienceClient.h"
#include "onlineframework/GoodPackClient.h"
#include "onlineframework/MoneyClient.h"
#include "onlineframework/PostalClient.h"
#include "onlineframework/RankingClient.h"
#include "onlineframework/ResourceClient.h"
#include "onlineframework/ShopServiceClient.h"
#include "onlineframework/TricksServiceClient.h"

// The hub's 27 back-end clients in their first form, each under the name its
// own client takes when its script side arrives.
namespace OnlineFramework {

#define OFW_BACK_END_CLIENT(Name, S) \
    using Name = BackEndClient<JavaNET::S##Service::S##Service, JavaNET::S##Service::S##ServiceResponseHandler>

OFW_BACK_END_CLIENT(TournamentClient, Tournament);
OFW_BACK_END_CLIENT(LotteryClient, Lottery);
OFW_BACK_END_CLIENT(NPCClient, NPC);
OFW_BACK_END_CLIENT(TokenClient, Token);
OFW_BACK_END_CLIENT(SportEventClient, SportEvent);
OFW_BACK_END_CLIENT(ClientDataBackupClient, ClientDataBackup);
OFW_BACK_END_CLIENT(AvatarHealthClient, AvatarHealth);
OFW_BACK_END_CLIENT(AvatarJavaNetClient, Avatar);

#undef OFW_BACK_END_CLIENT

using BuffClient = CallbackBackEndClient<JavaNET::BuffService::BuffServiceClient>;
using QuestClient = CallbackBackEndClient<JavaNET::QuestService::QuestServiceClient>;
using TrainingServiceClient = CallbackBackEndClient<JavaNET::TrainingMachinesService::TrainingMachinesServiceClient>;
using HighscoreServiceClient = CallbackBackEndClient<JavaNET::HighScoreService::HighScoreServiceClient>;

// The inventory back-end client also knows the bag types of the avatar bimap.
class InventoryClientV2
    : public BackEndClient<JavaNET::InventoryService::InventoryService,
                           JavaNET::InventoryService::InventoryServiceResponseHandler>
{
public:
    InventoryClientV2() : BackEndClient("Inventory") {}

    // The section "BagType" of the bimap file; nothing when it has none.
    void ReadBagTypes(const std::string& bimapFile);
    const std::map<std::string, unsigned int>& GetBagTypes() const { return bagTypes; }

private:
    std::map<std::string, unsigned int> bagTypes;
};

} // namespace OnlineFramework
