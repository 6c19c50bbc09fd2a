// The proxies of the back-end services as the generator writes them from the
// table of calls: their handler tables against the table of services, the
// calls without a body, and the bodies of the services' edge cases.
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "javanet/AccountService.h"
#include "javanet/AchievementService.h"
#include "javanet/AvatarHealthService.h"
#include "javanet/AvatarService.h"
#include "javanet/BillingService.h"
#include "javanet/ClientDataBackupService.h"
#include "library/dev/src/javanet/ClientNewImpl.h"
#include "javanet/ClubTreeService.h"
#include "javanet/ClubsService.h"
#include "library/dev/src/javanet/ErrorMessageHandler.h"
#include "javanet/ExperienceService.h"
#include "javanet/GoodPackService.h"
#include "javanet/InventoryService.h"
#include "javanet/LotteryService.h"
#include "javanet/Money2Service.h"
#include "javanet/MoneyService.h"
#include "javanet/NPCService.h"
#include "javanet/PlumoraService.h"
#include "javanet/PostalService.h"
#include "javanet/RankingService.h"
#include "javanet/ResourceService.h"
#include "javanet/ShopService.h"
#include "javanet/SportEventService.h"
#include "javanet/TokenService.h"
#include "javanet/TournamentService.h"
#include "javanet/TricksService.h"
#include "library/dev/src/javanet/tests/support/RecordingListener.h"
#include "library/dev/src/javanet/testing/TestNetwork.h"
#include "library/dev/src/net/testing/ManualTimerClock.h"

namespace {

using JAVANETTEST::Hex;

// A listener that ignores everything: every reply operation has a default.
template <class Listener>
class Quiet : public Listener
{
public:
    void HandleError(unsigned int, int, int, const std::string&) override {}
    void HandleTimeout(unsigned int) override {}
};

// A proxy on the direct transport, which keeps the messages it was given.
template <class Proxy, class Listener>
struct Stub : private JAVANETTEST::NetworkStarted
{
    NET::Message Last() const
    {
        return static_cast<JavaNET::ClientNewImpl*>(proxy.GetImplementation())->GetQueuedMessages().back();
    }
    std::string Body() const
    {
        const NET::Data& body = Last().GetApplicationLayer().GetMessages()[0].second;
        return std::string(body.GetBytes() ? body.GetBytes() : "", body.GetSize());
    }
    std::uint8_t Command() const { return Last().GetApplicationLayer().GetMessages()[0].first; }

    NETTEST::ManualTimerClock clock;
    Quiet<Listener> listener;
    Proxy proxy{listener, clock.GetReactor()};
};

// "1-3, 5": the ids of a range list.
std::set<int> Ids(const std::string& text)
{
    std::set<int> ids;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        int low = 0, high = 0;
        if (std::sscanf(part.c_str(), " %d-%d", &low, &high) == 2)
            for (int id = low; id <= high; ++id)
                ids.insert(id);
        else if (std::sscanf(part.c_str(), " %d", &low) == 1)
            ids.insert(low);
    }
    return ids;
}

template <class Proxy, class Listener>
void CheckService(const std::string& code, std::size_t calls, const std::string& commandIds)
{
    SCOPED_TRACE(code);
    Stub<Proxy, Listener> stub;
    EXPECT_EQ(stub.proxy.GetServiceCode(), code);
    const std::set<int> ids = Ids(commandIds);
    EXPECT_EQ(ids.size(), calls);
    JavaNET::Client bare(nullptr, "NON", stub.clock.GetReactor());
    std::size_t handlers = 0;
    for (int id = 0; id < 256; ++id) {
        const std::uint8_t type = static_cast<std::uint8_t>(id);
        if (JAVANETTEST::OwnHandler(bare, type)) {
            EXPECT_EQ(ids.count(id), 0u) << id;
            continue;
        }
        const bool present = JAVANETTEST::OwnHandler(stub.proxy, type) != nullptr;
        EXPECT_EQ(present, ids.count(id) == 1 || id == 255) << "command " << id;
        handlers += present ? 1 : 0;
    }
    EXPECT_EQ(handlers, calls + 1);
    EXPECT_NE(dynamic_cast<JavaNET::ErrorMessageHandler*>(stub.proxy.GetNetworkInterface().GetMessageHandler(255)),
              nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(Proxy::GetCommandIds()),
              std::vector<std::uint8_t>(ids.begin(), ids.end()));
}

