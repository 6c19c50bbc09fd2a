/*
 * Checks what the hub's notification handler does with each notification: the Lua function it
 * calls, the chat or teleport state it changes, the line it logs. A test calls one of the Handle
 * methods directly and then reads the traces left in Lua globals, call counts, the black list, the
 * teleport handler or the captured log. The fixture first sets the hub's own avatar id and places
 * a local avatar, because the black list and summon cases depend on them.
 */
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/onlineframework/tests/support/TeleportFixture.h"

namespace {

class NotificationHandlerTest : public OFWTEST::TeleportTest
{
protected:
    NotificationHandlerTest()
    {
        hub->SetAvatarId(kOwnId);
        PlaceLocalAvatar(1, 100);
        // Three of the stubs keep their table in the globals list, health and banner, which the
        // tests read back with GetGlobal. The others do nothing, so only the number of calls to
        // them can be checked.
        state->DoString("local f = function() end\n"
                        "NotificationHandleNotificationList = function(v, t) list = t end\n"
                        "NotificationYouHaveBeenBlackListed = f\n"
                        "NotificationYouAreNoMoreBlackListed = f\n"
                        "HandleGMTeleport = f\n"
                        "NotificationHealthUpdate = function(t) health = t end\n"
                        "NotificationBannerEvent = function(t) banner = t end\n");
    }

    OnlineFramework::NotificationHandler& Notifications() { return hub->GetNotificationHandler(); }
};

TEST_F(NotificationHandlerTest, ListEntriesStartAtKeyZero)
{
    Notify::Common::NotificationList list;
    list.entries.resize(2);
    list.entries[0].senderName = "Ann";
    list.entries[0].senderId = 8;
    list.entries[1].senderName = "Bob";
    list.entries[1].id = -3;
    Notifications().HandleNotificationList(list);
    const LuaPlus::LuaObject table = state->GetGlobal("list");
    // Entry 0 lands at key 0, so a script that walks the table with ipairs, which starts at 1,
    // would miss it.
    EXPECT_STREQ(table.GetByIndex(0).GetByName("senderName").GetString(), "Ann");
    EXPECT_EQ(table.GetByIndex(0).GetByName("senderId").GetNumber(), 8);
    EXPECT_EQ(table.GetByIndex(1).GetByName("id").GetNumber(), -3);
    EXPECT_TRUE(table.GetByIndex(2).IsNil());
}

TEST_F(NotificationHandlerTest, OwnAvatarOnTheBlackList)
{
    Notifications().HandleAddAvatarInBlackList(kOwnId);
    EXPECT_EQ(CallCount("NotificationYouHaveBeenBlackListed"), 1);
    EXPECT_TRUE(hub->GetChatHandler().IsBlackListed(kOwnId));
    // Another avatar's id must not tell the scripts that the player was black-listed, so the count
    // stays at 1.
    Notifications().HandleAddAvatarInBlackList(8);
    EXPECT_EQ(CallCount("NotificationYouHaveBeenBlackListed"), 1);
    Notifications().HandleRemoveAvatarFromBlackList(kOwnId);
    EXPECT_EQ(CallCount("NotificationYouAreNoMoreBlackListed"), 1);
    EXPECT_FALSE(hub->GetChatHandler().IsBlackListed(kOwnId));
    // The full list replaces the old one: 8, added above, is not in the result.
    Notifications().HandleBlackList(0, {3, 4});
    EXPECT_EQ(hub->GetChatHandler().GetBlackList(), (std::set<std::uint32_t>{3, 4}));
}

TEST_F(NotificationHandlerTest, SummonStartsADirectTeleportToTheGameMaster)
{
    Notifications().HandleTeleport(kOwnId, "Me");
    EXPECT_TRUE(log.Contains("GM Avatar 5 wants to teleport to himself ?!!!!", "ERROR"));
    EXPECT_FALSE(Handler().IsTeleportationPending());

    // Forgets the calls of the refused case, so that the counts below start at zero.
    calls.clear();
    Notifications().HandleTeleport(40, "GM");
    EXPECT_EQ(CallCount("HandleGMTeleport"), 1);
    EXPECT_TRUE(Handler().IsTeleportationPending());
    EXPECT_TRUE(Handler().IsDirect());
    EXPECT_TRUE(Handler().IsSummon());
    EXPECT_EQ(Handler().GetTargetAvatarName(), "GM");
    EXPECT_EQ(Handler().GetTargetAvatarId(), 40u);

    // Pending: the scripts hear of it, nothing else changes.
    Notifications().HandleTeleport(41, "Other");
    EXPECT_EQ(CallCount("HandleGMTeleport"), 2);
    EXPECT_EQ(Handler().GetTargetAvatarName(), "GM");

    // Without a local avatar the summon is refused before the script is called, which is why the
    // count stays at 2.
    RemoveLocalAvatar();
    Notifications().HandleTeleport(42, "Late");
    EXPECT_TRUE(log.Contains("GM[42,Late] Try to summon you during loading time", "ERROR"));
    EXPECT_EQ(CallCount("HandleGMTeleport"), 2);
}

TEST_F(NotificationHandlerTest, HealthDateBannerAndContentActivation)
{
    Notify::Common::HealthUpdate update;
    // Only the low 32 bits of the date reach the script: 0x100000007 is 2^32 + 7 and arrives as 7.
    update.date = 0x100000007ull;
    update.currentMalus = 0.5;
    Notifications().HandleHealthUpdate(update);
    EXPECT_EQ(state->GetGlobal("health").GetByName("date").GetNumber(), 7);
    EXPECT_EQ(state->GetGlobal("health").GetByName("currentMalus").GetNumber(), 0.5);

    Notify::Common::BannerEvent banner;
    banner.id = 3;
    banner.texts["en"] = "hello";
    // The texts and the id share one Lua table, and a key that is no language passes through like
    // the others.
    banner.texts["priority"] = "high";
    Notifications().HandleBannerList(0, {banner});
    EXPECT_STREQ(state->GetGlobal("banner").GetByName("en").GetString(), "hello");
    EXPECT_STREQ(state->GetGlobal("banner").GetByName("priority").GetString(), "high");
    EXPECT_EQ(state->GetGlobal("banner").GetByName("id").GetNumber(), 3);

    // Both are emptied so that the last check covers this event alone: it is logged and calls no
    // script.
    calls.clear();
    log.Clear();
    Notify::Common::ContentActivatedEvent event;
    event.code = "x";
    event.activated = true;
    event.behavior = "y";
    Notifications().HandleContentActivated(event);
    EXPECT_TRUE(log.Contains("HandleContentActivated code[x] activated[1] behavior[y]", "INFO", "Quarrow.OFW"));
    EXPECT_TRUE(calls.empty());
}

} // namespace
