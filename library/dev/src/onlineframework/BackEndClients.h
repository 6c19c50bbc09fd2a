#pragma once

#include <map>
#include <string>

#include "javanet/AccountService.h"
#include "javanet/AchievementService.h"
#include "javanet/AvatarHealthService.h"
#include "javanet/AvatarService.h"
#include "javanet/BillingService.h"
#include "javanet/ClientDataBackupService.h"
#include "javanet/ClubTreeService.h"
#include "javanet/InventoryService.h"
#include "javanet/PostalService.h"
#include "javanet/ShopService.h"
#include "javanet/TournamentService.h"
#include "javanet/TricksService.h"
#include "onlineframework/BackEndClient.h"
#include "onlineframework/BuffClient.h"
#include "onlineframework/ClubsClient.h"
#include "onlineframework/ExperienceClient.h"
#include "onlineframework/GoodPackClient.h"
#include "onlineframework/HighscoreServiceClient.h"
#include "onlineframework/LotteryClient.h"
#include "onlineframework/MoneyClient.h"
#include "onlineframework/NPCClient.h"
#include "onlineframework/QuestClient.h"
#include "onlineframework/RankingClient.h"
#include "onlineframework/ResourceClient.h"
#include "onlineframework/SportEventClient.h"
#include "onlineframework/TokenClient.h"
#include "onlineframework/TrainingServiceClient.h"

// The hub's 27 back-end clients in their first form, each under the name its
// own client takes when its script side arrives.
namespace OnlineFramework {

#define OFW_BACK_END_CLIENT(Name, S) \
    using Name = BackEndClient<JavaNET::S##Service::S##Service, JavaNET::S##Service::S##ServiceResponseHandler>

OFW_BACK_END_CLIENT(PostalClient, Postal);
OFW_BACK_END_CLIENT(AchievementServiceClient, Achievement);
OFW_BACK_END_CLIENT(AccountClient, Account);
OFW_BACK_END_CLIENT(BillingClient, Billing);
OFW_BACK_END_CLIENT(TournamentClient, Tournament);
OFW_BACK_END_CLIENT(ClubTreeClient, ClubTree);
OFW_BACK_END_CLIENT(ShopServiceClient, Shop);
OFW_BACK_END_CLIENT(TricksServiceClient, Tricks);
OFW_BACK_END_CLIENT(ClientDataBackupClient, ClientDataBackup);
OFW_BACK_END_CLIENT(AvatarHealthClient, AvatarHealth);
OFW_BACK_END_CLIENT(AvatarJavaNetClient, Avatar);

#undef OFW_BACK_END_CLIENT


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