#define JAVANET_SERVICE(Stem) JavaNET::Stem##Service::Stem##Service, JavaNET::Stem##Service::Stem##ServiceResponseHandler

TEST(ServiceProxiesTest, HandlerTablesMatchTheTableOfServices)
{
    CheckService<JAVANET_SERVICE(Plumora)>("LOY", 5, "1-5");
    CheckService<JAVANET_SERVICE(Resource)>("RSC", 4, "1-4");
    CheckService<JAVANET_SERVICE(Postal)>("PST", 18, "1-8, 10-19");
    CheckService<JAVANET_SERVICE(Money)>("MNY", 3, "1-3");
    CheckService<JAVANET_SERVICE(Money2)>("MND", 3, "1-3");
    CheckService<JAVANET_SERVICE(Ranking)>("RKG", 14, "1-6, 9-16");
    CheckService<JAVANET_SERVICE(Achievement)>("ACH", 8, "1-8");
    // The premium-mode query (4) joins the five calls of the table.
    CheckService<JAVANET_SERVICE(Account)>("ACC", 6, "1-6");
    CheckService<JAVANET_SERVICE(Billing)>("BIL", 1, "1");
    CheckService<JAVANET_SERVICE(Clubs)>("CLB", 8, "1, 2, 4-9");
    CheckService<JAVANET_SERVICE(ClubTree)>("CLT", 2, "1-2");
    CheckService<JAVANET_SERVICE(Shop)>("SHP", 3, "1-3");
    CheckService<JAVANET_SERVICE(Tricks)>("TCK", 20, "1-20");
    CheckService<JAVANET_SERVICE(NPC)>("NPC", 2, "7-8");
    CheckService<JAVANET_SERVICE(SportEvent)>("SEV", 6, "1-6");
    CheckService<JAVANET_SERVICE(ClientDataBackup)>("CDB", 8, "1-8");
    CheckService<JAVANET_SERVICE(Inventory)>("INV", 21, "3-7, 9-15, 17, 21, 22, 25-30");
    CheckService<JAVANET_SERVICE(Avatar)>("AVA", 29, "0-6, 8-25, 27-30");
    CheckService<JAVANET_SERVICE(AvatarHealth)>("AHS", 5, "0, 1, 4-6");
    CheckService<JAVANET_SERVICE(Tournament)>("TNM", 23, "1, 3, 4, 6-8, 11-13, 16-29");
    CheckService<JAVANET_SERVICE(GoodPack)>("GPK", 1, "1");
    CheckService<JAVANET_SERVICE(Lottery)>("LTR", 2, "1-2");
    CheckService<JAVANET_SERVICE(Token)>("TKN", 4, "1-4");
    CheckService<JAVANET_SERVICE(Experience)>("EXP", 5, "0-4");
}

template <class Proxy, class Listener>
void CheckEmpty(const std::string& code, const std::vector<std::pair<std::uint8_t, unsigned int (Proxy::*)()>>& calls)
{
    SCOPED_TRACE(code);
    Stub<Proxy, Listener> stub;
    unsigned int expected = 1;
    for (const auto& call : calls) {
        SCOPED_TRACE(int(call.first));
        EXPECT_EQ((stub.proxy.*call.second)(), expected++);
        EXPECT_EQ(stub.Command(), call.first);
        EXPECT_EQ(stub.Body().size(), 0u);
    }
}

