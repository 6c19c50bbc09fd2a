/*
 * Gathers the avatar ids that go into the preferences of an instance choice. The last instance,
 * group, friends and blocked lists share Add, Delete and Clear, which differ by limit and by how
 * the player's own id is treated. Chat partners are kept as scores instead and ranked when they
 * are read. BuildPreferences copies the current state of it all, with the club and team lists,
 * into one record.
 */
#include "library/dev/src/zonemanagement/InstanceSelection.h"

#include <algorithm>
#include <utility>

#include "library/dev/src/zonemanagement/ZoneLog.h"

namespace ZoneManagement {

void InstanceSelection::LogLimitEqualZeroWarning(std::uint32_t ownAvatarId, const std::string& limitName)
{
    SYS_LOG_WARN(GetLogger(), "InstanceSelection", "AvatarId : %u InstanceSelection : %s == 0", ownAvatarId,
                 limitName.c_str());
}

// True only when the id was appended. The list is a sliding window: with a limit of 3, adding 4 to
// 1, 2, 3 leaves 2, 3, 4.
bool InstanceSelection::Add(std::vector<std::uint32_t>& population, std::uint16_t limit, const char* limitName,
                            const char* word, OwnId own, std::uint32_t id)
{
    // A limit of 0 turns the list off. It must be caught here, since the erase below would
    // otherwise run on an empty list.
    if (limit == 0) {
        LogLimitEqualZeroWarning(avatarId, limitName);
        return false;
    }
    if (id == avatarId) {
        if (own == OwnId::kIgnore)
            return false;
        if (own == OwnId::kRefuse) {
            SYS_LOG_ERROR(GetLogger(), "InstanceSelection",
                          "AvatarId : %u InstanceSelection : trying to add himself to his %s set ?!", avatarId, word);
            return false;
        }
    }
    // A lowered limit still removes one id an addition.
    if (population.size() >= limit)
        population.erase(population.begin());
    SYS_LOG_DEBUG(GetLogger(), "InstanceSelection", "AvatarId : %u InstanceSelection : adding %u in the %s set",
                  avatarId, id, word);
    // Appending keeps the oldest id in front, where the erase takes it. Duplicates are not looked
    // for: an id added twice takes two places.
    population.push_back(id);
    return true;
}

void InstanceSelection::Delete(std::vector<std::uint32_t>& population, const char* word, bool clearOnOwnId,
                               std::uint32_t id)
{
    // The own id never reaches the search below. For the group it means the player has left, so
    // the whole list goes; for friends and blocked it is logged as an error and the list stays.
    if (id == avatarId) {
        if (clearOnOwnId) {
            SYS_LOG_DEBUG(GetLogger(), "InstanceSelection",
                          "AvatarId : %u InstanceSelection : removing %u from the %s set : we clear the group set !",
                          avatarId, id, word);
            population.clear();
        } else {
            SYS_LOG_ERROR(GetLogger(), "InstanceSelection",
                          "AvatarId : %u InstanceSelection : trying to delete himself from his %s set ?!", avatarId,
                          word);
        }
        return;
    }
    SYS_LOG_DEBUG(GetLogger(), "InstanceSelection", "AvatarId : %u InstanceSelection : removing %u from the %s set",
                  avatarId, id, word);
    // Removes the first match only; an id that is not in the list changes nothing.
    const auto found = std::find(population.begin(), population.end(), id);
    if (found != population.end())
        population.erase(found);
}

void InstanceSelection::Clear(std::vector<std::uint32_t>& population, const char* word)
{
    SYS_LOG_DEBUG(GetLogger(), "InstanceSelection", "AvatarId : %u InstanceSelection : we clear the %s set !",
                  avatarId, word);
    population.clear();
}

void InstanceSelection::AddInLastInstancePopulationSet(std::uint32_t id)
{
    // The own id is accepted here, unlike in the other lists.
    if (!Add(lastInstancePopulation, _sizeOfLastInstancePopulationList, "_sizeOfLastInstancePopulationList",
             "instancePopulation", OwnId::kAccept, id))
        return;
    SYS_LOG_DEBUG(GetLogger(), "InstanceSelection", "LastInstancePop : ");
    for (const std::uint32_t one : lastInstancePopulation)
        SYS_LOG_DEBUG(GetLogger(), "InstanceSelection", "  - %u", one);
}

void InstanceSelection::ClearLastInstancePopulationSet()
{
    SYS_LOG_DEBUG(GetLogger(), "InstanceSelection",
                  "AvatarId : %u InstanceSelection : change zone, we clear the instancePopulation set !", avatarId);
    lastInstancePopulation.clear();
}

void InstanceSelection::AddInPrivateChatPopulationList(std::uint32_t id)
{
    // With a limit of 0 the message is not counted at all, so raising the limit later starts from
    // the scores held before.
    if (_numberOfChatterToReturn == 0) {
        LogLimitEqualZeroWarning(avatarId, "_numberOfChatterToReturn");
        return;
    }
    if (id == avatarId)
        return;
    SYS_LOG_DEBUG(GetLogger(), "InstanceSelection", "AvatarId : %u InstanceSelection : adding %u in the chatPopulation set",
                  avatarId, id);
    // A new id starts at 0 and so gets score 1. The limit does not trim the scores: chatters
    // outside the top ones keep theirs and can still rise into the result.
    const std::uint32_t score = ++chatScores[id];
    SYS_LOG_DEBUG(GetLogger(), "InstanceSelection", "AvatarId : %u InstanceSelection : avatar %u score is : %u",
                  avatarId, id, score);
    // For its log lines.
    (void)GetPrivateChatPopulationList();
}

std::vector<std::uint32_t> InstanceSelection::GetPrivateChatPopulationList() const
{
    const std::size_t limit = _numberOfChatterToReturn;
    std::vector<std::uint32_t> result;
    // Below the limit everyone fits, and the ids come in the container's own order, not by score.
    // A count equal to the limit takes the sorting branch.
    if (chatScores.size() < limit) {
        SYS_LOG_DEBUG(GetLogger(), "InstanceSelection", "set is < %zu, no need to sort", limit);
        for (const auto& entry : chatScores)
            result.push_back(entry.first);
    } else {
        SYS_LOG_DEBUG(GetLogger(), "InstanceSelection", "set is > %zu, we need to sort it !", limit);
        // The score comes first in the pair, so the sort compares scores before ids. With a limit
        // of 2 and scores of 3 for id 7, 1 for id 9 and 3 for id 12, the result is 12, 7.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> byScore;
        for (const auto& entry : chatScores) {
            SYS_LOG_DEBUG(GetLogger(), "InstanceSelection", "sortMap[ %u ] = %u", entry.second, entry.first);
            byScore.emplace_back(entry.second, entry.first);
        }
        // Highest score first; of equal scores the higher id first.
        std::sort(byScore.rbegin(), byScore.rend());
        for (std::size_t i = 0; i < limit && i < byScore.size(); ++i) {
            SYS_LOG_DEBUG(GetLogger(), "InstanceSelection", "avaId %u score %u", byScore[i].second, byScore[i].first);
            result.push_back(byScore[i].second);
        }
    }
    for (const std::uint32_t id : result)
        SYS_LOG_DEBUG(GetLogger(), "InstanceSelection", "string resultset : %u", id);
    return result;
}

void InstanceSelection::AddInGroupPopulationSet(std::uint32_t id)
{
    // The own id is skipped without a log line, whereas friends and blocked report it as an error.
    Add(groupPopulation, _groupListSizeLimit, "_groupListSizeLimit", "groupPopulation", OwnId::kIgnore, id);
}

void InstanceSelection::DeleteFromGroupPopulationSet(std::uint32_t id)
{
    Delete(groupPopulation, "groupPopulation", true, id);
}

void InstanceSelection::ClearGroupPopulationSet()
{
    Clear(groupPopulation, "groupPopulation");
}

void InstanceSelection::AddInFriendsPopulationSet(std::uint32_t id)
{
    Add(friendsPopulation, _friendListSizeLimit, "_friendListSizeLimit", "friendsPopulation", OwnId::kRefuse, id);
}

void InstanceSelection::DeleteFromFriendsPopulationSet(std::uint32_t id)
{
    Delete(friendsPopulation, "friendsPopulation", false, id);
}

void InstanceSelection::ClearFriendsPopulationSet()
{
    Clear(friendsPopulation, "friendsPopulation");
}

void InstanceSelection::AddInBlockedPopulationSet(std::uint32_t id)
{
    Add(blockedPopulation, _blockedListSizeLimit, "_blockedListSizeLimit", "blockedPopulation", OwnId::kRefuse, id);
}

void InstanceSelection::DeleteFromBlockedPopulationSet(std::uint32_t id)
{
    Delete(blockedPopulation, "blockedPopulation", false, id);
}

void InstanceSelection::ClearBlockedPopulationSet()
{
    Clear(blockedPopulation, "blockedPopulation");
}

// The returned reference is to a member that the next call overwrites. The lists are copied, so
// later additions show only after another call, and the chat ranking is worked out anew each time.
InstanceSelectionPreferences& InstanceSelection::BuildPreferences()
{
    preferences.lastInstancePopulation = lastInstancePopulation;
    preferences.privateChatPopulation = GetPrivateChatPopulationList();
    preferences.groupPopulation = groupPopulation;
    preferences.friendsPopulation = friendsPopulation;
    preferences.clubPopulation = clubPopulation;
    preferences.teamPopulation = teamPopulation;
    preferences.blockedPopulation = blockedPopulation;
    return preferences;
}

} // namespace ZoneManagement
