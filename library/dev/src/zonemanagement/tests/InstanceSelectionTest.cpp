/*
 * Checks the avatar id lists that feed instance preferences: last instance, chat partners, group,
 * friends and blocked. The tests set the own avatar id and the size limits first, because a limit
 * left at zero keeps its list empty. They then add or delete ids, read the lists back, and in two
 * tests go on to the combined result of BuildPreferences. Refusals show up in the captured log as
 * well as in the lists.
 */
#include "library/dev/src/zonemanagement/InstanceSelection.h"

#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using Ids = std::vector<std::uint32_t>;

// With a limit of 3, adding 4 to {1, 2, 3} pushes out 1. Repeats are not merged, so a second 4
// pushes out 2 and stands beside the first.
TEST(InstanceSelectionTest, BoundedPopulationsDropTheirOldestIdAndKeepRepeats)
{
    ZoneManagement::InstanceSelection selection;
    selection.SetAvatarId(1);
    selection._sizeOfLastInstancePopulationList = 3;
    for (const std::uint32_t id : {1u, 2u, 3u, 4u})
        selection.AddInLastInstancePopulationSet(id);
    EXPECT_EQ(selection.GetLastInstancePopulation(), (Ids{2, 3, 4}));
    selection.AddInLastInstancePopulationSet(4);
    EXPECT_EQ(selection.GetLastInstancePopulation(), (Ids{3, 4, 4}));

    // A lowered limit still drops one id an addition.
    selection._sizeOfLastInstancePopulationList = 1;
    // Three ids are stored and the limit is now 1, yet the list is not cut down to it: 3 leaves, 5
    // enters, and the size stays 3.
    selection.AddInLastInstancePopulationSet(5);
    EXPECT_EQ(selection.GetLastInstancePopulation(), (Ids{4, 4, 5}));
}

TEST(InstanceSelectionTest, TheChatListHoldsTheMostFrequentPartnersOnceThereAreEnough)
{
    ZoneManagement::InstanceSelection selection;
    selection.SetAvatarId(1);
    selection._numberOfChatterToReturn = 2;
    // The own id 1 gets no score. Ids 9 and 5 score 3 each and 7 scores 1, so 7 falls out of the
    // two places.
    for (const std::uint32_t id : {7u, 9u, 9u, 9u, 5u, 5u, 5u, 1u})
        selection.AddInPrivateChatPopulationList(id);
    EXPECT_EQ(selection.GetChatScores().count(1), 0u);
    // Equal scores: the higher id first.
    EXPECT_EQ(selection.GetPrivateChatPopulationList(), (Ids{9, 5}));

    ZoneManagement::InstanceSelection few;
    few._numberOfChatterToReturn = 3;
    // Two distinct partners do not fill three places, so no ranking takes place: the ids come back
    // in ascending order, although 8 was added three times and 2 once.
    for (const std::uint32_t id : {8u, 8u, 8u, 2u})
        few.AddInPrivateChatPopulationList(id);
    EXPECT_EQ(few.GetPrivateChatPopulationList(), (Ids{2, 8}));
}

TEST(InstanceSelectionTest, ZeroLimitsDisableEveryPopulation)
{
    ZoneManagement::InstanceSelection selection;
    selection.SetAvatarId(1);
    // The capture has to exist before the additions, since the warnings are logged while they run.
    TST::LogCapture capture;
    selection.AddInLastInstancePopulationSet(2);
    selection.AddInPrivateChatPopulationList(2);
    selection.AddInGroupPopulationSet(2);
    selection.AddInFriendsPopulationSet(2);
    selection.AddInBlockedPopulationSet(2);
    EXPECT_TRUE(capture.Contains("AvatarId : 1 InstanceSelection : _sizeOfLastInstancePopulationList == 0", "WARN"));
    EXPECT_TRUE(capture.Contains("AvatarId : 1 InstanceSelection : _numberOfChatterToReturn == 0", "WARN"));
    EXPECT_TRUE(capture.Contains("AvatarId : 1 InstanceSelection : _blockedListSizeLimit == 0", "WARN"));
    const ZoneManagement::InstanceSelectionPreferences& preferences = selection.BuildPreferences();
    for (const Ids* list : {&preferences.lastInstancePopulation, &preferences.privateChatPopulation,
                            &preferences.groupPopulation, &preferences.friendsPopulation, &preferences.clubPopulation,
                            &preferences.teamPopulation, &preferences.blockedPopulation})
        EXPECT_TRUE(list->empty());
}

TEST(InstanceSelectionTest, TheOwnIdClearsTheGroupAndIsRefusedByFriendsAndBlocked)
{
    ZoneManagement::InstanceSelection selection;
    selection.SetAvatarId(1);
    selection._groupListSizeLimit = 5;
    selection._friendListSizeLimit = 5;
    selection._blockedListSizeLimit = 5;
    TST::LogCapture capture;
    // The own id comes between two others to show that adding it disturbs nothing: 2 is still in
    // the group afterwards.
    for (const std::uint32_t id : {2u, 1u, 3u}) {
        selection.AddInGroupPopulationSet(id);
        selection.AddInFriendsPopulationSet(id);
        selection.AddInBlockedPopulationSet(id);
    }
    EXPECT_EQ(selection.GetGroupPopulation(), (Ids{2, 3}));
    EXPECT_EQ(selection.GetFriendsPopulation(), (Ids{2, 3}));
    EXPECT_TRUE(capture.Contains("AvatarId : 1 InstanceSelection : trying to add himself to his friendsPopulation set ?!",
                                 "ERROR"));

    selection.DeleteFromFriendsPopulationSet(1);
    EXPECT_TRUE(capture.Contains(
        "AvatarId : 1 InstanceSelection : trying to delete himself from his friendsPopulation set ?!", "ERROR"));
    EXPECT_EQ(selection.GetFriendsPopulation(), (Ids{2, 3}));
    selection.DeleteFromBlockedPopulationSet(2);
    EXPECT_EQ(selection.GetBlockedPopulation(), (Ids{3}));

    // Deleting the own id means leaving the group, so 2 and 3 go with it. For friends the same
    // call is an error and changes nothing.
    selection.DeleteFromGroupPopulationSet(1);
    EXPECT_TRUE(selection.GetGroupPopulation().empty());
    EXPECT_TRUE(capture.Contains(
        "AvatarId : 1 InstanceSelection : removing 1 from the groupPopulation set : we clear the group set !", "DEBUG"));

    const ZoneManagement::InstanceSelectionPreferences& preferences = selection.BuildPreferences();
    EXPECT_EQ(preferences.friendsPopulation, (Ids{2, 3}));
    EXPECT_EQ(preferences.blockedPopulation, (Ids{3}));
}

} // namespace