TEST(ServiceProxiesTest, CallsWithoutFieldsSendZeroBytesUnderFreshCorrelators)
{
    using namespace JavaNET;
    CheckEmpty<JAVANET_SERVICE(Postal)>("PST", {{16, &PostalService::PostalService::GetPrices}});
    CheckEmpty<JAVANET_SERVICE(Money2)>("MND", {{3, &Money2Service::Money2Service::GetTransactionMaximumGolds}});
    CheckEmpty<JAVANET_SERVICE(Ranking)>("RKG", {{11, &RankingService::RankingService::GetDailyRankingInit},
                                                 {12, &RankingService::RankingService::GetRankingInit},
                                                 {16, &RankingService::RankingService::GetDailyRankingInitData}});
    CheckEmpty<JAVANET_SERVICE(Achievement)>("ACH",
                                             {{3, &AchievementService::AchievementService::RemoveAllFakeAchievements}});
    CheckEmpty<JAVANET_SERVICE(ClubTree)>("CLT", {{2, &ClubTreeService::ClubTreeService::GetTreeResetCost}});
    CheckEmpty<JAVANET_SERVICE(Tricks)>("TCK", {{2, &TricksService::TricksService::GetResetCost},
                                                {8, &TricksService::TricksService::GetBuyableTrickSlotNumber},
                                                {11, &TricksService::TricksService::GetAlternateResetCost}});
    CheckEmpty<JAVANET_SERVICE(NPC)>("NPC", {{8, &NPCService::NPCService::GetAllClickableObjects}});
    CheckEmpty<JAVANET_SERVICE(Inventory)>("INV", {{10, &InventoryService::InventoryService::GetCreatedFlaggedItems}});
    CheckEmpty<JAVANET_SERVICE(Avatar)>("AVA", {{11, &AvatarService::AvatarService::SetAllAvatarOffline},
                                                {12, &AvatarService::AvatarService::GetActivityList},
                                                {22, &AvatarService::AvatarService::GetUpdateNationalityPrize},
                                                {30, &AvatarService::AvatarService::GetAvatarLookRestriction}});
    CheckEmpty<JAVANET_SERVICE(AvatarHealth)>(
        "AHS", {{0, &AvatarHealthService::AvatarHealthService::GetHealthStateConfigurations}});
    CheckEmpty<JAVANET_SERVICE(Tournament)>("TNM", {{3, &TournamentService::TournamentService::GetTournamentsToStart}});
    CheckEmpty<JAVANET_SERVICE(Experience)>(
        "EXP", {{4, &ExperienceService::ExperienceService::GetExperienceTablesForAllActivities}});
}

// The bytes from offset, as hex.
std::string At(const std::string& body, std::size_t offset, std::size_t count)
{
    return offset + count <= body.size() ? Hex(body.substr(offset, count)) : "past the end";
}

const std::int64_t kLong = 0x0102030405060708LL;
const std::string kLongHex = "08 07 06 05 04 03 02 01";

TEST(ServiceProxiesTest, PostalMailsAndGoods)
{
    Stub<JAVANET_SERVICE(Postal)> pst;
    JavaNET::PostalService::Mail mail;
    mail.expirationDate = -1;
    pst.proxy.CreateMail(1, 2, mail, {});
    // Version, two S32, the mail (id 12, date 16, type 24, three empty strings
    // 28 to 39, gold 40, six flags 44 to 49), expirationDate at 56, then the goods.
    const std::string body = pst.Body();
    ASSERT_EQ(body.size(), 68u);
    EXPECT_EQ(At(body, 56, 8), "ff ff ff ff ff ff ff ff");
    EXPECT_EQ(At(body, 64, 4), "00 00 00 00");

    pst.proxy.CreateMail(1, 2, mail, {{kLong, 3}});
    EXPECT_EQ(At(pst.Body(), 64, 20), "01 00 00 00 00 00 00 00 " + kLongHex + " 03 00 00 00");

    pst.proxy.SendMailToClubMembers(7, {"ab", "c"}, mail);
    EXPECT_EQ(pst.Command(), 19);
    EXPECT_EQ(At(pst.Body(), 0, 28),
              "00 00 00 00 07 00 00 00 02 00 00 00 02 00 00 00 61 62 00 00 01 00 00 00 63 00 00 00");
    // The mail from 28: its date at 32, its expirationDate at 72.
    EXPECT_EQ(pst.Body().size(), 80u);
    EXPECT_EQ(At(pst.Body(), 72, 8), "ff ff ff ff ff ff ff ff");
}

