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
#include "onlineframework/AvatarHealthClient.h"
#include "onlineframework/AvatarJavaNetClient.h"
#include "onlineframework/BackEndClient.h"
#include "onlineframework/BillingClient.h"
#include "onlineframework/ClientDataBackupClient.h"
#include "onlineframework/ClubTreeClient.h"
#include "onlineframework/ClubsClient.h"
#include "onlineframework/ExperienceClient.h"
#include "onlineframework/GoodPackClient.h"
#include "onlineframework/InventoryClientV2.h"
#include "onlineframework/MoneyClient.h"
#include "onlineframework/PostalClient.h"
#include "onlineframework/RankingClient.h"
#include "onlineframework/ResourceClient.h"
#include "onlineframework/ShopServiceClient.h"
#include "onlineframework/TournamentClient.h"
#include "onlineframework/TricksServiceClient.h"

// The hub's 27 back-end clients in their first form, each under the name its
// own client takes when its script side arrives.
namespace OnlineFramework {

#define OFW_BACK_END_CLIENT(Name, S) \
    using Name = BackEndClient<JavaNET::S##Service::S##Service, JavaNET::S##Service::S##ServiceResponseHandler>

OFW_BACK_END_CLIENT(LotteryClient, Lottery);
OFW_BACK_END_CLIENT(NPCClient, NPC);
OFW_BACK_END_CLIENT(TokenClient, Token);
OFW_BACK_END_CLIENT(SportEventClient, SportEvent);

#undef OFW_BACK_END_CLIENT

using BuffClient = CallbackBackEndClient<JavaNET::BuffService::BuffServiceClient>;
using QuestClient = CallbackBackEndClient<JavaNET::QuestService::QuestServiceClient>;
using TrainingServiceClient = CallbackBackEndClient<JavaNET::TrainingMachinesService::TrainingMachinesServiceClient>;
using HighscoreServiceClient = CallbackBackEndClient<JavaNET::HighScoreService::HighScoreServiceClient>;

} // namespace OnlineFramework