TEST(ServiceProxiesTest, DataBackupAndLoyaltyBodies)
{
    Stub<JAVANET_SERVICE(ClientDataBackup)> cdb;
    cdb.proxy.GetAvatarValues(5, {});
    EXPECT_EQ(Hex(cdb.Body()), "00 00 00 00 05 00 00 00 00 00 00 00");
    cdb.proxy.SetAccountValues(5, {{"b", "2"}, {"a", "1"}});
    EXPECT_EQ(cdb.Command(), 8);
    EXPECT_EQ(Hex(cdb.Body()), "00 00 00 00 05 00 00 00 02 00 00 00 01 00 00 00 61 00 00 00 01 00 00 00 31 00 00 00 "
                               "01 00 00 00 62 00 00 00 01 00 00 00 32");
    cdb.proxy.DeleteAllAvatarValues(5);
    const std::string avatar = cdb.Body();
    EXPECT_EQ(cdb.Command(), 3);
    cdb.proxy.DeleteAllAccountValues(5);
    EXPECT_EQ(cdb.Command(), 7);
    EXPECT_EQ(cdb.Body(), avatar);
    EXPECT_EQ(Hex(avatar), "00 00 00 00 05 00 00 00");

    Stub<JAVANET_SERVICE(Plumora)> loy;
    loy.proxy.ValidatePlumoraNumber("");
    EXPECT_EQ(Hex(loy.Body()), "00 00 00 00 00 00 00 00");
    loy.proxy.HasPlumoraNumber(9);
    EXPECT_EQ(Hex(loy.Body()), "00 00 00 00 09 00 00 00");
}

TEST(ServiceProxiesTest, RankingAchievementShopAndClubBodies)
{
    Stub<JAVANET_SERVICE(Ranking)> rkg;
    JavaNET::RankingService::RankingPoints points{3, 4, 5, 6, 7, 8, 9, 10, 11};
    rkg.proxy.SetAvatarRankingPoints(1, 2, points);
    const std::string ranking = rkg.Body();
    ASSERT_EQ(ranking.size(), 48u);
    for (std::uint32_t i = 0; i < 11; ++i) {
        std::uint32_t value = 0;
        std::memcpy(&value, ranking.data() + 4 + 4 * i, 4);
        EXPECT_EQ(value, i + 1);
    }

    Stub<JAVANET_SERVICE(Achievement)> ach;
    ach.proxy.GetPaginatedAchievementStatesAndAvatarsByDate(1, 2, kLong, 4);
    EXPECT_EQ(At(ach.Body(), 16, 8), kLongHex);
    EXPECT_EQ(ach.Body().size(), 28u);
    ach.proxy.GetPaginatedAchievementStatesAndAvatars(1, kLong, 3);
    EXPECT_EQ(At(ach.Body(), 8, 8), kLongHex);
    EXPECT_EQ(ach.Body().size(), 20u);
    ach.proxy.TalkToNPC(1, kLong, static_cast<JavaNET::AchievementService::TalkKind>(1));
    EXPECT_EQ(At(ach.Body(), 16, 4), "01 00 00 00");

    Stub<JAVANET_SERVICE(Shop)> shp;
    shp.proxy.BuyGood(1, 2, kLong);
    EXPECT_EQ(At(shp.Body(), 16, 8), kLongHex);
    shp.proxy.BuyBackGood(1, kLong);
    EXPECT_EQ(At(shp.Body(), 8, 8), kLongHex);
    EXPECT_EQ(shp.Body().size(), 16u);
    shp.proxy.SellGoods(1, kLong, 3);
    EXPECT_EQ(At(shp.Body(), 8, 12), kLongHex + " 03 00 00 00");

    Stub<JAVANET_SERVICE(Clubs)> clb;
    clb.proxy.CreateUserClub("", "", 5);
    EXPECT_EQ(Hex(clb.Body()), "00 00 00 00 00 00 00 00 00 00 00 00 05 00 00 00");
}

TEST(ServiceProxiesTest, TricksAndNpcBodies)
{
    Stub<JAVANET_SERVICE(Tricks)> tck;
    tck.proxy.ChangeTree(1, 2, 3, {}, {});
    EXPECT_EQ(Hex(tck.Body()), "00 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 00 00 00 00 00 00 00 00");
    tck.proxy.ChangeTree(1, 2, 3, {1, -1, 7}, {{4, 5}});
    EXPECT_EQ(At(tck.Body(), 16, 20), "03 00 00 00 01 ff 07 00 01 00 00 00 04 00 00 00 05 00 00 00");
    tck.proxy.ResetAvatarTricksInActivity(1, 2, {3, 4});
    EXPECT_EQ(Hex(tck.Body()), "00 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00");

    Stub<JAVANET_SERVICE(NPC)> npc;
    npc.proxy.GetNpcInZones({});
    EXPECT_EQ(Hex(npc.Body()), "00 00 00 00 00 00 00 00");
    npc.proxy.GetNpcInZones({kLong});
    EXPECT_EQ(Hex(npc.Body()), "00 00 00 00 01 00 00 00 " + kLongHex);
}

TEST(ServiceProxiesTest, InventoryBodies)
{
    Stub<JAVANET_SERVICE(Inventory)> inv;
    inv.proxy.CalculateResellPrice(kLong);
    EXPECT_EQ(Hex(inv.Body()), "00 00 00 00 00 00 00 00 " + kLongHex);
    inv.proxy.CreateItemsForAvatar(kLong, 2, 3);
    EXPECT_EQ(Hex(inv.Body()), "00 00 00 00 00 00 00 00 " + kLongHex + " 02 00 00 00 03 00 00 00");
    inv.proxy.CountOwnedItemByTypeId(1, kLong);
    EXPECT_EQ(Hex(inv.Body()), "00 00 00 00 01 00 00 00 " + kLongHex);
    inv.proxy.GetAllSlotsByOwnerAndActivity(1, "", true);
    EXPECT_EQ(Hex(inv.Body()), "00 00 00 00 01 00 00 00 00 00 00 00 01");
}

TEST(ServiceProxiesTest, AvatarBodies)
{
    Stub<JAVANET_SERVICE(Avatar)> ava;
    JavaNET::AvatarService::AvatarPosition position{1, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, "12"};
    ava.proxy.SetAvatarPosition(position);
    const std::string where = ava.Body();
    ASSERT_EQ(where.size(), 62u);
    EXPECT_EQ(At(where, 4, 4), "01 00 00 00");
    for (std::size_t offset = 8; offset < 56; offset += 8)
        EXPECT_EQ(At(where, offset, 8), "00 00 00 00 00 00 e0 3f") << offset;
    EXPECT_EQ(At(where, 56, 6), "02 00 00 00 31 32");

    JavaNET::AvatarService::Look look{0.5, 2, 3, "ab", "c"};
    ava.proxy.ChangeLook(7, look);
    EXPECT_EQ(At(ava.Body(), 0, 28), "00 00 00 00 07 00 00 00 00 00 00 00 00 00 e0 3f 02 00 00 00 03 00 00 00 02 00 00 00");

    // Version, S32, "ab" (8 to 13), "" at 16: the double waits for 24.
    ava.proxy.CreateAvatar(1, "ab", "", look, {}, kLong, "z");
    const std::string created = ava.Body();
    EXPECT_EQ(At(created, 16, 16), "00 00 00 00 00 00 00 00 00 00 00 00 00 00 e0 3f");
    // After the look (S32 32 and 36, strings 40 to 44 and 48 to 52), an empty sequence at 56, the S64 at 64.
    EXPECT_EQ(At(created, 56, 16), "00 00 00 00 00 00 00 00 " + kLongHex);

    JavaNET::AvatarService::DetailedAvatar avatar;
    avatar.member12 = 7;
    avatar.member16 = kLong;
    avatar.member19 = kLong;
    ava.proxy.ChangeAvatar(avatar);
    const std::string changed = ava.Body();
    ASSERT_EQ(changed.size(), 133u);
    EXPECT_EQ(At(changed, 52, 8), "00 00 00 00 07 00 00 00");
    EXPECT_EQ(At(changed, 96, 24), kLongHex + " 00 00 00 00 00 00 00 00 " + kLongHex);

    Stub<JAVANET_SERVICE(AvatarHealth)> ahs;
    ahs.proxy.IncreaseAvatarHealthByRatio(1, 0.5);
    EXPECT_EQ(Hex(ahs.Body()), "00 00 00 00 01 00 00 00 00 00 00 00 00 00 e0 3f");
    ahs.proxy.UseHealthItem(1, kLong);
    EXPECT_EQ(Hex(ahs.Body()), "00 00 00 00 01 00 00 00 " + kLongHex);
    ava.proxy.SetOffline(1, kLong);
    EXPECT_EQ(Hex(ava.Body()), "00 00 00 00 01 00 00 00 " + kLongHex);
}

TEST(ServiceProxiesTest, TournamentBodies)
{
    Stub<JAVANET_SERVICE(Tournament)> tnm;
    tnm.proxy.SetTournamentState(1, static_cast<JavaNET::TournamentService::TournamentState>(2));
    EXPECT_EQ(Hex(tnm.Body()), "00 00 00 00 01 00 00 00 02 00 00 00");
    tnm.proxy.SetTournamentInstances(1, {});
    EXPECT_EQ(Hex(tnm.Body()), "00 00 00 00 01 00 00 00 00 00 00 00");
    tnm.proxy.SetTournamentInstances(1, {{}});
    EXPECT_EQ(Hex(tnm.Body()), "00 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00");
    tnm.proxy.AddTeamWithName(1, "a", {9});
    EXPECT_EQ(Hex(tnm.Body()), "00 00 00 00 01 00 00 00 01 00 00 00 61 00 00 00 01 00 00 00 09 00 00 00");
    tnm.proxy.GetNewTournamentsForArenex("");
    EXPECT_EQ(Hex(tnm.Body()), "00 00 00 00 00 00 00 00");
    tnm.proxy.EndTournamentsAfterArenexStartup("");
    EXPECT_EQ(Hex(tnm.Body()), "00 00 00 00 00 00 00 00");
}

TEST(ServiceProxiesTest, GoodPackLotteryAndExperienceBodies)
{
    Stub<JAVANET_SERVICE(GoodPack)> gpk;
    gpk.proxy.UseGoodPack(1, kLong);
    EXPECT_EQ(Hex(gpk.Body()), "00 00 00 00 01 00 00 00 " + kLongHex);

    Stub<JAVANET_SERVICE(Lottery)> ltr;
    ltr.proxy.GetLotteryFee("");
    EXPECT_EQ(Hex(ltr.Body()), "00 00 00 00 00 00 00 00");
    ltr.proxy.GetWinPrizeList(3, "ab");
    EXPECT_EQ(Hex(ltr.Body()), "00 00 00 00 03 00 00 00 02 00 00 00 61 62");

    Stub<JAVANET_SERVICE(Experience)> exp;
    // The first key ends at 16, the second at 28 = 8 * 3 + 4: four bytes skipped before its value.
    exp.proxy.SetCharacteristicValues(1, {{2, 0.5}, {3, 0.5}});
    EXPECT_EQ(Hex(exp.Body()), "00 00 00 00 01 00 00 00 02 00 00 00 02 00 00 00 00 00 00 00 00 00 e0 3f "
                               "03 00 00 00 00 00 00 00 00 00 00 00 00 00 e0 3f");
    exp.proxy.Learn(static_cast<JavaNET::ExperienceService::LearnKind>(-1), 2, {}, {});
    EXPECT_EQ(exp.Command(), 0);
    EXPECT_EQ(Hex(exp.Body()), "00 00 00 00 ff ff ff ff 02 00 00 00 00 00 00 00 00 00 00 00");
}

} // namespace
